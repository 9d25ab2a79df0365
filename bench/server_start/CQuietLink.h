#pragma once

#include "CEvent.h"

#include <QList>

class CSysLog;

// A link that was quiet while another wrote thousands of rows: its
// controller's faults, each ended at once, one at every place over more
// than a lap and a window, then its reset.  Its newest rows may be among
// the newest rows the start reads for the order; the rest of its last lap
// lies behind them and is read back on its own, oldest first.
class CQuietLink
{
public:
    static constexpr quint8 kLink = 9;
    static constexpr int kController = 5;

    // The rows, each at its place, and where the link's count stands
    // beside them (as the server keeps it).
    static bool write(CSysLog &log);
    static int rows();
    // What the start must read back when the newest rows hold that many of
    // the link's rows: the places from the oldest the order needs (a lap
    // and a window behind the count, or before) to the newest not held;
    // checked against the start's own line (its count and first and last
    // place, in the order handed over).  An empty string when it holds.
    static QString readBackMisses(int amongNewest, const QString &startLine);
    // What the link's network may deliver again after the start, each
    // message as it was first sent: the faults more than a window behind
    // the count, each older than its end a place later, and the ends a lap
    // behind the places of the window ahead of the count, each the copy of
    // its first sending.  A start that knows the lap takes none of them as
    // news; one that lost a row of it takes the row's message as news.
    static QList<CEvent> repeats();
    // A fault of a device the link never named, at the place after its
    // count: news, whatever the start read.
    static CEvent fresh();

private:
    static QList<CEvent> messages();
    static CEvent message(qint32 code, qint32 property, const QString &device, qint64 place);
    static qint64 newestPlace();
};
