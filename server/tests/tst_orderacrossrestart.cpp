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
// A history that writes no row proves nothing: the test fails on it, and a
// shorter history is sought only among those that write rows.
const char *const kNoRow = "no row written";

// The event the link hands the routing for a datagram, as it reads one: a
// heartbeat too, with its sequence byte, which moves the count.
QVariant eventOf(const QByteArray &datagram)
{
    const QByteArray message = datagram.chopped(2);
    return ControllerOrvx::routedEvent(message, COrvxMessageDecoder::decode(message, eventCatalog), kLink);
}

// The seeds a run judges (see the test's opening comment).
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
// its verdict and its place, the same current states and the same things
// kept beside the count.
// CI judges seeds 1-60 and every seed that ever failed (listed below, kept
// for good).  ZYN_ORDER_SEEDS="first-last" (or "count": 1 to it) moves the
// range, for a longer run or a fresh one, the failed seeds still judged:
//     ZYN_ORDER_SEEDS=5001-8000 tst_orderacrossrestart restartChangesNoVerdict
// A seed that differs is printed with its first difference and the
// shortest history found that still differs, datagram by datagram: the
// shortest beginning of it, or with ZYN_ORDER_CUT=1 the history left once
// no datagram and no restart of the server can go without the difference
// going too (a minute or so for one seed).  ZYN_ORDER_KNOWN=1 adds the
// histories the order is known to disagree on today.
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
    // "end 4 24" (its restoration),
    // "fire 1 12", "report 2 0" (the report of the controller's second
    // start), "again 2" (datagram 2 once more, byte for byte), "SERVER"
    // (the server stops and starts before the next datagram).  Each new
    // message is a second after the one before.
    static QList<QByteArray> datagramsOf(const QStringList &steps, QList<int> *restarts);
    static quint8 deviceCode(const QString &word);
    // The same rows, verdicts, places, current states and what is kept
    // beside the count, all along and restarted.
    static void compareRestarted(const QList<QByteArray> &datagrams, const QList<int> &restarts,
                                 const QString &label);
    // The first difference between the two, or empty.
    static QString differenceOf(const QList<QByteArray> &datagrams, const QList<int> &restarts);
    // A difference of two histories that write rows.
    static bool diverges(const QList<QByteArray> &datagrams, const QList<int> &restarts);
    // How many of the datagrams, from the first, still give a difference.
    static int shortestDiverging(const QList<QByteArray> &datagrams, const QList<int> &restarts);
    // Leaves out datagrams and restarts of the server, a run of them at a
    // time, while the difference stays (ZYN_ORDER_CUT=1: each try judges
    // the history twice, so a long seed takes minutes).
    static void cutDown(QList<QByteArray> *datagrams, QList<int> *restarts);
    static bool cutKeepsDifference(const QList<QByteArray> &datagrams, const QList<int> &restarts, int from,
                                   int count, QList<QByteArray> *cutDatagrams, QList<int> *cutRestarts);
    static QList<int> restartsWithin(const QList<int> &restarts, int length);
    // Every datagram, a restart of the server marked before it.
    static QString listing(const QList<QByteArray> &datagrams, const QList<int> &restarts);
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
    // The server's restart here keeps its database open: what a power cut
    // would lose is not the question, and thousands of seeds run sooner
    // without waiting for the disk at each commit.
    QSqlQuery(CServerContext::instance().database).exec(QStringLiteral("PRAGMA synchronous = OFF"));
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
    // the same device restored again since, kept across the restart (266,
    // 463, 482); and from 1003 on, a heartbeat that settled a doubt behind
    // the window, its place taken from a message whose row stays, so a
    // restarted server kept that message's place at the next start, or the
    // messages kept as history given back in the rows' order, not the order
    // they were held in (1970, 205); a settled doubt given back at the
    // server's start left its controller's newest at the place the doubt
    // had given, so a reset sent before the settling came as history
    // (7489, 8754); a reset held at an earlier count's place, retaken on a
    // proven restart, took its byte from the fault shown again on doubt in
    // the new count, a doubt a restarted server no longer kept (21277,
    // 21628, 22382, 24044); a settled doubt given back at the server's
    // start put its state at its restoration's place still shown (24487);
    // a doubt a window or more behind the count was not kept beside it, so
    // a copy of its message took another place after a restart (24926);
    // a fire moved at a proven restart whose place a copy judged again took
    // on doubt was no longer among the shown, so a later proof moved it
    // only on a restarted server (27489).
    static const quint32 failed[] = {
        266,  463,  482,  1003, 1072, 1088, 1143, 1224, 1253, 1254, 1271, 1284, 1321, 1577, 1585, 1616, 1649,
        1713, 1757, 1844, 1861, 1890, 1898, 1933, 1970, 1971, 205,  2128, 2274, 2281, 2291, 2310, 2313, 2334,
        2351, 2413, 2472, 2484, 2529, 2545, 2579, 2961, 2983, 3104, 3216, 3226, 3262, 3367, 3376, 3427, 3486,
        3489, 3528, 3620, 3646, 3817, 4151, 4245, 4440, 4506, 4517, 4519, 4531, 4589, 4622, 4692, 4715, 4747,
        4776, 4781, 4817, 4871, 4879, 4942, 7489, 8754, 21277, 21628, 22382, 24044, 24487, 24926, 27489};
    for (quint32 seed : failed) {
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
    const QString difference = differenceOf(datagrams, restarts);
    if (difference.isEmpty())
        return;
    const int shortest = shortestDiverging(datagrams, restarts);
    QList<QByteArray> shortestDatagrams = datagrams.mid(0, shortest);
    QList<int> shortestRestarts = restartsWithin(restarts, shortest);
    if (qEnvironmentVariableIntValue("ZYN_ORDER_CUT") == 1)
        cutDown(&shortestDatagrams, &shortestRestarts);
    QString restartsText;
    for (int index : qAsConst(restarts))
        restartsText += QString::number(index) + QLatin1Char(' ');
    QFAIL(qPrintable(QStringLiteral("%1, restarts before datagrams %2: %3\nThe shortest history found to differ, "
                                    "%4 datagrams: %5\n%6")
                         .arg(label, restartsText, difference)
                         .arg(shortestDatagrams.size())
                         .arg(differenceOf(shortestDatagrams, shortestRestarts),
                              listing(shortestDatagrams, shortestRestarts))));
}

void TestOrderAcrossRestart::cutDown(QList<QByteArray> *datagrams, QList<int> *restarts)
{
    for (int run = qMax(1, int(datagrams->size()) / 2); run >= 1; run /= 2) {
        for (int from = 0; from < datagrams->size();) {
            if (!cutKeepsDifference(*datagrams, *restarts, from, run, datagrams, restarts))
                from += run;
        }
    }
    for (int each = 0; each < restarts->size();) {
        QList<int> fewer = *restarts;
        fewer.removeAt(each);
        if (!diverges(*datagrams, fewer))
            ++each;
        else
            *restarts = fewer;
    }
}

// A restart before a datagram left out comes before the next one.
bool TestOrderAcrossRestart::cutKeepsDifference(const QList<QByteArray> &datagrams, const QList<int> &restarts,
                                                int from, int count, QList<QByteArray> *cutDatagrams,
                                                QList<int> *cutRestarts)
{
    QList<QByteArray> fewer = datagrams;
    fewer.erase(fewer.begin() + from, fewer.begin() + qMin(int(fewer.size()), from + count));
    QList<int> moved;
    for (int restart : restarts) {
        const int shifted = restart < from ? restart : qMax(from, restart - count);
        if (shifted > 0 && shifted < fewer.size() && !moved.contains(shifted))
            moved << shifted;
    }
    if (fewer.isEmpty() || !diverges(fewer, moved))
        return false;
    *cutDatagrams = fewer;
    *cutRestarts = moved;
    return true;
}

QString TestOrderAcrossRestart::differenceOf(const QList<QByteArray> &datagrams, const QList<int> &restarts)
{
    const auto allAlong = judge(datagrams, {});
    const auto restarted = judge(datagrams, restarts);
    if (allAlong.rows.isEmpty())
        return QLatin1String(kNoRow);
    for (int row = 0; row < qMin(allAlong.rows.size(), restarted.rows.size()); ++row) {
        if (allAlong.rows.at(row) != restarted.rows.at(row))
            return QStringLiteral("row %1 differs\n all along: %2\n restarted: %3\n%4")
                .arg(row)
                .arg(allAlong.rows.at(row), restarted.rows.at(row), historyOf(datagrams, restarts, row));
    }
    if (allAlong.rows.size() != restarted.rows.size())
        return QStringLiteral("%1 rows all along, %2 restarted").arg(allAlong.rows.size()).arg(restarted.rows.size());
    if (allAlong.current != restarted.current)
        return QStringLiteral("current states differ\n all along: %1\n restarted: %2")
            .arg(allAlong.current.join(QLatin1Char(' ')), restarted.current.join(QLatin1Char(' ')));
    if (allAlong.kept != restarted.kept)
        return QStringLiteral("what is kept beside the count differs\n all along: %1\n restarted: %2")
            .arg(allAlong.kept.join(QLatin1Char('\n')), restarted.kept.join(QLatin1Char('\n')));
    return QString();
}

bool TestOrderAcrossRestart::diverges(const QList<QByteArray> &datagrams, const QList<int> &restarts)
{
    const QString difference = differenceOf(datagrams, restarts);
    return !difference.isEmpty() && difference != QLatin1String(kNoRow);
}

// A difference in what is kept can come and go as the places it names are
// forgotten: the search halves towards a short prefix that still differs.
int TestOrderAcrossRestart::shortestDiverging(const QList<QByteArray> &datagrams, const QList<int> &restarts)
{
    int differs = int(datagrams.size());
    int agrees = 0;
    while (differs - agrees > 1) {
        const int middle = (agrees + differs) / 2;
        if (!diverges(datagrams.mid(0, middle), restartsWithin(restarts, middle)))
            agrees = middle;
        else
            differs = middle;
    }
    return differs;
}

QList<int> TestOrderAcrossRestart::restartsWithin(const QList<int> &restarts, int length)
{
    QList<int> within;
    for (int restart : restarts) {
        if (restart < length)
            within << restart;
    }
    return within;
}

QString TestOrderAcrossRestart::listing(const QList<QByteArray> &datagrams, const QList<int> &restarts)
{
    QString text;
    for (int each = 0; each < datagrams.size(); ++each) {
        const QByteArray &bytes = datagrams.at(each);
        text += QStringLiteral(" %1%2: code %3 seq %4 %5\n")
                    .arg(restarts.contains(each) ? QStringLiteral("SERVER | ") : QString())
                    .arg(each)
                    .arg(int(quint8(bytes.at(5))))
                    .arg(int(quint8(bytes.at(7))))
                    .arg(QString::fromLatin1(bytes.mid(8).toHex()));
    }
    return text;
}

quint8 TestOrderAcrossRestart::deviceCode(const QString &word)
{
    if (word == QLatin1String("fire"))
        return OrderCodes::Fire;
    return word == QLatin1String("end") ? OrderCodes::FaultEnd : OrderCodes::Fault;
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
        else if (words.first() == QLatin1String("report"))
            datagrams.append(CFakeUdpController::message(
                OrderCodes::StartReport, 1, sequence,
                CFakeUdpController::startReportRest(clock, quint16(words.at(1).toInt()))));
        else if (words.first() == QLatin1String("reset"))
            datagrams.append(CFakeUdpController::message(OrderCodes::Reset, 1, sequence,
                                                         CFakeUdpController::controllerRest(clock)));
        else
            datagrams.append(CFakeUdpController::message(deviceCode(words.first()), 1, sequence,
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
    // After a reported start the network repeats the old count's fault on
    // a place the new count has not filled: shown on doubt there, until the
    // new count's heartbeat on that place settles it.  The heartbeat goes
    // behind the window before the server's restart; its place is the
    // heartbeat's, not the fault's, when the next start keeps the count's
    // last lap as an earlier count's.
    const auto beats = [](int first, int last) {
        QStringList steps;
        for (int sequence = first; sequence <= last; ++sequence)
            steps << QStringLiteral("beat %1").arg(sequence);
        return steps;
    };
    // A restart nobody reported, proven by a heartbeat: the fire shown just
    // before takes its byte's place ahead in the new count, on doubt, its
    // row written again there; the new count's heartbeat on that place
    // settles it.  The reset numbered before that heartbeat, come after the
    // server's restart, ends the fire: nothing of the controller stands
    // after it any more.
    QTest::newRow("a doubt settled before the restart, a reset sent before its settling")
        << beats(0, 5) + QStringList{"fire 1 6"} + beats(7, 9) + beats(0, 3) + beats(5, 6)
               + QStringList{"SERVER", "reset 4"};
    // A restart nobody reported, proven by a fault at a reset's place: the
    // fault shown just before takes its byte's place in the new count on
    // doubt, and a heartbeat moves the count more than a window past it.
    // The doubt still stands, as a late message of the new count can still
    // come there: a copy of the fault is the earlier count's, and another
    // fault of the device behind it is news.
    QTest::newRow("a doubt a window behind the count, its copy")
        << QStringList{"reset 3", "fault 4 0", "fault 1 3", "beat 67", "SERVER", "again 1"};
    QTest::newRow("a doubt a window behind the count, its state shown behind it")
        << QStringList{"reset 3", "fault 4 0", "fault 1 3", "beat 67", "SERVER", "fault 4 250"};
    QTest::newRow("a heartbeat that settled a doubt behind the window, then a start")
        << beats(0, 6) + QStringList{"fault 4 7"} + beats(8, 20) + QStringList{"report 1 0"} + beats(1, 6)
               + QStringList{"again 7", "beat 7"} + beats(8, 80) + QStringList{"SERVER", "report 2 81"};
    // Seed 27489: two restarts nobody reported, each proven on the place
    // of the message before.  The second moves the fire shown just before
    // it to its byte's place in the new count, and a copy of another fire,
    // kept as history and judged again, takes that place on doubt: the
    // moved fire stays shown there as the count's news, so a third proof
    // moves it again and writes its row in the newest count, after a
    // restart of the server as without one.
    QTest::newRow("a fire moved at a proven restart, its place then taken on doubt, the server restarted, a third proof")
        << QStringList{"fire 4 4", "fire 3 0", "again 1", "fault 4 4", "again 1", "fire 1 0", "beat 4", "SERVER",
                       "end 1 4"};
    // Histories the order is known to disagree on today (ZYN_ORDER_KNOWN=1):
    // none at present.
    if (qEnvironmentVariableIntValue("ZYN_ORDER_KNOWN") != 1)
        return;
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
