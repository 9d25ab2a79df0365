#pragma once

#include "CDeadlineQueue.h"
#include "CPeerLogThrottle.h"
#include "CPendingPeers.h"
#include "CTrustedStations.h"

#include <QBasicTimer>
#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

// Slows down password guessing on the client port, never the station that
// knows the password.
//
// Each failed login as an account makes the account's next test wait a
// little longer (doubling up to a bound, as login programs do), and so does
// each such failure from an address for that address.  A login that must
// wait is held, not refused, in a line of its account, and the line is
// tested one login per wait in the order they came: a guesser tests one
// password per wait whatever it sends, and a held login keeps its place.
//
// Two kinds of station are not held, so failures they did not make never
// keep the operator out:
// - a station address that logged in as the account before and has not
//   failed since but for a slip (see CTrustedStations), kept across
//   restarts when a file is given;
// - an address that failed no more logins lately than a person slips
//   (CTrustedStations::kSlipsKept): its login is tested at once, so a new
//   station that mistyped once or twice gets in with the right password
//   beside any guessing.  A guesser gets as many tests per address; from
//   then on its guesses wait in the account's line like all others.
// Neither ends a run of failures from other addresses, so a guesser gains
// nothing by them.
//
// IPv6 addresses are cheap: one host may hold a whole /64, and on an IPv6
// LAN the /64 is the whole site.  An address's standing is its own failures
// alone, as for IPv4.  Once failures as accounts came from
// kHostsCountedAsOne other addresses of its /64, an untrusted address of the
// /64 that has only slipped is no longer tested at once but takes a seat in
// the /64's fair line of the account: one test each fairTurnMs, addresses
// with fewer failures first.  A guesser with ever new addresses gets no more
// than that pace; a station beside it waits for the few seats ahead of it,
// never for the account's wait, and its own slips never make its /64 a
// guessing host.
//
// A name the server has no account for takes the very path an account's
// login takes, waits as long and costs its address as much: how soon the
// answer comes tells no one whether the name is an account.  Its record is
// one of the address records, so a crowd of names cannot grow the tables,
// and it never sets off the window's notice.  Address records beyond a
// bound make room by ending the run that failed longest ago.  A run of
// failures is logged when it begins and when it ends (by a login of the
// address that made it, or after a quiet spell); accountGuessed tells the
// server's window.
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
        // The pace of a guessing /64's fair line of an account.
        int fairTurnMs = 30;
    };
    // A login: the name it gives, the address it comes from, whether the
    // server has an account of that name.
    struct Attempt
    {
        QString account;
        QString address;
        bool known = false;
        // A digest of the account and the password tried (triedDigest);
        // empty when not known.
        QByteArray tried;
    };
    static const int kMaxAddressRecords = 4096;
    static constexpr int kHostsCountedAsOne = 16;

    explicit CLoginGuard(QObject *parent = nullptr);

    static void setDefaultTiming(const Timing &timing);
    // The trusted stations are read from the file and kept there from now on.
    void keepTrustedStationsIn(const QString &path) { m_stations.keepIn(path); }
    const Timing &timing() const { return m_timing; }
    // The record of the failures of an IPv6 address's /64 as accounts;
    // empty for an IPv4 address.
    static QString hostsOf(const QString &address);
    // What a failed login keeps of its password: a digest salted anew at
    // each start, so that the same wrong password sent again is known.
    static QByteArray triedDigest(const QString &account, const QString &password);

    // How long the connection's login must still wait; 0 when it is tested now.
    qint64 waitMs(QObject *connection, const Attempt &attempt);
    // The connection's login waits in its line; resume is called when its
    // turn has come (not when the connection is destroyed first).
    void hold(QObject *connection, const Attempt &attempt, std::function<void()> resume);
    // The connection's login is being tested: it leaves its line, and a
    // fair line's next turn is one pace away.
    void testing(QObject *connection, const Attempt &attempt);
    bool isHeld(QObject *connection) const { return m_holders.contains(connection); }
    // A trusted station (that may have slipped), an address that failed
    // more logins lately than a slip, one of a guessing /64, or none of them.
    CPendingPeers::Standing standingOf(const QString &address) const
    {
        if (m_stations.isStation(address))
            return CPendingPeers::Standing::Trusted;
        if (!hasOnlySlipped(address))
            return CPendingPeers::Standing::FailedLately;
        return isHostOfMany(address) ? CPendingPeers::Standing::NeighbourOfGuessers : CPendingPeers::Standing::Unknown;
    }
    // A failed login; the same wrong password sent again from the address
    // as its last one (a station retrying what it has stored, as after a
    // change of the password) tells a guesser nothing new and is no further
    // failure.
    void failed(const Attempt &attempt);
    void succeeded(const Attempt &attempt);
    bool isTrusted(const Attempt &attempt) const
    {
        return attempt.known && m_stations.isTrusted(attempt.account, attempt.address);
    }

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
        // Every failure came from firstAddress.
        bool oneAddress = true;
        // Of an address's record: the digest of its last failed login.
        QByteArray lastTried;
        // Of a /64's record: its addresses that failed (up to one more than
        // kHostsCountedAsOne: one of them may be the address asking).
        QSet<QString> hosts;
    };
    struct Holder
    {
        QString line;
        Attempt attempt;
        std::function<void()> resume;
        QMetaObject::Connection destroyed;
    };
    qint64 turnWaitMs(const Attempt &attempt) const;
    // The address failed no more logins lately than a person slips.
    bool hasOnlySlipped(const QString &address) const;
    // Failures as accounts came from kHostsCountedAsOne addresses of its
    // /64 other than itself.
    bool isHostOfMany(const QString &address) const;
    // The login takes a seat in its /64's fair line of the account.
    bool seatsInFairLine(const Attempt &attempt) const;
    int failuresOf(const QString &address) const;
    void leaveLine(QObject *connection);
    void scheduleHead(const QString &line);
    Run &addressRun(const QString &key);
    void fail(Run &run, const QString &key, const QString &address);
    // The key is taken by value: it may be the one in the record that ends.
    void end(QHash<QString, Run> &runs, QString key, const QString &how);
    void sweep(QHash<QString, Run> &runs);
    static QString accountKey(const QString &account) { return QStringLiteral("account \"%1\"").arg(account.left(64)); }
    // The record of an address's failures, under any name; the record of a
    // name the server has no account for, kept as an account's is but among
    // the bounded address records.
    static QString addressKey(const QString &address) { return QStringLiteral("address %1").arg(address); }
    static QString unknownNameKey(const QString &name) { return QStringLiteral("name \"%1\"").arg(name.left(64)); }
    // The record of the name's failures, the account's or the unknown name's.
    Run nameRunOf(const Attempt &attempt) const;
    static QString fairLineKey(const Attempt &attempt)
    {
        return QStringLiteral("fair line of %1 as %2").arg(hostsOf(attempt.address), accountKey(attempt.account));
    }
    QString lineOf(const Attempt &attempt) const;
    // Holds the connection in its line: addresses with fewer failures go
    // ahead of others in a fair line.
    void join(QList<QObject *> &line, QObject *connection, const Attempt &attempt) const;

    Timing m_timing;
    QHash<QString, Run> m_accountRuns;
    QHash<QString, Run> m_addressRuns;
    CTrustedStations m_stations;
    CDeadlineQueue m_turns;
    QHash<QString, QList<QObject *>> m_lines;
    QHash<QObject *, Holder> m_holders;
    // When each fair line's next test may be.
    QHash<QString, qint64> m_fairTurns;
    QBasicTimer m_sweepTimer;
    QElapsedTimer m_clock;
    CPeerLogThrottle m_beginLog;
    CPeerLogThrottle m_endLog;
};
