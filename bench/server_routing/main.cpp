// Cost of routing one event (with its system-log row and the paced sends) and
// of flushing 10,000 log rows, each printed next to a bare SQLite insert of
// the same rows in one transaction, measured in the same run.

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

namespace {
const int kRoutedEvents = 100000;
const int kFlushRows = 10000;
const int kRounds = 5;
const int kDevices = 2000;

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

bool insertBare(const QList<SysLogRow> &rows)
{
    QSqlDatabase database = CServerContext::instance().database;
    if (!database.transaction())
        return false;
    QSqlQuery query(database);
    query.prepare(QStringLiteral("Insert Into syslog (Action,atime,content,controller,user) Values (?,?,?,?,?)"));
    for (const SysLogRow &row : rows) {
        query.bindValue(0, row.action);
        query.bindValue(1, row.atime);
        query.bindValue(2, row.content);
        query.bindValue(3, row.controller);
        query.bindValue(4, row.user);
        if (!query.exec())
            return false;
    }
    query.finish();
    return database.commit();
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

double routeEvents(const CServerFixture &fixture)
{
    CEventProcess router(fixture.routerTiming());
    QList<QVariant> events;
    events.reserve(kRoutedEvents);
    for (int i = 0; i < kRoutedEvents; ++i)
        events << makeEvent(i).toVariant();
    QElapsedTimer timer;
    timer.start();
    for (const QVariant &event : qAsConst(events)) {
        router.handleEvent(event);
        router.pacingTick();
    }
    router.flushLog();
    return double(timer.nsecsElapsed()) / 1e3 / kRoutedEvents;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The tests' application folder: server database and event catalogue.
    CServerFixture fixture;
    if (!fixture.isValid()) {
        std::fprintf(stderr, "cannot prepare the bench folder\n");
        return 1;
    }

    QList<SysLogRow> rows;
    for (int i = 0; i < kFlushRows; ++i)
        rows << CSysLog::rowFor(makeEvent(i));

    // Routing: every event logged, paced sends one per event, a flush every ten sends.
    QList<double> bareRowMicros;
    QList<double> routedMicros;
    QList<double> flushMillis;
    QList<double> bareMillis;
    for (int round = 0; round < kRounds; ++round) {
        routedMicros << routeEvents(fixture);

        CSysLog log(fixture.folder());
        for (int i = 0; i < kFlushRows; ++i)
            log.writeEvent(makeEvent(i));
        QElapsedTimer timer;
        timer.start();
        const bool flushed = log.flushPending();
        flushMillis << double(timer.nsecsElapsed()) / 1e6;

        timer.restart();
        const bool inserted = insertBare(rows);
        bareMillis << double(timer.nsecsElapsed()) / 1e6;
        bareRowMicros << bareMillis.last() * 1e3 / kFlushRows;
        if (!flushed || !inserted) {
            std::fprintf(stderr, "a write failed\n");
            return 1;
        }
    }

    const double flush = median(flushMillis);
    const double bare = median(bareMillis);
    std::printf("routing + system log, per event (%d events): %8.2f us   baseline bare insert per row: %8.2f us\n",
                kRoutedEvents, median(routedMicros), median(bareRowMicros));
    std::printf("system log flush of %d rows:              %8.2f ms   baseline bare insert, one transaction: %8.2f ms\n",
                kFlushRows, flush, bare);
    std::printf("flush / bare insert: %.2fx (target at most 1.5x), median of %d rounds\n", flush / bare, kRounds);
    return 0;
}
