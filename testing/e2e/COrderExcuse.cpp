#include "COrderExcuse.h"

#include "CClientPicture.h"
#include "OrderCodes.h"

#include <algorithm>

namespace {
// How many places the older is behind the newer in a count of one byte.
int behind(int newer, int older)
{
    return (newer - older) & 0xFF;
}
} // namespace

COrderExcuse::COrderExcuse(const QString &state, const QList<COrderLink::Arrival> &arrivals,
                           const QList<int> &silentCounts)
    : m_panel(state.section(QLatin1Char(':'), 1, 1).toInt())
    , m_address(state.section(QLatin1Char(':'), 2, 2).toInt())
    , m_event(state.section(QLatin1Char(':'), 3, 3).toInt())
    , m_arrivals(arrivals)
    , m_silentCounts(silentCounts)
{
}

QString COrderExcuse::reason() const
{
    for (int count : m_silentCounts) {
        for (int at = 0; at < m_arrivals.size(); ++at) {
            if (!names(m_arrivals.at(at)))
                continue;
            const QString found = reasonAt(at, count);
            if (!found.isEmpty())
                return found;
        }
    }
    return QString();
}

// A reset names all its controller's states; a fire, a fault or its end
// its device's.
bool COrderExcuse::names(const COrderLink::Arrival &arrival) const
{
    if (arrival.beat || arrival.panel != m_panel)
        return false;
    if (arrival.code == OrderCodes::Reset)
        return true;
    if (arrival.address != m_address)
        return false;
    if (m_event == CClientPicture::FireNumber)
        return arrival.code == OrderCodes::Fire;
    return m_event == CClientPicture::FaultNumber
           && (arrival.code == OrderCodes::Fault || arrival.code == OrderCodes::FaultEnd);
}

QString COrderExcuse::reasonAt(int at, int count) const
{
    if (oldCountAheadOfProof(at, count))
        return QStringLiteral("old count ahead of the proof");
    if (newCountBeforeProof(at, count))
        return QStringLiteral("new count before the proof");
    if (otherBytesWhereInDoubt(at, count))
        return QStringLiteral("other bytes where the count is in doubt");
    if (oldCountLate(at, count))
        return QStringLiteral("judged again after the proof");
    return QString();
}

// From the server's side the new count's message that proved the restart
// may have been held back in the network while the new count went on, past
// the old count's message: the same bytes at that place could be the new
// count's.
bool COrderExcuse::oldCountAheadOfProof(int at, int count) const
{
    const COrderLink::Arrival &arrival = m_arrivals.at(at);
    const int proven = proof(count);
    if (!withinOldWindow(before(count), arrival, count) || proven < 0 || at > proven)
        return false;
    const int ahead = behind(arrival.place, m_arrivals.at(proven).place);
    return ahead > 0 && ahead < COrderLink::Window;
}

// The new count's message came before the proof, at a place ahead of the
// old count's newest within its window: the old count could have sent it
// there before it restarted, and its restart then makes the same arrivals.
bool COrderExcuse::newCountBeforeProof(int at, int count) const
{
    const COrderLink::Arrival &arrival = m_arrivals.at(at);
    const int proven = proof(count);
    const Before old = before(count);
    if (arrival.count != count || proven < 0 || at >= proven || old.newestPlace < 0)
        return false;
    const int ahead = behind(arrival.place, old.newestPlace);
    return ahead > 0 && ahead <= COrderLink::Window;
}

// Once the restart is proven, an old-count message ahead of the proof may
// be taken for the new count's; the new count's message that then comes to
// its place with other bytes proves, to the server, one more restart, and
// is newer than all before it: a controller that restarted twice makes the
// same arrivals.
bool COrderExcuse::otherBytesWhereInDoubt(int at, int count) const
{
    const COrderLink::Arrival &arrival = m_arrivals.at(at);
    const int proven = proof(count);
    if (arrival.count != count || proven < 0 || at <= proven || !firstOfItsMessage(at))
        return false;
    const Before old = before(count);
    for (int earlier = 0; earlier < proven; ++earlier) {
        const COrderLink::Arrival &other = m_arrivals.at(earlier);
        const int ahead = behind(other.place, m_arrivals.at(proven).place);
        if (withinOldWindow(old, other, count) && other.place == arrival.place && other.bytes != arrival.bytes
            && ahead > 0 && ahead < COrderLink::Window)
            return true;
    }
    return false;
}

int COrderExcuse::proof(int count) const
{
    const Before old = before(count);
    for (int at = qMax(0, firstOfCount(count)); at < m_arrivals.size(); ++at) {
        if (m_arrivals.at(at).count == count && takenWithOtherBytes(old, m_arrivals.at(at)))
            return at;
    }
    return -1;
}

// The old count's message came after a later one of its count: held as
// history, it is judged again once the restart is proven, and its bytes at
// its place could be the new count's.  (What the network held back of the
// old count is gone at the restart, so none comes after it.)
bool COrderExcuse::oldCountLate(int at, int count) const
{
    const COrderLink::Arrival &arrival = m_arrivals.at(at);
    if (arrival.count != count - 1 || !withinOldWindow(before(count), arrival, count))
        return false;
    for (int earlier = 0; earlier < at; ++earlier) {
        const COrderLink::Arrival &other = m_arrivals.at(earlier);
        if (other.count == arrival.count && other.index > arrival.index)
            return true;
    }
    return false;
}

bool COrderExcuse::firstOfItsMessage(int at) const
{
    for (int earlier = 0; earlier < at; ++earlier) {
        if (m_arrivals.at(earlier).count == m_arrivals.at(at).count
            && m_arrivals.at(earlier).index == m_arrivals.at(at).index)
            return false;
    }
    return true;
}

int COrderExcuse::firstOfCount(int count) const
{
    for (int at = 0; at < m_arrivals.size(); ++at) {
        if (m_arrivals.at(at).count >= count)
            return at;
    }
    return -1;
}

COrderExcuse::Before COrderExcuse::before(int count) const
{
    Before old;
    for (const COrderLink::Arrival &arrival : m_arrivals) {
        if (arrival.count < count && arrival.index > old.newestIndex) {
            old.newestIndex = arrival.index;
            old.newestPlace = arrival.place;
        }
    }
    for (const COrderLink::Arrival &arrival : m_arrivals) {
        if (withinOldWindow(old, arrival, count))
            old.bytesAt[arrival.place].append(arrival.bytes);
    }
    return old;
}

bool COrderExcuse::withinOldWindow(const Before &old, const COrderLink::Arrival &arrival, int count)
{
    return arrival.count < count && old.newestIndex - arrival.index < COrderLink::Window;
}

bool COrderExcuse::takenWithOtherBytes(const Before &old, const COrderLink::Arrival &arrival)
{
    if (old.newestPlace < 0 || behind(old.newestPlace, arrival.place) >= COrderLink::Window)
        return false;
    const QList<QByteArray> there = old.bytesAt.value(arrival.place);
    return std::any_of(there.cbegin(), there.cend(),
                       [&](const QByteArray &bytes) { return bytes != arrival.bytes; });
}
