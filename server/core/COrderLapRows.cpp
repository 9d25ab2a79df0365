/*
 * Reads back, for each link that needs it, log rows older than the newest ones the order already
 * got, and returns their events oldest first. The overload that takes events turns them into a
 * place per link; the other then reads page by page for each controller of those links and merges
 * the results by row number.
 */
#include "COrderLapRows.h"

#include "COrderRoom.h"
#include "CSysLog.h"
#include "ServerTiming.h"

#include <algorithm>

namespace {
// With 64 rows a page and 256 pages, at most 16384 rows are read for one controller.
const int kLapRowsPage = 64;
// A bound on what one controller's rows can cost the start: a lap's rows
// and many times their copies.
const int kMostLapRowsPages = 256;
} // namespace

QList<CEvent> COrderLapRows::olderThanNewest(const CSysLog &log, int asked, const QHash<int, qint64> &behind,
                                             const QList<CLogControllers::Entry> &controllers,
                                             const Decode &decode)
{
    // The read's own cost, apart from handing the newest rows to the order.
    qCDebug(lcServerTiming, "%lld ms: start: the links' last laps asked for", ServerTiming::sinceStartMs());
    if (behind.isEmpty())
        return {};
    const qint64 boundary = log.rowidOfNewest(asked);
    if (boundary <= 0)
        return {};
    QList<Read> older;
    for (auto link = behind.cbegin(); link != behind.cend(); ++link) {
        for (const CLogControllers::Entry &entry : controllers) {
            if (entry.com == link.key())
                older += readBack(log, entry.com, entry.controller, boundary, *link, decode);
        }
    }
    // Each controller's rows come newest first, one controller after another, so only this sort
    // puts them all in log order.
    std::sort(older.begin(), older.end(), [](const Read &a, const Read &b) { return a.rowid < b.rowid; });
    QList<CEvent> events;
    events.reserve(older.size());
    for (const Read &read : qAsConst(older))
        events.append(read.event);
    return events;
}

QList<CEvent> COrderLapRows::olderThanNewest(const CSysLog &log, const QList<CEvent> &newest, int asked,
                                             const QHash<int, CLinkCounts::Kept> &counts,
                                             const QList<CLogControllers::Entry> &controllers,
                                             const Decode &decode)
{
    QList<COrderRoom::Placed> placed;
    placed.reserve(newest.size());
    for (const CEvent &event : newest)
        placed.append({event.com, event.place});
    return olderThanNewest(log, asked, COrderRoom::lapsBehind(placed, counts), controllers, decode);
}

QList<COrderLapRows::Read> COrderLapRows::readBack(const CSysLog &log, int com, int controller, qint64 before,
                                                   qint64 behind, const Decode &decode)
{
    QList<Read> read;
    for (int page = 0; page < kMostLapRowsPages; ++page) {
        const QList<QPair<qint64, SysLogRow>> rows = log.controllerRowsBefore(controller, before, kLapRowsPage);
        bool reached = false;
        for (const auto &row : rows) {
            CEvent event;
            // Rows are fetched by controller number alone, which two links may share; another
            // link's row must not end this read.
            if (!decode(row.second, &event) || event.com != com)
                continue;
            read.append({row.first, event});
            reached = reached || reachesBack(event, behind);
        }
        // A short page means the controller has no older rows; a full one is never empty, so
        // last() below is valid.
        if (reached || rows.size() < kLapRowsPage)
            break;
        before = rows.last().first;
    }
    return read;
}
