#include "COrvxMessageDecoder.h"

#include "CDeviceAddress.h"
#include "CEventCatalog.h"

#include "DecoderText.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QTime>

namespace {
using DecoderText::byteAt;
using DecoderText::inRange;
using DecoderText::wordAt;

const char *const kContext = "ControllerOrvx";
const quint8 kNoPanel = 0xFB;
// Where each layout's six time bytes begin.
const int kDeviceTime = 13;
const int kControllerTime = 8;
const int kLineTime = 10;
// A controller's report that it started carries, after its time, which
// start it is: two bytes, high byte first.
const int kStartNumber = 14;

// Time bytes are read signed, two characters each: 7 gives 07, -5 gives -5.
void appendTwoDigits(QString &out, const QByteArray &message, int index)
{
    DecoderText::appendLastDigits(out, qint8(byteAt(message, index)), 2);
}

// A controller's clock gives the year's last two digits; any other value,
// a month, day or time of day that does not exist, or the zeros of a message
// too short to hold a time make a text no reader can take for a date.
bool isRealTime(const QByteArray &message, int index)
{
    const int year = qint8(byteAt(message, index));
    const QDate date(2000 + year, byteAt(message, index + 1), byteAt(message, index + 2));
    return year >= 10 && year <= 99 && date.isValid()
           && QTime::isValid(byteAt(message, index + 3), byteAt(message, index + 4), byteAt(message, index + 5));
}

// The year is not padded: "20" and its plain decimal value.
QString timeText(const QByteArray &message, int index)
{
    QString text;
    text.reserve(19);
    text.append(QLatin1String("20"));
    DecoderText::appendNumber(text, qint8(byteAt(message, index)));
    static const char separators[] = {'-', '-', ' ', ':', ':'};
    for (int i = 1; i < 6; ++i) {
        text.append(QLatin1Char(separators[i - 1]));
        appendTwoDigits(text, message, index + i);
    }
    return text;
}

// The four code bytes from index on and the device type: the layout's
// device number, written by the one rule every program shares.
QString codeDigits(const QByteArray &message, int index)
{
    const quint8 bytes[4] = {byteAt(message, index), byteAt(message, index + 1), byteAt(message, index + 2),
                             byteAt(message, index + 3)};
    return CDeviceAddress::reportedCode(CDeviceAddress::OrvxSeries, bytes, byteAt(message, 12));
}

// UTF-8, up to the first zero byte of its 40-byte field.
QString deviceText(const QByteArray &message)
{
    const int start = 19;
    return QString::fromUtf8(message.constData() + start, DecoderText::zeroEndedLength(message, start, 40));
}

// The controller a message names: byte 6.  Byte 7 is the message's place
// in the count, never a controller: a message whose byte 6 is 0 (or 0xFB)
// names none, and a reset naming none ends every controller behind the link.
quint8 panelOf(const QByteArray &message)
{
    const quint8 panel = byteAt(message, 6);
    return panel == kNoPanel ? 0 : panel;
}

// The layouts: device messages, controller messages, and line messages for
// every other code; code 1 carries no time.
bool isDeviceCode(qint32 code)
{
    return inRange(code, 2, 9) || code == 35 || code == 38;
}

bool isControllerCode(qint32 code)
{
    return inRange(code, 10, 17) || code == 37 || code == 40;
}

int timeIndexOf(qint32 code)
{
    if (code == 1)
        return 0;
    return isDeviceCode(code) ? kDeviceTime : isControllerCode(code) ? kControllerTime : kLineTime;
}

// Translated once: translators are installed before any link runs.
struct Labels
{
    QString device = QCoreApplication::translate(kContext, " 设备:");
    QString info = QCoreApplication::translate(kContext, " 信息：");
    QString loop = QCoreApplication::translate(kContext, " 回路号:");
    QString address = QCoreApplication::translate(kContext, " 地址号:");
    QString type = QCoreApplication::translate(kContext, " 类型:");
    QString line = QCoreApplication::translate(kContext, " 线路号(区号):");
};

const Labels &labels()
{
    static const Labels texts;
    return texts;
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
    if (code == 0 || !catalog || !catalog->contains(code))
        return result;

    // A time that is no date is never stored: it would sort and filter
    // wrongly in every record.  The event itself is kept with the time it was
    // received, so that an alarm is never lost for its controller's clock.
    const int timeIndex = timeIndexOf(code);
    const bool realTime = timeIndex <= 0 || isRealTime(message, timeIndex);

    const EventCatalogEntry entry = catalog->entry(code);
    CEvent &event = result.event;
    event.panelType = 240;
    event.eventGroup = entry.group;
    event.eventCode = entry.comData;
    event.eventProperty = entry.property;
    event.source = QStringLiteral("ORVXController");
    result.hasEvent = true;
    if (message.size() >= 8)
        event.sequence = result.sequence;

    if (code == 1) {
        result.ackKind = 1;
        result.immediate = true;
        event.panelId = byteAt(message, 6);
        event.note = entry.name;
        event.eventName = entry.name;
        return result;
    }
    if (isDeviceCode(code))
        decodeDevice(message, entry.name, event);
    else if (isControllerCode(code))
        decodeController(message, code, entry.name, event);
    else
        decodeLine(message, entry.name, event);
    if (!realTime) {
        event.time = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        result.timeReplaced = true;
        event.timeReplaced = true;
    }
    return result;
}

void COrvxMessageDecoder::decodeDevice(const QByteArray &message, const QString &entryName, CEvent &event)
{
    event.panelId = panelOf(message);
    event.loop = wordAt(message, 8);
    event.address = wordAt(message, 10);
    event.deviceType = byteAt(message, 12);
    event.time = timeText(message, kDeviceTime);
    event.note = deviceText(message);
    if (message.size() >= 62)
        event.code = codeDigits(message, 59);
    if (message.size() >= 66)
        event.code2 = codeDigits(message, 63);
    const Labels &text = labels();
    QString &name = event.eventName;
    name.reserve(64 + entryName.size() + event.note.size());
    name.append(text.device).append(event.code).append(QLatin1Char('-')).append(event.code2);
    name.append(text.info).append(entryName).append(text.loop);
    DecoderText::appendNumber(name, event.loop);
    name.append(text.address);
    DecoderText::appendNumber(name, event.address);
    name.append(text.type);
    DecoderText::appendNumber(name, event.deviceType);
    name.append(QLatin1Char(':')).append(event.note);
}

void COrvxMessageDecoder::decodeController(const QByteArray &message, qint32 code, const QString &entryName,
                                           CEvent &event)
{
    event.panelId = panelOf(message);
    event.time = timeText(message, kControllerTime);
    event.eventName = entryName;
    // Codes 14 to 17 name the controller itself: "9", its number, six zeros.
    if (inRange(code, 14, 17))
        event.code = QStringLiteral("9%1").arg(event.panelId, 3, 10, QLatin1Char('0')) + QStringLiteral("000000");
    if (event.eventCode == CEventCatalog::ControllerStartedCode)
        event.startNumber = quint16(wordAt(message, kStartNumber));
}

void COrvxMessageDecoder::decodeLine(const QByteArray &message, const QString &entryName, CEvent &event)
{
    event.panelId = panelOf(message);
    event.loop = wordAt(message, 8);
    event.time = timeText(message, kLineTime);
    event.eventName = entryName + labels().line;
    DecoderText::appendNumber(event.eventName, event.loop);
}
