/*
 * Tracks which links are down or unknown and since when, and picks the next reminder to show.
 * Controller reports are gathered in sets by controller number, while m_flags and m_since hold the
 * state and its start per status code. nextReminder reads both.
 */
#include "CLinkStatuses.h"

#include "ProtocolKeys.h"

#include <QList>

CLinkStatuses::CLinkStatuses(const QList<int> &codes)
    : m_startTime(QDateTime::currentDateTime())
{
    for (int code : codes)
        m_flags.insert(code, false);
}

bool CLinkStatuses::anyOn() const
{
    for (bool on : m_flags)
        if (on)
            return true;
    return false;
}

bool CLinkStatuses::noteControllerLink(int controller, int value, const QDateTime &at)
{
    if (value == 0 || value == 1) {
        m_knownLinks.insert(controller);
        m_unknownLinks.remove(controller);
    } else if (value == ProtocolKeys::LinkStateUnknown) {
        // Tested before the sets change, so further controllers becoming unknown do not move the
        // start time.
        if (linkStateKnown())
            m_unknownSince = at;
        m_knownLinks.remove(controller);
        m_unknownLinks.insert(controller);
    }
    // Any value other than 1 clears the controller's fault, the unknown state included.
    if (value == 1)
        m_faultyLinks.insert(controller);
    else
        m_faultyLinks.remove(controller);
    return !m_faultyLinks.isEmpty();
}

void CLinkStatuses::noteChange(int code, bool on, const QDateTime &at)
{
    // Compares with the stored flag, so it must run before that flag is updated. A repeated state
    // keeps its first time.
    if (m_flags.value(code) != on || !m_since.contains(code))
        m_since.insert(code, at);
}

bool CLinkStatuses::nextReminder(QString &text, QDateTime &since)
{
    QList<int> abnormal;
    for (int code : {CommStatus, NetworkStatus}) {
        if (m_flags.value(code) || (code == CommStatus && !linkStateKnown()))
            abnormal.append(code);
    }
    if (abnormal.isEmpty())
        return false;
    // With both abnormal, successive calls alternate between them; with one, that one is repeated.
    const int code = abnormal.contains(m_toggle) ? m_toggle : abnormal.first();
    m_toggle = code == CommStatus ? NetworkStatus : CommStatus;
    since = m_since.value(code, m_startTime);
    // A link down is told before the others' being unknown.
    if (code == CommStatus && !m_flags.value(CommStatus)) {
        text = tr("控制器通讯状态未知");
        // Not told since the start, or told as not heard since the time it
        // was; never the time a link was last known well.
        since = m_unknownLinks.isEmpty() || !m_unknownSince.isValid() ? m_startTime : m_unknownSince;
    } else {
        text = code == CommStatus ? tr("控制器通讯故障") : tr("网络通讯故障");
    }
    return true;
}
