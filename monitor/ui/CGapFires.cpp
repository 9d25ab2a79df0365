#include "CGapFires.h"

#include "CEventIdentity.h"

#include <algorithm>
#include <utility>

namespace {
constexpr int FireType = 1;
constexpr int ResetCode = 11;

bool sameDevice(const CEvent &one, const CEvent &other)
{
    return one.m_nSourceController == other.m_nSourceController && one.m_nControllerId == other.m_nControllerId
        && one.m_strDeviceCode == other.m_strDeviceCode && one.m_nLoopNumber == other.m_nLoopNumber
        && one.m_nDeviceAddress == other.m_nDeviceAddress;
}
} // namespace

void CGapFires::note(const CEvent &row, bool systemEvent)
{
    if (systemEvent) {
        if (row.m_nEventCode == ResetCode)
            end(row, true);
        return;
    }
    if (row.m_nEventType != FireType)
        return;
    if (row.m_nOccurred == 1)
        m_burning.append(row);
    else if (row.m_nOccurred == 0)
        end(row, false);
}

void CGapFires::end(const CEvent &ending, bool byReset)
{
    const auto ends = [&ending, byReset](const CEvent &fire) {
        return byReset ? CEventIdentity::resetCovers(ending.m_nSourceController, ending.m_nControllerId,
                                                     fire.m_nSourceController, fire.m_nControllerId)
                       : sameDevice(ending, fire);
    };
    const auto firstKept = std::stable_partition(m_burning.begin(), m_burning.end(), ends);
    std::copy(m_burning.begin(), firstKept, std::back_inserter(m_ended));
    m_burning.erase(m_burning.begin(), firstKept);
}

QList<CEvent> CGapFires::takeEnded()
{
    m_burning.clear();
    QList<CEvent> ended = std::exchange(m_ended, {});
    std::stable_sort(ended.begin(), ended.end(),
                     [](const CEvent &one, const CEvent &other) { return one.m_strEventTime < other.m_strEventTime; });
    return ended;
}
