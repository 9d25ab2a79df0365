#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QString>

// The bytes both controller series speak: frames 7E 01, two address bytes,
// LEN, LEN bytes of code and data, then a CRC-16 stored high byte first.
// Plain functions, no port or socket, so every byte can be tested.
namespace ControllerFrames {

// Offsets and limits shared by every frame.
constexpr int kHeadSize = 5;          // 7E 01 addr addr LEN
constexpr int kCrcSize = 2;
constexpr int kMaxLen = 127;
constexpr char kStart = 0x7E;
constexpr char kStart2 = 0x01;

// CRC-16 with the reflected polynomial 0xA001 and initial value 0xFFFF over
// the first count bytes (count taken modulo 256, as the controllers do).
// Unlike Modbus the value goes on the line high byte first.
quint16 crc16(const char *data, int count);
// The CRC the frame's last two bytes must carry, over all bytes before them.
bool hasValidCrc(const QByteArray &frame);
void appendCrc(QByteArray &frame);

// Serial series (controller type 250).
QByteArray serialTimeAnswer(const QDateTime &now, bool timeSync);
QByteArray serialAckFrame();
// Its last two bytes are a fixed trailer, not the frame's CRC.
QByteArray serialPollFrame();

// UDP series (controller type 240).
// kind 1 answers "B", kind 2 "M", anything else 0.
QByteArray orvxAck(int kind, quint8 sequence);
// Empty when the first command byte names no command.
QByteArray orvxCommand(const QByteArray &command, const QDateTime &now);
QByteArray orvxBeacon(const QHostAddress &serverAddress);
// The host part of a CommValue text: "/192.168.1.20:9001" gives "192.168.1.20".
QString hostFromCommValue(const QString &commValue);

} // namespace ControllerFrames
