#pragma once

#include "COrderLink.h"

#include <QHash>
#include <QList>
#include <QString>

// Why no rule could tell a state's divergence apart, after a restart of a
// link's count that reported nothing, decided from what the server could
// see: the datagrams that reached it on that link, in arrival order, with
// their places and bytes.  Each reason names arrivals that another history,
// one in which the server's answer is right, makes the same.  A divergence
// no reason fits is the server's.
class COrderExcuse
{
public:
    // "link:controller:address:event"; the counts of the link that began
    // with a restart that reported nothing and are still in doubt.
    COrderExcuse(const QString &state, const QList<COrderLink::Arrival> &arrivals, const QList<int> &silentCounts);
    // The reason, or empty.
    QString reason() const;

private:
    bool names(const COrderLink::Arrival &arrival) const;
    QString reasonAt(int at, int count) const;
    // The old count's message came before the restart was proven, at a
    // place ahead of the proof: the new count could have sent it first.
    bool oldCountAheadOfProof(int at, int count) const;
    // The new count's message came before the proof, ahead of the old
    // count's newest: the old count could have sent it.
    bool newCountBeforeProof(int at, int count) const;
    // The new count's message came where such an old-count message had
    // other bytes: another restart makes the same arrivals.
    bool otherBytesWhereInDoubt(int at, int count) const;
    // The old count's message, late: its bytes at its place could be the new count's.
    bool oldCountLate(int at, int count) const;

    // What the counts before one left at the server: the newest place and
    // the bytes that came at each place within the window behind it.
    struct Before
    {
        int newestPlace = -1;
        int newestIndex = -1;
        QHash<int, QList<QByteArray>> bytesAt;
    };
    Before before(int count) const;
    // An arrival of the counts before, within the window behind their newest.
    static bool withinOldWindow(const Before &old, const COrderLink::Arrival &arrival, int count);

    // The new count's first arrival at a place the old count had taken
    // with other bytes, within its window, or -1.
    int proof(int count) const;
    bool firstOfItsMessage(int at) const;
    int firstOfCount(int count) const;
    // Whether an arrival of an older count at that place, within its
    // window, had other bytes.
    static bool takenWithOtherBytes(const Before &old, const COrderLink::Arrival &arrival);

    int m_panel = 0;
    int m_address = 0;
    int m_event = 0;
    const QList<COrderLink::Arrival> &m_arrivals;
    QList<int> m_silentCounts;
};
