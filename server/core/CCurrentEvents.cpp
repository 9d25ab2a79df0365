/*
 * Keeps the entries in a map by rising serial, which is also their order, beside an index from
 * identity to serial. append() and erase() keep the two in step, and each raises the version.
 */
#include "CCurrentEvents.h"

CCurrentEvents::Serial CCurrentEvents::append(const CEvent &event, const QString &identity)
{
    // Counting starts at 1, which leaves 0 free to mean no entry.
    const Serial serial = ++m_lastSerial;
    ++m_version;
    m_entries.emplace(serial, Stored{event, identity});
    if (!identity.isEmpty()) {
        // An identity names one entry: an older one under it has ended.
        removeIdentity(identity);
        // Has to follow removeIdentity(), which looks the identity up: indexed earlier, the new
        // entry would be the one found and ended.
        m_serials.insert(identity, serial);
    }
    return serial;
}

bool CCurrentEvents::removeIdentity(const QString &identity)
{
    const auto serial = m_serials.constFind(identity);
    if (serial == m_serials.constEnd())
        return false;
    const auto entry = m_entries.find(*serial);
    if (entry == m_entries.end()) {
        m_serials.remove(identity);
        return false;
    }
    erase(entry);
    return true;
}

const CEvent *CCurrentEvents::find(Serial serial) const
{
    const auto entry = m_entries.find(serial);
    return entry == m_entries.end() ? nullptr : &entry->second.event;
}

CCurrentEvents::Entries::iterator CCurrentEvents::erase(Entries::iterator entry)
{
    ++m_version;
    if (!entry->second.identity.isEmpty()) {
        const auto serial = m_serials.find(entry->second.identity);
        if (serial != m_serials.end() && *serial == entry->first)
            m_serials.erase(serial);
    }
    return m_entries.erase(entry);
}

QList<CEvent> CCurrentEvents::events() const
{
    QList<CEvent> events;
    events.reserve(int(m_entries.size()));
    for (const auto &entry : m_entries)
        events.append(entry.second.event);
    return events;
}

// m_lastSerial stays as it is, so entries added afterwards still get serials that no earlier entry
// had.
void CCurrentEvents::clear()
{
    ++m_version;
    m_entries.clear();
    m_serials.clear();
}
