#include "CVexMessageDecoder.h"

#include "CEventCatalog.h"

#include <QCoreApplication>
#include <QTextCodec>

namespace {
const char *const kContext = "ControllerVex";

quint8 byteAt(const QByteArray &frame, int index)
{
    return index < frame.size() ? quint8(frame.at(index)) : 0;
}

int wordAt(const QByteArray &frame, int index)
{
    return byteAt(frame, index) * 256 + byteAt(frame, index + 1);
}

QString lastDigits(int value, int width)
{
    return (QString(width, QLatin1Char('0')) + QString::number(value)).right(width);
}

// Time bytes are read signed, as the controllers' firmware formats them.
QString timeText(const QByteArray &frame, int index)
{
    auto part = [&](int offset) { return lastDigits(qint8(byteAt(frame, index + offset)), 2); };
    return QStringLiteral("20%1-%2-%3 %4:%5:%6")
        .arg(part(0), part(1), part(2), part(3), part(4), part(5));
}

// Parts 1..3 two digits each, part 4 and the device type three digits each.
QString deviceCode(const QByteArray &frame, int index, int deviceType)
{
    return lastDigits(byteAt(frame, index), 2) + lastDigits(byteAt(frame, index + 1), 2)
           + lastDigits(byteAt(frame, index + 2), 2) + lastDigits(byteAt(frame, index + 3), 3)
           + lastDigits(deviceType, 3);
}

QString description(const QByteArray &frame)
{
    QByteArray text = frame.mid(19, 40);
    const int end = text.indexOf('\0');
    if (end >= 0)
        text.truncate(end);
    static QTextCodec *const gbk = QTextCodec::codecForName("GBK");
    return gbk ? gbk->toUnicode(text) : QString::fromLatin1(text);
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

VexDecodeResult CVexMessageDecoder::decode(const QByteArray &frame, const CEventCatalog *catalog, qint32 panelType)
{
    VexDecodeResult result;
    if (frame.size() < 5)
        return result;
    const qint32 code = qint8(byteAt(frame, 5));
    if (!catalog || !catalog->byCode.contains(code) || code == 0) {
        result.answer = VexDecodeResult::TimeAnswer;
        return result;
    }
    const EventCatalogEntry entry = catalog->byCode.value(code);
    CEvent &event = result.event;
    event.panelType = panelType;
    event.eventCode = entry.comData;
    event.eventProperty = entry.property;
    result.hasEvent = true;
    result.answer = VexDecodeResult::Acknowledge;
    if (code == 1) {
        result.answer = VexDecodeResult::TimeAnswer;
        decodeCode1(frame, event);
        event.note = entry.name;
        event.eventName = entry.name;
    } else if (inRange(code, 2, 9) || inRange(code, 33, 36) || code == 38) {
        decodeDevice(frame, entry.name, event);
    } else if (inRange(code, 10, 18) || code == 37 || code == 40 || code == 41 || inRange(code, 111, 119)) {
        decodeController(frame, entry.name, event);
    } else {
        decodeLoop(frame, entry.name, event);
    }
    return result;
}

void CVexMessageDecoder::decodeCode1(const QByteArray &frame, CEvent &event)
{
    event.panelId = byteAt(frame, 7);
    const int len = qint8(byteAt(frame, 4));
    if (len < 4)
        return;
    for (int i = 8; i <= len + 4 && i < frame.size(); ++i)
        event.code += QString::number(qint8(frame.at(i)));
}

void CVexMessageDecoder::decodeDevice(const QByteArray &frame, const QString &entryName, CEvent &event)
{
    event.panelId = byteAt(frame, 7);
    event.loop = wordAt(frame, 8);
    event.address = wordAt(frame, 10);
    event.deviceType = byteAt(frame, 12);
    event.time = timeText(frame, 13);
    event.note = description(frame);
    if (frame.size() >= 62)
        event.code = deviceCode(frame, 59, event.deviceType);
    if (frame.size() >= 66)
        event.code2 = deviceCode(frame, 63, event.deviceType);
    event.eventName = label("设备:") + event.code + QLatin1Char('|') + event.code2 + QLatin1Char(' ') + entryName
                      + label(" 回路:") + QString::number(event.loop) + label(" 地址:")
                      + QString::number(event.address) + label(" 类型:") + QString::number(event.deviceType)
                      + QLatin1Char(':') + event.note;
}

void CVexMessageDecoder::decodeLoop(const QByteArray &frame, const QString &entryName, CEvent &event)
{
    event.panelId = byteAt(frame, 7);
    event.loop = wordAt(frame, 8);
    event.time = timeText(frame, 10);
    event.eventName = entryName + label(" 回路:") + QString::number(event.loop);
}

void CVexMessageDecoder::decodeController(const QByteArray &frame, const QString &entryName, CEvent &event)
{
    event.panelId = byteAt(frame, 13);
    event.time = timeText(frame, 6);
    event.note = entryName;
    event.eventName = entryName;
}
