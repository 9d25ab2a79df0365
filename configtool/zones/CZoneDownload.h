#pragma once

#include "CEvent.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

class ZoneItem;

// What a zone download sends: the job event and the blocks of zone records,
// either of the zone view's rows (a selection or all of them, with a second
// pass of ten-record blocks for the whole network) or of a controller's zones
// in a project download.  The zone manager hands them to the link.
class CZoneDownload
{
public:
    // The text of a zone view cell.
    using CellText = std::function<QString(int row, int column)>;

    // The view rows of a download; all rows when the count is 0 or less.
    struct Selection
    {
        int first = 0;
        int last = -1;
        int total = 0;
        bool all = false;

        bool isEmpty() const { return first < 0 || last < first; }
        int zones() const { return last - first + 1; }
    };

    static Selection selection(int firstRow, int count, int viewRows);
    // wholeNetwork: the connection mode that reaches every controller, listed
    // in networkControllers.
    static CEvent selectionJob(const Selection &rows, int controllerId, bool wholeNetwork,
                               const QStringList &networkControllers);
    static QList<QStringList> selectionPasses(const Selection &rows, int controllerId, bool wholeNetwork,
                                              const CellText &cell);

    // A project download: the job of a controller with zoneCount zones and
    // its block-th block of a hundred (keys of the zone map from 1).
    static CEvent controllerJob(int controllerId, int zoneCount);
    static QString controllerBlock(const QMap<int, ZoneItem *> &zones, int zoneCount, int block, int controllerId);
};
