/*
 * Builds the binary query and data frames for a controller and cuts its replies out of a received
 * byte stream. Outgoing frames share one layout: four header bytes, a command, a two-byte sequence
 * number with the high byte first, a length byte, the payload and a one-byte sum. On the way in,
 * takeReply() yields one complete reply per call, which isAcknowledgement() classifies and
 * parseRecords() turns into devices. Nothing is stored here: the receive buffer and the sequence
 * counter belong to the caller and are changed through references.
 */
#include "CSerialFrame.h"

#include <QTextCodec>

namespace {

const QByteArray frameHeader("\xCB\xBC\xA0\xA0", 4);
constexpr int lengthOffset = 7;
constexpr int descriptionOffset = 11;  // within a record
constexpr int descriptionSize = 40;
constexpr quint8 recordMark = 0xF8;
constexpr quint8 queryLength = 0x08;
constexpr quint8 queryRecordCount = 0x0A;

QTextCodec *descriptionCodec()
{
    return QTextCodec::codecForName("GB2312");
}

// The longest start of the text that fits the field, cut between characters.
QByteArray descriptionBytes(const QString &text)
{
    QTextCodec *codec = descriptionCodec();
    QString fitting = text;
    QByteArray bytes = codec->fromUnicode(fitting);
    // The text is encoded again after each chop, since its size in bytes differs from its
    // character count: 21 Chinese characters take 42 bytes, so one is dropped and 40 bytes remain.
    while (bytes.size() > descriptionSize) {
        fitting.chop(1);
        bytes = codec->fromUnicode(fitting);
    }
    return bytes;
}

// The length is the size of one payload unit, not of the whole payload; sumCandidate() reads it
// the same way.
QByteArray frameStart(quint8 command, quint16 sequence, quint8 length)
{
    QByteArray frame = frameHeader;
    frame.append(static_cast<char>(command));
    frame.append(static_cast<char>(sequence >> 8));
    frame.append(static_cast<char>(sequence & 0xFF));
    frame.append(static_cast<char>(length));
    return frame;
}

void appendChecksum(QByteArray &frame)
{
    frame.append(static_cast<char>(CSerialFrame::checksum(frame, frame.size())));
}

// Reading outside the payload gives 0, so a cut-off record reads as zeros instead of running past
// the reply.
quint8 byteAt(const QByteArray &bytes, int index, int end)
{
    return index >= 0 && index < end ? static_cast<quint8>(bytes.at(index)) : 0;
}

} // namespace

// "1A" gives 26; a lone digit counts as the low one, so "A" gives 10. Empty text gives 0.
quint8 CSerialFrame::hexToByte(const QString &text)
{
    if (text.isEmpty())
        return 0;
    const QString upper = text.toUpper();
    // Not a hexadecimal digit gives a value outside 0..15, as the controller's
    // own tools compute it; the wire keeps that byte.
    const auto value = [](QChar c) {
        const int code = c.unicode();
        return c >= QLatin1Char('0') && c <= QLatin1Char('9') ? code - '0' : code - 55;
    };
    const int first = value(upper.at(0));
    if (upper.size() < 2)
        return static_cast<quint8>(first);
    return static_cast<quint8>(first * 16 + value(upper.at(1)));
}

// Hundreds go in the first byte, the last two digits as packed decimal in the second: 253 becomes
// 0x02 0x53. Negative numbers are sent as 0.
QByteArray CSerialFrame::controllerBytes(int number)
{
    const int n = qMax(0, number);
    const int lastTwo = n % 100;
    QByteArray bytes;
    bytes.append(static_cast<char>(n / 100));
    bytes.append(static_cast<char>((lastTwo / 10) * 16 + lastTwo % 10));
    return bytes;
}

// Sums modulo 256 from the command byte up to, but not including, end; the four header bytes are
// left out.
quint8 CSerialFrame::checksum(const QByteArray &frame, int end)
{
    quint8 sum = 0;
    for (int i = 4; i < end && i < frame.size(); ++i)
        sum = static_cast<quint8>(sum + static_cast<quint8>(frame.at(i)));
    return sum;
}

int CSerialFrame::nextSequence(int &sequence)
{
    sequence = sequence >= 0xFFFF ? 0 : sequence + 1;
    return sequence;
}

// Each frame advances the counter twice, the high byte coming from the first step and the low byte
// from the second: starting at 0, the frame gets 2 and the counter stays at 2.
quint16 CSerialFrame::frameSequence(int &sequence)
{
    const int high = nextSequence(sequence) >> 8;
    const int low = nextSequence(sequence) & 0xFF;
    return static_cast<quint16>((high << 8) | low);
}

QByteArray CSerialFrame::queryFrame(const CEvent &event, quint16 sequence)
{
    QByteArray frame = frameStart(Query, sequence, queryLength);
    frame.append(static_cast<char>(event.m_uchKind));
    frame.append(controllerBytes(event.m_uchControllerId));
    frame.append(static_cast<char>(event.m_uchAddress));
    frame.append(static_cast<char>(event.m_uchFirst));
    frame.append(static_cast<char>(queryRecordCount));
    frame.append(2, '\0');
    appendChecksum(frame);
    return frame;
}

QByteArray CSerialFrame::record(const CDevice &device)
{
    QByteArray bytes;
    bytes.reserve(recordSize);
    bytes.append(static_cast<char>(recordMark));
    bytes.append(controllerBytes(device.m_nControllerId));
    bytes.append(static_cast<char>(device.m_uchLoopId));
    bytes.append(static_cast<char>(device.m_uchOneCode));
    // A code shorter than eight digits is filled with zero bytes, because mid() past its end gives
    // empty text.
    for (int pair = 0; pair < 4; ++pair)
        bytes.append(static_cast<char>(hexToByte(device.m_strCode.mid(pair * 2, 2))));
    bytes.append('\0');
    bytes.append(static_cast<char>(device.m_uchConfig3));
    QByteArray description = descriptionBytes(device.m_strDescription);
    // parseRecords() ends a description at its first zero byte, so none may remain inside the
    // text.
    description.replace('\0', ' ');
    bytes.append(description.leftJustified(descriptionSize, ' '));
    bytes.append('\0');
    return bytes;
}

// Records beyond maxRecordsPerFrame are left out, so a longer list has to be split by the caller.
QByteArray CSerialFrame::dataFrame(const QList<CDevice> &records, quint16 sequence)
{
    QByteArray frame = frameStart(Data, sequence, recordSize);
    for (int i = 0; i < records.size() && i < maxRecordsPerFrame; ++i)
        frame.append(record(records.at(i)));
    appendChecksum(frame);
    return frame;
}

bool CSerialFrame::hasFrameHeader(const QByteArray &bytes)
{
    return bytes.size() > 3 && bytes.startsWith(frameHeader);
}

// Returns the shortest size whose running sum matches the byte after it, or 0 if none does yet.
// With an 8-byte header and a unit of 52, the sizes tried are 61, 113 and so on.
int CSerialFrame::sumCandidate(const QByteArray &buffer)
{
    // A reply is the header, its payload in whole units of the length byte
    // (none for a length of 0) and the sum byte.
    const int minimum = headerSize + 1;
    if (buffer.size() < minimum)
        return 0;
    const int unit = static_cast<quint8>(buffer.at(lengthOffset));
    quint8 sum = 0;
    for (int i = 4; i < buffer.size() - 1; ++i) {
        sum = static_cast<quint8>(sum + static_cast<quint8>(buffer.at(i)));
        const int size = i + 2;
        const bool wholeUnits = unit == 0 ? size == minimum : size > minimum && (size - minimum) % unit == 0;
        if (wholeUnits && sum == static_cast<quint8>(buffer.at(i + 1)))
            return size;
        if (unit == 0 && size >= minimum)
            break;
    }
    return 0;
}

// Removes the reply it returns, along with any noise before it; an empty result means more bytes
// are needed. Several replies may be waiting, so call it until it returns empty.
QByteArray CSerialFrame::takeReply(QByteArray &buffer)
{
    for (;;) {
        const int start = buffer.indexOf(frameHeader);
        if (start < 0) {
            // Keep a tail that may be the start of a header still arriving.
            int keep = qMin(buffer.size(), frameHeader.size() - 1);
            while (keep > 0 && !frameHeader.startsWith(buffer.right(keep)))
                --keep;
            buffer = buffer.right(keep);
            return QByteArray();
        }
        buffer.remove(0, start);
        const int size = sumCandidate(buffer);
        if (size > 0) {
            const QByteArray reply = buffer.left(size);
            buffer.remove(0, size);
            return reply;
        }
        // A second header behind an unfinished frame means the first was damaged.
        const int next = buffer.indexOf(frameHeader, 1);
        // Without a second header the frame may still be arriving, so it is kept until it outgrows
        // maxReplyBytes.
        if (next < 0) {
            if (buffer.size() > maxReplyBytes)
                buffer.clear();
            return QByteArray();
        }
        // At least one byte goes on each pass, so the loop ends.
        buffer.remove(0, next);
    }
}

bool CSerialFrame::isAcknowledgement(const QByteArray &reply)
{
    return reply.size() > 4 && static_cast<quint8>(reply.at(4)) == Acknowledge;
}

// Fills in loop, code, configuration and description; the record's mark and controller number are
// not read back.
QList<CDevice> CSerialFrame::parseRecords(const QByteArray &reply)
{
    QList<CDevice> records;
    const int end = reply.size() - 1;  // the sum byte carries no record
    // Window w covers record w, which starts headerSize bytes into it.
    for (int window = 0; window < end; window += recordSize) {
        CDevice device;
        const int base = window + headerSize;
        device.m_uchLoopId = byteAt(reply, base + 3, end);
        device.m_uchOneCode = byteAt(reply, base + 4, end);
        QString code;
        for (int i = 5; i < 9; ++i)
            code += QStringLiteral("%1").arg(byteAt(reply, base + i, end), 2, 16, QLatin1Char('0'));
        device.m_strCode = code;
        device.m_uchConfig3 = byteAt(reply, base + 10, end);
        // An all-zero code ends the list. This also stops the window past the last record: a
        // 61-byte reply with an 8-byte header and one 52-byte record has a second window at 52,
        // whose fields all lie beyond the payload and read as 0.
        if (code == QLatin1String("00000000"))
            break;
        QByteArray description = reply.mid(base + descriptionOffset, qMax(0, qMin(descriptionSize, end - base - descriptionOffset)));
        const int zero = description.indexOf('\0');
        if (zero >= 0)
            description.truncate(zero);
        device.m_strDescription = descriptionCodec()->toUnicode(description);
        while (device.m_strDescription.endsWith(QLatin1Char(' ')))
            device.m_strDescription.chop(1);
        records.append(device);
    }
    return records;
}
