// Decoding controller traffic against a bare CRC pass over the same bytes:
// serial frames arrive in reads of about one poll tick (1 KiB) and go through
// the frame scanner and the serial decoder; UDP datagrams go one by one
// through the scanner and the UDP decoder.  The target is decoding within 3x
// of the CRC pass.
// Checked (the bench fails otherwise): every frame's CRC is valid and every
// message is decoded to an event.
// --quick: 2,000 messages, one round.

#include "BenchChecks.h"
#include "CFrameScanner.h"
#include "CLinkCatalog.h"
#include "COrvxMessageDecoder.h"
#include "CVexMessageDecoder.h"
#include "ControllerFrames.h"
#include "ServerControllerFrames.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

namespace {
// Set by main: the full run or the quick one.
int kMessages = 200000;
int kRounds = 5;
const int kReadSize = 1024;

// Device, controller and loop messages in the mix a busy site sends.
QByteArray serialFrame(int i)
{
    switch (i % 4) {
    case 0:
    case 1: {
        QByteArray data = QByteArray::fromHex("0003012c00c805180c1f173b07");
        data[3] = char(i % 200);
        data.append(QByteArray("smoke detector, floor 3").leftJustified(40, '\0'));
        data.append(QByteArray::fromHex("0102030405060708"));
        return ServerControllerFrames::frame(5, data);
    }
    case 2:
        return ServerControllerFrames::frame(12, QByteArray::fromHex("180305070809ff04"));
    default:
        return ServerControllerFrames::frame(20, QByteArray::fromHex("00020007180305010209"));
    }
}

QByteArray udpDatagram(int i)
{
    // Same shape; the UDP series puts panel and sequence at bytes 6 and 7,
    // and the time of a controller message right after them.
    QByteArray frame = i % 4 == 2 ? ServerControllerFrames::frame(12, QByteArray::fromHex("0000180305070809"))
                                  : serialFrame(i);
    frame[6] = char(1 + i % 8);
    frame[7] = char(i);
    frame.chop(2);
    ControllerFrames::appendCrc(frame);
    return frame;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// The baseline: each frame's CRC checked once, nothing else.
double crcPass(const QList<QByteArray> &frames, int &valid)
{
    QElapsedTimer timer;
    timer.start();
    valid = 0;
    for (const QByteArray &frame : frames)
        valid += ControllerFrames::hasValidCrc(frame) ? 1 : 0;
    return timer.nsecsElapsed() / 1e6;
}

double serialPass(const QByteArray &stream, int &events)
{
    QElapsedTimer timer;
    timer.start();
    CFrameScanner scanner;
    events = 0;
    for (int offset = 0; offset < stream.size(); offset += kReadSize) {
        scanner.append(stream.mid(offset, kReadSize));
        for (const QByteArray &frame : scanner.takeFrames())
            events += CVexMessageDecoder::decode(frame, eventCatalog).hasEvent ? 1 : 0;
    }
    return timer.nsecsElapsed() / 1e6;
}

double udpPass(const QList<QByteArray> &datagrams, int &events)
{
    QElapsedTimer timer;
    timer.start();
    CFrameScanner scanner(0);
    events = 0;
    for (const QByteArray &datagram : datagrams) {
        scanner.append(datagram);
        for (const QByteArray &message : scanner.takeFrames())
            events += COrvxMessageDecoder::decode(message, eventCatalog).hasEvent ? 1 : 0;
    }
    return timer.nsecsElapsed() / 1e6;
}

void report(const char *what, double decodeMs, double crcMs, int events)
{
    std::printf("%-16s decode %8.1f ms (%6.2f us/message, %d events)   bare CRC pass %7.1f ms   ratio %.2fx "
                "(target <= 3x)\n",
                what, decodeMs, decodeMs * 1000.0 / kMessages, events, crcMs, decodeMs / crcMs);
}
} // namespace

int main(int argc, char **argv)
{
    if (BenchChecks::isQuick(argc, argv)) {
        kMessages = 2000;
        kRounds = 1;
    }
    QCoreApplication app(argc, argv);
    CLinkCatalog catalog;
#ifdef NDEBUG
    std::printf("optimised build; %d messages per round, median of %d rounds\n", kMessages, kRounds);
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
    QList<double> serialMs, serialCrcMs, udpMs, udpCrcMs;
    int serialEvents = 0, udpEvents = 0, serialValid = 0, udpValid = 0;
    for (int round = 0; round < kRounds; ++round) {
        serialCrcMs << crcPass(serialFrames, serialValid);
        serialMs << serialPass(serialStream, serialEvents);
        udpCrcMs << crcPass(udpDatagrams, udpValid);
        udpMs << udpPass(udpDatagrams, udpEvents);
    }
    report("serial frames", median(serialMs), median(serialCrcMs), serialEvents);
    report("UDP datagrams", median(udpMs), median(udpCrcMs), udpEvents);
    BenchChecks checks;
    checks.expectEqual(serialValid, kMessages, QStringLiteral("serial frames of valid CRC"));
    checks.expectEqual(udpValid, kMessages, QStringLiteral("UDP datagrams of valid CRC"));
    checks.expectEqual(serialEvents, kMessages, QStringLiteral("events decoded from the serial stream"));
    checks.expectEqual(udpEvents, kMessages, QStringLiteral("events decoded from the UDP datagrams"));
    std::fflush(stdout);
    checks.expectAtMost(median(serialMs) / median(serialCrcMs), 3, QStringLiteral("serial decode / bare CRC pass"));
    checks.expectAtMost(median(udpMs) / median(udpCrcMs), 3, QStringLiteral("UDP decode / bare CRC pass"));
    return checks.exitCode();
}
