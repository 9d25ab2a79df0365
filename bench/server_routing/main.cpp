// Cost of routing one event (with its system-log row and the paced sends,
// the log written every ten sends) next to a bare SQLite insert of the same
// rows committed every ten rows; and of flushing 10,000 log rows next to a
// bare insert of the same rows in one transaction.  Each measurement starts
// from a fresh copy of the server database, so every round does the same
// work, and the rounds interleave code and baseline.
// The router is handed a block of ten events at a time and then ticked
// until nothing waits, so the pacing order is exercised: fire alarms and
// their ends and the links' verdicts go out as they come, the rest waits
// for the ticks and leaves by event number (the device numbers lowest
// first), the events of one number oldest first.  The bare side of routing
// delivers the events in that order, built here from the stream, and logs
// them: the stream raises and clears each device's state once, so a router
// that suppresses only repeats must send the clients the very same events,
// each once.
// Checked (the bench fails otherwise): the clients are sent what the bare
// side delivers, event for event and in its order (catches a pacer that
// sends newest first, ranks values before faults, holds back a fire or a
// link verdict until a tick, or drops or repeats an event); the system log
// holds exactly the rows of
// the bare insert, in the same order, after routing and after the flush.
// The bare rows are written here from each event's fields (controller,
// device, catalogue name, detail), never by the log's own code.  A
// full run also fails when the flush misses its target.
// --quick: 200 events routed, 200 rows flushed, 2 rounds.

#include "BenchChecks.h"
#include "CEvent.h"
#include "CEventProcess.h"
#include "CServerContext.h"
#include "CServerFixture.h"
#include "CSysLog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {
// Set by main: the full run or the quick one.
int kRoutedEvents = 2000;
int kFlushRows = 10000;
int kRounds = 9;
int kDevices = 2000;
const int kSendsPerLogFlush = 10;

// Each block of ten events: two fires and two faults raised and cleared
// on devices of their own, a value update, and a link report that raises or
// clears the link of one controller in turn; no state is raised twice.
struct StreamStep
{
    int code;
    int property;
    int device; // of the block's five; -1: the link report
};
const StreamStep kBlock[] = {{1, 1, 0},   {7, 1, 1}, {2, 2, 0},   {913, 2, 1}, {400, 1, 2},
                             {1, 1, 3},   {7, 1, 4}, {2, 2, 3},   {913, 2, 4}, {17, 1, -1}};

const int kBlockSize = int(sizeof(kBlock) / sizeof(kBlock[0]));

// The event numbers the fixture's catalogue gives the stream's codes: what
// a client is sent in place of the controller's code.
int eventNumberOf(int code)
{
    switch (code) {
    case 2: return 1;
    case 913: return 7;
    case 400: return 4000;
    default: return code;
    }
}

CEvent makeEvent(int i)
{
    const int block = i / 10;
    const StreamStep &step = kBlock[i % 10];
    CEvent event;
    event.panelId = quint8(1 + block % 8);
    event.panelType = 150;
    event.eventCode = step.code;
    event.eventProperty = step.property;
    if (step.device < 0) {
        event.panelId = quint8(1 + (block / 2) % 8);
        event.eventProperty = (block + 1) % 2;
    }
    event.value = i % 100;
    event.loop = 1 + i % 30;
    event.address = 1 + i % 200;
    const int device = step.device < 0 ? 0 : (block * 5 + step.device) % kDevices;
    event.code = QStringLiteral("%1").arg(device, 7, 10, QLatin1Char('0'));
    event.time = QStringLiteral("2026-12-13 08:30:%1").arg(i % 60, 2, 10, QLatin1Char('0'));
    return event;
}

// Fire alarms and their ends (group 1), and the links' verdicts, are not
// paced.
bool goesAtOnce(const CEvent &event)
{
    return event.eventCode == 1 || event.eventCode == 2 || event.eventCode == 17;
}

// Where a waiting event's number stands in the pacing order: the stream's
// waiting numbers are device event numbers, taken lowest first.
int pacingRank(const CEvent &event)
{
    return eventNumberOf(event.eventCode);
}

// The stream's event indexes in the order the clients must get them: each
// block's unpaced events as they come, then its waiting events by pacing
// rank, oldest first within one number.
QList<int> deliveryOrder()
{
    QList<int> order;
    order.reserve(kRoutedEvents);
    for (int from = 0; from < kRoutedEvents; from += kBlockSize) {
        const int to = qMin(kRoutedEvents, from + kBlockSize);
        QList<int> waiting;
        for (int i = from; i < to; ++i) {
            if (goesAtOnce(makeEvent(i)))
                order << i;
            else
                waiting << i;
        }
        std::stable_sort(waiting.begin(), waiting.end(),
                         [](int a, int b) { return pacingRank(makeEvent(a)) < pacingRank(makeEvent(b)); });
        order << waiting;
    }
    return order;
}

// The name the fixture's catalogue gives each code of the stream; a link
// report is named by the state it reports.
QString nameOf(const CEvent &event)
{
    switch (event.eventCode) {
    case 1: return QStringLiteral("火警");
    case 2: return QStringLiteral("火警恢复");
    case 7: return QStringLiteral("故障");
    case 913: return QStringLiteral("故障恢复");
    case 400: return QStringLiteral("数值");
    default: return event.eventProperty % 2 == 0 ? QStringLiteral("通讯正常") : QStringLiteral("通讯故障");
    }
}

// The system-log row of an event as the log's readers take it, written here
// from the event's fields: the readable line, a tab, then what the line
// leaves out as a compact JSON object (whose keys are sorted).
SysLogRow logRowOf(const CEvent &event)
{
    const QString detail = QStringLiteral("{\"address\":%1,\"aux\":0,\"code2\":\"\",\"com\":0,\"deviceType\":0,"
                                          "\"loop\":%2,\"note\":\"\",\"panelType\":%3,\"property\":%4,"
                                          "\"source\":\"\",\"value\":%5}")
                               .arg(event.address).arg(event.loop).arg(event.panelType).arg(event.eventProperty)
                               .arg(event.value);
    SysLogRow row;
    row.action = QString::number(event.eventCode);
    row.atime = event.time;
    row.content = QStringLiteral("%1:  控制器:%2 - 设备%3 %4\t%5")
                      .arg(event.time).arg(event.panelId).arg(event.code, nameOf(event), detail);
    row.controller = QString::number(event.panelId);
    row.user = QStringLiteral("ZYN火灾报警系统");
    return row;
}

// What tells one delivered event from another.
QString deliveredIdentity(const CEvent &event, int number)
{
    return QStringLiteral("number %1 property %2 panel %3 device %4 value %5 at %6")
        .arg(number).arg(event.eventProperty).arg(event.panelId).arg(event.code).arg(event.value).arg(event.time);
}

// The rows inserted bare, a commit every `rowsPerCommit` rows (all rows in
// one transaction when 0).
bool insertBare(const QList<SysLogRow> &rows, int rowsPerCommit)
{
    QSqlDatabase database = CServerContext::instance().database;
    QSqlQuery query(database);
    query.prepare(QStringLiteral("Insert Into syslog (Action,atime,content,controller,user) Values (?,?,?,?,?)"));
    bool ok = database.transaction();
    for (int i = 0; ok && i < rows.size(); ++i) {
        const SysLogRow &row = rows.at(i);
        query.bindValue(0, row.action);
        query.bindValue(1, row.atime);
        query.bindValue(2, row.content);
        query.bindValue(3, row.controller);
        query.bindValue(4, row.user);
        ok = query.exec();
        if (ok && rowsPerCommit > 0 && (i + 1) % rowsPerCommit == 0 && i + 1 < rows.size())
            ok = database.commit() && database.transaction();
    }
    query.finish();
    return ok && database.commit();
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// One measurement on a fresh server database: milliseconds the work took,
// the system log it left and what it sent the clients.
struct Outcome
{
    double ms = -1;
    QStringList rows;
    QStringList delivered;
};

Outcome onFreshDatabase(const std::function<bool(CServerFixture &, QStringList &)> &work)
{
    Outcome outcome;
    CServerFixture fixture;
    if (!fixture.isValid())
        return outcome;
    QStringList delivered;
    delivered.reserve(kRoutedEvents);
    QElapsedTimer timer;
    timer.start();
    const bool done = work(fixture, delivered);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    outcome.rows = fixture.syslogRows();
    outcome.delivered = delivered;
    if (done)
        outcome.ms = ms;
    return outcome;
}

QList<QVariant> routedEvents()
{
    QList<QVariant> events;
    events.reserve(kRoutedEvents);
    for (int i = 0; i < kRoutedEvents; ++i)
        events << makeEvent(i).toVariant();
    return events;
}

// The events handed to the router a block at a time, the pacer ticked
// after each block until nothing waits; what the router sends the clients
// is noted as a client would take it.
bool routeEvents(CServerFixture &fixture, const QList<QVariant> &events, QStringList &delivered)
{
    CEventProcess router(fixture.routerTiming());
    QObject::connect(&router, &CEventProcess::sendEventToClient,
                     [&delivered](int kind, const QVariant &data, const QString &user) {
                         const CEvent event = CEvent::fromVariant(data);
                         delivered << (kind == 1 && user == QLatin1String("ALL")
                                           ? deliveredIdentity(event, event.eventCode)
                                           : QStringLiteral("kind %1 to %2").arg(kind).arg(user));
                     });
    for (int i = 0; i < events.size(); ++i) {
        router.handleEvent(events.at(i));
        if ((i + 1) % kBlockSize == 0 || i + 1 == events.size()) {
            while (router.pacingTick()) {
            }
        }
    }
    router.flushLog();
    return true;
}

// The bare side of routing: each event delivered in the order the pacing
// owes the clients, its log row inserted and committed every
// `kSendsPerLogFlush` rows.
bool deliverBare(const QList<int> &order, const QList<SysLogRow> &rows, QStringList &delivered)
{
    for (int i : order) {
        const CEvent event = makeEvent(i);
        delivered << deliveredIdentity(event, eventNumberOf(event.eventCode));
    }
    return insertBare(rows, kSendsPerLogFlush);
}

// The first place two lists differ, and their lengths.
void compareLists(BenchChecks &checks, const QString &what, const QStringList &actual, const QStringList &expected,
                  const QString &expectedBy)
{
    checks.expectEqual(actual.size(), expected.size(), QStringLiteral("%1 against %2").arg(what, expectedBy));
    int i = 0;
    while (i < actual.size() && i < expected.size() && actual.at(i) == expected.at(i))
        ++i;
    checks.expect(i == actual.size() && i == expected.size(),
                  QStringLiteral("%1: number %2 is \"%3\", %4 \"%5\"")
                      .arg(what).arg(i).arg(actual.value(i, QStringLiteral("(none)")), expectedBy,
                                            expected.value(i, QStringLiteral("(none)"))));
}

void compareRows(BenchChecks &checks, const char *what, const Outcome &outcome, const Outcome &bare)
{
    checks.expect(outcome.ms >= 0 && bare.ms >= 0, QStringLiteral("%1: a write failed").arg(QLatin1String(what)));
    compareLists(checks, QStringLiteral("%1: system-log rows").arg(QLatin1String(what)), outcome.rows, bare.rows,
                 QStringLiteral("the bare insert's"));
}
} // namespace

int main(int argc, char *argv[])
{
    if (BenchChecks::isQuick(argc, argv)) {
        kRoutedEvents = 200;
        kFlushRows = 200;
        kRounds = 2;
    }
    // The stream's devices grow with it, so no state is raised twice at any size.
    const int scale = BenchChecks::scale(argc, argv);
    kRoutedEvents *= scale;
    kFlushRows *= scale;
    kDevices *= scale;
    QCoreApplication app(argc, argv);
    const QList<QVariant> events = routedEvents();
    const QList<int> order = deliveryOrder();
    // The rows the log must make of the events, written here field by field.
    QList<SysLogRow> routedRows;
    QList<SysLogRow> flushRows;
    for (int i = 0; i < kRoutedEvents; ++i)
        routedRows << logRowOf(makeEvent(i));
    for (int i = 0; i < kFlushRows; ++i)
        flushRows << logRowOf(makeEvent(i));

    BenchChecks checks;
    QList<double> routedMicros, bareRowMicros, flushMillis, bareMillis, flushRatios;
    for (int round = 0; round < kRounds; ++round) {
        const Outcome routed = onFreshDatabase([&](CServerFixture &fixture, QStringList &delivered) {
            return routeEvents(fixture, events, delivered);
        });
        const Outcome cadence = onFreshDatabase([&](CServerFixture &, QStringList &delivered) {
            return deliverBare(order, routedRows, delivered);
        });
        const Outcome flushed = onFreshDatabase([&](CServerFixture &fixture, QStringList &) {
            CSysLog log(fixture.folder());
            // Only the flushes are timed: the rows are queued before each,
            // never more than the log keeps waiting.
            double millis = 0;
            bool done = true;
            for (int from = 0; done && from < kFlushRows; from += CSysLog::kDefaultMaxPending) {
                const int to = qMin(kFlushRows, from + CSysLog::kDefaultMaxPending);
                for (int i = from; i < to; ++i)
                    log.writeEvent(makeEvent(i));
                QElapsedTimer timer;
                timer.start();
                done = log.flushPending();
                millis += double(timer.nsecsElapsed()) / 1e6;
            }
            flushMillis << millis;
            return done;
        });
        const Outcome bare = onFreshDatabase([&](CServerFixture &, QStringList &) { return insertBare(flushRows, 0); });
        if (round == 0) {
            compareLists(checks, QStringLiteral("routing: events sent to the clients"), routed.delivered,
                         cadence.delivered, QStringLiteral("the bare side's"));
            compareRows(checks, "routing", routed, cadence);
            compareRows(checks, "flush", flushed, bare);
        }
        routedMicros << routed.ms * 1e3 / kRoutedEvents;
        bareRowMicros << cadence.ms * 1e3 / kRoutedEvents;
        bareMillis << bare.ms;
        // Judged round by round: the flush and the bare insert timed next to
        // it meet the same load, which a ratio of two separate medians mixes.
        flushRatios << flushMillis.last() / bare.ms;
    }

    const double flush = median(flushMillis);
    const double bare = median(bareMillis);
    const double routed = median(routedMicros);
    const double cadence = median(bareRowMicros);
    std::printf("routing + system log, per event (%d events, log written every %d sends): %8.2f us   "
                "baseline delivered in the pacing order, bare insert committed every %d rows: %8.2f us   %.2fx\n",
                kRoutedEvents, kSendsPerLogFlush, routed, kSendsPerLogFlush, cadence, routed / cadence);
    std::printf("system log flush of %d rows:              %8.2f ms   baseline bare insert, one transaction: %8.2f ms\n",
                kFlushRows, flush, bare);
    const double flushRatio = median(flushRatios);
    std::printf("flush / bare insert: %.2fx (target at most 1.5x), median of each round's own ratio over %d "
                "interleaved rounds, each on a fresh database\n",
                flushRatio, kRounds);
    std::fflush(stdout);
    checks.expectAtMost(flushRatio, 1.5, QStringLiteral("system log flush / bare insert"));
    return checks.exitCode();
}
