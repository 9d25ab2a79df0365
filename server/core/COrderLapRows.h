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
// quiet while others wrote rows has them further back.  Which links need
// them, and back to which place, the order room says (COrderRoom::lapsBehind);
// they are read here by the link's controllers, newest first, until a row of
// the link lies that far behind or gives no place, so a restart of the
// server knows what a server that ran all along knows, whatever the other
// links wrote.
class COrderLapRows
{
public:
    // The event a row was written for; false for one the order skips.
    using Decode = std::function<bool(const SysLogRow &, CEvent *)>;

    // behind: by link, the place back to which its rows are needed; asked:
    // the newest rows the order got already.  The events of the older rows,
    // oldest first.
    static QList<CEvent> olderThanNewest(const CSysLog &log, int asked, const QHash<int, qint64> &behind,
                                         const QList<CLogControllers::Entry> &controllers, const Decode &decode);
    // The same, the links' needs asked of the room from what was kept
    // beside their counts and the events of the log's newest rows (oldest
    // first).
    static QList<CEvent> olderThanNewest(const CSysLog &log, const QList<CEvent> &newest, int asked,
                                         const QHash<int, CLinkCounts::Kept> &counts,
                                         const QList<CLogControllers::Entry> &controllers, const Decode &decode);

private:
    struct Read
    {
        qint64 rowid = 0;
        CEvent event;
    };

    static bool reachesBack(const CEvent &event, qint64 behind) { return event.place <= behind; }
    static QList<Read> readBack(const CSysLog &log, int com, int controller, qint64 before, qint64 behind,
                                const Decode &decode);
};
