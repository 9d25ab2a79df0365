// A monitoring client that was away asks the server for what it logged
// meanwhile ("GetHistory"), against the real client port and router on
// loopback: the answer holds every event the system log took as news since
// the client's cursor, with the logged times, in order, without copies,
// and a cursor the next question starts from; a long gap comes in parts.
// A station whose place is in another log is told the rows this server
// logged on its own clock since the gap the station measured on its own,
// and every question reads the log on its indexes, however long the log.

#include "CClientHistory.h"
#include "CClientPortUnderTest.h"
#include "CEventProcess.h"
#include "CFakeMonitorClient.h"
#include "CServerClock.h"
#include "CServerContext.h"
#include "CServerFixture.h"
#include "CSysLog.h"

#include <QDateTime>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QtTest>

#include <sqlite3.h>

namespace {
const QString Device = QStringLiteral("0000010101");

CEvent logged(qint32 code, qint32 property, const QString &device, const QString &time)
{
    CEvent event = CServerFixture::event(code, property, device);
    event.loop = device.isEmpty() ? 0 : 1;
    event.address = device.isEmpty() ? 0 : 1;
    event.time = QStringLiteral("2026-12-14 ") + time;
    return event;
}

const QString TimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// The time the server's clock shows now, as a controller set by it stamps.
QString serverClockText()
{
    return QDateTime::fromSecsSinceEpoch(CServerClock::nowSecs()).toString(TimeFormat);
}

// Counts the steps SQLite takes on a connection while it lives: what a
// question costs, whatever the machine's speed.
class CSqliteSteps
{
public:
    explicit CSqliteSteps(const QSqlDatabase &database)
        : m_handle(*static_cast<sqlite3 *const *>(database.driver()->handle().constData()))
    {
        sqlite3_progress_handler(m_handle, 1, &CSqliteSteps::step, this);
    }
    ~CSqliteSteps() { sqlite3_progress_handler(m_handle, 0, nullptr, nullptr); }
    qint64 count() const { return m_steps; }

private:
    static int step(void *self)
    {
        ++static_cast<CSqliteSteps *>(self)->m_steps;
        return 0;
    }
    sqlite3 *m_handle;
    qint64 m_steps = 0;
};

// An event a controller set by the server's clock reports now.
CEvent atServerClock(qint32 code, qint32 property, const QString &device)
{
    CEvent event = logged(code, property, device, QString());
    event.time = serverClockText();
    return event;
}

// What the client reads of an event: number, occurred, device, time.
QString shown(const QJsonObject &message)
{
    return QStringLiteral("%1/%2/%3/%4")
        .arg(message.value(QStringLiteral("g")).toInt())
        .arg(message.value(QStringLiteral("h")).toInt())
        .arg(message.value(QStringLiteral("m")).toString(), message.value(QStringLiteral("o")).toString().mid(11));
}
} // namespace

class TestClientHistory : public QObject
{
    Q_OBJECT

private:
    // A log long enough that reading it whole costs many times what a
    // question on its indexes costs, a page of rows included.
    static constexpr int kLongLog = 100000;
    static constexpr qint64 kIndexedSteps = 20000;

    QScopedPointer<CServerFixture> m_fixture;
    QScopedPointer<CEventProcess> m_router;
    QScopedPointer<CClientPortUnderTest> m_port;
    QList<CFakeMonitorClient *> m_peers;

    CFakeMonitorClient *loggedInPeer()
    {
        auto *peer = new CFakeMonitorClient;
        m_peers << peer;
        if (!peer->connectAndLogIn(m_port->port(), QStringLiteral("duty"), QStringLiteral("pw"), 3000))
            return nullptr;
        peer->keepBeating(500);
        return peer;
    }

    // The event time of the row of that number of an earlier version's log,
    // one row a second.
    static QString earlierLogTime(int row)
    {
        return QDateTime(QDate(2026, 12, 12), QTime(0, 0)).addSecs(row).toString(TimeFormat);
    }

    // The rows a server of an earlier version logged: no logged time, no
    // index but the codes'.
    static bool writeEarlierLog(int rows)
    {
        QSqlDatabase database = CServerContext::instance().database;
        QSqlQuery query(database);
        if (!database.transaction()
            || !query.prepare(QStringLiteral("Insert Into syslog (Action,atime,content,controller,user) "
                                             "Values (?,?,?,?,?)")))
            return false;
        for (int row = 1; row <= rows; ++row) {
            CEvent event = logged(row % 2 ? 2 : 913, row % 2, Device, QString());
            event.time = earlierLogTime(row);
            const SysLogRow written = CSysLog::rowFor(event);
            for (const QString &value : {written.action, written.atime, written.content, written.controller,
                                         written.user})
                query.addBindValue(value);
            if (!query.exec())
                return false;
        }
        return database.commit();
    }

    // The question and its whole answer: the events, then the end.
    static bool ask(CFakeMonitorClient *peer, const QString &cursor, QList<QJsonObject> *events, QJsonObject *end,
                    const QString &mark = QString())
    {
        QJsonObject request{{"a", "1"}, {"b", CClientHistory::RequestCommand}, {"l", cursor}};
        if (!mark.isNull())
            request.insert(QStringLiteral("m"), mark);
        return ask(peer, request, events, end);
    }

    static bool ask(CFakeMonitorClient *peer, const QJsonObject &request, QList<QJsonObject> *events,
                    QJsonObject *end)
    {
        const int ends = peer->messagesOf(CClientHistory::EndCommand).size();
        const int before = peer->messagesOf(CClientHistory::EventCommand).size();
        peer->send(request);
        if (!QTest::qWaitFor([&] { return peer->messagesOf(CClientHistory::EndCommand).size() > ends; }, 5000))
            return false;
        *events = peer->messagesOf(CClientHistory::EventCommand).mid(before);
        *end = peer->messagesOf(CClientHistory::EndCommand).last();
        return true;
    }

private slots:
    void init()
    {
        m_fixture.reset(new CServerFixture(true, CServerFixture::Catalogue::Shipped));
        QVERIFY(m_fixture->isValid());
        CServerContext::instance().mode = 1;
        m_router.reset(new CEventProcess(m_fixture->routerTiming(10)));
        m_port.reset(new CClientPortUnderTest(m_router.data()));
        QVERIFY(m_port->isListening());
    }

    void cleanup()
    {
        CServerClock::setOffsetSecs(0);
        qDeleteAll(m_peers);
        m_peers.clear();
        QTest::qWait(10);
        m_port.reset();
        m_router.reset();
        m_fixture.reset();
    }

    // Without a cursor the answer is the newest one alone.  Away, the
    // client misses a fire reset in the gap, a fault that came and went and
    // a copy of it: asked with its cursor, the server tells the four events
    // with their times, not the copy, and nothing more the next time.
    void clientIsToldWhatItMissed()
    {
        m_router->handleEvent(logged(2, 1, Device, "06:00:00").toVariant());
        QVERIFY(m_router->flushLog());
        CFakeMonitorClient *first = loggedInPeer();
        QVERIFY(first);
        QList<QJsonObject> events;
        QJsonObject end;
        QVERIFY(ask(first, QString(), &events, &end));
        QVERIFY(events.isEmpty());
        const QString cursor = end.value(QStringLiteral("l")).toString();
        QVERIFY(!cursor.isEmpty());
        QCOMPARE(end.value(QStringLiteral("h")).toInt(), 0);
        first->disconnectFromServer();
        QVERIFY(first->waitForDisconnected());

        m_router->handleEvent(logged(2, 1, Device, "06:39:23").toVariant());
        m_router->handleEvent(logged(11, 1, QString(), "06:39:25").toVariant());
        m_router->handleEvent(logged(7, 1, Device, "06:40:00").toVariant());
        CEvent copy = logged(7, 1, Device, "06:40:00");
        copy.copy = true;
        m_router->handleEvent(copy.toVariant());
        m_router->handleEvent(logged(913, 0, Device, "06:40:10").toVariant());
        QVERIFY(m_router->flushLog());

        CFakeMonitorClient *back = loggedInPeer();
        QVERIFY(back);
        QVERIFY(ask(back, cursor, &events, &end));
        QStringList told;
        for (const QJsonObject &event : events)
            told << shown(event);
        QCOMPARE(told, (QStringList{"1/1/" + Device + "/06:39:23", "11/1//06:39:25", "7/1/" + Device + "/06:40:00",
                                    "7/0/" + Device + "/06:40:10"}));
        QCOMPARE(end.value(QStringLiteral("p")).toInt(), 4);
        QCOMPARE(end.value(QStringLiteral("h")).toInt(), 0);
        const QString next = end.value(QStringLiteral("l")).toString();
        QVERIFY(next.toLongLong() > cursor.toLongLong());
        QVERIFY(ask(back, next, &events, &end));
        QVERIFY(events.isEmpty());
        QCOMPARE(end.value(QStringLiteral("l")).toString(), next);
    }

    // A place counts in this log only with the mark the log handed with it,
    // also after a restart of the server; a station of an older version,
    // which keeps no mark, is answered as before.  A place in another log
    // (another name, a row that is not the one marked, a cursor beyond the
    // log's end or no number at all) is answered from the time the marked
    // row was logged at, or from the newest row without a mark, and says so.
    void placeCountsOnlyInItsOwnLog_data()
    {
        QTest::addColumn<QString>("cursor");
        QTest::addColumn<QString>("mark");
        QTest::addColumn<bool>("restart");
        QTest::addColumn<bool>("otherLog");
        QTest::addColumn<QStringList>("told");
        const QStringList gap{"06:10:00", "06:20:00"};
        const QStringList sinceMarked = QStringList{"06:00:00"} + gap;
        QTest::newRow("its own mark") << "" << "" << false << false << gap;
        QTest::newRow("its own mark after a restart") << "" << "" << true << false << gap;
        QTest::newRow("no mark: a station of an older version") << "" << "-" << false << false << gap;
        QTest::newRow("another log's name") << "" << "other" << false << true << sinceMarked;
        QTest::newRow("another row at the place") << "1" << "" << false << true << sinceMarked;
        QTest::newRow("text with its mark") << "end" << "" << false << true << sinceMarked;
        QTest::newRow("beyond the end with its mark") << "99999999999" << "" << false << true << sinceMarked;
        QTest::newRow("beyond the end without a mark") << "99999999999" << "-" << false << true << QStringList();
    }

    void placeCountsOnlyInItsOwnLog()
    {
        QFETCH(QString, cursor);
        QFETCH(QString, mark);
        QFETCH(bool, restart);
        QFETCH(bool, otherLog);
        QFETCH(QStringList, told);
        m_router->handleEvent(logged(7, 1, Device, "05:00:00").toVariant());
        m_router->handleEvent(logged(7, 1, QStringLiteral("0000010102"), "06:00:00").toVariant());
        QVERIFY(m_router->flushLog());
        CFakeMonitorClient *peer = loggedInPeer();
        QVERIFY(peer);
        QList<QJsonObject> events;
        QJsonObject end;
        QVERIFY(ask(peer, QString(), &events, &end));
        const QString place = end.value(QStringLiteral("l")).toString();
        const QString placeMark = end.value(QStringLiteral("m")).toString();
        QVERIFY(!placeMark.isEmpty());
        QVERIFY(!end.contains(QStringLiteral("n")));
        peer->disconnectFromServer();
        QVERIFY(peer->waitForDisconnected());

        m_router->handleEvent(logged(913, 0, Device, "06:10:00").toVariant());
        m_router->handleEvent(logged(7, 1, QStringLiteral("0000010103"), "06:20:00").toVariant());
        QVERIFY(m_router->flushLog());
        if (restart) {
            m_port.reset();
            m_router.reset(new CEventProcess(m_fixture->routerTiming(10)));
            m_port.reset(new CClientPortUnderTest(m_router.data()));
            QVERIFY(m_port->isListening());
        }
        const QString askedMark = mark == QLatin1String("-") ? QString()
                                  : mark == QLatin1String("other")
                                      ? QStringLiteral("another") + placeMark.mid(placeMark.indexOf(QLatin1Char('|')))
                                      : placeMark;
        CFakeMonitorClient *back = loggedInPeer();
        QVERIFY(back);
        QVERIFY(ask(back, cursor.isEmpty() ? place : cursor, &events, &end, askedMark));
        QStringList times;
        for (const QJsonObject &event : events)
            times << shown(event).section(QLatin1Char('/'), 3);
        QVERIFY2(times == told, qPrintable(times.join(QLatin1Char(' '))));
        QCOMPARE(end.value(QStringLiteral("n")).toInt(), otherLog ? 1 : 0);
        // The place handed now counts in this log.
        const QString next = end.value(QStringLiteral("l")).toString();
        QVERIFY(ask(back, next, &events, &end, end.value(QStringLiteral("m")).toString()));
        QVERIFY(events.isEmpty());
        QVERIFY(!end.contains(QStringLiteral("n")));
    }

    // A gap longer than one answer comes in parts, each with the cursor the
    // next one starts from; together they are the whole gap, once.
    void longGapComesInParts()
    {
        QVERIFY(m_router->flushLog());
        const QString start = CClientHistory::answer(m_router->systemLog(), QString()).cursor;
        QStringList logged7;
        for (int second = 0; second < 7; ++second) {
            const QString time = QStringLiteral("07:00:%1").arg(second, 2, 10, QLatin1Char('0'));
            m_router->handleEvent(logged(second % 2 ? 913 : 7, second % 2 ? 0 : 1, Device, time).toVariant());
            logged7 << time;
        }
        QVERIFY(m_router->flushLog());
        QStringList told;
        QString cursor = start;
        int parts = 0;
        for (bool more = true; more && parts < 10; ++parts) {
            const CClientHistory::Answer answer = CClientHistory::answer(m_router->systemLog(), cursor, 3);
            for (const CEvent &event : answer.events)
                told << event.time.mid(11);
            more = answer.more;
            cursor = answer.cursor;
        }
        QCOMPARE(parts, 3);
        QCOMPARE(told, logged7);
    }

    // A station back after two minutes away, its place in another log or
    // without a mark, says how long it was away on its own clock.  The
    // server, its clock (and the controllers' it sets) ten minutes behind
    // the station's, as far ahead or agreeing, tells the rows it logged in
    // those two minutes on its own clock: the fire and the reset, not the
    // rows logged while the station was still told.
    void gapInAnotherLogIsFoundOnTheServersClock_data()
    {
        QTest::addColumn<int>("serverAheadSecs");
        QTest::addColumn<bool>("marked");
        for (const int ahead : {-600, 600, 0}) {
            QTest::addRow("server %+d s, another log's place", ahead) << ahead << true;
            QTest::addRow("server %+d s, place without a mark", ahead) << ahead << false;
        }
    }

    void gapInAnotherLogIsFoundOnTheServersClock()
    {
        QFETCH(int, serverAheadSecs);
        QFETCH(bool, marked);
        constexpr int awaySecs = 120;
        CServerClock::setOffsetSecs(serverAheadSecs - 5 * 60);
        m_router->handleEvent(atServerClock(7, 1, QStringLiteral("0000010102")).toVariant());
        QVERIFY(m_router->flushLog());
        CServerClock::setOffsetSecs(serverAheadSecs);
        const CEvent fire = atServerClock(2, 1, Device);
        const CEvent reset = atServerClock(11, 1, QString());
        m_router->handleEvent(fire.toVariant());
        m_router->handleEvent(reset.toVariant());
        QVERIFY(m_router->flushLog());

        CFakeMonitorClient *back = loggedInPeer();
        QVERIFY(back);
        // The old server's newest row, by the station's clock.
        const QString oldTime = QDateTime::currentDateTime().addSecs(-awaySecs - 10).toString(TimeFormat);
        QJsonObject request{{"a", "1"}, {"b", CClientHistory::RequestCommand}, {"g", awaySecs}};
        request.insert(QStringLiteral("l"), marked ? QStringLiteral("1") : QStringLiteral("99999999999"));
        if (marked)
            request.insert(QStringLiteral("m"), QStringLiteral("another|") + oldTime + QStringLiteral("|0"));
        QList<QJsonObject> events;
        QJsonObject end;
        QVERIFY(ask(back, request, &events, &end));
        QStringList told;
        for (const QJsonObject &event : events)
            told << shown(event);
        QCOMPARE(told, (QStringList{"1/1/" + Device + "/" + fire.time.mid(11), "11/1//" + reset.time.mid(11)}));
        QCOMPARE(end.value(QStringLiteral("n")).toInt(), 1);
    }

    // However the mark stands (after the log's end, inside it, before its
    // first row, another log's, with a gap of the station's clock or none)
    // a question on a long log of an earlier version, which the server made
    // its indexes for at start, takes a few thousand of SQLite's steps: a
    // reading of the whole log would take some for each of its rows.
    void everyQuestionCostsWhatAnIndexGives_data()
    {
        QTest::addColumn<QString>("cursor");
        QTest::addColumn<QString>("markName");
        QTest::addColumn<int>("markRow");
        QTest::addColumn<int>("awaySecs");
        const QString beyond = QStringLiteral("99999999999");
        QTest::newRow("mark after the log's end") << beyond << "" << kLongLog + 10 << -1;
        QTest::newRow("mark inside the log") << beyond << "" << kLongLog / 2 << -1;
        QTest::newRow("mark before the log's first row") << beyond << "" << -1000 << -1;
        QTest::newRow("another log's mark") << "5" << "another" << kLongLog - 700 << -1;
        QTest::newRow("another log's mark, gap told") << "5" << "another" << kLongLog / 2 << 60;
        QTest::newRow("gap longer than the log") << beyond << "another" << kLongLog / 2 << 400000000;
        QTest::newRow("no mark, gap told") << "5" << "-" << 0 << 60;
        QTest::newRow("no mark, no gap") << beyond << "-" << 0 << -1;
    }

    void everyQuestionCostsWhatAnIndexGives()
    {
        QFETCH(QString, cursor);
        QFETCH(QString, markName);
        QFETCH(int, markRow);
        QFETCH(int, awaySecs);
        m_port.reset();
        m_router.reset();
        QVERIFY(writeEarlierLog(kLongLog));
        m_router.reset(new CEventProcess(m_fixture->routerTiming(10)));
        m_router->handleEvent(logged(2, 1, Device, "23:59:59").toVariant());
        QVERIFY(m_router->flushLog());

        CClientHistory::Request request{cursor, QString(), awaySecs};
        if (markName != QLatin1String("-"))
            request.mark = (markName.isEmpty() ? m_router->systemLog().identity() : markName) + QLatin1Char('|')
                           + earlierLogTime(markRow) + QStringLiteral("|0");
        CClientHistory::Answer answer;
        qint64 steps = 0;
        {
            CSqliteSteps counted(CServerContext::instance().database);
            answer = CClientHistory::answer(m_router->systemLog(), request);
            steps = counted.count();
        }
        QVERIFY2(steps < kIndexedSteps, qPrintable(QString::number(steps)));
        QVERIFY(answer.events.size() <= CClientHistory::kMaxEventsPerAnswer);
    }
};

QTEST_MAIN(TestClientHistory)
#include "tst_clienthistory.moc"
