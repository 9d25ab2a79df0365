#include "CControllerOrders.h"

#include "CEvent.h"
#include "CEventCatalog.h"
#include "COperationLog.h"
#include "CRoutedEvent.h"

#include <charconv>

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
// server put in for a clock that was no date differs in every copy.  Made
// for every message heard, so it is written into one text.
QString fingerprintOf(const CEvent &event)
{
    QString text;
    text.reserve(80 + event.code.size() + event.code2.size() + event.note.size() + event.time.size());
    const auto addNumber = [&text](qint64 number) {
        char digits[24];
        const auto written = std::to_chars(digits, digits + sizeof(digits), number);
        text.append(QLatin1String(digits, int(written.ptr - digits)));
    };
    const QChar separator(QLatin1Char('|'));
    for (qint64 number : {qint64(event.eventCode), qint64(event.loop), qint64(event.address),
                          qint64(event.deviceType), qint64(event.value), qint64(event.auxValue)}) {
        addNumber(number);
        text.append(separator);
    }
    text.append(event.code).append(separator).append(event.code2).append(separator).append(event.note);
    if (!event.timeReplaced)
        text.append(separator).append(event.time);
    text.append(separator);
    addNumber(event.panelId);
    text.append(separator);
    addNumber(event.startNumber);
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
    message.controller = reported.panelId;
    message.beat = reported.beat;
    message.shows = routed.isOccurrence() && !message.identity.isEmpty() && !message.reset;
    message.started = reported.sequence >= 0 && reported.eventCode == CEventCatalog::ControllerStartedCode
                      && !reported.beat && routed.kind != CRoutedEvent::Kind::Unknown;
    return message;
}

COrderKeeper &CControllerOrders::orderOf(const CEvent &event)
{
    return m_orders[countOf(event)];
}

COrderKeeper::Verdict CControllerOrders::judge(CEvent &reported, const CRoutedEvent &routed, QStringList *ends,
                                               QList<CEvent> *retaken, QList<CEvent> *replaced)
{
    COrderedMessage message = messageOf(reported, routed);
    if (!message.beat)
        message.payload = reported.toVariant();
    QList<COrderKeeper::Retaken> again;
    const COrderKeeper::Verdict verdict = orderOf(reported).judge(message, ends, &again, &reported.place);
    int judgedAgain = 0;
    for (const COrderKeeper::Retaken &each : qAsConst(again)) {
        if (!each.settles)
            ++judgedAgain;
        CEvent event = CEvent::fromVariant(each.payload);
        event.late = !each.news;
        event.copy = false;
        event.ends = each.ends;
        event.place = each.place;
        QList<CEvent> *into = each.shown ? replaced : retaken;
        if (into)
            into->append(event);
    }
    if (judgedAgain > 0)
        noteRetaken(reported, judgedAgain);
    return verdict;
}

qint64 CControllerOrders::newestOf(quint8 com) const
{
    const auto order = m_orders.constFind(com);
    return order == m_orders.cend() ? 0 : order->newest();
}

COrderKeeper::Verdict CControllerOrders::judgePart(const CEvent &part, const CRoutedEvent &routed)
{
    // What it ends may be ended again once a doubt is settled: its row then.
    COrderedMessage message = messageOf(part, routed);
    message.payload = part.toVariant();
    return orderOf(part).judgePart(message);
}

// Only a link's own messages: an event no link carried has no copies.  A
// row of history is held again with what it would be taken as.
void CControllerOrders::restore(const CEvent &reported, const CRoutedEvent &routed)
{
    if (reported.com == 0)
        return;
    COrderedMessage message = messageOf(reported, routed);
    COrderKeeper::Verdict verdict = COrderKeeper::Verdict::News;
    if (reported.late)
        verdict = reported.copy ? COrderKeeper::Verdict::Copy : COrderKeeper::Verdict::Older;
    CEvent again = reported;
    again.late = false;
    again.copy = false;
    again.ends.clear();
    message.payload = again.toVariant();
    orderOf(reported).restore(message, reported.place, verdict, reported.ends);
}

void CControllerOrders::restoreKept(quint8 com, const CLinkCounts::Kept &kept)
{
    if (com != 0)
        m_orders[com].restoreKept(kept);
}

CLinkCounts::Kept CControllerOrders::keptOf(quint8 com) const
{
    const auto order = m_orders.constFind(com);
    return order == m_orders.cend() ? CLinkCounts::Kept() : order->kept();
}

// Rare (a restart whose first messages came before the proof of it): a line
// each time.
void CControllerOrders::noteRetaken(const CEvent &proof, int count)
{
    qCDebug(lcOperation, "Event routing: controller %d started its count afresh (message %d); %d message(s) kept as "
                         "copies or history just before are judged again in its new count",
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
