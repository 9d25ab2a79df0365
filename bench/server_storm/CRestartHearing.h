#pragma once

#include "StormPlan.h"

#include <QElapsedTimer>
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
    std::thread m_watch;
};
