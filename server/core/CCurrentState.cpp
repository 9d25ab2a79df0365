#include "CCurrentState.h"

#include "CEventCatalog.h"
#include "CEventIdentity.h"
#include "ProtocolKeys.h"

#include <algorithm>
#include <iterator>

bool CCurrentState::isFireAlarm(const CEvent &event)
{
    return event.eventGroup == CEventCatalog::FireGroup && event.eventProperty % 2 == 1;
}

CCurrentEvents::Serial CCurrentState::occur(const CRoutedEvent &routed)
{
    if (!routed.tracked || m_list.serialOf(routed.identity) != 0)
        return 0;
    return m_list.append(routed.event, routed.identity);
}

void CCurrentState::end(const CRoutedEvent &routed)
{
    if (!routed.tracked)
        return;
    if (routed.event.code.contains(QLatin1Char('*')) && !routed.linkState) {
        endByPattern(routed.event);
        return;
    }
    // The restored state alone ends: a fire of the same device whose fault
    // ends stays a fire.
    m_list.removeIdentity(routed.identity);
    const CEvent &event = routed.event;
    if (!routed.linkState && CEventIdentity::namesZone(event.panelType, event.loop, event.address, event.code))
        endByZone(event);
}

// The UDP series restores some states for a zone: the state ends on every
// device of that zone.
void CCurrentState::endByZone(const CEvent &event)
{
    const quint16 controller = CRoutedEvent::controllerOf(event);
    m_list.removeAll([&](const CEvent &current) {
        return CRoutedEvent::controllerOf(current) == controller && current.eventCode == event.eventCode
               && CEventIdentity::isInZone(event.loop, current.address, current.code);
    });
}

// Patterns name devices of a start or an isolation only.
void CCurrentState::endByPattern(const CEvent &event)
{
    if (event.eventGroup != CEventCatalog::StartGroup && !CEventCatalog::isIsolationGroup(event.eventGroup))
        return;
    const QString &pattern = event.code;
    const quint16 controller = CRoutedEvent::controllerOf(event);
    m_list.removeAll([&](const CEvent &current) {
        return CRoutedEvent::controllerOf(current) == controller && current.eventCode == event.eventCode
               && matchesDevicePattern(pattern, CRoutedEvent::deviceIdentifier(current));
    });
}

// The device's value entry alone is updated: its other states keep their place.
CCurrentEvents::Serial CCurrentState::noteValue(const CRoutedEvent &routed)
{
    const CCurrentEvents::Serial serial = m_list.serialOf(routed.identity);
    if (serial == 0)
        return m_list.append(routed.event, routed.identity);
    CEvent updated = *m_list.find(serial);
    updated.value = routed.event.value;
    m_list.append(updated, routed.identity);
    return 0;
}

QList<CCurrentEvents::Serial> CCurrentState::serialsFiresFirst() const
{
    if (m_firesFirstVersion != m_list.version()) {
        m_firesFirst = m_list.serialsTakenFirst(&isFireAlarm);
        m_firesFirstVersion = m_list.version();
    }
    return m_firesFirst;
}

QList<CEvent> CCurrentState::isolations() const
{
    QList<CEvent> found;
    for (const CEvent &event : m_list.events()) {
        if (isIsolation(event))
            found.append(event);
    }
    return found;
}

bool CCurrentState::noteLink(const CEvent &event)
{
    const quint16 controller = CRoutedEvent::controllerOf(event);
    const auto known = m_links.constFind(controller);
    const bool changed = known == m_links.cend() || known->eventProperty != event.eventProperty;
    m_links.insert(controller, event);
    return changed;
}

QList<CEvent> CCurrentState::linkStates() const
{
    QList<CEvent> lost;
    QList<CEvent> back;
    for (const CEvent &link : m_links)
        (link.eventProperty % 2 == 1 ? lost : back).append(link);
    return lost + back;
}

void CCurrentState::reset(const CEvent &reset)
{
    m_list.removeAll(
        [&reset](const CEvent &event) { return CRoutedEvent::resetCovers(reset, event) && !isIsolation(event); });
}

CEvent CCurrentState::listMarker(bool opens)
{
    CEvent marker;
    marker.eventCode = ProtocolKeys::CurrentListMarker;
    marker.eventProperty = opens ? ProtocolKeys::CurrentListOpens : ProtocolKeys::CurrentListCloses;
    return marker;
}

// A client that logs in late is shown every active fire and every link's
// verdict before anything else: a link that is up is told too, so a client
// that was away learns it from the server, not from its own link.
QList<CEvent> CCurrentState::forClient() const
{
    const QList<CEvent> current = m_list.events();
    QList<CEvent> events{listMarker(true)};
    std::copy_if(current.cbegin(), current.cend(), std::back_inserter(events), isFireAlarm);
    events.append(linkStates());
    std::copy_if(current.cbegin(), current.cend(), std::back_inserter(events),
                 [](const CEvent &event) { return !isFireAlarm(event); });
    events.append(listMarker(false));
    return events;
}
