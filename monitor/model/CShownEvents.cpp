#include "CShownEvents.h"

#include "QDeviceEventModel.h"

QString CShownEvents::keyOf(const DeviceEvent &event)
{
    return QStringLiteral("%1|%2|%3|%4|%5|%6")
        .arg(event.m_uchSourceController)
        .arg(event.m_uchControllerId)
        .arg(event.m_uchLoopNumber)
        .arg(event.m_nEventCode)
        .arg(event.m_strDeviceCode, event.m_strSecondCode);
}

bool CShownEvents::noteOccurrence(const DeviceEvent &event)
{
    const QString key = keyOf(event);
    m_setUnconfirmed.remove(key);
    if (m_hashShown.contains(key))
        return false;
    m_hashShown.insert(key, event);
    return true;
}

void CShownEvents::noteRestoration(const DeviceEvent &restore)
{
    for (auto shown = m_hashShown.begin(); shown != m_hashShown.end();) {
        if (shown->m_uchEventType == restore.m_uchEventType && QDeviceEventModel::restoreClears(restore, *shown)) {
            m_setUnconfirmed.remove(shown.key());
            shown = m_hashShown.erase(shown);
        } else {
            ++shown;
        }
    }
}

bool CShownEvents::noteLinkState(int controller, bool fault)
{
    m_setUnconfirmedLinks.remove(controller);
    if (fault == m_setLinkFaults.contains(controller))
        return false;
    if (fault)
        m_setLinkFaults.insert(controller);
    else
        m_setLinkFaults.remove(controller);
    return true;
}

void CShownEvents::clear(int source)
{
    for (auto shown = m_hashShown.begin(); shown != m_hashShown.end();) {
        if (source == 0 || shown->m_uchSourceController == source) {
            m_setUnconfirmed.remove(shown.key());
            shown = m_hashShown.erase(shown);
        } else {
            ++shown;
        }
    }
}

void CShownEvents::openCurrentList()
{
    m_bReceivingList = true;
    const QList<QString> keys = m_hashShown.keys();
    m_setUnconfirmed = QSet<QString>(keys.cbegin(), keys.cend());
    m_setUnconfirmedLinks = m_setLinkFaults;
}

QList<DeviceEvent> CShownEvents::closeCurrentList(QList<int> *staleLinkFaults)
{
    QList<DeviceEvent> stale;
    if (!m_bReceivingList)
        return stale;
    m_bReceivingList = false;
    for (const QString &key : qAsConst(m_setUnconfirmed))
        stale.append(m_hashShown.take(key));
    for (int controller : qAsConst(m_setUnconfirmedLinks)) {
        m_setLinkFaults.remove(controller);
        staleLinkFaults->append(controller);
    }
    m_setUnconfirmed.clear();
    m_setUnconfirmedLinks.clear();
    return stale;
}
