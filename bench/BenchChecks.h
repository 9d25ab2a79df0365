#pragma once

#include <QString>

#include <cstdio>
#include <cstring>

// What a bench checks of the work it timed: a figure of wrong work is no
// figure, so each failed check is printed with what differed and the bench
// exits non-zero.
class BenchChecks
{
public:
    // Whether the bench was asked for its quick run (--quick): a tiny input,
    // a second or two, that only shows the work is still done right.
    static bool isQuick(int argc, char **argv)
    {
        for (int i = 1; i < argc; ++i) {
            if (std::strcmp(argv[i], "--quick") == 0)
                return true;
        }
        return false;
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

    bool passed() const { return m_nFailed == 0; }

    // The bench's exit code, after a closing line that says how the checks went.
    int exitCode() const
    {
        if (m_nFailed == 0) {
            std::printf("checks: all %d passed\n", m_nChecks);
            return 0;
        }
        std::printf("checks: %d of %d FAILED\n", m_nFailed, m_nChecks);
        return 1;
    }

private:
    int m_nChecks = 0;
    int m_nFailed = 0;
};
