/*
 * A thread probes the controller port from the restart on and notes when it was last seen free and
 * first seen bound. Those two times are then set against the datagrams the controllers recorded,
 * to tell which ones a server could have heard and which came too early. watchFrom() has to come
 * first, as it sets the restart time the other methods compare with. The methods that need the
 * port's times join the watch thread before they read them, so they can block until the port is
 * bound or the patience has run out.
 */
#include "CRestartHearing.h"

#include "BenchTiming.h"
#include "CFakeUdpController.h"
#include "CPortProbe.h"
#include "CStormControllers.h"
#include "SystemPorts.h"

#include <QHash>
#include <QStringList>

#include <cstdio>

namespace {
const int kPatienceMs = 30000;

// The fire or fault a datagram tells; false for any other.
bool toldState(const CFakeUdpController::Transmission &sent, StormState *state)
{
    // The state is written just when the result is true; callers must not read it otherwise.
    const StormStep step = StormPlan::stepOf(sent.bytes);
    if (sent.beat || (step.code != StormPlan::kFire && step.code != StormPlan::kFault))
        return false;
    *state = StormPlan::stateOf(step, step.code == StormPlan::kFire ? StormPlan::kFireNumber : StormPlan::kFaultNumber);
    return true;
}
} // namespace

CRestartHearing::CRestartHearing(const QElapsedTimer &clock)
    : m_clock(clock)
{
}

CRestartHearing::~CRestartHearing()
{
    // Destroying a std::thread that is still joinable ends the program, so the watch is waited for
    // here if nobody asked for its result.
    if (m_watch.joinable())
        m_watch.join();
}

void CRestartHearing::watchFrom(double restartMs)
{
    // Set before the thread starts, since watch() reads this plain double without a lock.
    m_restartMs = restartMs;
    m_watch = std::thread([this] { watch(); });
}

void CRestartHearing::watch()
{
    // When the patience runs out the loop ends with m_boundMs still at -1, which the callers take
    // as never bound.
    while (BenchTiming::elapsedMs(m_clock) - m_restartMs < kPatienceMs) {
        const double lookedAt = BenchTiming::elapsedMs(m_clock);
        if (CPortProbe::isUdpBound(SystemPorts::serverLocalPort)) {
            m_boundMs = BenchTiming::elapsedMs(m_clock);
            return;
        }
        // The time from before the look is kept, not the time after it: the port may have been
        // bound while the look was returning.
        m_unboundAtMs = lookedAt;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

double CRestartHearing::surelyUnboundUntilMs()
{
    // Called for its join alone; after it the watch thread no longer changes m_unboundAtMs. That
    // is still -1 if the port was never seen free, and qMax then gives the restart.
    boundMs();
    return qMax(m_restartMs, m_unboundAtMs.load());
}

QHash<StormState, double> CRestartHearing::heardFrom(const CStormControllers &controllers, double killMs, Down down)
{
    const double upMs = down == Down::UntilBind ? surelyUnboundUntilMs() : m_restartMs;
    QHash<StormState, double> heard;
    for (int index = 0; index < controllers.linkCount(); ++index) {
        for (const CFakeUdpController::Transmission &sent : controllers.link(index).transmissions()) {
            StormState state;
            // The first datagram that passes fixes a state's time; contains() drops the later
            // ones.
            if (sent.fate == CFakeUdpController::Fate::Lost || sent.fate == CFakeUdpController::Fate::Held
                || !toldState(sent, &state) || heard.contains(state))
                continue;
            const double at = BenchTiming::elapsedMsAt(m_clock, sent.atNs);
            const double left = BenchTiming::elapsedMsAt(m_clock, sent.leftNs);
            // With the kill at 1000 ms and the server up at 1400, a datagram sent at 1100 that
            // left at 1350 is skipped, while one sent at 1390 that left at 1410 counts, as heard
            // from 1390.
            if (at > killMs && left < upMs)
                continue;
            heard.insert(state, at);
        }
    }
    return heard;
}

double CRestartHearing::boundMs()
{
    if (m_watch.joinable())
        m_watch.join();
    return m_boundMs;
}

CRestartHearing::Lost CRestartHearing::lostToStart(const CStormControllers &controllers)
{
    const double bound = boundMs();
    QHash<StormState, bool> firstAfterRestartUnheard;
    for (int index = 0; index < controllers.linkCount(); ++index) {
        for (const CFakeUdpController::Transmission &sent : controllers.link(index).transmissions()) {
            const double at = BenchTiming::elapsedMsAt(m_clock, sent.atNs);
            StormState state;
            if (at < m_restartMs || !toldState(sent, &state))
                continue;
            // A state's first send after the restart decides, and its resends change nothing. With
            // the port bound at 2300 ms, a first send at 2250 is lost and one at 2310 is not; with
            // no bind seen, each counts as lost.
            if (!firstAfterRestartUnheard.contains(state))
                firstAfterRestartUnheard.insert(state, bound < 0 || at < bound);
        }
    }
    Lost lost;
    for (auto state = firstAfterRestartUnheard.cbegin(); state != firstAfterRestartUnheard.cend(); ++state) {
        if (!state.value())
            continue;
        (state.key().number == StormPlan::kFireNumber ? lost.fires : lost.faults) += 1;
    }
    return lost;
}

QString CRestartHearing::sendsAfterRestart(const CStormControllers &controllers, const StormState &state)
{
    const double bound = boundMs();
    QStringList sends;
    for (int index = 0; index < controllers.linkCount(); ++index) {
        for (const CFakeUdpController::Transmission &sent : controllers.link(index).transmissions()) {
            const double at = BenchTiming::elapsedMsAt(m_clock, sent.atNs);
            StormState told;
            if (at < m_restartMs || !toldState(sent, &told) || !(told == state))
                continue;
            // With the restart at 2000 ms and the bind at 2300, sends at 2250 and 2350 read "250
            // (unbound), 350".
            sends << QStringLiteral("%1%2").arg(at - m_restartMs, 0, 'f', 0)
                         .arg(bound >= 0 && at >= bound ? QString() : QStringLiteral(" (unbound)"));
        }
    }
    return sends.isEmpty() ? QStringLiteral("none") : sends.join(QLatin1String(", "));
}

void CRestartHearing::print(const CStormControllers &controllers, const StormState *slowestCaught,
                            const StormState *slowestDown)
{
    const Lost lost = lostToStart(controllers);
    std::printf("the restarted server's controller port bound %.0f ms after the restart; fires and faults whose first "
                "send after the restart came before that (heard from the next resend, %d ms on): %d and %d\n",
                boundMs() - m_restartMs, StormPlan::kResendMs, lost.fires, lost.faults);
    if (slowestCaught)
        std::printf("  the slowest fire the kill caught: sent after the restart at %s ms\n",
                    qPrintable(sendsAfterRestart(controllers, *slowestCaught)));
    if (slowestDown)
        std::printf("  the slowest fire sent while the server was down: sent after the restart at %s ms\n",
                    qPrintable(sendsAfterRestart(controllers, *slowestDown)));
}
