#include "AwaitEvents.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

void awaitEvents(int milliseconds)
{
    // The timer's event ends the wait when nothing else comes sooner.
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(qMax(0, milliseconds));
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    // What the first events set going is handled before the caller looks,
    // as the loops this replaces did.
    QCoreApplication::processEvents(QEventLoop::AllEvents, milliseconds);
}

void awaitEventsFor(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        awaitEvents(5);
}

bool awaitCondition(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        awaitEvents(5);
    return done();
}
