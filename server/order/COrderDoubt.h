#pragma once

#include <QList>
#include <QString>

// A place of a link's count the order gave on doubt: a restart of the
// count nobody reported was proven, and a message that may be the old
// count's took the place its byte gives it in the new one.  The system
// log's rows cannot say so, so the server keeps it beside the link's count
// (CLinkCounts): after its own restart it judges that place as it did
// before.
struct COrderDoubt
{
    qint64 place = 0;
    // What the message given the place carried.
    QString fingerprint;
    // The state it shows, and where the old count had put it (empty, 0:
    // it shows none).
    QString identity;
    qint64 oldPlace = 0;
    // The new count's own message came to the place: the message was the
    // old count's, and its state went back to oldPlace.
    bool settled = false;
    // Of a settled doubt: where the state's newest message stands now (0:
    // a reset ended it since).
    qint64 statePlace = 0;
    // Of a doubt not settled: the place of the newest message that ends the
    // state, kept as history because of the doubt, which ends it once the
    // doubt is settled (0: none).
    qint64 endedAt = 0;
    // Of a doubt not settled: the controllers of the same power-on whose
    // report came after the place was given.  Each numbers nothing before
    // its report is acknowledged, so its message on an earlier place was
    // numbered after the one given the place: that one was the old count's.
    QList<quint8> laterReporters;

    bool operator==(const COrderDoubt &other) const
    {
        return place == other.place && fingerprint == other.fingerprint && identity == other.identity
               && oldPlace == other.oldPlace && settled == other.settled && statePlace == other.statePlace
               && endedAt == other.endedAt && laterReporters == other.laterReporters;
    }
};
