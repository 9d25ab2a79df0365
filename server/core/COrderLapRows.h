#pragma once

#include "CEvent.h"
#include "CLinkCounts.h"
#include "CLogControllers.h"
#include "SysLogRow.h"

#include <QHash>
#include <QList>

#include <functional>

class CSysLog;

// The rows each link's order needs at start: those of the places a lap and
// a window behind where its count stands (an earlier count's places kept
// after a start, what a message sent again is judged against).  The newest
// rows of the log hold them on a site whose links all talk; a link that was
// quiet while others wrote rows has them further back.  They are read by
// its controllers, newest first, until a row of the link lies that far
// behind or gives no place, so a restart of the server knows what a server
// that ran all along knows, whatever the other links wrote.
class COrderLapRows
{
public:
    // The event a row was written for; false for one the order skips.
    using Decode = std::function<bool(const SysLogRow &, CEvent *)>;

    // newest: the events of the log's newest rows (asked of them), oldest
    // first.  The events of the older rows the links still need, oldest
    // first.
    static QList<CEvent> olderThanNewest(const CSysLog &log, const QList<CEvent> &newest, int asked,
                                         const QHash<int, CLinkCounts::Kept> &counts,
                                         const QList<CLogControllers::Entry> &controllers, const Decode &decode);

private:
    struct Read
    {
        qint64 rowid = 0;
        CEvent event;
    };

    // The place behind which the link's order needs no row.
    static qint64 lapBehind(const CLinkCounts::Kept &kept);
    static bool reachesBack(const CEvent &event, qint64 behind) { return event.place <= behind; }
    static bool holdsLap(const QList<CEvent> &newest, int com, qint64 behind);
    static QList<Read> readBack(const CSysLog &log, int com, int controller, qint64 before, qint64 behind,
                                const Decode &decode);
};
