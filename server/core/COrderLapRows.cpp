#include "COrderLapRows.h"

#include "COrderWindow.h"
#include "CSysLog.h"

#include <algorithm>

namespace {
const int kLapRowsPage = 64;
// A bound on what one controller's rows can cost the start: a lap's rows
// and many times their copies.
const int kMostLapRowsPages = 256;
} // namespace

QList<CEvent> COrderLapRows::olderThanNewest(const CSysLog &log, const QList<CEvent> &newest, int asked,
                                             const QHash<int, CLinkCounts::Kept> &counts,
                                             const QList<CLogControllers::Entry> &controllers,
                                             const Decode &decode)
{
    QList<Read> older;
    const qint64 boundary = counts.isEmpty() ? 0 : log.rowidOfNewest(asked);
    if (boundary <= 0)
        return {};
    for (auto count = counts.cbegin(); count != counts.cend(); ++count) {
        const qint64 behind = lapBehind(*count);
        if (count->place <= 0 || holdsLap(newest, count.key(), behind))
            continue;
        for (const CLogControllers::Entry &entry : controllers) {
            if (entry.com == count.key())
                older += readBack(log, entry.com, entry.controller, boundary, behind, decode);
        }
    }
    std::sort(older.begin(), older.end(), [](const Read &a, const Read &b) { return a.rowid < b.rowid; });
    QList<CEvent> events;
    events.reserve(older.size());
    for (const Read &read : qAsConst(older))
        events.append(read.event);
    return events;
}

qint64 COrderLapRows::lapBehind(const CLinkCounts::Kept &kept)
{
    return kept.place - COrderWindow::kLap - COrderWindow::kWindow;
}

// A row of the link far enough behind, or one that gives no place (rows
// before it are placed by it).
bool COrderLapRows::holdsLap(const QList<CEvent> &newest, int com, qint64 behind)
{
    return std::any_of(newest.cbegin(), newest.cend(),
                       [&](const CEvent &event) { return event.com == com && reachesBack(event, behind); });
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
            if (!decode(row.second, &event) || event.com != com)
                continue;
            read.append({row.first, event});
            reached = reached || reachesBack(event, behind);
        }
        if (reached || rows.size() < kLapRowsPage)
            break;
        before = rows.last().first;
    }
    return read;
}
