/*
 * Keeps a link's doubtful places in a map ordered by place, and a bounded list of those since
 * settled. An open record gathers what would hold if the doubt were settled: how far back its
 * state goes and what ends it. settle() hands that record to the caller and keeps a reduced copy.
 */
#include "COrderDoubts.h"

void COrderDoubts::open(const Record &record)
{
    m_open.insert(record.kept.place, record);
}

bool COrderDoubts::isOpen(qint64 place, const QString &fingerprint) const
{
    const auto record = m_open.constFind(place);
    return record != m_open.cend() && record->kept.fingerprint == fingerprint;
}

bool COrderDoubts::isStateOpen(const QString &identity, qint64 place) const
{
    const auto record = m_open.constFind(place);
    // Records that show no state have an empty identity, so without this test two empty ones would
    // match.
    return record != m_open.cend() && !identity.isEmpty() && record->kept.identity == identity;
}

void COrderDoubts::noteEnder(qint64 place, const COrderedMessage &message, qint64 position)
{
    const auto record = m_open.find(place);
    // With place 300 and oldPlace 120, an ender at 200 is noted, one at 180 is then ignored as
    // older, and one at 250 replaces it.
    if (record == m_open.end() || position >= place || position <= record->kept.oldPlace
        || position <= record->kept.endedAt)
        return;
    record->ender = message;
    record->kept.endedAt = position;
}

void COrderDoubts::keepStateAt(qint64 place, qint64 statePlace)
{
    const auto record = m_open.find(place);
    if (record == m_open.end() || record->kept.identity.isEmpty() || statePlace <= record->kept.oldPlace)
        return;
    record->kept.oldPlace = statePlace;
    // Moving oldPlace from 120 to 210 drops an ender at 200 but keeps one at 250, so endedAt is
    // either 0 or above oldPlace.
    if (record->kept.endedAt <= statePlace) {
        record->kept.endedAt = 0;
        record->ender = {};
    }
}

qint64 COrderDoubts::newestOpenOf(const QString &identity, qint64 before) const
{
    qint64 newest = 0;
    // The map runs in ascending order of place, so the last match is the newest and the loop can
    // stop at before.
    for (auto record = m_open.cbegin(); record != m_open.cend() && record.key() < before; ++record) {
        if (!identity.isEmpty() && record->kept.identity == identity)
            newest = record.key();
    }
    return newest;
}

bool COrderDoubts::settle(qint64 place, Record *settled)
{
    const auto record = m_open.find(place);
    if (record == m_open.end() || record->kept.identity.isEmpty())
        return false;
    *settled = *record;
    m_open.erase(record);
    // The caller's record still has its ender and endedAt; only the copy is stripped.
    COrderDoubt kept = settled->kept;
    kept.settled = true;
    kept.statePlace = 0;
    kept.endedAt = 0;
    kept.laterReporters.clear();
    m_settled.append(kept);
    if (m_settled.size() > m_settledKept)
        m_settled.removeFirst();
    return true;
}

void COrderDoubts::keepSettled(const COrderDoubt &doubt)
{
    if (m_settled.size() < m_settledKept)
        m_settled.append(doubt);
}
