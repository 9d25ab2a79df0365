#pragma once

#include "COrderDoubt.h"

#include <QList>
#include <QPair>
#include <QString>

#include <limits>

// What the order of one link knows beyond its rows: the system log's rows
// cannot tell it, so the server keeps it beside the link's count
// (CLinkCounts), written whole in the commit of the rows whenever it
// changed, and gives it back whole at its start (COrderKeeper::restoreKept).
struct COrderKept
{
    // Places and what the messages there carried.
    using Places = QList<QPair<qint64, QString>>;

    // Where the count stands: heartbeats move it and leave no row.
    qint64 place = 0;
    // The heartbeats that are still the last message under their byte,
    // within the window behind the newest.
    Places beats;
    QList<COrderDoubt> doubts;
    // The messages kept as history since the count last went on, in their
    // order (heldKnown: a table of an earlier version keeps none).
    Places held;
    bool heldKnown = false;
    // The count's first place the order is sure of: what lies before it is
    // an earlier count's (0: none known).
    qint64 countFrom = 0;
    // The places earlier counts gave, while the network can still deliver
    // their datagrams: the same place and bytes is their copy.
    Places before;
    // Beside each of them, how many messages the link surely numbered after
    // it (to the count's newest place that is no doubt): once a lap, the
    // network no longer delivers it.  Empty from a table of an earlier
    // version: nothing is forgotten for what was numbered.
    QList<qint64> numberedAfter;
    // The count's newest place that is no doubt, which numberedAfter counts
    // to (0: none known).
    qint64 surePlace = 0;
    // The bytes acknowledged for a datagram put at another place than the
    // one the count gives the byte, whose own message has not come since
    // (COrderKeeper): its coming late proves nothing.
    QList<int> acknowledgedElsewhere;
    // Of each earlier count still known, the places it surely numbered (its
    // first sure place to its newest) and how many messages the link surely
    // numbered after its newest: within them a place the server never heard
    // may still come late (empty from a table of an earlier version).
    struct Span
    {
        qint64 from = 0;
        qint64 to = 0;
        qint64 numberedAfter = 0;
        bool operator==(const Span &other) const
        {
            return from == other.from && to == other.to && numberedAfter == other.numberedAfter;
        }
    };
    QList<Span> spans;
    // In numberedAfter: a place restored from such a table.
    static constexpr qint64 NotCounted = std::numeric_limits<qint64>::min();

    bool operator==(const COrderKept &other) const
    {
        return place == other.place && beats == other.beats && doubts == other.doubts && held == other.held
               && heldKnown == other.heldKnown && countFrom == other.countFrom && before == other.before
               && numberedAfter == other.numberedAfter && surePlace == other.surePlace
               && acknowledgedElsewhere == other.acknowledgedElsewhere && spans == other.spans;
    }
    bool operator!=(const COrderKept &other) const { return !(*this == other); }
};
