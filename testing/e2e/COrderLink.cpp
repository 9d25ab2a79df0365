#include "COrderLink.h"

#include "AwaitEvents.h"
#include "OrderCodes.h"
#include "ServerControllerFrames.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>

namespace {
// Percent of sends the network loses, repeats and holds back, and of
// acknowledgements it loses, when those faults are on.
constexpr quint32 LossPercent = 12;
constexpr quint32 DuplicatePercent = 8;
constexpr quint32 HoldPercent = 10;
constexpr quint32 AckLossPercent = 12;
constexpr quint32 StartCopyPercent = 50;
// Of the old count's last events, how many copies at most outlive a start.
constexpr int StaleAtMost = 3;
// A datagram held back this far behind the count is delivered before the
// count goes on: the network reorders within the window.
constexpr int HeldAtMost = 48;
// The places one byte names: a network that holds up to a lap delivers a
// datagram before the link numbered this many messages after it.
constexpr int Lap = 256;
constexpr int AckSize = 10;
constexpr int AckSequenceOffset = 7;
constexpr int FlushRounds = 40;
// A burst of heartbeats waits for the server's answers every so many, as
// the server's receive room is not endless.
constexpr int DueAtMost = 32;

// ZYN_ORDER_TRACE=1 prints every datagram each way, for a history that diverges.
bool tracing()
{
    static const bool on = qEnvironmentVariableIsSet("ZYN_ORDER_TRACE");
    return on;
}
} // namespace

COrderLink::COrderLink(const QHostAddress &address, const Faults &faults)
    : m_address(address)
    , m_faults(faults)
{
    m_wire.setServerPort(ServerPort);
}

bool COrderLink::bind()
{
    return m_wire.bind(m_address, ControllerPort);
}

void COrderLink::setServerUp(bool up, bool killed)
{
    m_serverUp = up;
    if (up)
        return;
    // What the server answered before it went down reached the controller
    // then, for the messages it answers, not for one the controller numbers
    // later under the same byte.
    takeAcknowledgements();
    // The newest deliveries under each byte are the ones not answered.
    for (int at = int(m_arrivals.size()) - 1; killed && at >= 0 && !m_due.isEmpty(); --at) {
        const auto due = m_due.find(m_arrivals.at(at).place);
        if (due == m_due.end())
            continue;
        m_unansweredAtKills.insert(at);
        if (--due.value() <= 0)
            m_due.erase(due);
    }
    m_due.clear();
}

quint32 COrderLink::mix(quint32 salt, quint32 a, quint32 b)
{
    quint32 x = salt ^ (a * 0x9E3779B9u) ^ (b * 0x85EBCA6Bu);
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

bool COrderLink::windowOpen() const
{
    return std::all_of(m_awaiting.keyBegin(), m_awaiting.keyEnd(),
                       [this](quint8 sequence) { return ((m_next - sequence) & 0xFF) < Window; });
}

// A controller that reported its start numbers nothing new, heartbeats
// included, until the server acknowledged the report.
bool COrderLink::mayNumber() const
{
    return windowOpen()
           && std::none_of(m_awaiting.cbegin(), m_awaiting.cend(),
                           [](const Message &message) { return message.code == OrderCodes::StartReport; });
}

void COrderLink::send(quint8 code, quint8 panel, int address, const QByteArray &rest, quint32 salt)
{
    Message message;
    message.panel = panel;
    message.code = code;
    message.address = address;
    message.salt = salt;
    message.rest = rest;
    m_waiting.enqueue(message);
    pump();
}

// A heartbeat is numbered only when the window lets it go.
void COrderLink::beat(quint8 panel, quint32 salt)
{
    if (!m_waiting.isEmpty() || !mayNumber()) {
        settle();
        pump();
    }
    if (!m_waiting.isEmpty() || !mayNumber()) {
        ++m_counts.beatsHeldBack;
        // What holds the window shut goes again, heartbeats too.
        resendAwaiting(true, salt);
        return;
    }
    Message message;
    message.panel = panel;
    message.code = OrderCodes::Beat;
    message.salt = salt;
    message.beat = true;
    number(message);
}

void COrderLink::pump()
{
    while (!m_waiting.isEmpty()) {
        if (!mayNumber())
            settle();
        if (!mayNumber())
            return;
        number(m_waiting.dequeue());
    }
}

void COrderLink::number(Message message)
{
    const quint8 sequence = m_next++;
    ++m_numbered;
    message.bytes = CFakeUdpController::message(message.code, message.panel, sequence, message.rest);
    message.index = m_numbered;
    message.count = m_count;
    message.position = m_inCount++;
    if (!message.beat) {
        m_recentEvents.append({message, sequence});
        if (m_recentEvents.size() > Window)
            m_recentEvents.removeFirst();
    }
    releaseFarBehind();
    const quint32 decision = mix(message.salt, sequence, quint32(message.sends++));
    m_awaiting.insert(sequence, message);
    transmit(m_awaiting.value(sequence), sequence, decision);
}

void COrderLink::transmit(const Message &message, quint8 sequence, quint32 decision)
{
    if (m_loseFirst > 0) {
        --m_loseFirst;
        ++m_counts.lost;
        return;
    }
    if (!m_reliable) {
        const quint32 roll = decision % 100;
        if (m_faults.loss && roll < LossPercent) {
            ++m_counts.lost;
            return;
        }
        if (m_faults.delay && roll >= LossPercent && roll < LossPercent + HoldPercent) {
            if (m_faults.lap)
                holdForLap(message, sequence, decision);
            else
                m_held.append({message, sequence});
            ++m_counts.held;
            return;
        }
        if (m_faults.duplicate && (decision >> 8) % 100 < DuplicatePercent) {
            ++m_counts.duplicated;
            if (m_faults.lap && (decision >> 12) % 2 == 0) {
                ++m_counts.lateRepeats;
                holdForLap(message, sequence, decision >> 13);
            } else {
                deliver(message, sequence);
            }
        }
        holdCopyOfStart(message, sequence, decision);
    }
    deliver(message, sequence);
}

// The copy comes when the network releases what it held, or once the count
// is far past it: after the next controller's report, often.
void COrderLink::holdCopyOfStart(const Message &message, quint8 sequence, quint32 decision)
{
    if (!m_faults.startCopy || message.code != OrderCodes::StartReport || (decision >> 16) % 100 >= StartCopyPercent)
        return;
    ++m_counts.startCopies;
    m_held.append({message, sequence, m_inCount + 1 + int((decision >> 24) % 6)});
}

void COrderLink::deliver(const Message &message, quint8 sequence)
{
    if (!m_serverUp) {
        ++m_counts.lostWhileDown;
        return;
    }
    m_wire.sendDatagram(message.bytes);
    if (tracing())
        qInfo("%s -> %s", qPrintable(m_address.toString()), message.bytes.toHex(' ').constData());
    m_arrivals.append({sequence, message.bytes, message.count, message.index, message.position, message.panel,
                       message.code, message.address, message.beat});
    ++m_due[sequence];
    if (m_due.size() >= DueAtMost)
        settle();
}

void COrderLink::releaseFarBehind()
{
    for (int index = 0; index < m_held.size();) {
        const Held &one = m_held.at(index);
        if (one.dueIndex >= 0) {
            if (dueWithinLap(one, quint8(m_next - 1)))
                deliverHeld(m_held.takeAt(index));
            else if (m_numbered - one.message.index >= Lap - 1)
                dropOutlived(index);
            else
                ++index;
            continue;
        }
        const bool due = one.releaseAt >= 0 ? m_inCount >= one.releaseAt && mayDeliverCopy(one, quint8(m_next - 1))
                                            : ((m_next - one.sequence) & 0xFF) >= HeldAtMost;
        if (due)
            deliverHeld(m_held.takeAt(index));
        else
            ++index;
    }
}

// Held past the lap behind a message of a later count under its byte: the
// network gave it up.
void COrderLink::dropOutlived(int index)
{
    ++m_counts.lapOutlived;
    m_held.removeAt(index);
}

// Most come back within the window, many later, up to the lap's end; a
// resend is held from its own message's place, like the first send.
void COrderLink::holdForLap(const Message &message, quint8 sequence, quint32 decision)
{
    const quint32 roll = mix(decision, 0x1A9, quint32(message.index));
    const int delay = (roll & 1) != 0 ? 1 + int((roll >> 1) % (Window - 1))
                                      : Window + int((roll >> 1) % (Lap - Window));
    Held held{message, sequence};
    held.dueIndex = message.index + delay;
    m_held.append(held);
}

// Its time has come, and its acknowledgement can answer no other message:
// within its count no other waits under its byte before a lap; of an
// earlier count, it comes only while none of the link's count does.
bool COrderLink::dueWithinLap(const Held &held, quint8 numbering)
{
    if (m_numbered < held.dueIndex)
        return false;
    if (held.message.count == m_count)
        return true;
    return mayDeliverCopy(held, numbering);
}

// The server acknowledges a copy by its byte alone, which would end a
// message of the new count awaiting its own under that byte: the copy
// comes only while none does, and its acknowledgement is taken at once.
bool COrderLink::mayDeliverCopy(const Held &copy, quint8 numbering) const
{
    return copy.sequence != numbering && !m_awaiting.contains(copy.sequence);
}

void COrderLink::deliverHeld(const Held &held)
{
    deliver(held.message, held.sequence);
    const bool earlier = held.message.count < m_count;
    m_counts.earlierCountArrivals += earlier && m_serverUp ? 1 : 0;
    // Its acknowledgement is taken before the count numbers its byte again:
    // the link numbers up to a window before it reads what came back.
    const bool nearItsLap = held.dueIndex >= 0 && m_numbered - held.message.index >= Lap - Window - 1;
    if (held.releaseAt >= 0 || earlier || nearItsLap)
        settle();
}

void COrderLink::resend(quint32 salt)
{
    settle();
    resendAwaiting(!windowOpen(), salt);
    settle();
    pump();
}

// Oldest first, as a controller goes through what waits.
void COrderLink::resendAwaiting(bool beatsToo, quint32 salt)
{
    QList<quint8> sequences = m_awaiting.keys();
    std::sort(sequences.begin(), sequences.end(),
              [this](quint8 a, quint8 b) { return ((m_next - a) & 0xFF) > ((m_next - b) & 0xFF); });
    for (quint8 sequence : qAsConst(sequences)) {
        // A send may take acknowledgements, which end what they answer.
        if (!m_awaiting.contains(sequence))
            continue;
        Message &awaiting = m_awaiting[sequence];
        if (awaiting.beat && !beatsToo)
            continue;
        ++m_counts.resends;
        const quint32 decision = mix(awaiting.salt ^ salt, sequence, quint32(awaiting.sends++));
        const Message message = awaiting;
        transmit(message, sequence, decision);
    }
}

void COrderLink::release(quint32 salt)
{
    QList<Held> held = m_held;
    m_held.clear();
    // A shuffle of their own: what the network held comes in any order.
    for (int index = held.size() - 1; index > 0; --index)
        held.swapItemsAt(index, int(mix(salt, quint32(index), 7) % quint32(index + 1)));
    for (const Held &one : qAsConst(held)) {
        const bool gated = one.releaseAt >= 0 || (one.dueIndex >= 0 && one.message.count < m_count);
        if (gated && !mayDeliverCopy(one, quint8(m_next)))
            m_held.append(one);
        else
            deliverHeld(one);
    }
    settle();
}

bool COrderLink::eventsIdle() const
{
    return m_waiting.isEmpty()
           && std::all_of(m_awaiting.cbegin(), m_awaiting.cend(), [](const Message &message) { return message.beat; });
}

void COrderLink::restart(int loseFirst, bool reported, quint32 salt)
{
    settle();
    m_awaiting.clear();
    m_waiting.clear();
    // What a network that holds up to a lap holds outlives the start.
    m_held.erase(std::remove_if(m_held.begin(), m_held.end(), [](const Held &one) { return one.dueIndex < 0; }),
                 m_held.end());
    if (reported && m_faults.stale)
        holdStaleCopies(salt);
    m_recentEvents.clear();
    m_next = 0;
    m_inCount = 0;
    ++m_count;
    m_loseFirst = loseFirst;
}

// Every one of them was acknowledged before the start (a controller starts
// afresh only with nothing of the old count on its way), so each copy
// repeats a message the server took; the network reorders within the
// window, so only events near the old count's end are held.
void COrderLink::holdStaleCopies(quint32 salt)
{
    QList<Held> recent;
    for (const Held &event : qAsConst(m_recentEvents)) {
        if (m_inCount - event.message.position <= HeldAtMost)
            recent.append(event);
    }
    const int copies = int(mix(salt, 0x57A1E, 0) % (StaleAtMost + 1));
    for (int copy = 0; copy < copies && !recent.isEmpty(); ++copy) {
        Held held = recent.at(int(mix(salt, 0x57A1E, quint32(copy + 1)) % quint32(recent.size())));
        // After the report: it goes first, as the count's first message.
        held.releaseAt = 2 + int(mix(salt, 0x57A1E, quint32(copy + 100)) % 6);
        m_held.append(held);
        ++m_counts.staleCopies;
    }
}

bool COrderLink::flush()
{
    m_reliable = true;
    bool done = false;
    for (int round = 0; round < FlushRounds && !done; ++round) {
        // What a network holds up to a lap stays held: it may still cross
        // a start.
        if (!m_faults.lap)
            release(quint32(round));
        settle();
        pump();
        done = idle();
        if (done)
            break;
        // A delivery may take acknowledgements, which end what they answer.
        for (quint8 sequence : m_awaiting.keys()) {
            const auto message = m_awaiting.find(sequence);
            if (message == m_awaiting.end())
                continue;
            ++message->sends;
            ++m_counts.resends;
            const Message copy = *message;
            deliver(copy, sequence);
        }
        settle();
        pump();
        done = idle();
    }
    m_reliable = false;
    return done;
}

bool COrderLink::settle(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    takeAcknowledgements();
    while (!m_due.isEmpty() && timer.elapsed() < timeoutMs) {
        awaitEvents(5);
        takeAcknowledgements();
    }
    if (m_due.isEmpty())
        return true;
    m_counts.lateAcks += m_due.size();
    m_due.clear();
    return false;
}

void COrderLink::takeAcknowledgements()
{
    QCoreApplication::processEvents();
    const QList<QByteArray> datagrams = m_wire.datagrams();
    m_wire.clear();
    for (const QByteArray &datagram : datagrams) {
        if (datagram.size() != AckSize || !datagram.startsWith(QByteArray::fromHex("7e01020203")))
            continue;
        const quint16 crc = ServerControllerFrames::crc16(datagram.left(AckSize - 2));
        if (quint8(datagram.at(8)) != (crc >> 8) || quint8(datagram.at(9)) != (crc & 0xFF))
            continue;
        takeAcknowledgement(quint8(datagram.at(AckSequenceOffset)));
    }
}

void COrderLink::takeAcknowledgement(quint8 sequence)
{
    if (tracing())
        qInfo("%s <- ack %d%s%s", qPrintable(m_address.toString()), int(sequence),
              m_due.contains(sequence) ? " due" : "", m_awaiting.contains(sequence) ? " awaited" : "");
    const auto due = m_due.find(sequence);
    if (due != m_due.end() && --due.value() <= 0)
        m_due.erase(due);
    const auto message = m_awaiting.find(sequence);
    if (message == m_awaiting.end())
        return;
    const quint32 roll = mix(message->salt, 0xACC, quint32(message->acksSeen++)) % 100;
    if (!m_reliable && m_faults.ackLoss && roll < AckLossPercent) {
        ++m_counts.acksLost;
        return;
    }
    if (!message->beat)
        m_acknowledged.append({message->panel, sequence, message->code, message->address});
    m_awaiting.erase(message);
}
