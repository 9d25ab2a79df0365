#include "CControllerOrders.h"

#include "CEvent.h"
#include "CEventCatalog.h"
#include "COperationLog.h"
#include "CRoutedEvent.h"

#include <charconv>
#include <utility>

namespace {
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

CControllerOrders::CControllerOrders(COrderRoom::Store store)
    : m_room(std::move(store))
{
}

// One question to the room, whatever the message: a copy its link marked,
// a part of a clearing or a message of its own.
COrderKeeper::Verdict CControllerOrders::judge(CEvent &reported, const CRoutedEvent &routed, qint32 clearingSequence,
                                               QStringList *ends, QList<CEvent> *retaken, QList<CEvent> *replaced)
{
    COrderRoom::Question question;
    question.link = reported.com;
    question.markedCopy = reported.copy;
    if (clearingSequence >= 0) {
        // What it ends may be ended again once a doubt is settled: its row then.
        CEvent part = reported;
        part.sequence = clearingSequence;
        question.part = true;
        question.message = messageOf(part, routed);
        question.message.payload = part.toVariant();
    } else {
        question.message = messageOf(reported, routed);
        if (!question.message.beat)
            question.message.payload = reported.toVariant();
    }
    const COrderRoom::Answer answer = m_room.judge(question);
    // A copy its link marked, and a part, keep the place they came with.
    if (!question.markedCopy && !question.part) {
        reported.place = answer.place;
        if (ends)
            *ends += answer.ends;
        takeAnswer(reported, answer, retaken, replaced);
    }
    return answer.verdict;
}

void CControllerOrders::takeAnswer(const CEvent &reported, const COrderRoom::Answer &answer, QList<CEvent> *retaken,
                                   QList<CEvent> *replaced)
{
    int judgedAgain = 0;
    for (const COrderKeeper::Retaken &each : answer.retaken) {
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
}

void CControllerOrders::restore(const QList<CEvent> &newest, const ReadBack &readBack)
{
    m_room.restore(rowsOf(newest), [&readBack](const QHash<int, qint64> &behind) {
        return readBack ? rowsOf(readBack(behind)) : QList<COrderRoom::Row>();
    });
}

// A row of history is held again with what it would be taken as.
COrderRoom::Row CControllerOrders::rowOf(const CEvent &reported)
{
    COrderRoom::Row row;
    row.link = reported.com;
    row.place = reported.place;
    row.message = messageOf(reported, CRoutedEvent::classify(reported));
    if (reported.late)
        row.verdict = reported.copy ? COrderKeeper::Verdict::Copy : COrderKeeper::Verdict::Older;
    row.ends = reported.ends;
    CEvent again = reported;
    again.late = false;
    again.copy = false;
    again.ends.clear();
    row.message.payload = again.toVariant();
    return row;
}

QList<COrderRoom::Row> CControllerOrders::rowsOf(const QList<CEvent> &events)
{
    QList<COrderRoom::Row> rows;
    rows.reserve(events.size());
    for (const CEvent &event : events)
        rows.append(rowOf(event));
    return rows;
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
