// Compiled only into the server's test build (see this folder's
// CMakeLists.txt): ZYN_SERVER_CLOCK_OFFSET_S, a whole number of seconds
// (negative: behind), sets the server's wall clock that far from the
// machine's, for every reading of it in the process (its own events, its
// log, the controllers' time setting), as a server whose clock does not
// agree with the stations' would read it.  The monotonic clocks, which
// time waits and intervals, are left alone.
#include <QtGlobal>

#include <dlfcn.h>
#include <sys/time.h>
#include <time.h>

#include <cstdlib>

namespace {

using ClockReading = int (*)(clockid_t, struct timespec *);

// Set once before main: a reading taken before then is the machine's.
time_t s_offsetSecs = 0;

ClockReading machineClock()
{
    static const auto reading = reinterpret_cast<ClockReading>(dlsym(RTLD_NEXT, "clock_gettime"));
    return reading;
}

bool installClockOffset()
{
    const char *text = std::getenv("ZYN_SERVER_CLOCK_OFFSET_S");
    if (text && *text)
        s_offsetSecs = time_t(std::strtoll(text, nullptr, 10));
    return true;
}

const bool clockOffsetInstalled = installClockOffset();

} // namespace

extern "C" int clock_gettime(clockid_t clock, struct timespec *now) noexcept
{
    const int result = machineClock()(clock, now);
    if (result == 0 && (clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE))
        now->tv_sec += s_offsetSecs;
    return result;
}

extern "C" int gettimeofday(struct timeval *__restrict now, void *__restrict) noexcept
{
    struct timespec reading = {};
    const int result = clock_gettime(CLOCK_REALTIME, &reading);
    now->tv_sec = reading.tv_sec;
    now->tv_usec = suseconds_t(reading.tv_nsec / 1000);
    return result;
}
