#include "CClientOutbox.h"

void CClientOutbox::add(const QByteArray &frame, Lane lane)
{
    if (frame.isEmpty())
        return;
    if (m_segments.isEmpty() || m_segments.last().closed)
        m_segments.append(Segment());
    Segment &open = m_segments.last();
    if (lane == Lane::InPlace) {
        open.closing = frame;
        open.closed = true;
    } else {
        open.lanes[int(lane)].append(frame);
    }
    m_bytes += frame.size();
}

// Takes the segment's frames lane by lane, of its first lanes only; true
// when the segment is empty after it.
bool CClientOutbox::takeFrom(Segment &segment, qint64 maxBytes, int lanes, QByteArray *out)
{
    for (int index = 0; index < lanes; ++index) {
        QList<QByteArray> &lane = segment.lanes[index];
        while (!lane.isEmpty()) {
            if (!out->isEmpty() && out->size() + lane.first().size() > maxBytes)
                return false;
            out->append(lane.takeFirst());
        }
    }
    if (lanes < kLanes)
        return false;
    if (!segment.closing.isEmpty()) {
        if (!out->isEmpty() && out->size() + segment.closing.size() > maxBytes)
            return false;
        out->append(segment.closing);
        segment.closing.clear();
    }
    return true;
}

QByteArray CClientOutbox::take(qint64 maxBytes, bool holdOtherEvents)
{
    const int lanes = holdOtherEvents ? int(Lane::Other) : kLanes;
    QByteArray out;
    // One allocation for the share, not one for every frame added to it.
    out.reserve(int(qMin(maxBytes, m_bytes)));
    while (!m_segments.isEmpty()) {
        Segment &first = m_segments.first();
        const bool drained = takeFrom(first, maxBytes, lanes, &out);
        // The open segment stays open for what comes next in this turn.
        if (!drained || (!first.closed && m_segments.size() == 1))
            break;
        m_segments.removeFirst();
    }
    m_bytes -= out.size();
    return out;
}

bool CClientOutbox::firesWouldLeaveFirst() const
{
    if (m_segments.isEmpty())
        return true;
    const Segment &open = m_segments.first();
    return m_segments.size() == 1 && !open.closed && open.lanes[int(Lane::Fire)].isEmpty();
}

void CClientOutbox::clear()
{
    m_segments.clear();
    m_bytes = 0;
}
