#include "CEventCatalog.h"
#include "CFakeUdpController.h"
#include "CEventProcess.h"
#include "CLinkHistory.h"
#include "COrvxMessageDecoder.h"
#include "ControllerOrvx.h"
#include "CServerContext.h"
#include "CServerFixture.h"
#include "OrderCodes.h"

#include <QRandomGenerator>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

namespace {
const quint8 kLink = 1;

// The event the link hands the routing for a datagram, as it reads one: a
// heartbeat too, with its sequence byte, which moves the count.
QVariant eventOf(const QByteArray &datagram)
{
    const QByteArray message = datagram.chopped(2);
    return ControllerOrvx::routedEvent(message, COrvxMessageDecoder::decode(message, eventCatalog), kLink);
}

// The seeds a run judges: ZYN_ORDER_SEEDS="first-last" (or "count") for a
// longer run than CI's.
QPair<quint32, quint32> seedRange()
{
    const QString text = qEnvironmentVariable("ZYN_ORDER_SEEDS");
    const QStringList bounds = text.split(QLatin1Char('-'));
    bool firstRead = false;
    bool lastRead = false;
    const quint32 first = bounds.first().toUInt(&firstRead);
    const quint32 last = bounds.last().toUInt(&lastRead);
    if (!firstRead || !lastRead || first == 0 || last < first)
        return {1, 60};
    return bounds.size() == 1 ? qMakePair(1u, first) : qMakePair(first, last);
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
    // Histories the seeds found, cut down, written step by step.
    void restartChangesNoVerdictInHistory_data();
    void restartChangesNoVerdictInHistory();

private:
    // "beat 34", "reset 3", "fault 4 23" (device 4, sequence byte 23),
    // "fire 1 12", "again 2" (datagram 2 once more, byte for byte), "SERVER"
    // (the server stops and starts before the next datagram).  Each new
    // message is a second after the one before.
    static QList<QByteArray> datagramsOf(const QStringList &steps, QList<int> *restarts);
    // The same rows, verdicts, places, current states and what is kept
    // beside the count, all along and restarted.
    static void compareRestarted(const QList<QByteArray> &datagrams, const QList<int> &restarts,
                                 const QString &label);
    // Rows of the system log in order: what the event was, and the detail
    // that says where the count put it and whether it was history.
    static QStringList loggedRows();
    // What the server keeps beside each link's count, column by column.
    static QStringList keptCounts();
    // Restarts before a few datagrams at random and after one datagram of
    // each kind (a heartbeat, a start report, a reset, a device's message).
    static QList<int> restartsFor(quint32 seed, const QList<QByteArray> &datagrams);
    static QStringList currentOf(const CEventProcess &router);
    // Judges the datagrams; the server stops and starts again before each
    // of the restarts given.  Gives the rows and the current states.
    // rowsAfter: the rows written once each datagram was judged.
    struct Judged
    {
        QStringList rows;
        QStringList current;
        QStringList kept;
    };
    static Judged judge(const QList<QByteArray> &datagrams, const QList<int> &restarts,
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

QStringList TestOrderAcrossRestart::keptCounts()
{
    QStringList rows;
    QSqlQuery query(CServerContext::instance().database);
    query.exec(QStringLiteral("Select * From linkcount Order By com"));
    while (query.next()) {
        QStringList columns;
        for (int column = 0; column < query.record().count(); ++column)
            columns << query.record().fieldName(column) + QLatin1Char('=') + query.value(column).toString();
        rows << columns.join(QLatin1Char(' '));
    }
    return rows;
}

QList<int> TestOrderAcrossRestart::restartsFor(quint32 seed, const QList<QByteArray> &datagrams)
{
    QRandomGenerator random(seed * 7919u);
    QList<int> restarts;
    for (int each = 0; each < 4; ++each)
        restarts << 1 + int(random.bounded(datagrams.size() - 1));
    static const quint8 kinds[] = {OrderCodes::Beat, OrderCodes::StartReport, OrderCodes::Reset, OrderCodes::Fire,
                                   OrderCodes::FaultEnd};
    for (const quint8 kind : kinds) {
        QList<int> after;
        for (int index = 0; index + 1 < datagrams.size(); ++index) {
            if (quint8(datagrams.at(index).at(5)) == kind)
                after << index + 1;
        }
        if (!after.isEmpty())
            restarts << after.at(int(random.bounded(int(after.size()))));
    }
    std::sort(restarts.begin(), restarts.end());
    return restarts;
}

TestOrderAcrossRestart::Judged TestOrderAcrossRestart::judge(const QList<QByteArray> &datagrams,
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
        router->handleEvent(eventOf(datagrams.at(index)));
        if (rowsAfter)
            rowsAfter->append(rowCount(*router));
    }
    router->flushLog();
    return {loggedRows(), currentOf(*router), keptCounts()};
}

void TestOrderAcrossRestart::restartChangesNoVerdict_data()
{
    QTest::addColumn<quint32>("seed");
    const QPair<quint32, quint32> seeds = seedRange();
    for (quint32 seed = seeds.first; seed <= seeds.second; ++seed)
        QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
    // Longer runs found these: a doubt whose state a restoration had ended,
    // the same device restored again since, kept across the restart.
    for (quint32 seed : {266u, 463u, 482u}) {
        if (seed < seeds.first || seed > seeds.second)
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
    }
}

void TestOrderAcrossRestart::restartChangesNoVerdict()
{
    QFETCH(quint32, seed);
    const QList<QByteArray> datagrams = CLinkHistory(seed).deliveries(400);
    compareRestarted(datagrams, restartsFor(seed, datagrams), QStringLiteral("seed %1").arg(seed));
}

void TestOrderAcrossRestart::compareRestarted(const QList<QByteArray> &datagrams, const QList<int> &restarts,
                                              const QString &label)
{
    const auto allAlong = judge(datagrams, {});
    const auto restarted = judge(datagrams, restarts);
    const QStringList &expected = allAlong.rows;
    const QStringList &actual = restarted.rows;
    QVERIFY(!expected.isEmpty());
    QString restartsText;
    for (int index : qAsConst(restarts))
        restartsText += QString::number(index) + QLatin1Char(' ');
    for (int row = 0; row < qMin(expected.size(), actual.size()); ++row) {
        if (expected.at(row) != actual.at(row))
            QFAIL(qPrintable(QStringLiteral("%1, restarts before datagrams %2: row %3 differs\n all along: %4\n "
                                            "restarted: %5\n%6")
                                 .arg(label)
                                 .arg(restartsText)
                                 .arg(row)
                                 .arg(expected.at(row), actual.at(row), historyOf(datagrams, restarts, row))));
    }
    QCOMPARE(actual.size(), expected.size());
    QCOMPARE(restarted.current, allAlong.current);
    QCOMPARE(restarted.kept.size(), allAlong.kept.size());
    for (int link = 0; link < allAlong.kept.size(); ++link) {
        const QStringList expectedColumns = allAlong.kept.at(link).split(QLatin1Char(' '));
        const QStringList actualColumns = restarted.kept.at(link).split(QLatin1Char(' '));
        for (int column = 0; column < expectedColumns.size(); ++column)
            QCOMPARE(actualColumns.value(column), expectedColumns.at(column));
    }
}

QList<QByteArray> TestOrderAcrossRestart::datagramsOf(const QStringList &steps, QList<int> *restarts)
{
    QDateTime clock(QDate(2026, 12, 16), QTime(8, 0));
    QList<QByteArray> datagrams;
    for (const QString &step : steps) {
        const QStringList words = step.split(QLatin1Char(' '));
        const quint8 sequence = quint8(words.last().toInt());
        clock = clock.addSecs(1);
        if (words.first() == QLatin1String("SERVER"))
            restarts->append(int(datagrams.size()));
        else if (words.first() == QLatin1String("again"))
            datagrams.append(datagrams.at(words.last().toInt()));
        else if (words.first() == QLatin1String("beat"))
            datagrams.append(CFakeUdpController::message(OrderCodes::Beat, 1, sequence,
                                                         CFakeUdpController::controllerRest(clock)));
        else if (words.first() == QLatin1String("reset"))
            datagrams.append(CFakeUdpController::message(OrderCodes::Reset, 1, sequence,
                                                         CFakeUdpController::controllerRest(clock)));
        else
            datagrams.append(CFakeUdpController::message(
                words.first() == QLatin1String("fire") ? OrderCodes::Fire : OrderCodes::Fault, 1, sequence,
                CFakeUdpController::deviceRest(clock, words.at(1).toInt())));
    }
    return datagrams;
}

void TestOrderAcrossRestart::restartChangesNoVerdictInHistory_data()
{
    QTest::addColumn<QStringList>("steps");
    // A restart nobody reported is proven twice: the held reset judged again
    // in the newest count is still older than its states, and it ends the
    // fault whose doubt a heartbeat settled back into the oldest count.  Its
    // row says so, or a restarted server shows the fault again.
    QTest::newRow("a held reset judged again on a proven restart ends a settled fault")
        << QStringList{"beat 34", "reset 3",  "fault 4 23", "again 2", "fault 3 31", "fault 2 3",
                       "reset 8", "fault 2 9", "beat 23",    "beat 9",  "SERVER",     "fire 1 12"};
}

void TestOrderAcrossRestart::restartChangesNoVerdictInHistory()
{
    QFETCH(QStringList, steps);
    QList<int> restarts;
    const QList<QByteArray> datagrams = datagramsOf(steps, &restarts);
    compareRestarted(datagrams, restarts, QString::fromLatin1(QTest::currentDataTag()));
}

QTEST_GUILESS_MAIN(TestOrderAcrossRestart)
#include "tst_orderacrossrestart.moc"
