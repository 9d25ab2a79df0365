#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QQueue>
#include <QTimer>

#include <functional>

// Hands a link's messages on in the order they arrived, each no sooner than
// its own pause allows: a message that may go at once (a heartbeat, a code
// the catalogue lacks) still waits for every message that came before it,
// so the order of the link's count is never overtaken.
class CArrivalOrder : public QObject
{
    Q_OBJECT

public:
    explicit CArrivalOrder(QObject *parent = nullptr);

    // Runs the action once delayMs have passed and everything before it ran.
    void add(int delayMs, std::function<void()> action);
    int waiting() const { return int(m_queue.size()); }

private:
    struct Arrived
    {
        qint64 dueMs = 0;
        std::function<void()> action;
    };

    void releaseDue();

    QQueue<Arrived> m_queue;
    QElapsedTimer m_clock;
    QTimer m_timer;
    bool m_releasing = false;
};
