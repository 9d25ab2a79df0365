/*
 * Builds the bytes of the messages a simulated controller sends, and converts device codes between
 * digits and bytes. The two series differ in digit widths, text encoding and layout: an orvx
 * message is given the panel and sequence number along with its event code, while a kor frame
 * carries the panel inside its data and leaves the sequence out. The caller supplies sequence and
 * time, and device codes are expected to have passed parseDeviceCode.
 */
#include "SimulatorMessages.h"

#include "CFakeUdpController.h"
#include "ServerControllerFrames.h"

#include <QRegularExpression>
#include <QTextCodec>

namespace SimulatorMessages {

namespace {
const quint8 kHeartbeatCode = 1;
const int kTextFieldSize = 40;

QByteArray word(int value)
{
    // High byte first: 300 (0x012C) becomes 01 2C. Higher bits are dropped, so loop, address and
    // zone have to be below 65536 before they get here.
    QByteArray bytes;
    bytes.append(char((value >> 8) & 0xFF)).append(char(value & 0xFF));
    return bytes;
}

// One digit group of the code: its width and the largest value whose byte
// the server prints back as the same digits (it prints the last digits of
// each byte).
struct Group
{
    int width;
    int maximum;
};

QList<Group> groupsOf(Series series)
{
    // The first four groups are the code's parts and the fifth is the type; parseDeviceCode and
    // codeText rely on that order. Two digits cannot exceed 99, so the maximum only matters for
    // kor's three-digit groups, where 300 would not fit a byte.
    if (series == Series::Kor)
        return {{2, 99}, {2, 99}, {2, 99}, {3, 255}, {3, 255}};
    return {{2, 99}, {2, 99}, {2, 99}, {2, 99}, {2, 99}};
}

// Loop, address, type, time, description and the code bytes: what follows
// the panel and sequence bytes in a device event of either series.
QByteArray deviceFields(const DeviceCode &code, int loop, int address, const QDateTime &time, const QByteArray &text)
{
    QByteArray bytes = word(loop) + word(address);
    bytes.append(char(code.type)).append(CFakeUdpController::timeBytes(time));
    // The field has to be exactly 40 bytes, or the code bytes after it would shift. leftJustified
    // pads a short text with zeros but does not cut a long one, hence left.
    bytes.append(text.left(kTextFieldSize).leftJustified(kTextFieldSize, '\0'));
    for (quint8 part : code.parts)
        bytes.append(char(part));
    return bytes;
}
} // namespace

int codeLength(Series series)
{
    int length = 0;
    for (const Group &group : groupsOf(series))
        length += group.width;
    return length;
}

bool parseDeviceCode(Series series, const QString &digits, DeviceCode *code, QString *error)
{
    // toInt alone would also take a sign or spaces.
    static const QRegularExpression onlyDigits(QStringLiteral("^[0-9]+$"));
    const int length = codeLength(series);
    if (digits.size() != length || !onlyDigits.match(digits).hasMatch()) {
        *error = QStringLiteral("a device code of this series has %1 digits, not \"%2\"").arg(length).arg(digits);
        return false;
    }
    const QList<Group> groups = groupsOf(series);
    int index = 0;
    for (int i = 0; i < groups.size(); ++i) {
        // Kor "000002003023" is cut into 00, 00, 02, 003 and 023: parts 0, 0, 2, 3 and type 23.
        // Groups are stored one by one, so after a refusal the code may be half filled and must
        // not be used.
        const int value = digits.mid(index, groups.at(i).width).toInt();
        if (value > groups.at(i).maximum) {
            *error = QStringLiteral("the digits \"%1\" of the device code are more than a controller can send (%2 at most)")
                         .arg(digits.mid(index, groups.at(i).width))
                         .arg(groups.at(i).maximum);
            return false;
        }
        if (i < 4)
            code->parts[i] = quint8(value);
        else
            code->type = quint8(value);
        index += groups.at(i).width;
    }
    return true;
}

QString codeText(Series series, const DeviceCode &code)
{
    const QList<Group> groups = groupsOf(series);
    QString text;
    // Zero padding restores each group's width, which gives back the digits parseDeviceCode took.
    for (int i = 0; i < groups.size(); ++i)
        text += QStringLiteral("%1").arg(i < 4 ? code.parts[i] : code.type, groups.at(i).width, 10, QLatin1Char('0'));
    return text;
}

bool isZoneEvent(Series series, quint8 eventCode)
{
    return series == Series::Orvx && (eventCode == 33 || eventCode == 34);
}

int zoneOf(const DeviceCode &code)
{
    // Parts 1, 23 and 45 make zone 12345. With parts up to 99 the zone can reach 999999, more than
    // two bytes hold.
    return code.parts[0] * 10000 + code.parts[1] * 100 + code.parts[2];
}

QByteArray deviceEvent(Series series, quint8 eventCode, quint8 panel, quint8 sequence, const DeviceCode &code,
                       int loop, int address, const QDateTime &time, const QString &text)
{
    // The UDP series reports these two for a line (zone): its number, then the time.
    if (isZoneEvent(series, eventCode))
        return CFakeUdpController::message(eventCode, panel, sequence,
                                           word(zoneOf(code)) + CFakeUdpController::timeBytes(time));
    static QTextCodec *const gbk = QTextCodec::codecForName("GBK");
    // Encoded before the field is cut to size, as its 40 counts bytes, not characters. Without a
    // GBK codec, kor text goes out as UTF-8.
    const QByteArray textBytes = series == Series::Kor && gbk ? gbk->fromUnicode(text) : text.toUtf8();
    const QByteArray fields = deviceFields(code, loop, address, time, textBytes);
    if (series == Series::Orvx)
        return CFakeUdpController::message(eventCode, panel, sequence, fields);
    // Kor: a byte the server does not read, then the panel.
    QByteArray data;
    data.append(char(0)).append(char(panel)).append(fields);
    return ServerControllerFrames::frame(eventCode, data);
}

QByteArray controllerEvent(Series series, quint8 eventCode, quint8 panel, quint8 sequence, const QDateTime &time)
{
    if (series == Series::Orvx)
        return CFakeUdpController::message(eventCode, panel, sequence, CFakeUdpController::timeBytes(time));
    // Kor: the time first, the panel after it.
    QByteArray data = CFakeUdpController::timeBytes(time);
    data.append(char(0)).append(char(panel));
    return ServerControllerFrames::frame(eventCode, data);
}

QByteArray startReport(quint8 panel, quint8 sequence, const QDateTime &time, quint16 startNumber)
{
    return CFakeUdpController::message(CFakeUdpController::StartReportCode, panel, sequence,
                                       CFakeUdpController::startReportRest(time, startNumber));
}

QByteArray heartbeat(Series series, quint8 panel, quint8 sequence)
{
    if (series == Series::Orvx)
        return CFakeUdpController::message(kHeartbeatCode, panel, sequence);
    // The sequence argument goes unused for kor, as in the other kor messages.
    QByteArray data;
    data.append(char(0)).append(char(panel));
    return ServerControllerFrames::frame(kHeartbeatCode, data);
}

} // namespace SimulatorMessages
