#pragma once

#include "CEvent.h"

#include <QHash>
#include <QList>
#include <QString>
#include <iterator>
#include <map>

// The events that are current, in the order they became current.  Each
// entry gets a serial number of its own that no later entry takes again, so
// an event that ends and comes back is a new entry: a client that was sent
// the first can tell the second apart.  Entries with a state identity
// (source, event number, device) are found by it without a walk of the list.
class CCurrentEvents
{
public:
    using Serial = quint64;

    // Appends the event; an identity it is found by later is optional.
    Serial append(const CEvent &event, const QString &identity = QString());
    // Ends the entry of the identity; false when none is current.
    bool removeIdentity(const QString &identity);
    // The serial of the identity's entry; 0 when none is current.
    Serial serialOf(const QString &identity) const { return m_serials.value(identity); }
    // The entry's event; null when it is no longer current.
    const CEvent *find(Serial serial) const;

    template<typename Predicate>
    bool removeFirst(Predicate predicate)
    {
        for (auto entry = m_entries.begin(); entry != m_entries.end(); ++entry) {
            if (predicate(entry->second.event)) {
                erase(entry);
                return true;
            }
        }
        return false;
    }
    template<typename Predicate>
    void removeAll(Predicate predicate)
    {
        for (auto entry = m_entries.begin(); entry != m_entries.end();)
            entry = predicate(entry->second.event) ? erase(entry) : std::next(entry);
    }
    template<typename Predicate>
    int count(Predicate predicate) const
    {
        int found = 0;
        for (const auto &entry : m_entries)
            found += predicate(entry.second.event) ? 1 : 0;
        return found;
    }

    QList<CEvent> events() const;
    // Every entry's serial in the list's order, those whose event the
    // predicate takes ahead of the others: no event is copied, as a login
    // list of thousands taken by fifty stations at once would.
    template<typename Predicate>
    QList<Serial> serialsTakenFirst(Predicate first) const
    {
        QList<Serial> leading;
        QList<Serial> others;
        for (const auto &entry : m_entries)
            (first(entry.second.event) ? leading : others).append(entry.first);
        return leading + others;
    }
    int size() const { return int(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }
    void clear();
    // Changes with every entry added or ended: what was taken of the list
    // at one version holds while the version stays.
    quint64 version() const { return m_version; }

private:
    struct Stored
    {
        CEvent event;
        QString identity;
    };
    using Entries = std::map<Serial, Stored>;
    Entries::iterator erase(Entries::iterator entry);

    Entries m_entries;
    QHash<QString, Serial> m_serials;
    quint64 m_version = 0;
    Serial m_lastSerial = 0;
};
