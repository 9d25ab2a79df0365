#pragma once

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>
#include <limits>

class CSysLog;

// Holds a controller's acknowledgement until the system log has committed
// the event it confirms.  A controller never sends an acknowledged message
// again, so an acknowledgement that left before the commit would lose the
// event at a crash.  Commits are grouped: the first acknowledgement that
// waits asks for a commit once the messages already received are taken (and
// the log's gap since its last commit has passed), and every
// acknowledgement that waits by then leaves after that one commit.  The
// commit runs on the log's writer thread: an acknowledgement that came
// while it was under way waits for the next one.
//
// The links find the gate through instance(); the system log attaches itself.
// Without a log, or with one that can never commit (no database, read-only),
// an acknowledgement leaves at once: nothing could be made durable, and a
// withheld acknowledgement would only bring the message again and again.
//
// A log that refuses its commits for longer than the hold time (a full
// disk, another program's lock) would hold every controller's
// acknowledgements, and a controller that waits for them sends no new fire.
// After the hold time the acknowledgements leave, the log keeps its rows to
// write when it takes them again, and the gate tells that events are not
// being stored, and again when they are.
class CLogCommitGate : public QObject
{
    Q_OBJECT

public:
    // At most this many acknowledgements wait; further ones leave at once.
    static const int kMaxWaiting = 20000;
    // A commit that failed is tried again after this pause.
    static const int kRetryMs = 1000;
    // The longest an acknowledgement waits for a log that refuses commits.
    static const int kDefaultMaxHoldMs = 10000;

    static CLogCommitGate &instance();

    // Runs the action once every row the log holds now is committed, or at
    // once when nothing waits; actions run in the order they were given.  An
    // action whose receiver is gone by then is dropped.
    void afterCommit(QObject *receiver, std::function<void()> action);
    int waitingCount() const { return int(m_waiting.size()); }
    // False while the log refuses its commits past the hold time.
    bool isStoring() const { return m_storing; }
    void setMaxHoldMs(int milliseconds) { m_maxHoldMs = milliseconds; }

    void attach(CSysLog *log);
    void detach(CSysLog *log);
    // The log's rows have all left it (committed, or refused for good): what
    // waited for them runs now.
    void rowsSettled();
    // The log committed its changes up to this number (CSysLog::changeSerial).
    void committed(qint64 serial);
    // The log's commit was refused: tried again after the retry pause.
    void commitFailed();

signals:
    // The events are stored again (true), or no longer (false).
    void storingChanged(bool storing);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    struct Waiting
    {
        QPointer<QObject> receiver;
        std::function<void()> action;
        // The log's changes it waits for.
        qint64 upTo = 0;
        // When it came, on the gate's clock.
        qint64 since = 0;
    };

    CLogCommitGate() = default;
    bool mustWait() const;
    int msToNextCommit() const;
    // Runs what waits for changes up to this number.
    void runWaiting(qint64 committed = std::numeric_limits<qint64>::max());
    void releaseIfHeldTooLong();
    void setStoring(bool storing);

    CSysLog *m_log = nullptr;
    QList<Waiting> m_waiting;
    QBasicTimer m_commitTimer;
    bool m_capReported = false;
    bool m_storing = true;
    int m_maxHoldMs = kDefaultMaxHoldMs;
    // The hold time runs from the oldest acknowledgement still waiting.
    QElapsedTimer m_clock;
};
