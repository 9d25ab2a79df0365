/*
 * Plays the device end of a serial link over a pty. Bytes from the link wake readBytes through the
 * socket notifier; it buffers them, asks frameLength where a frame ends, then logs, signals and
 * answers each frame it cuts. The answer is an acknowledgement or the next queued data reply, and
 * send puts it on the wire in the way the behaviour asks. Reading and delayed writes run from the
 * event loop, so a test has to keep that loop turning.
 */
#include "CFakeSerialController.h"

#include <QTest>
#include <QTimer>

#include <unistd.h>

namespace {

const QByteArray header("\xCB\xBC\xA0\xA0", 4);
constexpr int recordSize = 52;
constexpr int queryFrameSize = 17;
constexpr char replyCommand = '\x41';

// Builds the first 8 bytes of a reply: header, command, bytes 5 and 6 of the frame answered, and
// the length. The echoed pair is padded with zeros, so a short frame does not shift the length
// byte.
QByteArray frameStart(char command, const QByteArray &frame, char length)
{
    QByteArray bytes = header;
    bytes.append(command);
    bytes.append(frame.mid(5, 2).leftJustified(2, '\0'));
    bytes.append(length);
    return bytes;
}

} // namespace

CFakeSerialController::CFakeSerialController(QObject *parent)
    : QObject(parent)
    , m_pty(std::make_unique<CPtyPair>())
{
    if (m_pty->isOpen()) {
        m_notifier = std::make_unique<QSocketNotifier>(m_pty->masterDescriptor(), QSocketNotifier::Read);
        connect(m_notifier.get(), &QSocketNotifier::activated, this, &CFakeSerialController::readBytes);
    }
}

CFakeSerialController::~CFakeSerialController() = default;

void CFakeSerialController::vanish()
{
    // The notifier watches a descriptor that belongs to the pty, so it has to go first.
    m_notifier.reset();
    m_pty.reset();
}

bool CFakeSerialController::waitForFrames(int count, int timeoutMs) const
{
    // qWaitFor runs the event loop, which is what lets readBytes add frames. The count is of all
    // frames since construction, not since the call.
    return QTest::qWaitFor([&] { return m_frames.size() >= count; }, timeoutMs);
}

quint8 CFakeSerialController::sum(const QByteArray &bytes)
{
    // The four header bytes are left out and the total wraps at 256. Callers pass the bytes before
    // the sum byte: an acknowledgement echoing 01 02 adds 80 + 01 + 02 + 00 and gives 83 hex.
    quint8 total = 0;
    for (int i = 4; i < bytes.size(); ++i)
        total = static_cast<quint8>(total + static_cast<quint8>(bytes.at(i)));
    return total;
}

void CFakeSerialController::write(const QByteArray &bytes)
{
    // A delayed reply may come due after vanish() has dropped the pty.
    if (isOpen())
        m_pty->write(bytes);
}

void CFakeSerialController::readBytes()
{
    char chunk[4096];
    ssize_t count;
    // Drains the descriptor until read gives 0 or an error; a descriptor in blocking mode would
    // stall here once empty.
    while ((count = ::read(m_pty->masterDescriptor(), chunk, sizeof chunk)) > 0)
        m_buffer.append(chunk, static_cast<int>(count));
    for (;;) {
        const int start = m_buffer.indexOf(header);
        // The bytes stay buffered, as their tail may be the start of a header split over two
        // reads.
        if (start < 0)
            return;
        m_buffer.remove(0, start);
        const int length = frameLength();
        if (length == 0)
            return;
        if (length < 0) {
            // Dropping one byte breaks this header, so the search moves on yet still finds a real
            // frame that begins inside the rejected bytes.
            m_buffer.remove(0, 1);
            continue;
        }
        const QByteArray frame = m_buffer.left(length);
        m_buffer.remove(0, length);
        m_frames.append(frame);
        emit frameReceived(frame);
        answer(frame);
    }
}

// 0: not all here yet; -1: not a frame of the link.
int CFakeSerialController::frameLength() const
{
    // The shortest frame considered has 9 bytes: 8 up to the length byte, and the sum.
    if (m_buffer.size() < 9)
        return 0;
    const char command = m_buffer.at(4);
    // A query is cut by its command and size alone; its sum is not compared.
    if (command == '\x40')
        return m_buffer.size() >= queryFrameSize ? queryFrameSize : 0;
    if (command != '\x30')
        return -1;
    // The record count is found by trial, shortest first: 61, 113, 165 or 217 bytes, taking the
    // first size whose last byte equals the sum of those before it. With no match, fewer than 217
    // bytes means wait for more.
    for (int records = 1; records <= 4; ++records) {
        const int size = 9 + records * recordSize;
        if (size <= m_buffer.size() && sum(m_buffer.left(size - 1)) == static_cast<quint8>(m_buffer.at(size - 1)))
            return size;
    }
    return m_buffer.size() >= 9 + 4 * recordSize ? -1 : 0;
}

QByteArray CFakeSerialController::acknowledgement(const QByteArray &frame)
{
    QByteArray reply = frameStart('\x80', frame, '\0');
    reply.append(static_cast<char>(sum(reply)));
    return reply;
}

QByteArray CFakeSerialController::recordBytes(const Record &record)
{
    // The fields add up to recordSize: 1 + 2 + 1 + 1 + 4 + 1 + 1 + 40 + 1 = 52. Zone and
    // description are padded or cut to their width to keep it so.
    QByteArray bytes;
    bytes.append('\xF8');
    bytes.append(static_cast<char>(record.controller / 100));
    // The hundreds go as a plain byte and the last two digits as packed BCD: controller 123
    // becomes 01 23 hex.
    const int lastTwo = record.controller % 100;
    bytes.append(static_cast<char>((lastTwo / 10) * 16 + lastTwo % 10));
    bytes.append(static_cast<char>(record.loop));
    bytes.append(static_cast<char>(record.oneCode));
    bytes.append(record.zone.leftJustified(4, '\0', true));
    bytes.append('\0');
    bytes.append(static_cast<char>(record.config3));
    bytes.append(record.description.leftJustified(40, ' ', true));
    bytes.append('\0');
    return bytes;
}

QByteArray CFakeSerialController::dataReply(const QByteArray &frame, const QList<Record> &records)
{
    // The length byte is the size of one record, however many follow.
    QByteArray reply = frameStart(replyCommand, frame, static_cast<char>(recordSize));
    for (const Record &record : records)
        reply.append(recordBytes(record));
    if (records.isEmpty())
        reply.append(QByteArray(recordSize, '\0'));  // a reply of no record: zone code zero
    reply.append(static_cast<char>(sum(reply)));
    return reply;
}

void CFakeSerialController::answer(const QByteArray &frame)
{
    // An ignored frame is already in the log and leaves the queued replies untouched, so the next
    // query still gets the first of them.
    if (m_ignore > 0) {
        --m_ignore;
        return;
    }
    if (m_behaviour == Silent)
        return;
    if (frame.at(4) == '\x30')
        send(acknowledgement(frame));
    else if (!m_replies.isEmpty())
        send(dataReply(frame, m_replies.takeFirst()));
}

void CFakeSerialController::send(const QByteArray &reply)
{
    switch (m_behaviour) {
    case AnswerLate:
        QTimer::singleShot(m_delayMs, this, [this, reply] { write(reply); });
        break;
    case GarbleSum: {
        QByteArray garbled = reply;
        // XOR with a nonzero value changes the byte whatever it was, so the sum cannot match by
        // chance.
        garbled[garbled.size() - 1] = static_cast<char>(garbled.at(garbled.size() - 1) ^ 0x5A);
        write(garbled);
        break;
    }
    case SplitReply: {
        // A 9-byte acknowledgement goes as 4 bytes, then 5 after the delay.
        const int half = reply.size() / 2;
        write(reply.left(half));
        QTimer::singleShot(m_delayMs, this, [this, rest = reply.mid(half)] { write(rest); });
        break;
    }
    case NoiseFirst:
        // The noise holds three of the four header bytes, to tempt a parser into a false start.
        // Its length is given because it begins with a zero byte.
        write(QByteArray("\x00\x13\xCB\xBC\xA0\x55garbage", 13) + reply);
        break;
    default:
        write(reply);
        break;
    }
}
