/*
 * Builds, spoils and cuts up controller frames; frame() closes its bytes with crc16(), and
 * splitFrames() steps by the length byte frame() writes.
 */
#include "ServerControllerFrames.h"

namespace ServerControllerFrames {

quint16 crc16(const QByteArray &bytes)
{
    quint16 crc = 0xFFFF;
    for (char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    return crc;
}

QByteArray frame(quint8 code, const QByteArray &data, quint8 address1, quint8 address2)
{
    QByteArray bytes;
    bytes.append(char(0x7E)).append(char(0x01)).append(char(address1)).append(char(address2));
    // LEN counts the code as well, so two data bytes give 3.
    bytes.append(char(1 + data.size())).append(char(code)).append(data);
    const quint16 crc = crc16(bytes);
    bytes.append(char(crc >> 8)).append(char(crc & 0xFF));
    return bytes;
}

QByteArray withBadCrc(QByteArray frame)
{
    frame[frame.size() - 1] = char(frame.at(frame.size() - 1) ^ 0x5A);
    return frame;
}

QList<QByteArray> splitFrames(const QByteArray &bytes)
{
    QList<QByteArray> frames;
    int index = 0;
    while (index + 5 <= bytes.size()) {
        // Five bytes up to LEN and two of CRC make the 7, so LEN 3 gives 10; mid() shortens a last
        // frame that is cut off.
        const int length = quint8(bytes.at(index + 4)) + 7;
        frames.append(bytes.mid(index, length));
        index += length;
    }
    return frames;
}

} // namespace ServerControllerFrames
