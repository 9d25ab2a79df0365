#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTextStream>

#include <cstdio>
#include <functional>

// One reader of the layout file timed in a process of its own: the line it
// prints ("ms=<time> peak_kb=<peak resident> devices=<count>") is read by
// bench_layout_readers.  The peak is the whole process's, start-up included.
// After the figures are taken, the reader writes what it holds of each
// device, one line a device in sorted order, to a file the bench compares
// with its own site.
namespace ReaderRun {

// What a reader holds of one device, as the bench's site says it must:
// its numbers and code, the centre of its symbol, its size, type, the
// symbol's image and its mark.
inline QString deviceLine(int controller, int loop, int oneCode, const QString &code, int centreX, int centreY,
                          int width, int height, int type, int imageId, const QString &mark)
{
    return QStringLiteral("c%1 l%2 a%3 code=%4 x=%5 y=%6 w=%7 h=%8 type=%9 image=")
               .arg(controller).arg(loop).arg(oneCode).arg(code).arg(centreX).arg(centreY).arg(width).arg(height)
               .arg(type)
           + QString::number(imageId) + QStringLiteral(" mark=") + mark;
}

inline bool writeLines(const QString &path, QStringList lines)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    lines.sort();
    QTextStream out(&file);
    out.setCodec("UTF-8");
    for (const QString &line : qAsConst(lines))
        out << line << '\n';
    out.flush();
    return file.error() == QFile::NoError;
}

inline long peakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpression peak(QStringLiteral("^VmHWM:\\s+(\\d+) kB"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = peak.match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toLong() : -1;
}

// Runs the reader, which returns the devices it read (-1 when it failed);
// then, outside the figures, writes the lines of what it holds to linesPath.
inline int report(const std::function<int()> &read, const std::function<QStringList()> &describe = {},
                  const QString &linesPath = QString())
{
    QElapsedTimer timer;
    timer.start();
    const int devices = read();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    std::printf("ms=%.1f peak_kb=%ld devices=%d\n", ms, peakResidentKb(), devices);
    if (devices < 0)
        return 1;
    return !describe || writeLines(linesPath, describe()) ? 0 : 1;
}

// The main of a reader's program: the layout file and the file for its
// device lines are its arguments.
inline int main(int argc, char *argv[], const std::function<int(const QString &path)> &read,
                 const std::function<QStringList()> &describe)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    return report([&read, &path] { return read(path); }, describe, QString::fromLocal8Bit(argv[2]));
}

} // namespace ReaderRun
