#include "CLogCommitGate.h"

#include "CSysLog.h"

#include <QTimerEvent>
#include <QtDebug>

CLogCommitGate &CLogCommitGate::instance()
{
    static CLogCommitGate *gate = new CLogCommitGate;
    return *gate;
}

void CLogCommitGate::attach(CSysLog *log)
{
    m_log = log;
}

// What waited for the rows of a log that goes is let out: the log wrote
// what it could on its way.
void CLogCommitGate::detach(CSysLog *log)
{
    if (m_log != log)
        return;
    m_log = nullptr;
    m_commitTimer.stop();
    setStoring(true);
    runWaiting();
}

bool CLogCommitGate::mustWait() const
{
    return m_log && m_log->hasPending() && m_log->canCommit();
}

void CLogCommitGate::afterCommit(QObject *receiver, std::function<void()> action)
{
    if (!mustWait() && m_waiting.isEmpty()) {
        action();
        return;
    }
    // The log refuses its commits: the retry timer runs, nothing waits for it.
    if (!m_storing) {
        action();
        return;
    }
    if (!m_clock.isValid())
        m_clock.start();
    if (m_waiting.size() >= kMaxWaiting) {
        if (!m_capReported)
            qWarning("System log: %d acknowledgements wait for a commit, further ones are sent at once",
                     int(m_waiting.size()));
        m_capReported = true;
        action();
        return;
    }
    m_waiting.append({receiver, std::move(action), m_log ? m_log->changeSerial() : 0, m_clock.elapsed()});
    // The timer fires once the messages already received are taken, and no
    // sooner than the log's gap between commits: all share the one commit.
    if (!m_commitTimer.isActive())
        m_commitTimer.start(msToNextCommit(), this);
}

int CLogCommitGate::msToNextCommit() const
{
    return m_log ? m_log->msToNextCommit() : 0;
}

// A commit under way ends in committed() or commitFailed(); meanwhile the
// timer watches the hold time.
void CLogCommitGate::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_commitTimer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    m_commitTimer.stop();
    if (!mustWait()) {
        setStoring(true);
        runWaiting();
        return;
    }
    if (!m_log->commitInFlight() && !m_log->startCommit()) {
        commitFailed();
        return;
    }
    releaseIfHeldTooLong();
    m_commitTimer.start(kRetryMs, this);
}

void CLogCommitGate::committed(qint64 serial)
{
    m_commitTimer.stop();
    setStoring(true);
    runWaiting(serial);
}

void CLogCommitGate::commitFailed()
{
    releaseIfHeldTooLong();
    if (mustWait())
        m_commitTimer.start(kRetryMs, this);
}

void CLogCommitGate::releaseIfHeldTooLong()
{
    if (m_storing && !m_waiting.isEmpty() && m_clock.elapsed() - m_waiting.first().since >= m_maxHoldMs) {
        setStoring(false);
        runWaiting();
    }
}

void CLogCommitGate::setStoring(bool storing)
{
    if (m_storing == storing)
        return;
    m_storing = storing;
    if (storing)
        qInfo("System log: events are stored again");
    else
        qWarning("System log: commits refused for %d s, acknowledgements sent without them: events are not "
                 "being stored",
                 m_maxHoldMs / 1000);
    emit storingChanged(storing);
}

void CLogCommitGate::rowsSettled()
{
    m_commitTimer.stop();
    setStoring(true);
    runWaiting();
}

// An action may send, and a send may run the event loop: what is due is
// taken first, and what comes meanwhile waits for its own commit.
void CLogCommitGate::runWaiting(qint64 committed)
{
    int dueCount = 0;
    while (dueCount < m_waiting.size() && m_waiting.at(dueCount).upTo <= committed)
        ++dueCount;
    const QList<Waiting> due = m_waiting.mid(0, dueCount);
    m_waiting.erase(m_waiting.begin(), m_waiting.begin() + dueCount);
    m_capReported = false;
    for (const Waiting &waiting : due) {
        if (waiting.receiver)
            waiting.action();
    }
    if ((!m_waiting.isEmpty() || !m_storing) && !m_commitTimer.isActive())
        m_commitTimer.start(m_storing ? msToNextCommit() : kRetryMs, this);
}
