/*
 * Holds the shown events by state key, with a second index by event type and device that insert(),
 * take() and erase() keep in step. openCurrentList() marks everything shown as unconfirmed, the
 * calls that follow strike off what they confirm or end, and closeCurrentList() withdraws the
 * rest. An unconfirmed key is therefore always still in m_hashShown.
 */
#include "CShownEvents.h"

#include "QDeviceEventModel.h"

QString CShownEvents::keyOf(const DeviceEvent &event)
{
    return event.stateKey();
}

bool CShownEvents::noteOccurrence(const DeviceEvent &event)
{
    const QString key = keyOf(event);
    m_setUnconfirmed.remove(key);
    if (m_hashShown.contains(key))
        return false;
    insert(key, event);
    return true;
}

// Has to run before noteOccurrence(), which would find the key shown and keep the old event with
// its old time. Outside a list, or with an equal time, nothing is taken.
QList<DeviceEvent> CShownEvents::takeEarlierOccurrence(const DeviceEvent &event)
{
    const QString key = keyOf(event);
    const auto shown = m_hashShown.constFind(key);
    if (!m_bReceivingList || shown == m_hashShown.cend() || shown->m_strEventTime == event.m_strEventTime)
        return {};
    m_setUnconfirmed.remove(key);
    return {take(key)};
}

// An exact restoration clears the events of its own device; a range, a
// pattern or a zone may name any device, so it looks at every event of its
// type.
QList<DeviceEvent> CShownEvents::noteRestoration(const DeviceEvent &restore)
{
    const auto byType = m_hashByDevice.constFind(restore.m_uchEventType);
    if (byType == m_hashByDevice.cend())
        return {};
    const bool exact = restore.namesOneDevice();
    QList<QString> cleared;
    const auto collect = [&](const QSet<QString> &keys) {
        for (const QString &key : keys)
            if (QDeviceEventModel::restoreClears(restore, m_hashShown.value(key)))
                cleared.append(key);
    };
    if (exact) {
        const auto keys = byType->constFind(restore.deviceKey());
        if (keys != byType->cend())
            collect(*keys);
    } else {
        for (const QSet<QString> &keys : *byType)
            collect(keys);
    }
    QList<DeviceEvent> ended;
    // The keys are gathered first because take() changes the very sets that collect() walks.
    for (const QString &key : qAsConst(cleared)) {
        m_setUnconfirmed.remove(key);
        ended.append(take(key));
    }
    return ended;
}

void CShownEvents::insert(const QString &key, const DeviceEvent &event)
{
    m_hashShown.insert(key, event);
    m_hashByDevice[event.m_uchEventType][event.deviceKey()].insert(key);
}

void CShownEvents::forgetIndexed(const QString &key, const DeviceEvent &event)
{
    const auto byType = m_hashByDevice.find(event.m_uchEventType);
    if (byType == m_hashByDevice.end())
        return;
    const auto keys = byType->find(event.deviceKey());
    if (keys == byType->end())
        return;
    keys->remove(key);
    // Empty sets and maps are dropped, so the index holds no entry for a device or type without
    // shown events.
    if (keys->isEmpty())
        byType->erase(keys);
    if (byType->isEmpty())
        m_hashByDevice.erase(byType);
}

QHash<QString, DeviceEvent>::iterator CShownEvents::erase(QHash<QString, DeviceEvent>::iterator shown)
{
    // The index goes first, since erasing from m_hashShown destroys the key and event it is found
    // by.
    forgetIndexed(shown.key(), shown.value());
    return m_hashShown.erase(shown);
}

DeviceEvent CShownEvents::take(const QString &key)
{
    const DeviceEvent event = m_hashShown.take(key);
    forgetIndexed(key, event);
    return event;
}

bool CShownEvents::noteLinkState(int controller, bool fault)
{
    m_setUnconfirmedLinks.remove(controller);
    // For a controller not known yet, a first fault=false returns true; the same state told again
    // returns false, and a later fault=true returns true.
    if (m_setKnownLinks.contains(controller) && fault == m_setLinkFaults.contains(controller))
        return false;
    m_setKnownLinks.insert(controller);
    if (fault)
        m_setLinkFaults.insert(controller);
    else
        m_setLinkFaults.remove(controller);
    return true;
}

QList<DeviceEvent> CShownEvents::clear(int source, int controller)
{
    QList<DeviceEvent> cleared;
    for (auto shown = m_hashShown.begin(); shown != m_hashShown.end();) {
        if (shown->isResetBy(source, controller)) {
            m_setUnconfirmed.remove(shown.key());
            cleared.append(*shown);
            shown = erase(shown);
        } else {
            ++shown;
        }
    }
    return cleared;
}

void CShownEvents::openCurrentList()
{
    m_bReceivingList = true;
    const QList<QString> keys = m_hashShown.keys();
    m_setUnconfirmed = QSet<QString>(keys.cbegin(), keys.cend());
    // Only faults need confirming; a link without one shows nothing to withdraw.
    m_setUnconfirmedLinks = m_setLinkFaults;
}

void CShownEvents::forgetLinkState(int controller)
{
    // Struck off here too, or closing the list would report this link as a stale fault.
    m_setUnconfirmedLinks.remove(controller);
    m_setKnownLinks.remove(controller);
    m_setLinkFaults.remove(controller);
}

QList<DeviceEvent> CShownEvents::closeCurrentList(QList<int> *staleLinkFaults)
{
    QList<DeviceEvent> stale;
    if (!m_bReceivingList)
        return stale;
    m_bReceivingList = false;
    for (const QString &key : qAsConst(m_setUnconfirmed))
        stale.append(take(key));
    for (int controller : qAsConst(m_setUnconfirmedLinks)) {
        // The controller stays in m_setKnownLinks, so it now counts as known and free of fault: a
        // later fault=false is no news.
        m_setLinkFaults.remove(controller);
        staleLinkFaults->append(controller);
    }
    m_setUnconfirmed.clear();
    m_setUnconfirmedLinks.clear();
    return stale;
}
