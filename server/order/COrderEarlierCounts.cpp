/*
 * Remembers what earlier counts of a link took, and decides whether a message can be a late
 * datagram of one of them. Ages are measured on m_numbered, a running total over all counts: an
 * entry's age is m_numbered less its own number, and at a lap it is no longer used. noteNumbered()
 * advances the total. retire() relies on m_sure and m_numbered still describing the count that
 * ends, so it has to come before beginCount(), which moves both and empties the lists.
 */
#include "COrderEarlierCounts.h"

#include "COrderWindow.h"

#include <algorithm>

QList<COrderEarlierCounts::Earlier> COrderEarlierCounts::known(bool forgotten) const
{
    QList<Earlier> known;
    if (forgotten)
        return known;
    for (const Earlier &place : m_before) {
        // A place that was not counted has no age and stays until it is cleared, pushed out by
        // retire() or forgotten.
        if (!place.counted || m_numbered - place.numbered < m_geometry.lap())
            known.append(place);
    }
    return known;
}

bool COrderEarlierCounts::isCopy(const COrderedMessage &message, bool forgotten, qint64 *earlier) const
{
    const QList<Earlier> before = known(forgotten);
    for (auto place = before.crbegin(); place != before.crend(); ++place) {
        if (m_geometry.byteOf(place->place) == message.sequence && place->fingerprint == message.fingerprint) {
            *earlier = place->place;
            return true;
        }
    }
    return false;
}

bool COrderEarlierCounts::isOther(const COrderedMessage &message, bool forgotten) const
{
    const QList<Earlier> before = known(forgotten);
    return std::any_of(before.cbegin(), before.cend(), [&](const Earlier &place) {
        return m_geometry.byteOf(place.place) == message.sequence && place.fingerprint != message.fingerprint;
    });
}

bool COrderEarlierCounts::unheardPlace(quint8 sequence, bool forgotten, qint64 *place) const
{
    if (forgotten)
        return false;
    const QList<Earlier> before = known(forgotten);
    bool found = false;
    for (const Span &span : m_spans) {
        // Steps back from the span's newest place to the nearest one with this byte. If byteOf
        // gives the remainder by 256, to 1000 and sequence 230 give byteOf(770) = 2 and so place
        // 998, whose byte is 230.
        const qint64 candidate = span.to - m_geometry.byteOf(span.to - sequence);
        // The messages numbered since the span's end, plus those between the candidate and that
        // end.
        const qint64 numberedAfter = m_numbered - span.numbered + (span.to - candidate);
        const bool heard = std::any_of(before.cbegin(), before.cend(),
                                       [&](const Earlier &earlier) { return earlier.place == candidate; });
        if (candidate < span.from || numberedAfter >= m_geometry.lap() || heard)
            continue;
        if (!found || candidate < *place)
            *place = candidate;
        found = true;
    }
    return found;
}

void COrderEarlierCounts::noteNumbered(qint64 position)
{
    // A place at or behind m_sure proves nothing new. With m_sure 40 and m_numbered 100, position
    // 43 gives 43 and 103.
    if (position <= m_sure)
        return;
    m_numbered += position - m_sure;
    m_sure = position;
}

void COrderEarlierCounts::beginCount(qint64 newest)
{
    m_before.clear();
    m_spans.clear();
    // The message that begins it was numbered after the old count's newest.
    m_numbered += 1;
    m_sure = newest;
}

void COrderEarlierCounts::retire(COrderKept::Places places, bool forgotten, qint64 from, qint64 to)
{
    QList<Span> spans;
    if (!forgotten) {
        for (const Span &span : qAsConst(m_spans)) {
            if (m_numbered - span.numbered < m_geometry.lap())
                spans.append(span);
        }
    }
    // The span covers at most the last lap up to its newest place; with to at 0 there is none. Its
    // number is reckoned from m_sure: with m_sure 43 and m_numbered 103, place 40 has number 100.
    if (to > 0)
        spans.append({qMax(from, to - m_geometry.lap() + 1), to, m_numbered - (m_sure - to)});
    m_spans = spans;
    // Keeps m_before oldest first, which isCopy() needs to find the newest match and the trimming
    // below to drop the oldest.
    std::sort(places.begin(), places.end());
    QList<Earlier> retired;
    for (const auto &place : qAsConst(places))
        retired.append({place.first, place.second, m_numbered - (m_sure - place.first)});
    m_before = known(forgotten) + retired;
    while (m_before.size() > m_geometry.lap())
        m_before.removeFirst();
}

void COrderEarlierCounts::keepInto(COrderKept *kept, bool forgotten) const
{
    // Distances are stored instead of the numbers, whose origin means nothing after a restart.
    // Both lists grow together, as restore() compares their sizes.
    for (const Earlier &place : known(forgotten)) {
        kept->before.append({place.place, place.fingerprint});
        kept->numberedAfter.append(place.counted ? m_numbered - place.numbered : COrderKept::NotCounted);
    }
    if (forgotten)
        return;
    for (const Span &span : m_spans) {
        if (m_numbered - span.numbered < m_geometry.lap())
            kept->spans.append({span.from, span.to, m_numbered - span.numbered});
    }
}

void COrderEarlierCounts::restore(const COrderKept &kept, qint64 newest)
{
    // A sure place beyond newest, or none, is not usable, and newest takes its part.
    m_sure = kept.surePlace > 0 && kept.surePlace <= newest ? kept.surePlace : newest;
    // The origin is set to here, so restored entries get negative numbers: 30 messages after
    // becomes -30, and 0 - (-30) gives the age 30 again.
    m_numbered = 0;
    m_before.clear();
    m_spans.clear();
    for (const COrderKept::Span &span : kept.spans)
        m_spans.append({span.from, span.to, -span.numberedAfter});
    const bool counted = kept.numberedAfter.size() == kept.before.size();
    for (int index = 0; index < kept.before.size(); ++index) {
        const qint64 after = counted ? kept.numberedAfter.at(index) : COrderKept::NotCounted;
        const bool known = after != COrderKept::NotCounted;
        m_before.append({kept.before.at(index).first, kept.before.at(index).second, known ? -after : 0, known});
    }
}
