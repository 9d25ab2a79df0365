#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <atomic>

// How late a timer of the thread it lives on fires at worst: a connection
// that thread reads is read no sooner, so what the bench times there is
// late by as much for the bench's own sake, not the server's.  Asked from
// any thread.
class CLoopLateness : public QObject
{
public:
    // Ticks from now on, on the thread it lives on; called there.
    void start();
    double worstMs() const { return m_worstMs.load(); }
    // When the worst tick came, ns on the monotonic clock (see
    // BenchTiming::elapsedMsAt); 0 before any.
    qint64 worstAtNs() const { return m_worstAtNs.load(); }

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    static const int kTickMs = 20;
    QElapsedTimer m_since;
    std::atomic<double> m_worstMs{0};
    std::atomic<qint64> m_worstAtNs{0};
};
