#include "CControllerOrders.h"

#include "CEvent.h"
#include "CEventCatalog.h"
#include "COperationLog.h"
#include "CRoutedEvent.h"

namespace {
quint16 controllerOf(const CEvent &event)
{
    return quint16(event.com) << 8 | event.panelId;
}

// Every field the controller sent and the system log keeps; a time the
// server put in for a clock that was no date differs in every copy.
QString fingerprintOf(const CEvent &event)
{
    const QChar separator(QLatin1Char('|'));
    QString text = QString::number(event.eventCode) + separator + QString::number(event.loop) + separator
                   + QString::number(event.address) + separator + QString::number(event.deviceType) + separator
                   + QString::number(event.value) + separator + QString::number(event.auxValue) + separator
                   + event.code + separator + event.code2 + separator + event.note;
    if (!event.timeReplaced)
        text += separator + event.time;
    return text;
}
} // namespace

COrderedMessage CControllerOrders::messageOf(const CEvent &reported, const CRoutedEvent &routed)
{
    COrderedMessage message;
    message.sequence = reported.sequence;
    message.fingerprint = fingerprintOf(reported);
    // The state the message sets, as the screens key it (empty for a
    // message that sets none).
    message.identity = routed.identity;
    message.reset = routed.kind == CRoutedEvent::Kind::Reset;
    message.endedByReset = !CEventCatalog::isIsolationGroup(routed.event.eventGroup);
    message.clockSets = reported.clockSets;
    return message;
}

COrderKeeper &CControllerOrders::orderOf(const CEvent &event)
{
    return m_orders[controllerOf(event)];
}

COrderKeeper::Verdict CControllerOrders::judge(const CEvent &reported, const CRoutedEvent &routed, bool part)
{
    const COrderedMessage message = messageOf(reported, routed);
    COrderKeeper &order = orderOf(reported);
    return part ? order.judgePart(message) : order.judge(message);
}

void CControllerOrders::restore(const CEvent &reported, const CRoutedEvent &routed)
{
    orderOf(reported).restore(messageOf(reported, routed));
}

void CControllerOrders::noteHistory(const CEvent &reported, const CRoutedEvent &routed,
                                    COrderKeeper::Verdict verdict)
{
    CLogThrottle &throttle = m_historyLines[controllerOf(reported)];
    if (!throttle.admit())
        return;
    const char *why = verdict == COrderKeeper::Verdict::Copy ? "is a copy of one already taken"
                      : routed.kind == CRoutedEvent::Kind::Reset
                          ? "is a reset sent before messages already taken"
                          : "was sent before the message that set the state it names, or before a reset";
    qCDebug(lcOperation, "Event routing: controller %d, message %d (code %d, device %s) %s: kept as history "
                         "(%d more since the last note)",
            int(reported.panelId), int(reported.sequence), int(reported.eventCode), qPrintable(reported.code), why,
            throttle.takeSuppressed());
}
