/*
 * Simulates a controller that talks to the server over UDP, with a lossy network in between.
 * Numbered messages queue in m_waiting; sendWaiting gives each its sequence byte when the window
 * allows, enters it in m_awaiting and sends it. Acknowledgements read from the socket clear
 * entries there, which can let queued messages go, while a timer repeats overdue ones. Counters
 * set by the tests decide which sends are lost, held or doubled. Socket and timer work runs from
 * the event loop.
 */
#include "CFakeUdpController.h"

#include "AwaitEvents.h"
#include "ControllerCommValue.h"

#include "ServerControllerFrames.h"

#include <QDeadlineTimer>

#include <algorithm>

namespace {
// How far back a message may wait for its acknowledgement while new ones
// are numbered: well inside the 256 sequence bytes.
const int kWindow = 64;
const quint8 kBeatCode = 1;
// The numbered messages whose bytes are kept for a resend by hand.
const int kKeptNumbered = 512;
// An acknowledgement: head with LEN 3, "B" or "M", a free byte, the sequence.
const int kAckSize = 10;
const int kAckSequenceOffset = 7;
// A command of the server: head 7E 01 01 01 and LEN, the command byte, 00
// FB, then its data; the time command's data is the time, a byte a field.
const quint8 kTimeCommand = 0x95;
const int kCommandTimeOffset = 8;
const int kTimeCommandSize = kCommandTimeOffset + 6 + 2;

} // namespace

CFakeUdpController::CFakeUdpController(QObject *parent)
    : QObject(parent)
{
    m_clock.start();
    connect(&m_socket, &QUdpSocket::readyRead, this, &CFakeUdpController::readPending);
    connect(&m_resendTimer, &QTimer::timeout, this, &CFakeUdpController::resendOverdue);
}

bool CFakeUdpController::bind(const QHostAddress &address, quint16 port)
{
    return m_socket.bind(address, port);
}

QString CFakeUdpController::commValue() const
{
    return ControllerCommValue::network(address().toString());
}

void CFakeUdpController::sendDatagram(const QByteArray &bytes)
{
    m_socket.writeDatagram(bytes, m_serverAddress, m_serverPort);
}

void CFakeUdpController::sendMessage(quint8 code, const QByteArray &data)
{
    sendDatagram(ServerControllerFrames::frame(code, data));
}

void CFakeUdpController::sendSplit(const QByteArray &bytes, int pieceSize)
{
    // The pieces leave back to back, each as its own datagram: 10 bytes in pieces of 4 go as 4, 4
    // and 2. pieceSize must be above zero, or the loop does not advance.
    for (int i = 0; i < bytes.size(); i += pieceSize)
        sendDatagram(bytes.mid(i, pieceSize));
}

void CFakeUdpController::setResendMs(int milliseconds)
{
    m_resendMs = milliseconds;
    // The timer ticks four times per interval, so a resend comes about a quarter interval late at
    // worst: with 200 ms it looks every 50. The floor of 1 keeps a tiny interval from becoming a
    // zero timer, which fires continuously.
    if (milliseconds > 0)
        m_resendTimer.start(qMax(1, milliseconds / 4));
    else
        m_resendTimer.stop();
}

void CFakeUdpController::sendNumbered(quint8 code, quint8 panel, const QByteArray &rest)
{
    // Going through the queue even when the window is open keeps the messages in order; the number
    // is given only on leaving it.
    m_waiting.enqueue({code, panel, rest});
    sendWaiting();
}

bool CFakeUdpController::sendBeat(quint8 panel)
{
    // With the queue empty and numbering allowed, sendWaiting takes the beat at once, so it does
    // not linger in the queue. The result is true even for a beat that loseNextBeats makes the
    // network drop.
    if (!m_waiting.isEmpty() || !mayNumber())
        return false;
    Numbered beat{kBeatCode, panel, QByteArray()};
    beat.beat = true;
    m_waiting.enqueue(beat);
    sendWaiting();
    return true;
}

QByteArray CFakeUdpController::numberedBack(int behind) const
{
    // The newest is last in the list: with three kept, 0 reads index 2 and 2 reads index 0. Lost
    // messages and those from before a restart count too.
    return behind >= 0 && behind < m_numbered.size() ? m_numbered.at(m_numbered.size() - 1 - behind) : QByteArray();
}

void CFakeUdpController::sendDeviceEvent(quint8 code, quint8 panel, int address)
{
    sendNumbered(code, panel, deviceRest(m_clockTime, address));
}

void CFakeUdpController::sendControllerEvent(quint8 code, quint8 panel)
{
    sendNumbered(code, panel, controllerRest(m_clockTime));
}

// Loop, address, type, time, 40 bytes of text, the four code bytes and four
// bytes of a second code.
QByteArray CFakeUdpController::deviceRest(const QDateTime &time, int address)
{
    QByteArray rest = QByteArray::fromHex("0001");
    // The address goes high byte first, here and in the code bytes below: 300 is sent as 01 2C
    // hex.
    rest.append(char(address >> 8)).append(char(address & 0xFF)).append(char(0x05));
    rest.append(timeBytes(time)).append(QByteArray(40, '\0'));
    rest.append(char(0x01)).append(char(0x02)).append(char(address >> 8)).append(char(address & 0xFF));
    return rest + QByteArray(4, '\0');
}

QByteArray CFakeUdpController::timeBytes(const QDateTime &time)
{
    const QDate date = time.date();
    const QTime clock = time.time();
    QByteArray bytes;
    bytes.append(char(date.year() % 100)).append(char(date.month())).append(char(date.day()));
    bytes.append(char(clock.hour())).append(char(clock.minute())).append(char(clock.second()));
    return bytes;
}

QByteArray CFakeUdpController::controllerRest(const QDateTime &time)
{
    return timeBytes(time) + QByteArray(8, '\0');
}

void CFakeUdpController::restart(StartReport report, quint8 panel)
{
    // These must be emptied before the report is queued: an old report still awaited, or a full
    // window, would keep the new one from going. The counters for losing, holding and doubling
    // sends carry over into the new count.
    m_awaiting.clear();
    m_waiting.clear();
    m_held.clear();
    m_nextSequence = 0;
    if (report == StartReport::Reported)
        sendNumbered(StartReportCode, panel, startReportRest(m_clockTime, ++m_startNumber));
    else if (report == StartReport::ReportedUnnumbered)
        sendControllerEvent(StartReportCode, panel);
    else if (report == StartReport::Unreported)
        sendBeat(panel);
}

QByteArray CFakeUdpController::startReportRest(const QDateTime &time, quint16 startNumber)
{
    QByteArray rest = controllerRest(time);
    // Bytes 0 to 5 are the time, so the number takes the first two of the eight zero bytes after
    // it: start 258 gives 01 02. The length stays 14.
    rest[6] = char(startNumber >> 8);
    rest[7] = char(startNumber & 0xFF);
    return rest;
}

void CFakeUdpController::releaseHeld()
{
    const QList<QByteArray> held = m_held;
    m_held.clear();
    // These go straight to the socket, past transmit, so they are not lost, held or recorded a
    // second time.
    for (auto bytes = held.crbegin(); bytes != held.crend(); ++bytes)
        sendDatagram(*bytes);
}

void CFakeUdpController::transmit(const QByteArray &bytes, quint8 sequence, bool resend)
{
    // Each send meets one fate, with loss before holding and holding before doubling. With one to
    // lose and one to double, the first send vanishes and the second goes twice.
    if (m_sendsToLose > 0) {
        --m_sendsToLose;
        record(bytes, sequence, resend, Fate::Lost);
        return;
    }
    if (m_sendsToHold > 0) {
        --m_sendsToHold;
        m_held.append(bytes);
        record(bytes, sequence, resend, Fate::Held);
        return;
    }
    const bool repeated = m_sendsToDuplicate > 0;
    // The count before recording shows below whether an entry was added; with recording off there
    // is none whose leaving time could be set.
    const int recorded = int(m_transmissions.size());
    // Timed before it leaves: the server may have told its clients before
    // this thread runs again.
    record(bytes, sequence, resend, repeated ? Fate::Repeated : Fate::Sent);
    if (repeated) {
        --m_sendsToDuplicate;
        sendDatagram(bytes);
    }
    sendDatagram(bytes);
    if (m_transmissions.size() > recorded)
        m_transmissions.last().leftNs = QDeadlineTimer::current(Qt::PreciseTimer).deadlineNSecs();
}

void CFakeUdpController::record(const QByteArray &bytes, quint8 sequence, bool resend, Fate fate)
{
    if (!m_recording)
        return;
    const bool beat = bytes.size() > 5 && quint8(bytes.at(5)) == kBeatCode;
    m_transmissions.append({QDeadlineTimer::current(Qt::PreciseTimer).deadlineNSecs(), 0, sequence, bytes, resend, beat, fate});
}

bool CFakeUdpController::windowOpen() const
{
    for (auto awaiting = m_awaiting.cbegin(); awaiting != m_awaiting.cend(); ++awaiting) {
        // The distance is taken modulo 256, so it holds when the count wraps: with 5 next, an
        // unacknowledged 250 is 11 back and leaves the window open, while 197 is 64 back and shuts
        // it.
        if (((m_nextSequence - awaiting.key()) & 0xFF) >= kWindow)
            return false;
    }
    return true;
}

bool CFakeUdpController::startReportAwaited() const
{
    return std::any_of(m_awaiting.cbegin(), m_awaiting.cend(), [](const Awaiting &awaiting) { return awaiting.startReport; });
}

void CFakeUdpController::sendWaiting()
{
    // The check is repeated for each message, since the one just sent may have filled the window
    // or been a start report, which blocks the rest.
    while (!m_waiting.isEmpty() && mayNumber()) {
        const Numbered next = m_waiting.dequeue();
        const QByteArray bytes = message(next.code, next.panel, m_nextSequence, next.rest);
        ++m_nextSequence;
        m_numbered.append(bytes);
        if (m_numbered.size() > kKeptNumbered)
            m_numbered.removeFirst();
        const quint8 sequence = quint8(m_nextSequence - 1);
        // A lost beat uses up its number but is not entered in m_awaiting, so it cannot hold the
        // window shut.
        if (next.beat && m_beatsToLose > 0) {
            --m_beatsToLose;
            record(bytes, sequence, false, Fate::Lost);
            continue;
        }
        // The entry is made whatever the network then does, so a lost or held message still
        // becomes due for resending. Any message with the start report's code blocks further
        // numbering until acknowledged, whichever way it was queued.
        m_awaiting.insert(sequence, {bytes, m_clock.elapsed(), next.beat, !next.beat && next.code == StartReportCode});
        // The first send of a beat bypasses transmit and so leaves the counters for the other
        // messages alone; a resent beat does go through it.
        if (next.beat) {
            record(bytes, sequence, false, Fate::Sent);
            sendDatagram(bytes);
        } else {
            transmit(bytes, sequence, false);
        }
    }
}

int CFakeUdpController::inFlight() const
{
    return int(std::count_if(m_awaiting.cbegin(), m_awaiting.cend(), [](const Awaiting &awaiting) { return !awaiting.beat; }));
}

// A heartbeat goes again only while it holds the window shut.
void CFakeUdpController::resendOverdue()
{
    const qint64 now = m_clock.elapsed();
    const bool windowFull = !windowOpen();
    for (auto awaiting = m_awaiting.begin(); awaiting != m_awaiting.end(); ++awaiting) {
        // A beat waiting in an open window is passed over, however old it is.
        if (now - awaiting->sentAtMs < m_resendMs || (awaiting->beat && !windowFull))
            continue;
        transmit(awaiting->bytes, awaiting.key(), true);
        // The interval starts again even if this copy was lost or held, so the next try is a full
        // interval away.
        awaiting->sentAtMs = now;
        ++m_resends;
    }
}

// "B" and "M" both end the resends: a refused message is not sent again.
void CFakeUdpController::takeAcknowledgement(const QByteArray &datagram)
{
    if (datagram.size() != kAckSize || !datagram.startsWith(QByteArray::fromHex("7e01020203")))
        return;
    // The CRC covers the first 8 bytes and follows them high byte first.
    const quint16 crc = ServerControllerFrames::crc16(datagram.left(kAckSize - 2));
    if (quint8(datagram.at(8)) != (crc >> 8) || quint8(datagram.at(9)) != (crc & 0xFF))
        return;
    if (datagram.at(5) != 'B' && datagram.at(5) != 'M')
        return;
    // A repeated acknowledgement, or one for an unknown sequence, finds no entry and changes
    // nothing, so a message is not listed twice.
    const auto awaiting = m_awaiting.constFind(quint8(datagram.at(kAckSequenceOffset)));
    if (awaiting == m_awaiting.cend())
        return;
    if (!awaiting->beat)
        m_acknowledged.append(awaiting->bytes);
    m_awaiting.erase(awaiting);
}

void CFakeUdpController::takeTimeCommand(const QByteArray &datagram)
{
    if (datagram.size() != kTimeCommandSize || !datagram.startsWith(QByteArray::fromHex("7e010101"))
        || quint8(datagram.at(5)) != kTimeCommand)
        return;
    const auto field = [&](int index) { return int(quint8(datagram.at(kCommandTimeOffset + index))); };
    // The year has two digits: fields 24, 3, 5, 7, 8, 9 give 5 March 2024, 07:08:09. An impossible
    // date or time leaves the clock as it was.
    const QDateTime time(QDate(2000 + field(0), field(1), field(2)), QTime(field(3), field(4), field(5)));
    if (time.isValid())
        m_clockTime = time;
}

QByteArray CFakeUdpController::message(quint8 code, quint8 panel, quint8 sequence, const QByteArray &rest)
{
    QByteArray data;
    data.append(char(panel)).append(char(sequence)).append(rest);
    return ServerControllerFrames::frame(code, data);
}

void CFakeUdpController::readPending()
{
    // All pending datagrams are taken in one go, since one readyRead can stand for several.
    while (m_socket.hasPendingDatagrams()) {
        QByteArray datagram(int(m_socket.pendingDatagramSize()), Qt::Uninitialized);
        m_socket.readDatagram(datagram.data(), datagram.size());
        m_received.append(datagram);
        takeAcknowledgement(datagram);
        takeTimeCommand(datagram);
    }
    // The acknowledgements just taken may have opened the window, so queued messages go before
    // received() tells listeners.
    sendWaiting();
    emit received();
}

bool CFakeUdpController::waitForDatagrams(int count, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // Waiting in short turns of the event loop lets readPending run. The count includes datagrams
    // recorded before the call, back to the last clear().
    while (m_received.size() < count && timer.elapsed() < timeoutMs)
        awaitEvents(10);
    return m_received.size() >= count;
}

bool CFakeUdpController::staysSilent(int waitMs)
{
    const int before = m_received.size();
    QElapsedTimer timer;
    timer.start();
    // The full time is waited even if a datagram comes early.
    while (timer.elapsed() < waitMs)
        awaitEvents(10);
    return m_received.size() == before;
}
