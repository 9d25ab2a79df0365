// A monitoring client that was away asks the server for what it logged
// meanwhile ("GetHistory"), against the real client port and router on
// loopback: the answer holds every event the system log took as news since
// the client's cursor, with the logged times, in order, without copies,
// and a cursor the next question starts from; a long gap comes in parts.

#include "CClientHistory.h"
#include "CClientPortUnderTest.h"
#include "CEventProcess.h"
#include "CFakeMonitorClient.h"
#include "CServerContext.h"
#include "CServerFixture.h"

#include <QtTest>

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

    // The question and its whole answer: the events, then the end.
    static bool ask(CFakeMonitorClient *peer, const QString &cursor, QList<QJsonObject> *events, QJsonObject *end,
                    const QString &mark = QString())
    {
        const int ends = peer->messagesOf(CClientHistory::EndCommand).size();
        const int before = peer->messagesOf(CClientHistory::EventCommand).size();
        QJsonObject request{{"a", "1"}, {"b", CClientHistory::RequestCommand}, {"l", cursor}};
        if (!mark.isNull())
            request.insert(QStringLiteral("m"), mark);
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
};

QTEST_MAIN(TestClientHistory)
#include "tst_clienthistory.moc"
