/*
 * Maps one serial frame to an answer and, when its code is known, to an event. decode() looks the
 * code up in the catalogue, fills the fields that every event shares and then hands the event to
 * one of four layout readers chosen by the code, which add the panel number, the name and whatever
 * else their layout holds. Nothing is kept between calls but the text codec and the translated
 * labels, each set up on first use.
 */
#include "CVexMessageDecoder.h"

#include "CDeviceAddress.h"
#include "CEventCatalog.h"

#include "DecoderText.h"

#include <QCoreApplication>
#include <QTextCodec>

namespace {
using DecoderText::byteAt;
using DecoderText::inRange;
using DecoderText::wordAt;

const char *const kContext = "ControllerVex";

// Time bytes are read signed, as the controllers' firmware formats them.
QString timeText(const QByteArray &frame, int index)
{
    QString text;
    // The "20", six fields of two digits and five separators: 2 + 12 + 5 = 19.
    text.reserve(19);
    text.append(QLatin1String("20"));
    static const char separators[] = {'-', '-', ' ', ':', ':'};
    for (int i = 0; i < 6; ++i) {
        if (i > 0)
            text.append(QLatin1Char(separators[i - 1]));
        DecoderText::appendLastDigits(text, qint8(byteAt(frame, index + i)), 2);
    }
    return text;
}

// The four code bytes from index on and the device type: the layout's
// device number, written by the one rule every program shares.
QString deviceCode(const QByteArray &frame, int index, int deviceType)
{
    const quint8 bytes[4] = {byteAt(frame, index), byteAt(frame, index + 1), byteAt(frame, index + 2),
                             byteAt(frame, index + 3)};
    return CDeviceAddress::reportedCode(CDeviceAddress::KorSeries, bytes, quint8(deviceType));
}

QString description(const QByteArray &frame)
{
    // The text takes at most bytes 19 to 58, ending just before the first device code at 59.
    const int start = 19;
    const int length = DecoderText::zeroEndedLength(frame, start, 40);
    if (length == 0)
        return QString();
    const char *field = frame.constData() + start;
    static QTextCodec *const gbk = QTextCodec::codecForName("GBK");
    // A Qt without the GBK codec still gives a text, read byte for byte as Latin-1.
    return gbk ? gbk->toUnicode(field, length) : QString::fromLatin1(field, length);
}

// Translated once: translators are installed before any link runs.
struct Labels
{
    QString device = QCoreApplication::translate(kContext, "设备:");
    QString loop = QCoreApplication::translate(kContext, " 回路:");
    QString address = QCoreApplication::translate(kContext, " 地址:");
    QString type = QCoreApplication::translate(kContext, " 类型:");
};

const Labels &labels()
{
    static const Labels texts;
    return texts;
}

} // namespace

VexDecodeResult CVexMessageDecoder::decode(const QByteArray &frame, const CEventCatalog *catalog, qint32 panelType)
{
    VexDecodeResult result;
    if (frame.size() < 5)
        return result;
    // The code is signed: a byte of 200 reads as -56, which is in none of the ranges below and so
    // takes the loop layout if the catalogue knows it.
    const qint32 code = qint8(byteAt(frame, 5));
    // One look-up, and the entry read in place: this runs for every frame.
    // Without a catalogue every code is an event of an unknown kind.
    EventCatalogEntry unknownKind;
    const EventCatalogEntry *known = nullptr;
    if (catalog && code != 0 && catalog->isRead()) {
        const auto found = catalog->byCode.constFind(code);
        known = found == catalog->byCode.cend() ? nullptr : &found.value();
    } else if (catalog && catalog->contains(code)) {
        // entry() is copied into a local that outlives the branch, because known points at it
        // until the end of the call.
        unknownKind = catalog->entry(code);
        known = &unknownKind;
    }
    if (!known) {
        result.answer = VexDecodeResult::TimeAnswer;
        return result;
    }
    const EventCatalogEntry &entry = *known;
    CEvent &event = result.event;
    event.panelType = panelType;
    // The event carries the catalogue's number for the code, while the choice of layout below goes
    // by the frame's own byte.
    event.eventCode = entry.comData;
    event.eventProperty = entry.property;
    result.hasEvent = true;
    result.answer = VexDecodeResult::Acknowledge;
    if (code == 1) {
        // The one code that gives an event and is still answered with the time instead of an
        // acknowledgement.
        result.answer = VexDecodeResult::TimeAnswer;
        decodeCode1(frame, event);
        event.note = entry.name;
        event.eventName = entry.name;
    } else if (inRange(code, 2, 9) || inRange(code, 33, 36) || code == 38) {
        decodeDevice(frame, entry.name, event);
    } else if (inRange(code, 10, 18) || code == 37 || code == 40 || code == 41 || inRange(code, 111, 119)) {
        decodeController(frame, entry.name, event);
    } else {
        // Every other catalogued code lands here, for example 19 to 32 and 39, so a new code with
        // another layout needs a branch of its own above.
        decodeLoop(frame, entry.name, event);
    }
    return result;
}

// The length in byte 4 counts from byte 5, so the code text runs from byte 8 to byte length + 4: a
// length of 6 takes bytes 8, 9 and 10. Each is appended as a signed decimal with nothing between,
// so 1, 20 and 255 give "120-1". A length under 4, or one over 127 that reads as negative, leaves
// the code empty, and the frame's end stops the loop early.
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
    // Read before the device codes further down, which are built with it.
    event.deviceType = byteAt(frame, 12);
    event.time = timeText(frame, 13);
    event.note = description(frame);
    if (frame.size() >= 62)
        event.code = deviceCode(frame, 59, event.deviceType);
    if (frame.size() >= 66)
        event.code2 = deviceCode(frame, 63, event.deviceType);
    const Labels &text = labels();
    QString &name = event.eventName;
    name.reserve(64 + entryName.size() + event.note.size());
    // With loop 3, address 12 and type 5 the untranslated name reads "设备:code|code2 entry 回路:3
    // 地址:12 类型:5:note".
    name.append(text.device).append(event.code).append(QLatin1Char('|')).append(event.code2);
    name.append(QLatin1Char(' ')).append(entryName).append(text.loop);
    DecoderText::appendNumber(name, event.loop);
    name.append(text.address);
    DecoderText::appendNumber(name, event.address);
    name.append(text.type);
    DecoderText::appendNumber(name, event.deviceType);
    name.append(QLatin1Char(':')).append(event.note);
}

void CVexMessageDecoder::decodeLoop(const QByteArray &frame, const QString &entryName, CEvent &event)
{
    event.panelId = byteAt(frame, 7);
    event.loop = wordAt(frame, 8);
    // No address or type in this layout: the time follows the loop number directly, three bytes
    // earlier than in the device layout.
    event.time = timeText(frame, 10);
    event.eventName = entryName + labels().loop;
    DecoderText::appendNumber(event.eventName, event.loop);
}

void CVexMessageDecoder::decodeController(const QByteArray &frame, const QString &entryName, CEvent &event)
{
    // Here the time comes first, in bytes 6 to 11, and the panel number after it, not at byte 7 as
    // in the other layouts.
    event.panelId = byteAt(frame, 13);
    event.time = timeText(frame, 6);
    event.note = entryName;
    event.eventName = entryName;
}
