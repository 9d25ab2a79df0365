#pragma once

#include "CCurrentEvents.h"
#include "CEventCatalog.h"
#include "CRoutedEvent.h"

#include <QList>
#include <QMap>

// The one owner of what is current: every active state by its identity,
// the isolations among them (a reset leaves those), and the last verdict on
// every controller link, kept once, apart from the states a reset ends.  It
// answers whether a state is active, what ends it, and what a client that
// logs in late is told.
class CCurrentState
{
public:
    // An occurrence: the serial of the entry it made current, 0 when the
    // state was active already.
    CCurrentEvents::Serial occur(const CRoutedEvent &routed);
    // A restoration ends the state it names (a pattern: in every device it
    // matches), not the device's other states.
    void end(const CRoutedEvent &routed);
    // A value is current from its first report; later ones update it in place.
    CCurrentEvents::Serial noteValue(const CRoutedEvent &routed);
    // A link's verdict; true when it changes what the link was last known as
    // (a link not judged before counts as changed).
    bool noteLink(const CEvent &event);

    bool isActive(const QString &identity) const { return m_list.serialOf(identity) != 0; }
    CCurrentEvents::Serial serialOf(const QString &identity) const { return m_list.serialOf(identity); }
    const CEvent *find(CCurrentEvents::Serial serial) const { return m_list.find(serial); }
    QList<CEvent> events() const { return m_list.events(); }
    // Every current entry's serial, the fire alarms first.
    // Taken once for every client whose list opens before the state changes.
    QList<CCurrentEvents::Serial> serialsFiresFirst() const;
    QList<CEvent> isolations() const;
    // The last verdict on every controller link: the lost ones first.
    QList<CEvent> linkStates() const;
    template<typename Predicate>
    int countActive(Predicate predicate) const
    {
        return m_list.count(predicate);
    }
    int size() const { return m_list.size(); }
    bool isEmpty() const { return m_list.isEmpty(); }

    // What a reset ends: every state of the controllers it covers
    // (CRoutedEvent::resetCovers) but their isolations; never a link's verdict.
    void reset(const CEvent &reset);

    // What a client is sent to set its screen right: every current event,
    // fire alarms first and every link's verdict next, between the two markers.
    QList<CEvent> forClient() const;
    static CEvent listMarker(bool opens);
    static bool isFireAlarm(const CEvent &event);
    static bool isIsolation(const CEvent &event) { return CEventCatalog::isIsolationGroup(event.eventGroup); }

private:
    void endByPattern(const CEvent &event);
    void endByZone(const CEvent &event);

    CCurrentEvents m_list;
    mutable QList<CCurrentEvents::Serial> m_firesFirst;
    mutable quint64 m_firesFirstVersion = 0;
    // By controller (CRoutedEvent::controllerOf).
    QMap<quint16, CEvent> m_links;
};
