#pragma once

#include <QByteArray>
#include <QList>

// What waits to be written to one client, in the order it leaves: fire
// alarms first, then the links' verdicts, then the rest, each lane in the
// order its frames came.  A frame that must stay where it is (a reset, a
// silence, the markers around the login list, a login answer) holds its
// place: nothing queued after it overtakes it, nothing queued before it
// waits behind it.  So a fire never waits behind faults, and a fire that
// follows a reset is never told before that reset.
class CClientOutbox
{
public:
    enum class Lane { Fire, Supervision, Other, InPlace };

    void add(const QByteArray &frame, Lane lane);
    // Whole frames in the order they leave, at least one when any waits,
    // and no more once maxBytes are taken.  With holdOtherEvents, only fires
    // and the links' verdicts are taken: the other events wait, and so does
    // what follows them.
    QByteArray take(qint64 maxBytes, bool holdOtherEvents = false);
    qint64 bytes() const { return m_bytes; }
    // A fire alarm added now would leave first: no fire waits, and no frame
    // that holds its place.
    bool firesWouldLeaveFirst() const;
    bool isEmpty() const { return m_bytes == 0; }
    // No frame that holds its place waits: holding the other events back
    // holds nothing else.
    bool holdsNoPlace() const { return m_segments.size() <= 1 && (m_segments.isEmpty() || !m_segments.first().closed); }
    void clear();

private:
    static const int kLanes = 3;

    // The frames up to one that holds its place (the closing frame), or
    // the open segment at the end.
    struct Segment
    {
        QList<QByteArray> lanes[kLanes];
        QByteArray closing;
        bool closed = false;
    };

    bool takeFrom(Segment &segment, qint64 maxBytes, int lanes, QByteArray *out);

    QList<Segment> m_segments;
    qint64 m_bytes = 0;
};
