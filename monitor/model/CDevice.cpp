/*
 * Keeps the event types active on one device as an ascending list and shows the lowest code, so a
 * smaller number outranks a larger one. addState and removeState maintain the list and pass the
 * outcome to setState, which announces the change and then recolours the symbol from the
 * configured event colours. The device's value travels separately, through setValue.
 */
#include "CDevice.h"

#include "CEventConfig.h"
#include "CSysConfig.h"
#include "ClientFunctions.h"

#include <algorithm>

namespace {
constexpr int RepeatableState = 7;
constexpr int ShownAlpha = 150;
}

CDevice::CDevice(QObject *parent)
    : QObject(parent)
    , m_color(255, 255, 255, ShownAlpha)
{
}

bool CDevice::addState(int state, int source, const QString &holder)
{
    // Recorded even when the call returns false, so clearStates compares with the latest caller's
    // source.
    m_nStateSource = source;
    if (!holder.isEmpty()) {
        QSet<QString> &holders = m_holdersByState[state];
        if (holders.contains(holder))
            return false;
        holders.insert(holder);
        if (holders.size() > 1)
            return false;
    }
    // Two holders of 7 still share one entry, as the second has returned above; repeats need a
    // call without a holder.
    if (state != RepeatableState && m_listStates.contains(state))
        return false;
    m_listStates.append(state);
    std::sort(m_listStates.begin(), m_listStates.end());
    // With 5 shown, adding 3 switches to 3, while adding 8 only joins the list.
    if (state < m_nState)
        setState(state);
    return true;
}

bool CDevice::removeState(int state, int, const QString &holder)
{
    if (!holder.isEmpty()) {
        const auto holders = m_holdersByState.find(state);
        if (holders == m_holdersByState.end() || !holders->remove(holder))
            return false;
        if (!holders->isEmpty())
            return false;
        m_holdersByState.erase(holders);
    }
    if (m_listStates.isEmpty()) {
        setState(NormalState);
        return false;
    }
    if (!m_listStates.removeOne(state))
        return false;
    setState(m_listStates.isEmpty() ? NormalState : m_listStates.first());
    return true;
}

void CDevice::clearStates(int source)
{
    // Source 0 clears whatever source came last.
    if (m_nState == NormalState || (source != 0 && source != m_nStateSource))
        return;
    m_listStates.clear();
    m_holdersByState.clear();
    setFirstFireAlarm(false);
    // Written directly, so valueChanged is not emitted for this reset.
    m_nValue = 0;
    m_nAlarmValue = 0;
    setState(NormalState);
}

void CDevice::setState(int state)
{
    if (state == m_nState)
        return;
    // Receivers see the new state list but still the old state and colour.
    emit stateChanged(m_nState, state);
    m_nState = state;
    updateColor();
}

void CDevice::setFirstFireAlarm(bool first)
{
    if (first == m_bFirstFireAlarm)
        return;
    m_bFirstFireAlarm = first;
    emit firstFireAlarmChanged(first);
}

void CDevice::updateColor()
{
    if (m_nState == NormalState) {
        m_color = QColor(255, 255, 255, 0);
        return;
    }
    const auto &events = CSysConfig::instance().eventConfig().m_mapDeviceEvents;
    const auto entry = events.constFind(m_nState);
    // A code without a configured event still shows, in translucent black.
    m_color = entry != events.constEnd() ? entry->m_color : QColor(Qt::black);
    m_color.setAlpha(ShownAlpha);
}

void CDevice::setValue(int value)
{
    if (valueUnit() != 0)
        emit valueChanged(m_nValue, value);
    m_nValue = value;
}

int CDevice::valueUnit()
{
    // Looked up once: both type fields must be set before the first call, as later changes to them
    // are not noticed.
    if (!m_bValueUnitKnown) {
        m_nValueUnit = CSysConfig::instance().deviceValueUnit(m_nControllerType, m_uchDeviceType);
        m_bValueUnitKnown = true;
    }
    return m_nValueUnit;
}

bool CDevice::isDetector() const
{
    return isDetectorType(m_uchDeviceType);
}

bool CDevice::isGasDevice() const
{
    return m_nControllerType == 31 || m_nControllerType == 32;
}
