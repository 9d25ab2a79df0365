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
    if (m_waiting.isEmpty())
        m_held.start();
    if (m_waiting.size() >= kMaxWaiting) {
        if (!m_capReported)
            qWarning("System log: %d acknowledgements wait for a commit, further ones are sent at once",
                     int(m_waiting.size()));
        m_capReported = true;
        action();
        return;
    }
    m_waiting.append({receiver, std::move(action)});
    // The timer fires once the messages already received are taken, and no
    // sooner than the log's gap between commits: all share the one commit.
    if (!m_commitTimer.isActive())
        m_commitTimer.start(msToNextCommit(), this);
}

int CLogCommitGate::msToNextCommit() const
{
    return m_log ? m_log->msToNextCommit() : 0;
}

int CLogCommitGate::msToRetry() const
{
    if (!m_storing || !m_held.isValid())
        return kRetryMs;
    return int(qBound<qint64>(0, m_maxHoldMs - m_held.elapsed(), kRetryMs));
}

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
    if (!m_log->isCommitting())
        m_log->commitInBackground();
    if (m_storing && m_held.isValid() && m_held.elapsed() >= m_maxHoldMs) {
        setStoring(false);
        runWaiting();
    }
    if (!m_commitTimer.isActive())
        m_commitTimer.start(msToRetry(), this);
}

void CLogCommitGate::commitStarted()
{
    m_covered = int(m_waiting.size());
}

void CLogCommitGate::commitEnded(bool committed)
{
    const int covered = m_covered;
    m_covered = 0;
    if (!committed) {
        if (!m_commitTimer.isActive() && (!m_waiting.isEmpty() || !m_storing))
            m_commitTimer.start(msToRetry(), this);
        return;
    }
    m_commitTimer.stop();
    setStoring(true);
    runWaiting(covered);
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
void CLogCommitGate::runWaiting(int count)
{
    const int taken = count < 0 ? int(m_waiting.size()) : qMin(count, int(m_waiting.size()));
    const QList<Waiting> due = m_waiting.mid(0, taken);
    m_waiting.erase(m_waiting.begin(), m_waiting.begin() + taken);
    if (count < 0)
        m_covered = 0;
    if (m_waiting.isEmpty())
        m_held.invalidate();
    else
        m_held.start();
    m_capReported = false;
    for (const Waiting &waiting : due) {
        if (waiting.receiver)
            waiting.action();
    }
    if ((!m_waiting.isEmpty() || !m_storing) && !m_commitTimer.isActive())
        m_commitTimer.start(m_storing ? msToNextCommit() : kRetryMs, this);
}
