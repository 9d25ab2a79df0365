#pragma once

#include <QByteArray>
#include <QList>

// The controller side of the server's controller frames, written apart from
// the server's own code so the two check each other: 7E 01, two address
// bytes, LEN, code and data, CRC-16 (0xA001 reflected, start 0xFFFF) high
// byte first.
namespace ServerControllerFrames {

quint16 crc16(const QByteArray &bytes);
// A complete frame around a message code and its data.
QByteArray frame(quint8 code, const QByteArray &data, quint8 address1 = 0x02, quint8 address2 = 0x02);
// The same frame with its last CRC byte wrong.
QByteArray withBadCrc(QByteArray frame);
// Cuts what the server sent into frames by their length bytes.
QList<QByteArray> splitFrames(const QByteArray &bytes);

} // namespace ServerControllerFrames
