// Cost of routing one event (with its system-log row and the paced sends,
// the log written every ten sends) next to a bare SQLite insert of the same
// rows committed every ten rows; and of flushing 10,000 log rows next to a
// bare insert of the same rows in one transaction.  Each measurement starts
// from a fresh copy of the server database, so every round does the same
// work, and the rounds interleave code and baseline.
// Checked (the bench fails otherwise): the system log holds exactly the rows
// of the bare insert, in the same order, after routing and after the flush.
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
int kRounds = 5;
const int kDevices = 2000;
const int kSendsPerLogFlush = 10;

CEvent makeEvent(int i)
{
    // Occurrences and restorations of fires and faults over a set of devices,
    // with value updates and link reports in between.
    static const int codes[] = {1, 7, 2, 913, 400, 1, 7, 2, 913, 17};
    CEvent event;
    event.panelId = quint8(1 + i % 8);
    event.panelType = 150;
    event.eventCode = codes[i % 10];
    event.eventProperty = (event.eventCode == 2 || event.eventCode == 913) ? 2 : 1;
    if (event.eventCode == 17)
        event.eventProperty = (i / 10) % 2;
    event.value = i % 100;
    event.code = QStringLiteral("%1").arg((i / 10 * 7 + i % 10) % kDevices, 7, 10, QLatin1Char('0'));
    event.time = QStringLiteral("2026-12-13 08:30:%1").arg(i % 60, 2, 10, QLatin1Char('0'));
    return event;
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
// and the system log it left.
struct Outcome
{
    double ms = -1;
    QStringList rows;
};

Outcome onFreshDatabase(const std::function<bool(CServerFixture &)> &work)
{
    Outcome outcome;
    CServerFixture fixture;
    if (!fixture.isValid())
        return outcome;
    QElapsedTimer timer;
    timer.start();
    const bool done = work(fixture);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    outcome.rows = fixture.syslogRows();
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

// Every event handed to the router, a pacing tick after each.
bool routeEvents(CServerFixture &fixture, const QList<QVariant> &events)
{
    CEventProcess router(fixture.routerTiming());
    for (const QVariant &event : events) {
        router.handleEvent(event);
        router.pacingTick();
    }
    router.flushLog();
    return true;
}

void compareRows(BenchChecks &checks, const char *what, const Outcome &outcome, const Outcome &bare)
{
    checks.expect(outcome.ms >= 0 && bare.ms >= 0, QStringLiteral("%1: a write failed").arg(QLatin1String(what)));
    if (!checks.expectEqual(outcome.rows.size(), bare.rows.size(),
                            QStringLiteral("%1: system-log rows against the bare insert's").arg(QLatin1String(what))))
        return;
    int i = 0;
    while (i < outcome.rows.size() && outcome.rows.at(i) == bare.rows.at(i))
        ++i;
    checks.expect(i == outcome.rows.size(), QStringLiteral("%1: row %2 is \"%3\", the bare insert's \"%4\"")
                                                 .arg(QLatin1String(what)).arg(i).arg(outcome.rows.value(i), bare.rows.value(i)));
}
} // namespace

int main(int argc, char *argv[])
{
    if (BenchChecks::isQuick(argc, argv)) {
        kRoutedEvents = 200;
        kFlushRows = 200;
        kRounds = 2;
    }
    QCoreApplication app(argc, argv);
    const QList<QVariant> events = routedEvents();
    // The rows the log makes of the events, named by the fixture's catalogue.
    QList<SysLogRow> routedRows;
    QList<SysLogRow> flushRows;
    {
        CServerFixture catalogue;
        for (int i = 0; i < kRoutedEvents; ++i)
            routedRows << CSysLog::rowFor(makeEvent(i));
        for (int i = 0; i < kFlushRows; ++i)
            flushRows << CSysLog::rowFor(makeEvent(i));
    }

    BenchChecks checks;
    QList<double> routedMicros, bareRowMicros, flushMillis, bareMillis;
    for (int round = 0; round < kRounds; ++round) {
        const Outcome routed = onFreshDatabase([&](CServerFixture &fixture) { return routeEvents(fixture, events); });
        const Outcome cadence = onFreshDatabase([&](CServerFixture &) { return insertBare(routedRows, kSendsPerLogFlush); });
        const Outcome flushed = onFreshDatabase([&](CServerFixture &fixture) {
            CSysLog log(fixture.folder());
            for (int i = 0; i < kFlushRows; ++i)
                log.writeEvent(makeEvent(i));
            // Only the flush is timed: the rows are queued before it.
            QElapsedTimer timer;
            timer.start();
            const bool done = log.flushPending();
            flushMillis << double(timer.nsecsElapsed()) / 1e6;
            return done;
        });
        const Outcome bare = onFreshDatabase([&](CServerFixture &) { return insertBare(flushRows, 0); });
        if (round == 0) {
            compareRows(checks, "routing", routed, cadence);
            compareRows(checks, "flush", flushed, bare);
        }
        routedMicros << routed.ms * 1e3 / kRoutedEvents;
        bareRowMicros << cadence.ms * 1e3 / kRoutedEvents;
        bareMillis << bare.ms;
    }

    const double flush = median(flushMillis);
    const double bare = median(bareMillis);
    const double routed = median(routedMicros);
    const double cadence = median(bareRowMicros);
    std::printf("routing + system log, per event (%d events, log written every %d sends): %8.2f us   "
                "baseline bare insert committed every %d rows, per row: %8.2f us   %.2fx\n",
                kRoutedEvents, kSendsPerLogFlush, routed, kSendsPerLogFlush, cadence, routed / cadence);
    std::printf("system log flush of %d rows:              %8.2f ms   baseline bare insert, one transaction: %8.2f ms\n",
                kFlushRows, flush, bare);
    std::printf("flush / bare insert: %.2fx (target at most 1.5x), median of %d rounds, each on a fresh database\n",
                flush / bare, kRounds);
    return checks.exitCode();
}
