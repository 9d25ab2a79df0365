#include "CControllerOrders.h"

#include "CEvent.h"
#include "CEventCatalog.h"
#include "COperationLog.h"
#include "CRoutedEvent.h"

namespace {
// The count is the link's: every controller behind it numbers from it.  An
// event no link carried is ordered by its controller alone.
qint64 countOf(const CEvent &event)
{
    if (event.com != 0)
        return event.com;
    return -1 - qint64(CRoutedEvent::controllerOf(event));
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
    return text + separator + QString::number(event.panelId);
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
    message.controller = reported.panelId;
    message.beat = reported.beat;
    message.shows = routed.isOccurrence() && !message.identity.isEmpty() && !message.reset;
    return message;
}

COrderKeeper &CControllerOrders::orderOf(const CEvent &event)
{
    return m_orders[countOf(event)];
}

COrderKeeper::Verdict CControllerOrders::judge(const CEvent &reported, const CRoutedEvent &routed, QStringList *ends,
                                               QList<CEvent> *retaken)
{
    COrderedMessage message = messageOf(reported, routed);
    if (message.shows)
        message.payload = reported.toVariant();
    QList<QVariant> payloads;
    const COrderKeeper::Verdict verdict = orderOf(reported).judge(message, ends, &payloads);
    for (const QVariant &payload : qAsConst(payloads)) {
        CEvent event = CEvent::fromVariant(payload);
        event.late = false;
        event.copy = false;
        if (retaken)
            retaken->append(event);
    }
    if (!payloads.isEmpty())
        noteRetaken(reported, int(payloads.size()));
    return verdict;
}

COrderKeeper::Verdict CControllerOrders::judgePart(const CEvent &part, const CRoutedEvent &routed)
{
    return orderOf(part).judgePart(messageOf(part, routed));
}

// Only a link's own messages: an event no link carried has no copies.
void CControllerOrders::restore(const CEvent &reported, const CRoutedEvent &routed)
{
    if (reported.com != 0)
        orderOf(reported).restore(messageOf(reported, routed));
}

// Rare (a restart whose heartbeat was lost, and whose first messages repeat
// earlier ones byte for byte): a line each time.
void CControllerOrders::noteRetaken(const CEvent &proof, int count)
{
    qCDebug(lcOperation, "Event routing: controller %d started its count afresh (message %d); %d message(s) kept as "
                         "copies or history just before are its first news and are taken",
            int(proof.panelId), int(proof.sequence), count);
}

void CControllerOrders::noteHistory(const CEvent &reported, const CRoutedEvent &routed,
                                    COrderKeeper::Verdict verdict)
{
    CLogThrottle &throttle = m_historyLines[CRoutedEvent::controllerOf(reported)];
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
