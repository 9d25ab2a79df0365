#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

#include <time.h>

// Timing shared by the benches.
namespace BenchTiming {

inline double elapsedMs(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// A moment in ns on the monotonic clock (QDeadlineTimer::current()) as ms
// on the timer's clock.  The timer's start is taken as the clock read just
// after the timer's: a moment is placed, if anything, a few microseconds
// early, and a latency up to a later moment never shows less than it took.
inline double elapsedMsAt(const QElapsedTimer &timer, qint64 monotonicNs)
{
    const qint64 elapsed = timer.nsecsElapsed();
    const qint64 startNs = QDeadlineTimer::current(Qt::PreciseTimer).deadlineNSecs() - elapsed;
    return double(monotonicNs - startNs) / 1e6;
}

// Milliseconds of CPU time the process has used so far.  The difference
// over a piece of work is what the work cost the machine: time spent asleep
// on a timer or waiting for the disk is not in it, nor time the process
// waited for a core another program held, so a verdict judged on it holds
// on a shared, busy machine.
inline double processCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The calling thread's time on a core and its time spent ready to run but
// waiting for one, in ms since it began: every core was held by other
// threads, of this program or of any other on the machine.  Over a piece of
// work on one thread, its wall-clock time less the wait is what the work
// took with a core of its own: what the machine's load added is taken out,
// and what the code computed, or waited for on a timer, a socket or the
// disk, stays in.  Both -1 where the kernel does not tell them.
struct ThreadCoreTimes
{
    double onCoreMs = -1;
    double waitingMs = -1;

    ThreadCoreTimes since(const ThreadCoreTimes &before) const
    {
        if (onCoreMs < 0 || before.onCoreMs < 0)
            return {};
        return {onCoreMs - before.onCoreMs, waitingMs - before.waitingMs};
    }
};

inline ThreadCoreTimes coreTimesIn(const char *schedstatPath)
{
    FILE *file = std::fopen(schedstatPath, "r");
    if (!file)
        return {};
    unsigned long long onCoreNs = 0;
    unsigned long long waitingNs = 0;
    const bool read = std::fscanf(file, "%llu %llu", &onCoreNs, &waitingNs) == 2;
    std::fclose(file);
    if (!read)
        return {};
    return {double(onCoreNs) / 1e6, double(waitingNs) / 1e6};
}

inline ThreadCoreTimes threadCoreTimes()
{
    return coreTimesIn("/proc/thread-self/schedstat");
}

// The same of a thread of another process of this machine (the program a
// bench started): its process and thread ids (the main thread's is the
// process's).
inline ThreadCoreTimes threadCoreTimes(qint64 pid, qint64 tid)
{
    return coreTimesIn(QStringLiteral("/proc/%1/task/%2/schedstat").arg(pid).arg(tid).toLocal8Bit().constData());
}

// Milliseconds one run of the work takes on the calling thread, less what
// the thread waited meanwhile for a core other programs held.
inline double ownCoreMs(const std::function<void()> &run)
{
    QElapsedTimer timer;
    timer.start();
    const ThreadCoreTimes before = threadCoreTimes();
    run();
    const double wallMs = elapsedMs(timer);
    return wallMs - std::max(0.0, threadCoreTimes().since(before).waitingMs);
}

// Milliseconds the threads of this process have waited for a core so far,
// all added up: over a piece of work that hands itself from one thread to
// another (a write the log's own thread commits), what the machine's load
// added to its wall-clock time, at most.
inline double processCoreWaitMs()
{
    double waiting = 0;
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &task : tasks) {
        const ThreadCoreTimes times =
            coreTimesIn(QStringLiteral("/proc/self/task/%1/schedstat").arg(task).toLocal8Bit().constData());
        waiting += std::max(0.0, times.waitingMs);
    }
    return waiting;
}

// The CPU time and the wall-clock time of one piece of work, in ms.
struct CpuAndWall
{
    double cpuMs = 0;
    double wallMs = 0;
};

inline CpuAndWall cpuAndWallMs(const std::function<void()> &run)
{
    QElapsedTimer timer;
    timer.start();
    const double cpuBefore = processCpuMs();
    run();
    return {processCpuMs() - cpuBefore, elapsedMs(timer)};
}

// Milliseconds one run of the work takes.
inline double timedMs(const std::function<void()> &run)
{
    QElapsedTimer timer;
    timer.start();
    run();
    return elapsedMs(timer);
}

// Keeps the fastest run: rounds that interleave the code and its baseline
// let a change of machine load hit both alike.
inline void keepFastest(double &fastest, const std::function<void()> &run)
{
    fastest = std::min(fastest, timedMs(run));
}

// The value below which the given share of the figures lie (0.5: the
// median); -1 when there are none.
inline double percentile(QList<double> values, double share)
{
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    return values.at(std::min(int(values.size()) - 1, int(share * values.size())));
}

// Runs the event loop until the condition holds.  The loop sleeps until an
// event arrives and the condition is asked after each, so a latency is read
// as it happens, not at the next step of a polling interval.
inline bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // Wakes the sleeping loop now and then, so a time-out is noticed.
    QTimer wake;
    wake.start(10);
    while (!condition()) {
        if (timer.elapsed() >= timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Runs the event loop for the given time, to the millisecond.
inline void runEventsFor(int milliseconds)
{
    bool done = false;
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, [&done] { done = true; });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// The closing line of a bench that keeps the fastest of interleaved rounds.
inline QString roundsNote(int rounds)
{
    QString note = QStringLiteral("best of %1 interleaved rounds").arg(rounds);
#ifdef __OPTIMIZE__
    note += QStringLiteral(", optimised build\n");
#else
    note += QStringLiteral(", unoptimised build: configure with -DCMAKE_BUILD_TYPE=Release for figures worth comparing\n");
#endif
    return note;
}

// Whether the figures come from an optimised build, for benches that say so
// in their first line.
inline const char *buildKind()
{
#ifdef __OPTIMIZE__
    return "optimised build";
#else
    return "UNOPTIMISED build: figures are not representative";
#endif
}

} // namespace BenchTiming
