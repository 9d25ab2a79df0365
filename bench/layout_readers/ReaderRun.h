#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <cstdio>
#include <functional>

// One reader of the layout file timed in a process of its own: the line it
// prints ("ms=<time> peak_kb=<peak resident> devices=<count>") is read by
// bench_layout_readers.  The peak is the whole process's, start-up included.
namespace ReaderRun {

inline long peakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpression peak(QStringLiteral("^VmHWM:\\s+(\\d+) kB"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = peak.match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toLong() : -1;
}

// Runs the reader, which returns the devices it read (-1 when it failed).
inline int report(const std::function<int()> &read)
{
    QElapsedTimer timer;
    timer.start();
    const int devices = read();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    std::printf("ms=%.1f peak_kb=%ld devices=%d\n", ms, peakResidentKb(), devices);
    return devices < 0 ? 1 : 0;
}

// The main of a reader's program: the layout file is its one argument.
inline int main(int argc, char *argv[], const std::function<int(const QString &path)> &read)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    return report([&read, &path] { return read(path); });
}

} // namespace ReaderRun
