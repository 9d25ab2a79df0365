#include "CLoginGuard.h"

#include "COperationLog.h"

#include <QTimerEvent>

namespace {
const char *const kOthers = "other names and addresses";

CLoginGuard::Timing &defaultTiming()
{
    static CLoginGuard::Timing timing;
    return timing;
}
} // namespace

CLoginGuard::CLoginGuard(QObject *parent)
    : QObject(parent)
    , m_timing(defaultTiming())
    , m_held(this)
{
    m_clock.start();
    connect(&m_held, &CDeadlineQueue::due, this, [this](QObject *connection) {
        const std::function<void()> resume = m_resumes.take(connection);
        if (resume)
            resume();
    });
}

void CLoginGuard::setDefaultTiming(const Timing &timing)
{
    defaultTiming() = timing;
}

qint64 CLoginGuard::waitMs(const QString &account, const QString &address)
{
    const qint64 now = m_clock.elapsed();
    qint64 until = 0;
    for (const QString &key : {accountKey(account), addressKey(address)}) {
        const auto it = m_runs.constFind(m_runs.contains(key) || m_runs.size() < kMaxRecords ? key : kOthers);
        if (it != m_runs.cend())
            until = qMax(until, it->until);
    }
    return qMax<qint64>(0, until - now);
}

void CLoginGuard::hold(QObject *connection, qint64 waitMs, std::function<void()> resume)
{
    if (!m_resumes.contains(connection))
        connect(connection, &QObject::destroyed, this, [this, connection] { m_resumes.remove(connection); });
    m_resumes.insert(connection, std::move(resume));
    m_held.add(connection, waitMs);
}

CLoginGuard::Run *CLoginGuard::recordFor(const QString &key)
{
    if (!m_runs.contains(key) && m_runs.size() >= kMaxRecords) {
        sweep();
        if (m_runs.size() >= kMaxRecords)
            return &m_runs[QLatin1String(kOthers)];
    }
    return &m_runs[key];
}

void CLoginGuard::failed(const QString &account, const QString &address)
{
    fail(accountKey(account), address);
    fail(addressKey(address), address);
    if (!m_sweepTimer.isActive())
        m_sweepTimer.start(qMax(1000, m_timing.quietMs / 4), this);
}

void CLoginGuard::fail(const QString &key, const QString &address)
{
    Run &run = *recordFor(key);
    const qint64 now = m_clock.elapsed();
    if (run.failures == 0) {
        run.began = now;
        run.firstAddress = address;
        if (m_beginLog.admit(key))
            qCDebug(lcOperation, "Failed logins as %s begin, from %s (%d more runs began since the last note)",
                    qPrintable(key), qPrintable(address), m_beginLog.takeSuppressed(key));
    }
    run.lastAddress = address;
    run.lastFailure = now;
    const int doublings = qMin(run.failures, 16);
    run.until = now + qMin<qint64>(qint64(m_timing.firstDelayMs) << doublings, m_timing.maxDelayMs);
    ++run.failures;
    if (run.failures == m_timing.noticeAfter && key.startsWith(QLatin1String("account ")))
        emit accountGuessed(key.mid(9, key.size() - 10), run.failures, true);
}

void CLoginGuard::succeeded(const QString &account, const QString &address)
{
    const QString how = QStringLiteral("by a login from %1").arg(address);
    end(accountKey(account), how);
    end(addressKey(address), how);
}

void CLoginGuard::end(const QString &key, const QString &how)
{
    const auto it = m_runs.find(key);
    if (it == m_runs.end())
        return;
    const Run run = it.value();
    m_runs.erase(it);
    if (m_endLog.admit(key))
        qCDebug(lcOperation,
                "Failed logins as %s ended %s: %d failed in %lld s, from %s first and %s last "
                "(%d more runs ended since the last note)",
                qPrintable(key), qPrintable(how), run.failures, (run.lastFailure - run.began) / 1000,
                qPrintable(run.firstAddress), qPrintable(run.lastAddress), m_endLog.takeSuppressed(key));
    if (run.failures >= m_timing.noticeAfter && key.startsWith(QLatin1String("account ")))
        emit accountGuessed(key.mid(9, key.size() - 10), run.failures, false);
}

// Runs that have been quiet long enough end; a held login is not a failure.
void CLoginGuard::sweep()
{
    const qint64 now = m_clock.elapsed();
    QStringList quiet;
    for (auto it = m_runs.cbegin(); it != m_runs.cend(); ++it) {
        if (now - it->lastFailure >= m_timing.quietMs)
            quiet << it.key();
    }
    for (const QString &key : qAsConst(quiet))
        end(key, QStringLiteral("after %1 s without one").arg(m_timing.quietMs / 1000));
    if (m_runs.isEmpty())
        m_sweepTimer.stop();
}

void CLoginGuard::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_sweepTimer.timerId())
        sweep();
    else
        QObject::timerEvent(event);
}
