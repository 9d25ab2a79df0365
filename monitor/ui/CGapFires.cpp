/*
 * Pairs fires with their endings while a record is read row by row. Live events are noted first,
 * as identities to be skipped. Each remaining fire row then waits in m_burning until a restoration
 * or reset row moves it to m_ended, which takeEnded hands out. Rows must come in time order, since
 * an ending closes just the fires noted before it.
 */
#include "CGapFires.h"

#include "CEventIdentity.h"

#include <QStringList>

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

bool CGapFires::isKept(const CEvent &event, bool systemEvent)
{
    return systemEvent ? event.m_nEventCode == ResetCode : event.m_nEventType == FireType;
}

// What tells one occurrence from another: the record tells an event with
// the time the server logged it with, as it told it live.
QString CGapFires::identity(const CEvent &event)
{
    return QStringList{QString::number(event.m_nEventCode),      QString::number(event.m_nEventType),
                       QString::number(event.m_nOccurred),       QString::number(event.m_nSourceController),
                       QString::number(event.m_nControllerId),   event.m_strDeviceCode,
                       QString::number(event.m_nLoopNumber),     QString::number(event.m_nDeviceAddress),
                       event.m_strEventTime}
        .join(QLatin1Char('|'));
}

void CGapFires::noteLive(const CEvent &event, bool systemEvent)
{
    // Once MaxSeen identities are held, further live events are not remembered, so the record's
    // rows for them count as unseen.
    if (!isKept(event, systemEvent) || m_seenLive.size() >= MaxSeen)
        return;
    m_seenLive.insert(identity(event));
}

void CGapFires::note(const CEvent &row, bool systemEvent)
{
    // A reset that was seen live is skipped too and ends nothing here.
    if (!isKept(row, systemEvent) || m_seenLive.contains(identity(row)))
        return;
    if (systemEvent)
        end(row, true);
    else if (row.m_nOccurred == 1)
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
    // The stable partition brings the ended fires to the front and keeps the order within both
    // groups. With fires A, B, C burning and a reset covering A and C, the list becomes A, C, B; A
    // and C are moved out and B goes on burning.
    const auto firstKept = std::stable_partition(m_burning.begin(), m_burning.end(), ends);
    std::copy(m_burning.begin(), firstKept, std::back_inserter(m_ended));
    m_burning.erase(m_burning.begin(), firstKept);
}

QList<CEvent> CGapFires::takeEnded()
{
    m_seenLive.clear();
    // Fires still without an ending are dropped, not returned.
    m_burning.clear();
    QList<CEvent> ended = std::exchange(m_ended, {});
    // m_ended is in order of ending, so it is sorted by start; the times are compared as text.
    std::stable_sort(ended.begin(), ended.end(),
                     [](const CEvent &one, const CEvent &other) { return one.m_strEventTime < other.m_strEventTime; });
    return ended;
}

void CGapFires::forgetRecord()
{
    m_burning.clear();
    m_ended.clear();
}
