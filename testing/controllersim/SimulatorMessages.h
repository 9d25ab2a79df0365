#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The messages the controller simulator sends, in the bytes of either
// controller series, built on the fake controllers' frames.  Plain
// functions, so that every byte can be checked without a link.
namespace SimulatorMessages {

// Kor: the serial series (controller type 250); Orvx: the UDP series (240).
enum class Series { Kor, Orvx };

// A device as a controller names it in its event messages: four code bytes
// and the device type.  The server prints them as the device code: Kor
// 2+2+2+3 digits and the type in 3 digits (12 digits), Orvx 2+2+2+2 digits
// and the type in 2 digits (10 digits).
struct DeviceCode
{
    quint8 parts[4] = {0, 0, 0, 0};
    quint8 type = 0;
};

int codeLength(Series series);
// Reads the digits the server would print for the device; false with a
// reason when they are not such a code.
bool parseDeviceCode(Series series, const QString &digits, DeviceCode *code, QString *error);
QString codeText(Series series, const DeviceCode &code);

// Orvx codes 33 (supervision back) and 34 (request) are line events: the
// message names the device's zone (which must be below 65536) and no device.
bool isZoneEvent(Series series, quint8 eventCode);
int zoneOf(const DeviceCode &code);

// Event messages: the event code of the server's event catalogue, the
// controller number, a sequence byte (echoed by the Orvx acknowledgement;
// Kor frames carry none) and the controller's clock.
// The text is the device's description as the controller keeps it (Kor in
// GBK, Orvx in UTF-8); longer than its field, it is cut.
QByteArray deviceEvent(Series series, quint8 eventCode, quint8 panel, quint8 sequence, const DeviceCode &code,
                       int loop, int address, const QDateTime &time, const QString &text = QString());
QByteArray controllerEvent(Series series, quint8 eventCode, quint8 panel, quint8 sequence, const QDateTime &time);
// Orvx: a controller's report that it started (控制器开机): its time, then
// its start number (how many times it started, wrapping at 65536; two bytes,
// high byte first), so that no two starts report the same bytes.
QByteArray startReport(quint8 panel, quint8 sequence, const QDateTime &time, quint16 startNumber);
// The message that keeps the link alive: code 1, which the server answers
// (Kor: a time answer; Orvx: an acknowledgement) without listing an event.
QByteArray heartbeat(Series series, quint8 panel, quint8 sequence);

} // namespace SimulatorMessages
