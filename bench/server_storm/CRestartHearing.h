#pragma once

#include "StormPlan.h"

#include <QElapsedTimer>
#include <QHash>
#include <QString>

#include <atomic>
#include <thread>

class CStormControllers;

// When the restarted server could hear its controllers again, and what
// that cost the fires and faults in flight: a datagram sent after the
// restart began but before the server's controller port was bound went
// nowhere, and its message was heard only from the controller's next
// resend.  The port is watched from a thread of its own, a millisecond
// apart, from the restart on.
class CRestartHearing
{
public:
    explicit CRestartHearing(const QElapsedTimer &clock);
    ~CRestartHearing();

    void watchFrom(double restartMs);
    // When the port was seen bound, ms on the bench's clock; -1 when it was
    // not within the patience.  Waits for the watch to end.
    double boundMs();
    // Until when the port was surely not bound: the start of the last look
    // that found it free (a look takes time, and the watch thread may wait
    // for the processor between looks).  The restart when it was never
    // seen free.
    double surelyUnboundUntilMs();

    // From when the server could hear each fire and fault, ms on the
    // bench's clock: its first datagram the network did not lose, sent
    // while a server held the port.  The server was down from the kill
    // until the restart began, or, with FromBind, until its port was
    // surely bound again: a datagram that left before then went nowhere
    // and the message is heard from the controller's next send.
    enum class Down { UntilRestart, UntilBind };
    QHash<StormState, double> heardFrom(const CStormControllers &controllers, double killMs, Down down);
    // Prints when the port was bound, how many fires and faults were first
    // sent again before it, and the sends after the restart of the slowest
    // fire the kill caught and of the slowest sent while the server was
    // down (when there are).
    void print(const CStormControllers &controllers, const StormState *slowestCaught, const StormState *slowestDown);

private:
    struct Lost
    {
        int fires = 0;
        int faults = 0;
    };
    // The fires and faults whose first send after the restart came before
    // the port was bound.
    Lost lostToStart(const CStormControllers &controllers);
    // The sends of a state's message from the restart on, ms after it, and
    // which of them came before the port was bound.
    QString sendsAfterRestart(const CStormControllers &controllers, const StormState &state);
    void watch();

    const QElapsedTimer &m_clock;
    double m_restartMs = 0;
    std::atomic<double> m_boundMs{-1};
    std::atomic<double> m_unboundAtMs{-1};
    std::thread m_watch;
};
