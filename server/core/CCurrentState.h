#pragma once

#include "CCurrentEvents.h"
#include "CRoutedEvent.h"

#include <QList>
#include <QMap>

// The one owner of what is current: every active state by its identity,
// the isolations among them (a reset leaves those), and the last known
// state of every controller link.  It answers whether a state is active,
// what ends it, and what a client that logs in late is told.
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
    void noteLink(const CEvent &event) { m_links.insert(event.panelId, event); }

    bool isActive(const QString &identity) const { return m_list.serialOf(identity) != 0; }
    CCurrentEvents::Serial serialOf(const QString &identity) const { return m_list.serialOf(identity); }
    const CEvent *find(CCurrentEvents::Serial serial) const { return m_list.find(serial); }
    QList<CEvent> events() const { return m_list.events(); }
    QList<CCurrentEvents::Entry> entries() const { return m_list.entries(); }
    QList<CEvent> isolations() const;
    QList<CEvent> linkStates() const { return m_links.values(); }
    int size() const { return m_list.size(); }
    bool isEmpty() const { return m_list.isEmpty(); }

    // What a reset ends: every state of the source (all of them for 0)
    // but its isolations.
    void reset(quint8 com);

    // What a client is sent to set its screen right: every current event,
    // fire alarms first and the links' states next, between the two markers.
    QList<CEvent> forClient() const;
    static CEvent listMarker(bool opens);
    static bool isFireAlarm(const CEvent &event);
    static bool isLinkState(const CEvent &event);
    static bool isIsolation(const CEvent &event) { return isIsolationGroup(event.eventGroup); }
    // Isolations are a kind of the catalogue, whatever their event number.
    static bool isIsolationGroup(qint32 group);

private:
    void endByPattern(const CEvent &event);

    CCurrentEvents m_list;
    QMap<quint8, CEvent> m_links;
};
