#include "COrvxMessageDecoder.h"

#include "CEventCatalog.h"

#include <QCoreApplication>

namespace {
const char *const kContext = "ControllerOrvx";
const quint8 kNoPanel = 0xFB;

quint8 byteAt(const QByteArray &message, int index)
{
    return index < message.size() ? quint8(message.at(index)) : 0;
}

int wordAt(const QByteArray &message, int index)
{
    return byteAt(message, index) * 256 + byteAt(message, index + 1);
}

// The decimal text of the byte read signed, cut to its last two characters.
QString twoDigits(const QByteArray &message, int index)
{
    return (QStringLiteral("00") + QString::number(qint8(byteAt(message, index)))).right(2);
}

QString timeText(const QByteArray &message, int index)
{
    return QStringLiteral("20%1-%2-%3 %4:%5:%6")
        .arg(QString::number(qint8(byteAt(message, index))), twoDigits(message, index + 1),
             twoDigits(message, index + 2), twoDigits(message, index + 3), twoDigits(message, index + 4),
             twoDigits(message, index + 5));
}

QString codeDigits(const QByteArray &message, int index)
{
    return twoDigits(message, index) + twoDigits(message, index + 1) + twoDigits(message, index + 2)
           + twoDigits(message, index + 3) + twoDigits(message, 12);
}

quint8 panelOf(const QByteArray &message)
{
    const quint8 panel = byteAt(message, 6);
    return panel != 0 ? panel : byteAt(message, 7);
}

QString label(const char *text)
{
    return QCoreApplication::translate(kContext, text);
}

bool inRange(int code, int low, int high)
{
    return code >= low && code <= high;
}
} // namespace

OrvxDecodeResult COrvxMessageDecoder::decode(const QByteArray &message, const CEventCatalog *catalog)
{
    OrvxDecodeResult result;
    if (message.size() <= 5)
        return result;
    if (message.size() >= 8)
        result.sequence = byteAt(message, 7);
    const qint32 code = qint8(byteAt(message, 5));
    if (code == 0 || !catalog || !catalog->byCode.contains(code))
        return result;

    const EventCatalogEntry entry = catalog->byCode.value(code);
    CEvent &event = result.event;
    event.panelType = 240;
    event.eventGroup = entry.group;
    event.eventCode = entry.comData;
    event.eventProperty = entry.property;
    event.source = QStringLiteral("ORVXController");
    result.hasEvent = true;

    if (code == 1) {
        result.ackKind = 1;
        result.immediate = true;
        event.panelId = byteAt(message, 6);
        event.note = entry.name;
        event.eventName = entry.name;
        return result;
    }
    if (inRange(code, 2, 9) || code == 35 || code == 38)
        decodeDevice(message, entry.name, event);
    else if (inRange(code, 10, 17) || code == 37 || code == 40)
        decodeController(message, code, entry.name, event);
    else
        decodeLine(message, entry.name, event);
    if (event.panelId == kNoPanel)
        event.panelId = 0;
    return result;
}

void COrvxMessageDecoder::decodeDevice(const QByteArray &message, const QString &entryName, CEvent &event)
{
    event.panelId = byteAt(message, 6);
    event.loop = wordAt(message, 8);
    event.address = wordAt(message, 10);
    event.deviceType = byteAt(message, 12);
    event.time = timeText(message, 13);
    QByteArray text = message.mid(19, 40);
    const int end = text.indexOf('\0');
    if (end >= 0)
        text.truncate(end);
    event.note = QString::fromUtf8(text);
    if (message.size() >= 62)
        event.code = codeDigits(message, 59);
    if (message.size() >= 66)
        event.code2 = codeDigits(message, 63);
    event.eventName = label(" 设备:") + event.code + QLatin1Char('-') + event.code2 + label(" 信息：") + entryName
                      + label(" 回路号:") + QString::number(event.loop) + label(" 地址号:")
                      + QString::number(event.address) + label(" 类型:") + QString::number(event.deviceType)
                      + QLatin1Char(':') + event.note;
}

void COrvxMessageDecoder::decodeController(const QByteArray &message, qint32 code, const QString &entryName,
                                           CEvent &event)
{
    event.panelId = panelOf(message);
    event.time = timeText(message, 8);
    event.eventName = entryName;
    if (event.panelId == kNoPanel)
        event.panelId = 0;
    // Codes 14 to 17 name the controller itself: "9", its number, six zeros.
    if (inRange(code, 14, 17))
        event.code = QStringLiteral("9%1").arg(event.panelId, 3, 10, QLatin1Char('0')) + QStringLiteral("000000");
}

void COrvxMessageDecoder::decodeLine(const QByteArray &message, const QString &entryName, CEvent &event)
{
    event.panelId = panelOf(message);
    event.loop = wordAt(message, 8);
    event.time = timeText(message, 10);
    event.eventName = entryName + label(" 线路号(区号):") + QString::number(event.loop);
}
