/*
 * Lists the zone's devices under each state they hold and derives the zone's own state from those
 * lists. A device's stateChanged signal drives it: onDevStateChanged() moves the device between
 * lists, then updateZoneState() picks the lowest state left and setState() announces a change.
 */
#include "CZone.h"

#include "CDevice.h"

#include <algorithm>

CZone::CZone(QObject *parent)
    : QObject(parent)
{
}

void CZone::addDevice(CDevice *device)
{
    m_hashDevices.insert(device->m_strDeviceCode, device);
    // The number is copied now, so m_nZoneNo has to be set before devices are added.
    device->m_nZoneNo = m_nZoneNo;
    connect(device, &CDevice::stateChanged, this, &CZone::onDevStateChanged, Qt::UniqueConnection);
}

void CZone::addChildZone(CZone *zone)
{
    zone->m_bInFolder = true;
    m_hashChildZones.insert(zone->m_nZoneNo, zone);
}

void CZone::clearStates(int source)
{
    // Gathered in a copy, because a state change of a device comes back to onDevStateChanged(),
    // which edits these lists.
    QList<CDevice *> listed;
    for (const QList<CDevice *> &devices : qAsConst(m_hashDevicesByState))
        listed += devices;
    for (CDevice *device : qAsConst(listed))
        device->clearStates(source);
}

QHash<int, int> CZone::stateCounts() const
{
    QHash<int, int> counts;
    for (auto it = m_hashDevicesByState.cbegin(); it != m_hashDevicesByState.cend(); ++it)
        counts.insert(it.key(), it.value().size());
    return counts;
}

void CZone::setState(int state)
{
    if (state == m_nState)
        return;
    // Emitted before the member changes: a directly connected slot that calls state() still gets
    // the old one.
    emit stateChanged(m_nState, state);
    m_nState = state;
}

void CZone::onDevStateChanged(int oldState, int newState)
{
    auto *device = qobject_cast<CDevice *>(sender());
    if (!device)
        return;
    if (oldState != CDevice::NormalState && m_hashDevicesByState.contains(oldState)) {
        // A device can hold several states at once and stays listed under the old one while it
        // still has it.
        if (!device->hasState(oldState)) {
            QList<CDevice *> &list = m_hashDevicesByState[oldState];
            list.removeAll(device);
            if (list.isEmpty())
                m_hashDevicesByState.remove(oldState);
        }
        if (newState == CDevice::NormalState)
            forgetDevice(device);
    }
    if (newState != CDevice::NormalState) {
        QList<CDevice *> &list = m_hashDevicesByState[newState];
        if (!list.contains(device)) {
            list.append(device);
            if (!m_listActiveCodes.contains(device->m_strDeviceCode))
                m_listActiveCodes.append(device->m_strDeviceCode);
        }
    }
    updateZoneState();
}

void CZone::forgetDevice(CDevice *device)
{
    m_listActiveCodes.removeAll(device->m_strDeviceCode);
    const QList<int> states = m_hashDevicesByState.keys();
    for (int state : states) {
        QList<CDevice *> &list = m_hashDevicesByState[state];
        list.removeAll(device);
        if (list.isEmpty())
            m_hashDevicesByState.remove(state);
    }
}

void CZone::updateZoneState()
{
    if (m_hashDevicesByState.isEmpty()) {
        setState(CDevice::NormalState);
        return;
    }
    const QList<int> states = m_hashDevicesByState.keys();
    // Devices listed under 3 and 7 give the zone state 3.
    setState(*std::min_element(states.begin(), states.end()));
}
