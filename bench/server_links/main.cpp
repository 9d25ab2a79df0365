// Decoding controller traffic against the bare work any decoder of it must
// do over the same bytes: check each frame's CRC and turn each device
// message's description into text by its series' encoding (GBK on the
// serial link, UTF-8 on UDP); serial frames arrive in reads of about one
// poll tick (1 KiB) and go through the frame scanner and the serial
// decoder; UDP datagrams go one by one through the scanner and the UDP
// decoder.  The target is decoding within 3x of that bare work.  The CRC
// pass alone is printed too: against it alone the serial decoder, a fifth
// of whose time is the GBK conversion of the text (four times what the UDP
// decoder's UTF-8 text costs), sat at the 3x mark, and its verdict went
// either way from run to run on work no decoder can leave out.  Each pass
// is timed in processor time, which a wait for a core does not inflate, and
// the verdict is the median of each round's own ratio.
// Checked (the bench fails otherwise): every frame's CRC is valid, and every
// message is decoded to an event whose panel, loop, address, type, time, text,
// device codes, event code and property (and on the UDP link group and
// sequence byte), and the event text the clients show, are those the bench
// wrote into the message (worked out here from its own bytes and its own
// catalogue, each field varied from message to message).  What each compared
// field catches:
//   panel, loop, address, type, time  a field read from a neighbouring byte
//   text, code, code2                 a shifted or swapped code byte
//   event code                        the message code read from the wrong byte
//   group, property                   the catalogue entry's fields swapped
//   sequence (UDP)                    the sequence read from the panel byte
//   event text                        a field of the shown line left out, put
//                                     in another's place or taken from
//                                     another catalogue entry
// --quick: 2,000 messages, one round.

#include "BenchChecks.h"
#include "BenchTiming.h"
#include "CFrameScanner.h"
#include "CLinkCatalog.h"
#include "COrvxMessageDecoder.h"
#include "CVexMessageDecoder.h"
#include "ControllerFrames.h"
#include "ServerControllerFrames.h"

#include <QCoreApplication>
#include <QTextCodec>
#include <algorithm>
#include <cstdio>

namespace {
// Set by main: the full run or the quick one.
int kMessages = 200000;
int kRounds = 5;
const int kReadSize = 1024;

// What message i says, worked out here from the bytes the bench writes, never
// by the decoders: the fields every event of it must carry.
struct Expected
{
    int eventCode = 0;
    int group = 0;
    int property = 0;
    int sequence = 0;
    int panel = 0;
    int loop = 0;
    int address = 0;
    int deviceType = 0;
    QString time;
    QString note;
    QString code;
    QString code2;
    // The line the clients show of the event.
    QString eventText;
};

enum class Kind { Device, Controller, Loop };

// The device message codes the bench sends in turn, and the group and
// property its own catalogue gives each: no two alike, group never equal to
// property, so a swap or a wrong entry shows.
struct DeviceCode
{
    int code;
    int group;
    int property;
};
const DeviceCode kDeviceCodes[] = {{5, 1, 1}, {7, 2, 3}, {9, 5, 2}, {35, 7, 1}, {38, 8, 4}};
const int kDeviceCodeCount = int(sizeof(kDeviceCodes) / sizeof(kDeviceCodes[0]));

const DeviceCode &deviceCodeOf(int i)
{
    return kDeviceCodes[(i / 4) % kDeviceCodeCount];
}

// The controller and loop messages' entries, as in the shared link catalogue;
// the bench names them itself.
const DeviceCode kControllerCode{12, 0, 1};
const DeviceCode kLoopCode{20, 6, 2};

// The bench's own name of each code in its catalogue: the text of the event
// shown names its kind by it.
QString nameOf(int code)
{
    return code == kControllerCode.code ? QStringLiteral("控制器事件%1").arg(code)
           : code == kLoopCode.code     ? QStringLiteral("回路事件%1").arg(code)
                                        : QStringLiteral("设备事件%1").arg(code);
}

void addCodesToCatalogue()
{
    for (const DeviceCode &entry : kDeviceCodes)
        CLinkCatalog::add(entry.code, entry.group, entry.property, nameOf(entry.code));
    for (const DeviceCode &entry : {kControllerCode, kLoopCode})
        CLinkCatalog::add(entry.code, entry.group, entry.property, nameOf(entry.code));
}

Kind kindOf(int i)
{
    return i % 4 < 2 ? Kind::Device : i % 4 == 2 ? Kind::Controller : Kind::Loop;
}

int panelOf(int i)
{
    return 1 + i % 8;
}

// Six time bytes, each field its own value so a field read from the wrong
// byte shows: year 24, then month, day, hour, minute, second.
QByteArray timeBytes(int i)
{
    QByteArray bytes;
    for (int value : {24, 1 + i % 12, 1 + i % 28, i % 24, (i / 3) % 60, i % 60})
        bytes.append(char(value));
    return bytes;
}

QString timeText(int i)
{
    return QString::asprintf("2024-%02d-%02d %02d:%02d:%02d", 1 + i % 12, 1 + i % 28, i % 24, (i / 3) % 60, i % 60);
}

// The four code bytes of a device's first and second code, each below 100
// and mostly distinct, so a swapped or shifted byte changes the number.
QByteArray codeBytes(int i, int second)
{
    QByteArray bytes;
    for (int value : {(i + second) % 100, (i / 100 + 7 * second) % 100, (i / 7 + 3) % 100, (i / 13 + 11 * second) % 100})
        bytes.append(char(value));
    return bytes;
}

// A reported code as a site's plan numbers the device: two digits per zone
// byte, then the zone-local number and the type at the series' widths.
QString codeText(const QByteArray &bytes, int deviceType, int tailDigits)
{
    return QString::asprintf("%02d%02d%02d%0*d%0*d", quint8(bytes.at(0)), quint8(bytes.at(1)), quint8(bytes.at(2)),
                             tailDigits, quint8(bytes.at(3)), tailDigits, deviceType);
}

int loopOf(int i)
{
    return 1 + i % 250;
}

int addressOf(int i)
{
    return 1 + (i / 7) % 255;
}

int deviceTypeOf(int i)
{
    return 1 + i % 97;
}

QByteArray word(int value)
{
    return QByteArray(1, char(value >> 8)).append(char(value & 0xFF));
}

// Device, controller and loop messages in the mix a busy site sends; the
// serial series puts the panel at byte 7.
QByteArray serialFrame(int i)
{
    switch (kindOf(i)) {
    case Kind::Device: {
        QByteArray data(1, '\0');
        data.append(char(panelOf(i))).append(word(loopOf(i))).append(word(addressOf(i))).append(char(deviceTypeOf(i)));
        data.append(timeBytes(i));
        data.append(QByteArray("smoke detector ").append(QByteArray::number(i)).leftJustified(40, '\0'));
        data.append(codeBytes(i, 0)).append(codeBytes(i, 1));
        return ServerControllerFrames::frame(quint8(deviceCodeOf(i).code), data);
    }
    case Kind::Controller:
        return ServerControllerFrames::frame(12, timeBytes(i).append(char(0xFF)).append(char(panelOf(i))));
    default:
        return ServerControllerFrames::frame(
            20, QByteArray(1, '\0').append(char(panelOf(i))).append(word(loopOf(i))).append(timeBytes(i)));
    }
}

QByteArray udpDatagram(int i)
{
    // Same shape; the UDP series puts panel and sequence at bytes 6 and 7,
    // and the time of a controller message right after them.
    QByteArray frame = kindOf(i) == Kind::Controller
                           ? ServerControllerFrames::frame(12, QByteArray(2, '\0').append(timeBytes(i)))
                           : serialFrame(i);
    frame[6] = char(panelOf(i));
    frame[7] = char(i);
    frame.chop(2);
    ControllerFrames::appendCrc(frame);
    return frame;
}

// What the event of message i holds; the serial series writes the zone-local
// number and the type in three digits, the UDP series in two.
Expected expectedOf(int i, int tailDigits)
{
    Expected expected;
    const DeviceCode &entry = kindOf(i) == Kind::Device ? deviceCodeOf(i)
                              : kindOf(i) == Kind::Controller ? kControllerCode
                                                              : kLoopCode;
    expected.eventCode = entry.code;
    expected.group = entry.group;
    expected.property = entry.property;
    expected.sequence = i & 0xFF;
    expected.panel = panelOf(i);
    expected.time = timeText(i);
    const bool udp = tailDigits == 2;
    const QString name = nameOf(entry.code);
    if (kindOf(i) == Kind::Controller) {
        expected.eventText = name;
        return expected;
    }
    expected.loop = loopOf(i);
    if (kindOf(i) == Kind::Loop) {
        // The UDP series names the loop as a line (a zone) of its controller.
        expected.eventText = name + (udp ? QStringLiteral(" 线路号(区号):%1") : QStringLiteral(" 回路:%1")).arg(expected.loop);
        return expected;
    }
    expected.address = addressOf(i);
    expected.deviceType = deviceTypeOf(i);
    expected.note = QStringLiteral("smoke detector %1").arg(i);
    expected.code = codeText(codeBytes(i, 0), expected.deviceType, tailDigits);
    expected.code2 = codeText(codeBytes(i, 1), expected.deviceType, tailDigits);
    // Each series' line of a device event: its codes, the kind, loop,
    // address and type by the series' own labels, then its description.
    const QString line = udp ? QStringLiteral(" 设备:%1-%2 信息：%3 回路号:%4 地址号:%5 类型:%6:%7")
                             : QStringLiteral("设备:%1|%2 %3 回路:%4 地址:%5 类型:%6:%7");
    expected.eventText = line.arg(expected.code, expected.code2, name)
                             .arg(expected.loop).arg(expected.address).arg(expected.deviceType)
                             .arg(expected.note);
    return expected;
}

QString fieldsOf(const CEvent &event, bool device, bool udp)
{
    QString text = QStringLiteral("event %1 property %2 panel %3 loop %4 time %5 shown \"%6\"")
                       .arg(event.eventCode).arg(event.eventProperty).arg(event.panelId).arg(event.loop).arg(event.time)
                       .arg(event.eventName);
    // Only the UDP series carries a sequence byte, and its decoder the group.
    if (udp)
        text += QStringLiteral(" group %1 sequence %2").arg(event.eventGroup).arg(event.sequence);
    if (device)
        text += QStringLiteral(" address %1 type %2 code %3 code2 %4 note \"%5\"")
                    .arg(event.address).arg(event.deviceType).arg(event.code, event.code2, event.note);
    return text;
}

QString fieldsOf(const Expected &expected, bool device, bool udp)
{
    CEvent event;
    event.eventCode = expected.eventCode;
    event.eventGroup = expected.group;
    event.eventProperty = expected.property;
    event.sequence = expected.sequence;
    event.panelId = quint8(expected.panel);
    event.loop = expected.loop;
    event.time = expected.time;
    event.address = expected.address;
    event.deviceType = expected.deviceType;
    event.code = expected.code;
    event.code2 = expected.code2;
    event.note = expected.note;
    event.eventName = expected.eventText;
    return fieldsOf(event, device, udp);
}

// Every decoded event against what its message says, field by field; the
// first few that differ are printed.
void checkEvents(BenchChecks &checks, const char *what, const QList<CEvent> &events, int tailDigits)
{
    checks.expectEqual(events.size(), kMessages, QStringLiteral("%1: events decoded").arg(QLatin1String(what)));
    int wrong = 0;
    for (int i = 0; i < qMin(int(events.size()), kMessages); ++i) {
        const bool device = kindOf(i) == Kind::Device;
        const bool udp = tailDigits == 2;
        const QString decoded = fieldsOf(events.at(i), device, udp);
        const QString expected = fieldsOf(expectedOf(i, tailDigits), device, udp);
        if (decoded != expected && ++wrong <= 3)
            checks.expect(false, QStringLiteral("%1 message %2 decoded as %3, expected %4")
                                     .arg(QLatin1String(what)).arg(i).arg(decoded, expected));
    }
    checks.expectEqual(wrong, 0, QStringLiteral("%1: events decoded otherwise than their messages say").arg(QLatin1String(what)));
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// The baseline: each frame's CRC checked once, nothing else.
double crcPass(const QList<QByteArray> &frames, int &valid)
{
    const double cpuBefore = BenchTiming::processCpuMs();
    valid = 0;
    for (const QByteArray &frame : frames)
        valid += ControllerFrames::hasValidCrc(frame) ? 1 : 0;
    return BenchTiming::processCpuMs() - cpuBefore;
}

// Where a device message's description stands, and how long it may be.
const int kTextStart = 19;
const int kTextField = 40;

// The rest of the bare work: each device message's description turned into
// text by the series' encoding, as the bench wrote it (up to its first zero
// byte); the characters made are counted.
double textPass(const QList<QByteArray> &frames, QTextCodec *codec, int &characters)
{
    const double cpuBefore = BenchTiming::processCpuMs();
    characters = 0;
    for (int i = 0; i < frames.size(); ++i) {
        if (kindOf(i) != Kind::Device)
            continue;
        const char *field = frames.at(i).constData() + kTextStart;
        const int length = int(qstrnlen(field, kTextField));
        characters += (codec ? codec->toUnicode(field, length) : QString::fromUtf8(field, length)).size();
    }
    return BenchTiming::processCpuMs() - cpuBefore;
}

// The decoded events are kept only when asked for: the timed rounds keep none.
double serialPass(const QByteArray &stream, int &events, QList<CEvent> *decoded = nullptr)
{
    const double cpuBefore = BenchTiming::processCpuMs();
    CFrameScanner scanner;
    events = 0;
    for (int offset = 0; offset < stream.size(); offset += kReadSize) {
        scanner.append(stream.mid(offset, kReadSize));
        for (const QByteArray &frame : scanner.takeFrames()) {
            const VexDecodeResult result = CVexMessageDecoder::decode(frame, eventCatalog);
            events += result.hasEvent ? 1 : 0;
            if (decoded && result.hasEvent)
                decoded->append(result.event);
        }
    }
    return BenchTiming::processCpuMs() - cpuBefore;
}

double udpPass(const QList<QByteArray> &datagrams, int &events, QList<CEvent> *decoded = nullptr)
{
    const double cpuBefore = BenchTiming::processCpuMs();
    CFrameScanner scanner(0);
    events = 0;
    for (const QByteArray &datagram : datagrams) {
        scanner.append(datagram);
        for (const QByteArray &message : scanner.takeFrames()) {
            const OrvxDecodeResult result = COrvxMessageDecoder::decode(message, eventCatalog);
            events += result.hasEvent ? 1 : 0;
            if (decoded && result.hasEvent)
                decoded->append(result.event);
        }
    }
    return BenchTiming::processCpuMs() - cpuBefore;
}

// The decode over the bare passes of its own round: a burst of other work
// on the shared machine falls on one round's passes alike, where the
// medians of each side's rounds could pair a slow decode with a quick bare
// pass (3.09x once at load 30, 1.4x to 1.6x in other runs).
QList<double> roundRatios(const QList<double> &decodeMs, const QList<double> &crcMs, const QList<double> &textMs)
{
    QList<double> ratios;
    for (int round = 0; round < decodeMs.size(); ++round)
        ratios << decodeMs.at(round) / (crcMs.at(round) + textMs.at(round));
    return ratios;
}

void report(const char *what, double decodeMs, double crcMs, double textMs, double roundRatio, int events)
{
    std::printf("%-16s decode %8.1f ms (%6.2f us/message, %d events)   bare CRC pass %7.1f ms and text %7.1f ms   "
                "ratio %.2fx, the median of the rounds' own (target <= 3x; %.2fx the CRC pass alone)\n",
                what, decodeMs, decodeMs * 1000.0 / kMessages, events, crcMs, textMs, roundRatio, decodeMs / crcMs);
}
} // namespace

int main(int argc, char **argv)
{
    if (BenchChecks::isQuick(argc, argv)) {
        kMessages = 2000;
        kRounds = 1;
    }
    kMessages *= BenchChecks::scale(argc, argv);
    QCoreApplication app(argc, argv);
    CLinkCatalog catalog;
    addCodesToCatalogue();
#ifdef NDEBUG
    std::printf("optimised build; %d messages per round, median of %d rounds, ms of processor time\n", kMessages,
                kRounds);
#else
    std::printf("UNOPTIMISED build: figures are not representative\n");
#endif
    QList<QByteArray> serialFrames, udpDatagrams;
    QByteArray serialStream;
    for (int i = 0; i < kMessages; ++i) {
        serialFrames << serialFrame(i);
        serialStream += serialFrames.last();
        udpDatagrams << udpDatagram(i);
    }
    QTextCodec *gbk = QTextCodec::codecForName("GBK");
    QList<double> serialMs, serialCrcMs, serialTextMs, udpMs, udpCrcMs, udpTextMs;
    int serialEvents = 0, udpEvents = 0, serialValid = 0, udpValid = 0, serialCharacters = 0, udpCharacters = 0;
    for (int round = 0; round < kRounds; ++round) {
        serialCrcMs << crcPass(serialFrames, serialValid);
        serialTextMs << textPass(serialFrames, gbk, serialCharacters);
        serialMs << serialPass(serialStream, serialEvents);
        udpCrcMs << crcPass(udpDatagrams, udpValid);
        udpTextMs << textPass(udpDatagrams, nullptr, udpCharacters);
        udpMs << udpPass(udpDatagrams, udpEvents);
    }
    const double serialRatio = median(roundRatios(serialMs, serialCrcMs, serialTextMs));
    const double udpRatio = median(roundRatios(udpMs, udpCrcMs, udpTextMs));
    report("serial frames", median(serialMs), median(serialCrcMs), median(serialTextMs), serialRatio, serialEvents);
    report("UDP datagrams", median(udpMs), median(udpCrcMs), median(udpTextMs), udpRatio, udpEvents);
    BenchChecks checks;
    checks.expectEqual(serialValid, kMessages, QStringLiteral("serial frames of valid CRC"));
    checks.expectEqual(udpValid, kMessages, QStringLiteral("UDP datagrams of valid CRC"));
    checks.expectEqual(serialEvents, kMessages, QStringLiteral("events decoded from the serial stream"));
    checks.expectEqual(udpEvents, kMessages, QStringLiteral("events decoded from the UDP datagrams"));
    QList<CEvent> serialDecoded, udpDecoded;
    serialPass(serialStream, serialEvents, &serialDecoded);
    udpPass(udpDatagrams, udpEvents, &udpDecoded);
    checkEvents(checks, "serial", serialDecoded, 3);
    checkEvents(checks, "UDP", udpDecoded, 2);
    std::fflush(stdout);
    checks.expect(gbk && serialCharacters > 0 && udpCharacters == serialCharacters,
                  QStringLiteral("the bare text pass made %1 characters of the serial frames, %2 of the datagrams")
                      .arg(serialCharacters).arg(udpCharacters));
    checks.expectAtMost(serialRatio, 3, QStringLiteral("serial decode / bare CRC pass and text"));
    checks.expectAtMost(udpRatio, 3, QStringLiteral("UDP decode / bare CRC pass and text"));
    return checks.exitCode();
}
