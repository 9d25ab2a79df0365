#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// What a bench checks of the work it timed: a figure of wrong work is no
// figure, so each failed check is printed with what differed and the bench
// exits non-zero.  A full run also exits non-zero when a figure misses the
// bench's own target, so one run is a verdict.
class BenchChecks
{
public:
    // Whether the bench was asked for its quick run (--quick): a tiny input,
    // a second or two, that only shows the work is still done right.  Also
    // remembered for expectTarget().
    static bool isQuick(int argc, char **argv)
    {
        quickRun() = false;
        for (int i = 1; i < argc; ++i) {
            if (std::strcmp(argv[i], "--quick") == 0)
                quickRun() = true;
        }
        return quickRun();
    }

    // How many times its usual input a bench is asked to work on
    // ("--scale N", 1 to 64; 1 without the option), so that growth is
    // measured without editing the bench.
    static int scale(int argc, char **argv)
    {
        for (int i = 1; i + 1 < argc; ++i) {
            if (std::strcmp(argv[i], "--scale") != 0)
                continue;
            const int value = std::atoi(argv[i + 1]);
            if (value >= 1 && value <= 64)
                return value;
            std::fprintf(stderr, "--scale takes a whole number from 1 to 64; 1 taken\n");
        }
        return 1;
    }

    // A whole-number option of a bench ("<name> N", from least to most);
    // fallback without the option.
    static int intOption(int argc, char **argv, const char *name, int fallback, int least, int most)
    {
        for (int i = 1; i + 1 < argc; ++i) {
            if (std::strcmp(argv[i], name) != 0)
                continue;
            const int value = std::atoi(argv[i + 1]);
            if (value >= least && value <= most)
                return value;
            std::fprintf(stderr, "%s takes a whole number from %d to %d; %d taken\n", name, least, most, fallback);
        }
        return fallback;
    }

    // The warnings and errors of the code under test go to stderr, except
    // the lines the bench provokes on purpose (those holding one of the texts).
    static void printWarningsExcept(const QString &expected) { printWarningsExcept(QStringList{expected}); }
    static void printWarningsExcept(const QStringList &expected)
    {
        ignoredWarnings() = expected;
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
            if (type < QtWarningMsg)
                return;
            for (const QString &ignored : qAsConst(ignoredWarnings())) {
                if (message.contains(ignored))
                    return;
            }
            std::fprintf(stderr, "%s\n", qPrintable(message));
        });
    }

    bool expect(bool ok, const QString &what)
    {
        ++m_nChecks;
        if (!ok) {
            ++m_nFailed;
            std::fprintf(stderr, "CHECK FAILED: %s\n", qPrintable(what));
        }
        return ok;
    }

    bool expectEqual(qint64 actual, qint64 expected, const QString &what)
    {
        return expect(actual == expected, QStringLiteral("%1: %2, expected %3").arg(what).arg(actual).arg(expected));
    }

    // A figure against the bench's target.  A quick run's tiny input says
    // nothing of the figures, so only a full run is judged.
    bool expectTarget(bool met, const QString &what)
    {
        if (quickRun())
            return true;
        ++m_nTargets;
        if (!met) {
            ++m_nMissed;
            std::fprintf(stderr, "TARGET MISSED: %s\n", qPrintable(what));
        }
        return met;
    }

    // The figure at most the limit, said as "<what> <figure> (target at most <limit>)".
    bool expectAtMost(double figure, double limit, const QString &what)
    {
        return expectTarget(figure <= limit, QStringLiteral("%1 %2, target at most %3")
                                                 .arg(what).arg(figure, 0, 'f', 2).arg(limit, 0, 'f', 2));
    }

    bool passed() const { return m_nFailed == 0 && m_nMissed == 0; }

    // The bench's exit code, after closing lines that say how the checks and
    // the targets went.
    int exitCode() const
    {
        if (m_nFailed == 0)
            std::printf("checks: all %d passed\n", m_nChecks);
        else
            std::printf("checks: %d of %d FAILED\n", m_nFailed, m_nChecks);
        if (m_nTargets > 0 && m_nMissed == 0)
            std::printf("targets: all %d met\n", m_nTargets);
        else if (m_nMissed > 0)
            std::printf("targets: %d of %d MISSED\n", m_nMissed, m_nTargets);
        return passed() ? 0 : 1;
    }

private:
    static QStringList &ignoredWarnings()
    {
        static QStringList texts;
        return texts;
    }
    static bool &quickRun()
    {
        static bool quick = false;
        return quick;
    }

    int m_nChecks = 0;
    int m_nFailed = 0;
    int m_nTargets = 0;
    int m_nMissed = 0;
};
