#pragma once

#include "BenchChecks.h"

#include <QFile>
#include <QString>

#include <cstdio>

// What every bench reads of its command line first and says of the machine
// beside its figures.  The size of each input is said once where the bench
// declares it, its full run's beside its quick run's (--quick); the inputs
// that grow with --scale N are N times as large.
class BenchRun
{
public:
    // A full run at the usual size, until main reads the command line.
    BenchRun() = default;
    BenchRun(int argc, char **argv)
        : m_bQuick(BenchChecks::isQuick(argc, argv))
        , m_nScale(BenchChecks::scale(argc, argv))
    {
    }

    bool isQuick() const { return m_bQuick; }
    int scale() const { return m_nScale; }

    // An input as large at every scale.
    template <typename T>
    T fixed(T full, T quick) const
    {
        return m_bQuick ? quick : full;
    }

    // An input that grows with --scale.
    template <typename T>
    T scaled(T full, T quick) const
    {
        return fixed(full, quick) * m_nScale;
    }

    // The machine's load averages over 1, 5 and 15 minutes, printed beside
    // figures that wait for a core or the disk: a figure of a shared, busy
    // machine is read with it.
    static QString machineLoad()
    {
        QFile file(QStringLiteral("/proc/loadavg"));
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("?");
        return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
    }

    // A bench whose site could not be set up stops at once, naming what
    // failed: its figures would be of no work.  Returns main's exit code.
    static int setUpFailed(const QString &what)
    {
        std::fprintf(stderr, "set-up failed: %s\n", qPrintable(what));
        return 1;
    }

private:
    bool m_bQuick = false;
    int m_nScale = 1;
};
