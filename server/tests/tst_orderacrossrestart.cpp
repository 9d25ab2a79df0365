#include "CEventCatalog.h"
#include "CEventProcess.h"
#include "CFakeUdpController.h"
#include "COrvxMessageDecoder.h"
#include "CServerContext.h"
#include "CServerFixture.h"

#include <QRandomGenerator>
#include <QSqlQuery>
#include <QtTest>

namespace {
// The controller's codes, as the shipped catalogue has them.
const quint8 kBeat = 1;
const quint8 kFire = 2;
const quint8 kFault = 7;
const quint8 kFaultEnd = 9;
const quint8 kReset = 11;
const quint8 kStarted = 12;
const int kWindow = 64;
const quint8 kLink = 1;

// What one link's controller sends, as the network delivers it: several
// messages in flight and sent again, copies and delays, heartbeats
// numbered with the messages, a clock that stands still, restarts of the
// count reported and unreported.
class CLinkHistory
{
public:
    explicit CLinkHistory(quint32 seed)
        : m_random(seed)
    {
    }

    QList<QByteArray> deliveries(int length)
    {
        for (int step = 0; step < length; ++step) {
            releaseDue(step);
            playStep(step);
        }
        releaseDue(length + kWindow);
        return m_delivered;
    }

private:
    void playStep(int step)
    {
        const int roll = int(m_random.bounded(100));
        if (m_random.bounded(4) != 0)
            m_clock = m_clock.addSecs(1);
        if (roll < 1) {
            restartCount();
        } else if (roll < 2) {
            restartCount();
            number(kStarted, CFakeUdpController::startReportRest(m_clock, ++m_startNumber), step);
        } else if (roll < 17 && !m_sent.isEmpty()) {
            const int behind = int(m_random.bounded(qMin(kWindow, int(m_sent.size()))));
            m_delivered.append(m_sent.at(m_sent.size() - 1 - behind));
        } else if (roll < 25) {
            m_delayNext = true;
        } else if (roll < 50) {
            number(kBeat, CFakeUdpController::controllerRest(m_clock), step);
        } else if (roll < 58) {
            number(kReset, CFakeUdpController::controllerRest(m_clock), step);
        } else {
            static const quint8 codes[] = {kFire, kFault, kFault, kFaultEnd};
            const quint8 code = codes[m_random.bounded(4)];
            number(code, CFakeUdpController::deviceRest(m_clock, 1 + int(m_random.bounded(4))), step);
        }
    }

    // A new count starts from 0; nothing of the old one comes again.
    void restartCount()
    {
        m_next = 0;
        m_sent.clear();
    }

    void number(quint8 code, const QByteArray &rest, int step)
    {
        const QByteArray bytes = CFakeUdpController::message(code, 1, m_next++, rest);
        m_sent.append(bytes);
        if (m_sent.size() > kWindow)
            m_sent.removeFirst();
        if (!m_delayNext) {
            m_delivered.append(bytes);
            return;
        }
        m_delayNext = false;
        m_delayed.insert(step + 1 + int(m_random.bounded(6)), bytes);
    }

    void releaseDue(int step)
    {
        for (auto due = m_delayed.begin(); due != m_delayed.end();) {
            if (due.key() > step) {
                ++due;
                continue;
            }
            m_delivered.append(due.value());
            due = m_delayed.erase(due);
        }
    }

    QRandomGenerator m_random;
    QDateTime m_clock{QDate(2026, 12, 16), QTime(8, 0)};
    quint8 m_next = 0;
    quint16 m_startNumber = 0;
    bool m_delayNext = false;
    QList<QByteArray> m_sent;
    QList<QByteArray> m_delivered;
    QMultiMap<int, QByteArray> m_delayed;
};

// The event the link hands the routing for a datagram, as it reads one.
CEvent eventOf(const QByteArray &datagram)
{
    const OrvxDecodeResult result = COrvxMessageDecoder::decode(datagram.chopped(2), eventCatalog);
    CEvent event = result.event;
    event.com = kLink;
    event.beat = quint8(datagram.at(5)) == kBeat;
    return event;
}
} // namespace

// A restart of the server changes nothing the order of a link's messages
// decides: the same datagrams judged by a server that ran all along and by
// one stopped and started again in between give the same rows, each with
// its verdict and its place, and the same current states.
class TestOrderAcrossRestart : public QObject
{
    Q_OBJECT

private slots:
    void restartChangesNoVerdict_data();
    void restartChangesNoVerdict();

private:
    // Rows of the system log in order: what the event was, and the detail
    // that says where the count put it and whether it was history.
    static QStringList loggedRows();
    static QStringList currentOf(const CEventProcess &router);
    // Judges the datagrams; the server stops and starts again before each
    // of the restarts given.  Gives the rows and the current states.
    // rowsAfter: the rows written once each datagram was judged.
    static QPair<QStringList, QStringList> judge(const QList<QByteArray> &datagrams, const QList<int> &restarts,
                                                 QList<int> *rowsAfter = nullptr);
    static int rowCount(CEventProcess &router);
    // What a divergence shows: the datagram that wrote the row, and the
    // datagrams before it back to the restart before it.
    static QString historyOf(const QList<QByteArray> &datagrams, const QList<int> &restarts, int row);
};

int TestOrderAcrossRestart::rowCount(CEventProcess &router)
{
    QSqlQuery query(CServerContext::instance().database);
    query.exec(QStringLiteral("Select Count(*) From syslog"));
    return (query.next() ? query.value(0).toInt() : 0) + int(router.systemLog().pending.size());
}

QString TestOrderAcrossRestart::historyOf(const QList<QByteArray> &datagrams, const QList<int> &restarts, int row)
{
    QList<int> rowsAfter;
    judge(datagrams, {}, &rowsAfter);
    int index = 0;
    while (index < rowsAfter.size() && rowsAfter.at(index) <= row)
        ++index;
    int from = 0;
    for (int restart : restarts) {
        if (restart <= index)
            from = qMax(from, restart);
    }
    QString text = QStringLiteral("datagram %1; the server restarted before datagram %2\n").arg(index).arg(from);
    for (int each = qMax(0, from - 8); each <= qMin(index, int(datagrams.size()) - 1); ++each) {
        const QByteArray &bytes = datagrams.at(each);
        text += QStringLiteral(" %1%2: code %3 seq %4 %5\n")
                    .arg(each == from ? QStringLiteral("| ") : QString())
                    .arg(each)
                    .arg(int(quint8(bytes.at(5))))
                    .arg(int(quint8(bytes.at(7))))
                    .arg(QString::fromLatin1(bytes.mid(8).toHex()));
    }
    return text;
}

QStringList TestOrderAcrossRestart::loggedRows()
{
    QStringList rows;
    QSqlQuery query(CServerContext::instance().database);
    query.exec(QStringLiteral("Select Action, content From syslog Order By rowid"));
    while (query.next())
        rows << query.value(0).toString() + QLatin1Char(' ') + query.value(1).toString();
    return rows;
}

QStringList TestOrderAcrossRestart::currentOf(const CEventProcess &router)
{
    QStringList lines;
    for (const CEvent &event : router.currentEvents())
        lines << QStringLiteral("%1/%2/%3").arg(event.eventCode).arg(event.panelId).arg(event.code);
    lines.sort();
    return lines;
}

QPair<QStringList, QStringList> TestOrderAcrossRestart::judge(const QList<QByteArray> &datagrams,
                                                               const QList<int> &restarts, QList<int> *rowsAfter)
{
    CServerFixture fixture(true, CServerFixture::Catalogue::Shipped);
    CServerContext::instance().mode = 2;
    QScopedPointer<CEventProcess> router(new CEventProcess(fixture.routerTiming()));
    for (int index = 0; index < datagrams.size(); ++index) {
        if (restarts.contains(index)) {
            router->flushLog();
            router.reset(new CEventProcess(fixture.routerTiming()));
        }
        router->handleEvent(eventOf(datagrams.at(index)).toVariant());
        if (rowsAfter)
            rowsAfter->append(rowCount(*router));
    }
    router->flushLog();
    return {loggedRows(), currentOf(*router)};
}

void TestOrderAcrossRestart::restartChangesNoVerdict_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed = 1; seed <= 60; ++seed)
        QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
}

void TestOrderAcrossRestart::restartChangesNoVerdict()
{
    QFETCH(quint32, seed);
    const QList<QByteArray> datagrams = CLinkHistory(seed).deliveries(400);
    QRandomGenerator random(seed * 7919u);
    QList<int> restarts;
    for (int each = 0; each < 4; ++each)
        restarts << 1 + int(random.bounded(datagrams.size() - 1));
    const auto allAlong = judge(datagrams, {});
    const auto restarted = judge(datagrams, restarts);
    const QStringList &expected = allAlong.first;
    const QStringList &actual = restarted.first;
    QVERIFY(!expected.isEmpty());
    QString restartsText;
    for (int index : qAsConst(restarts))
        restartsText += QString::number(index) + QLatin1Char(' ');
    for (int row = 0; row < qMin(expected.size(), actual.size()); ++row) {
        if (expected.at(row) != actual.at(row))
            QFAIL(qPrintable(QStringLiteral("seed %1, restarts before datagrams %2: row %3 differs\n all along: %4\n "
                                            "restarted: %5\n%6")
                                 .arg(seed)
                                 .arg(restartsText)
                                 .arg(row)
                                 .arg(expected.at(row), actual.at(row), historyOf(datagrams, restarts, row))));
    }
    QCOMPARE(actual.size(), expected.size());
    QCOMPARE(restarted.second, allAlong.second);
}

QTEST_GUILESS_MAIN(TestOrderAcrossRestart)
#include "tst_orderacrossrestart.moc"
