/*
 * Builds and checks the byte frames exchanged with both controller series. Each computed frame
 * starts with the header, gets its code and data, and is closed by the CRC, which must come last
 * because it covers every byte before it. The poll and acknowledgement frames are constant bytes
 * instead. Nothing here keeps state: the time and server address come in as arguments.
 */
#include "ControllerFrames.h"

namespace ControllerFrames {

namespace {
QByteArray head(char address1, char address2, int len)
{
    // The length byte is written as passed, not measured, so a caller has to count the code and
    // data bytes it appends afterwards.
    QByteArray frame;
    frame.reserve(kHeadSize + len + kCrcSize);
    frame.append(kStart).append(kStart2).append(address1).append(address2).append(char(len));
    return frame;
}

char at(const QByteArray &bytes, int index)
{
    return index < bytes.size() ? bytes.at(index) : char(0);
}

// Six plain (not BCD) numbers: year of the century, month, day, hour, minute, second.
void appendTime(QByteArray &frame, const QDateTime &now)
{
    const QDate date = now.date();
    const QTime time = now.time();
    for (int value : {date.year() % 100, date.month(), date.day(), time.hour(), time.minute(), time.second()})
        frame.append(char(value));
}
} // namespace

quint16 crc16(const char *data, int count)
{
    // A count of 256 becomes 0 and returns the initial 0xFFFF; 260 covers just the first 4 bytes.
    count &= 0xFF;
    quint16 crc = 0xFFFF;
    for (int i = 0; i < count; ++i) {
        crc ^= quint8(data[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    return crc;
}

bool hasValidCrc(const QByteArray &frame)
{
    if (frame.size() < kCrcSize)
        return false;
    const int body = frame.size() - kCrcSize;
    const quint16 crc = crc16(frame.constData(), body);
    // The casts matter where char is signed: a byte such as 0xC0 would otherwise compare as a
    // negative number and never match.
    return quint8(frame.at(body)) == (crc >> 8) && quint8(frame.at(body + 1)) == (crc & 0xFF);
}

void appendCrc(QByteArray &frame)
{
    const quint16 crc = crc16(frame.constData(), frame.size());
    frame.append(char(crc >> 8)).append(char(crc & 0xFF));
}

QByteArray serialTimeAnswer(const QDateTime &now, bool timeSync)
{
    // LEN 7 is the code plus six time bytes; the sync flag adds the eighth.
    QByteArray frame = head(0x02, 0x02, timeSync ? 8 : 7);
    frame.append(char(0x42));
    appendTime(frame, now);
    if (timeSync)
        frame.append(char(0x01));
    appendCrc(frame);
    return frame;
}

QByteArray serialAckFrame()
{
    return QByteArray::fromHex("7e010202014d1856");
}

QByteArray serialPollFrame()
{
    return QByteArray::fromHex("7e017f0101898181");
}

QByteArray orvxAck(int kind, quint8 sequence)
{
    QByteArray frame = head(0x02, 0x02, 3);
    frame.append(kind == 1 ? char(0x42) : kind == 2 ? char(0x4D) : char(0));
    frame.append(char(0)).append(char(sequence));
    appendCrc(frame);
    return frame;
}

QByteArray orvxCommand(const QByteArray &command, const QDateTime &now)
{
    // An empty command reads as code 0, which matches no branch and returns an empty array.
    const quint8 code = quint8(at(command, 0));
    QByteArray tail;
    if (code >= 0x81 && code <= 0x88) {
    } else if (code == 0x89) {
        // Silencing carries the value 1 whatever the client put there.
        tail.append(char(1));
    } else if (code >= 0x90 && code <= 0x93) {
        // Bytes the client left out go as zeros, so LEN is 12 here: three fixed bytes plus nine.
        for (int i = 1; i <= 9; ++i)
            tail.append(at(command, i));
    } else if (code == 0x94) {
    } else if (code == 0x95) {
        // The time comes from now; any bytes after the code in the command are ignored.
        appendTime(tail, now);
    } else {
        return QByteArray();
    }
    QByteArray frame = head(0x01, 0x01, 3 + tail.size());
    frame.append(char(code)).append(char(0x00)).append(char(0xFB)).append(tail);
    appendCrc(frame);
    return frame;
}

QByteArray orvxBeacon(const QHostAddress &serverAddress)
{
    // LEN is 0x12 on the wire although 15 bytes follow: the controllers expect it.
    QByteArray frame = head(0x02, 0x02, 0x12);
    frame.append(char(0xFF)).append(char(0)).append(char(0));
    bool isIpv4 = false;
    const quint32 ipv4 = serverAddress.toIPv4Address(&isIpv4);
    QByteArray field(12, char(0));
    if (isIpv4) {
        for (int i = 0; i < 4; ++i)
            field[i] = char((ipv4 >> (24 - 8 * i)) & 0xFF);
    }
    frame.append(field);
    appendCrc(frame);
    return frame;
}

QString hostFromCommValue(const QString &commValue)
{
    const int slash = commValue.indexOf(QLatin1Char('/'));
    QString host = slash < 0 ? commValue : commValue.mid(slash + 1);
    const int colon = host.indexOf(QLatin1Char(':'));
    if (colon >= 0)
        host.truncate(colon);
    return host;
}

} // namespace ControllerFrames
