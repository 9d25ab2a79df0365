// Cost of routing one event (with its system-log row and the paced sends,
// the log written once a block's turn is through, as the router writes the
// rows of a turn's sends) next to a bare SQLite insert of the same rows
// committed every twelve rows (a block's); and of flushing 10,000 log rows next to a
// bare insert of the same rows, committed as often as the flushes commit
// (once per batch the log keeps waiting: one at 1x).  Both sides of the flush
// do the same work in the time taken: the rows of a batch are made before it
// (the log's queued by its writes, the bare side's made here), then
// inserted, committed and freed, as a flush frees the rows it wrote.  Each
// measurement starts
// from a fresh copy of the server database, so every round does the same
// work, and the rounds interleave code and baseline.
// The router is handed a block of twelve events at a time and then ticked
// until nothing waits, so the pacing order is exercised: fire alarms and
// their ends, the links' verdicts and resets go out as they come, the rest
// waits for the ticks and leaves by event number (the device numbers
// lowest first), the events of one number oldest first.  Eight controllers
// take the blocks in turn, and every fifth block resets its controller
// halfway, while a fault of the next controller waits: a reset drops what
// waits of its own controller and ends that controller's states (of this
// block and of earlier ones) but its isolations, which it tells the clients
// again before anything that waits, and nothing of another controller.
// Every block isolates a device of the next controller and lifts the
// isolation the block before made, so each reset meets one isolation of
// its controller, lifted only after the reset.  The bare
// side of routing delivers the events in that order, built here from the
// stream, and logs them: every device is a device of its own (controller,
// loop and address), its clock later than any before, and no state is
// raised twice, so a router that suppresses only repeats must send the
// clients the very same events, each once.
// Checked (the bench fails otherwise): the clients are sent what the bare
// side delivers, event for event and in its order (catches a pacer that
// sends newest first, ranks values before faults, holds back a fire, a link
// verdict or a reset until a tick, or drops or repeats an event, a reset
// that drops another controller's waiting events or none, and a reset that
// ends its controller's isolation, which is then not told again); the
// states current at the end are those the stream leaves, worked out here,
// in the order they became current (catches a reset that ends another
// controller's states or none, or an isolation); the system log holds exactly the rows of
// the bare insert, in the same order, after routing and after the flush.
// The bare rows are written here from each event's fields (controller,
// device, catalogue name, detail), never by the log's own code.  A
// full run also fails when the flush misses its target, a ratio to the
// bare insert of the same rows and so judged at every scale.  Both sides
// are timed less what their threads waited for a core meanwhile: the flush
// hands its rows to the log's own thread, which on a loaded machine waited
// for a core where the bare insert, on the thread already running, did not
// (1.86x once at load 30).
// --quick: 200 events routed, 200 rows flushed, 2 rounds.
// --scale N: N times the events routed and the rows flushed; the flush
// still queues no more rows at once than the log keeps waiting.

#include "BenchChecks.h"
#include "BenchTiming.h"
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
#include <iterator>
#include <cstdio>
#include <functional>
#include <memory>

namespace {
// Set by main: the full run or the quick one.
int kRoutedEvents = 2000;
int kFlushRows = 10000;
int kRounds = 9;
const int kControllers = 8;

// Each block of twelve events is one controller's (the blocks take the
// controllers in turn), with a link report that raises or clears the link
// of one controller in turn, the isolation of a device of the next
// controller and the end of the isolation the block before made (of this
// block's controller).  An ordinary block: two fires and two faults raised
// and cleared on devices of their own, a value update.  Every fifth
// block (so each controller in turn) the controller is reset halfway: a
// fault, a fire and a value of it come before the reset and are ended by
// it (the fault and the value still waiting), a fault of the next
// controller waits across it and ends after it; a fault and a fire of the
// reset controller and a value of the next come after it and stay; the
// isolation the block before made of the reset controller is lifted after
// the reset.  No state is raised twice.
const int kLinkReport = -1;
const int kReset = -2;
struct StreamStep
{
    int code;
    int property;
    int slot; // the device's place in the block; kLinkReport or kReset
    int next; // 1: of the next controller
    int before; // 1: the device the block before had at this place
};
const int kBlockSize = 12;
const StreamStep kBlock[kBlockSize] = {{1, 1, 0, 0, 0},   {7, 1, 1, 0, 0},   {80, 2, 5, 1, 1}, {2, 2, 0, 0, 0},
                                       {913, 2, 1, 0, 0}, {400, 1, 2, 0, 0}, {1, 1, 3, 0, 0},  {7, 1, 4, 0, 0},
                                       {8, 1, 5, 1, 0},   {2, 2, 3, 0, 0},   {913, 2, 4, 0, 0}, {17, 1, kLinkReport, 0, 0}};
const StreamStep kResetBlock[kBlockSize] = {{7, 1, 0, 0, 0},     {7, 1, 7, 1, 0},   {8, 1, 5, 1, 0},
                                            {1, 1, 1, 0, 0},     {400, 1, 2, 0, 0}, {11, 1, kReset, 0, 0},
                                            {7, 1, 3, 0, 0},     {400, 1, 8, 1, 0}, {80, 2, 5, 1, 1},
                                            {913, 2, 7, 1, 0},   {1, 1, 4, 0, 0},   {17, 1, kLinkReport, 0, 0}};
// The first block has no isolation before it to lift: a value of its own in
// that step's place.
const StreamStep kFirstBlockInPlaceOfLift = {400, 1, 6, 0, 0};
// Device places a block has: those of its own controller, then those of
// the next one, so that no two devices of one controller share a place.
const int kSlots = 9;
const int kResetEvery = 5;

const StreamStep &stepOf(int i)
{
    const int block = i / kBlockSize;
    const StreamStep &step = (block % kResetEvery == kResetEvery - 1 ? kResetBlock : kBlock)[i % kBlockSize];
    return block == 0 && step.before ? kFirstBlockInPlaceOfLift : step;
}

// The event numbers the fixture's catalogue gives the stream's codes: what
// a client is sent in place of the controller's code.
int eventNumberOf(int code)
{
    switch (code) {
    case 2: return 1;
    case 913: return 7;
    case 80: return 8;
    case 400: return 4000;
    default: return code;
    }
}

// The controller's clock counts up a second an event, from 08:30 on, so no
// device is ever reported with an older clock than before, at any size.
QString clockOf(int i)
{
    const int seconds = 8 * 3600 + 30 * 60 + i;
    const int day = seconds / 86400;
    const int inDay = seconds % 86400;
    return QStringLiteral("2026-12-%1 %2:%3:%4")
        .arg(13 + day)
        .arg(inDay / 3600, 2, 10, QLatin1Char('0'))
        .arg(inDay / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(inDay % 60, 2, 10, QLatin1Char('0'));
}

CEvent makeEvent(int i)
{
    const StreamStep &step = stepOf(i);
    const int block = i / kBlockSize - step.before;
    CEvent event;
    event.panelId = quint8(1 + (block + step.next) % kControllers);
    event.panelType = 150;
    event.eventCode = step.code;
    event.eventProperty = step.property;
    event.value = i % 100;
    event.time = clockOf(i);
    if (step.slot == kLinkReport) {
        event.panelId = quint8(1 + (block / 2) % kControllers);
        event.eventProperty = (block + 1) % 2;
    }
    if (step.slot < 0)
        return event;
    // A device is its controller, loop and address: each place of each
    // block a device of its own (two hundred to a loop), and a code of its
    // own.  Loops stay within a byte up to 51,000 devices a controller, far
    // beyond the routed stream at any size; only the flush rows of a large
    // scale come round to a loop again, with a later clock.
    const int place = block / kControllers * kSlots + step.slot;
    event.loop = 1 + place / 200 % 255;
    event.address = 1 + place % 200;
    event.code = QStringLiteral("%1").arg(block * kSlots + step.slot, 7, 10, QLatin1Char('0'));
    return event;
}

// Fire alarms and their ends (group 1), the links' verdicts and a reset
// are not paced.
bool goesAtOnce(const CEvent &event)
{
    return event.eventCode == 1 || event.eventCode == 2 || event.eventCode == 17 || event.eventCode == 11;
}

bool isReset(const CEvent &event)
{
    return event.eventCode == 11;
}

bool isIsolation(const CEvent &event)
{
    return event.eventCode == 8 || event.eventCode == 80;
}

// Where a waiting event's number stands in the pacing order: the stream's
// waiting numbers are device event numbers, taken lowest first.
int pacingRank(const CEvent &event)
{
    return eventNumberOf(event.eventCode);
}

// The stream's event indexes in the order the clients must get them: each
// block's unpaced events as they come, then its waiting events by pacing
// rank, oldest first within one number.  A reset goes out at once, drops
// what waits of its own controller, nothing of another, and has the
// isolations of its controller then current told again, in the order they
// became current, before the waiting events.
QList<int> deliveryOrder(const QList<CEvent> &stream)
{
    QList<int> order;
    order.reserve(stream.size());
    QList<int> isolated; // the isolations current, in the order they came
    for (int from = 0; from < stream.size(); from += kBlockSize) {
        const int to = qMin(int(stream.size()), from + kBlockSize);
        QList<int> waiting;
        QList<int> toldAgain;
        for (int i = from; i < to; ++i) {
            const CEvent &event = stream.at(i);
            const auto ofController = [&](int j) { return stream.at(j).panelId == event.panelId; };
            if (isReset(event)) {
                waiting.erase(std::remove_if(waiting.begin(), waiting.end(), ofController), waiting.end());
                toldAgain.clear();
                std::copy_if(isolated.cbegin(), isolated.cend(), std::back_inserter(toldAgain), ofController);
            }
            if (isIsolation(event) && event.eventProperty == 1)
                isolated << i;
            if (isIsolation(event) && event.eventProperty == 2) {
                isolated.erase(std::remove_if(isolated.begin(), isolated.end(), [&](int j) {
                                   return stream.at(j).loop == event.loop && stream.at(j).address == event.address
                                       && stream.at(j).panelId == event.panelId;
                               }),
                               isolated.end());
            }
            if (goesAtOnce(event))
                order << i;
            else
                waiting << i;
        }
        std::stable_sort(waiting.begin(), waiting.end(), [&stream](int a, int b) {
            return pacingRank(stream.at(a)) < pacingRank(stream.at(b));
        });
        order << toldAgain << waiting;
    }
    return order;
}

// What tells one current state from another as a client is shown it.
QString currentIdentity(const CEvent &event, int number)
{
    return QStringLiteral("number %1 panel %2 loop %3 address %4 device %5 value %6")
        .arg(number).arg(event.panelId).arg(event.loop).arg(event.address).arg(event.code).arg(event.value);
}

// The states current after the stream, in the order they became current:
// a fire, a fault, an isolation or a value is current from its report
// until its own end or a reset of its controller, which ends every state
// of that controller but its isolations, and no other.
QStringList currentAfter(const QList<CEvent> &stream)
{
    QList<QPair<QString, CEvent>> current; // by controller, number, loop and address
    const auto stateOf = [](const CEvent &event) {
        return QStringLiteral("%1/%2/%3/%4").arg(event.panelId).arg(eventNumberOf(event.eventCode))
            .arg(event.loop).arg(event.address);
    };
    for (const CEvent &event : stream) {
        if (isReset(event)) {
            current.erase(std::remove_if(current.begin(), current.end(),
                                         [&](const QPair<QString, CEvent> &state) {
                                             return state.second.panelId == event.panelId
                                                 && !isIsolation(state.second);
                                         }),
                          current.end());
        } else if (event.eventCode != 17) {
            const QString state = stateOf(event);
            const auto held = std::find_if(current.begin(), current.end(),
                                           [&](const QPair<QString, CEvent> &one) { return one.first == state; });
            if (event.eventProperty % 2 == 0 && held != current.end())
                current.erase(held);
            else if (event.eventProperty % 2 == 1 && held == current.end())
                current.append({state, event});
        }
    }
    QStringList identities;
    for (const auto &state : qAsConst(current))
        identities << currentIdentity(state.second, eventNumberOf(state.second.eventCode));
    return identities;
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
    case 8: return QStringLiteral("屏蔽");
    case 80: return QStringLiteral("屏蔽撤销");
    case 400: return QStringLiteral("数值");
    case 11: return QStringLiteral("复位");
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
    return QStringLiteral("number %1 property %2 panel %3 loop %4 address %5 device %6 value %7 at %8")
        .arg(number).arg(event.eventProperty).arg(event.panelId).arg(event.loop).arg(event.address).arg(event.code)
        .arg(event.value).arg(event.time);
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

// The bare side of the flush: each batch's rows made here beforehand, as
// the log's rows are queued before each flush, then timed while they are
// inserted in one transaction and freed, as a flush frees what it wrote.
// Milliseconds of the timed parts; false when a write failed.
bool insertBareBatches(int rowCount, double &millis)
{
    millis = 0;
    bool ok = true;
    for (int from = 0; ok && from < rowCount; from += CSysLog::kDefaultMaxPending) {
        const int to = qMin(rowCount, from + CSysLog::kDefaultMaxPending);
        auto queued = std::make_unique<QList<SysLogRow>>();
        queued->reserve(to - from);
        for (int i = from; i < to; ++i)
            queued->append(logRowOf(makeEvent(i)));
        QElapsedTimer timer;
        timer.start();
        const double waitBefore = BenchTiming::processCoreWaitMs();
        ok = insertBare(*queued, 0);
        queued.reset();
        millis += double(timer.nsecsElapsed()) / 1e6 - (BenchTiming::processCoreWaitMs() - waitBefore);
    }
    return ok;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// One measurement on a fresh server database: milliseconds the work took,
// the system log it left, what it sent the clients and, of the routing, the
// states current at its end.
struct Outcome
{
    double ms = -1;
    QStringList rows;
    QStringList delivered;
    QStringList current;
};

Outcome onFreshDatabase(const std::function<bool(CServerFixture &, Outcome &)> &work)
{
    Outcome outcome;
    CServerFixture fixture;
    if (!fixture.isValid())
        return outcome;
    // Every side commits as the log does, in full synchronous mode.
    QSqlQuery(CServerContext::instance().database).exec(QStringLiteral("PRAGMA synchronous = FULL"));
    outcome.delivered.reserve(kRoutedEvents);
    QElapsedTimer timer;
    timer.start();
    const bool done = work(fixture, outcome);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    outcome.rows = fixture.syslogRows();
    if (done)
        outcome.ms = ms;
    return outcome;
}

// The events handed to the router a block at a time, the pacer ticked
// after each block until nothing waits; what the router sends the clients
// is noted as a client would take it.
bool routeEvents(CServerFixture &fixture, const QList<QVariant> &events, Outcome &outcome)
{
    CEventProcess router(fixture.routerTiming());
    QStringList &delivered = outcome.delivered;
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
            // The block's turn is through: its rows go in one commit, as
            // the router's own commit after a turn writes them.
            router.flushLogIfPending();
        }
    }
    const bool flushed = router.flushLog();
    for (const CEvent &event : router.currentEvents())
        outcome.current << currentIdentity(event, event.eventCode);
    return flushed;
}

// The bare side of routing: each event delivered in the order the pacing
// owes the clients, its log row inserted and committed every `kBlockSize`
// rows.
bool deliverBare(const QList<CEvent> &stream, const QList<int> &order, const QList<SysLogRow> &rows,
                 QStringList &delivered)
{
    for (int i : order) {
        const CEvent &event = stream.at(i);
        delivered << deliveredIdentity(event, eventNumberOf(event.eventCode));
    }
    return insertBare(rows, kBlockSize);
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
    // Every device of the stream is a device of its own at any size.
    const int scale = BenchChecks::scale(argc, argv);
    kRoutedEvents *= scale;
    kFlushRows *= scale;
    QCoreApplication app(argc, argv);
    QList<CEvent> stream;
    QList<QVariant> events;
    for (int i = 0; i < kRoutedEvents; ++i) {
        stream << makeEvent(i);
        events << stream.last().toVariant();
    }
    const QList<int> order = deliveryOrder(stream);
    const QStringList current = currentAfter(stream);
    // The rows the log must make of the events, written here field by field.
    // (The flush's bare rows are made batch by batch, before each is timed.)
    QList<SysLogRow> routedRows;
    for (const CEvent &event : qAsConst(stream))
        routedRows << logRowOf(event);

    BenchChecks checks;
    QList<double> routedMicros, bareRowMicros, flushMillis, bareMillis, flushRatios;
    for (int round = 0; round < kRounds; ++round) {
        const Outcome routed = onFreshDatabase([&](CServerFixture &fixture, Outcome &outcome) {
            return routeEvents(fixture, events, outcome);
        });
        const Outcome cadence = onFreshDatabase([&](CServerFixture &, Outcome &outcome) {
            return deliverBare(stream, order, routedRows, outcome.delivered);
        });
        const Outcome flushed = onFreshDatabase([&](CServerFixture &fixture, Outcome &) {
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
                const double waitBefore = BenchTiming::processCoreWaitMs();
                done = log.flushPending();
                millis += double(timer.nsecsElapsed()) / 1e6 - (BenchTiming::processCoreWaitMs() - waitBefore);
            }
            flushMillis << millis;
            return done;
        });
        // Like with like: the bare insert commits as often as the flushes do,
        // once per batch the log keeps waiting, and frees its batch's rows.
        const Outcome bare = onFreshDatabase([&](CServerFixture &, Outcome &) {
            double millis = 0;
            const bool done = insertBareBatches(kFlushRows, millis);
            bareMillis << millis;
            return done;
        });
        if (round == 0) {
            compareLists(checks, QStringLiteral("routing: events sent to the clients"), routed.delivered,
                         cadence.delivered, QStringLiteral("the bare side's"));
            compareLists(checks, QStringLiteral("routing: states current at the end"), routed.current, current,
                         QStringLiteral("the stream's"));
            compareRows(checks, "routing", routed, cadence);
            compareRows(checks, "flush", flushed, bare);
        }
        routedMicros << routed.ms * 1e3 / kRoutedEvents;
        bareRowMicros << cadence.ms * 1e3 / kRoutedEvents;
        // Judged round by round: the flush and the bare insert timed next to
        // it meet the same load, which a ratio of two separate medians mixes.
        flushRatios << flushMillis.last() / bareMillis.last();
    }

    const double flush = median(flushMillis);
    const double bare = median(bareMillis);
    const double routed = median(routedMicros);
    const double cadence = median(bareRowMicros);
    std::printf("routing + system log, per event (%d events, log written once per block of %d): %8.2f us   "
                "baseline delivered in the pacing order, bare insert committed every %d rows: %8.2f us   %.2fx\n",
                kRoutedEvents, kBlockSize, routed, kBlockSize, cadence, routed / cadence);
    const int flushes = (kFlushRows + CSysLog::kDefaultMaxPending - 1) / CSysLog::kDefaultMaxPending;
    std::printf("system log flush of %d rows in %d flush(es), the queued rows freed:   %8.2f ms   baseline bare "
                "insert of the same rows made beforehand, a transaction a flush's rows, freed after it: %8.2f ms\n",
                kFlushRows, flushes, flush, bare);
    const double flushRatio = median(flushRatios);
    std::printf("flush / bare insert: %.2fx (target at most 1.5x), median of each round's own ratio over %d "
                "interleaved rounds, each on a fresh database\n",
                flushRatio, kRounds);
    std::fflush(stdout);
    checks.expectAtMost(flushRatio, 1.5, QStringLiteral("system log flush / bare insert"));
    return checks.exitCode();
}
