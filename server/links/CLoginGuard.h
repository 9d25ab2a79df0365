#pragma once

#include "CDeadlineQueue.h"
#include "CPeerLogThrottle.h"

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

// Slows down password guessing on the client port.  Each failed login makes
// the next login as that account, and the next from that address, wait a
// little longer (doubling up to a bound, as login programs do); a login
// that succeeds ends the account's and the address's run of failures.  A
// login that must wait is held, not refused, and checked when its wait is
// over, so a person who mistyped gets in with the next try; a guesser tests
// one password per wait whatever it sends.
//
// A run of failures is logged when it begins and when it ends (by a login,
// or after a quiet spell); accountGuessed tells the server's window.  Runs
// of many names or addresses share one record beyond a bound, so a crowd of
// them cannot grow the table, and their lines are throttled.
class CLoginGuard : public QObject
{
    Q_OBJECT

public:
    struct Timing
    {
        int firstDelayMs = 250;
        int maxDelayMs = 4000;
        // A run ends when no login failed for this long.
        int quietMs = 60000;
        // Failures of a run before the window is told the account is guessed.
        int noticeAfter = 3;
    };
    static const int kMaxRecords = 4096;

    explicit CLoginGuard(QObject *parent = nullptr);

    static void setDefaultTiming(const Timing &timing);
    const Timing &timing() const { return m_timing; }

    // How long a login as the account from the address must still wait.
    qint64 waitMs(const QString &account, const QString &address);
    void failed(const QString &account, const QString &address);
    void succeeded(const QString &account, const QString &address);
    // Calls resume once the connection's wait is over (not when the
    // connection is destroyed first); one deadline structure serves all.
    void hold(QObject *connection, qint64 waitMs, std::function<void()> resume);

signals:
    // A run of failed logins as an account reached the notice, or ended.
    void accountGuessed(const QString &account, int failures, bool ongoing);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    struct Run
    {
        int failures = 0;
        qint64 lastFailure = 0;
        qint64 until = 0;
        qint64 began = 0;
        QString firstAddress;
        QString lastAddress;
    };
    Run *recordFor(const QString &key);
    void fail(const QString &key, const QString &address);
    void end(const QString &key, const QString &how);
    void sweep();
    static QString accountKey(const QString &account) { return QStringLiteral("account \"%1\"").arg(account.left(64)); }
    static QString addressKey(const QString &address) { return QStringLiteral("address %1").arg(address); }

    Timing m_timing;
    QHash<QString, Run> m_runs;
    CDeadlineQueue m_held;
    QHash<QObject *, std::function<void()>> m_resumes;
    QBasicTimer m_sweepTimer;
    QElapsedTimer m_clock;
    CPeerLogThrottle m_beginLog;
    CPeerLogThrottle m_endLog;
};
