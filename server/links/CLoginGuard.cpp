/*
 * Slows down password guessing by making failed logins wait longer and longer. Failures are
 * counted in runs, by address, by account or unknown name, and by IPv6 /64, and each run has a
 * moment until which further attempts wait. A login that waitMs() delays is kept by hold() in a
 * line, where only the head has a deadline; when it passes, the stored resume function is called.
 * testing() takes a login out of its line, and failed() or succeeded() then updates the runs.
 * Times are milliseconds of m_clock, and one sweep timer clears what has expired.
 */
#include "CLoginGuard.h"

#include "COperationLog.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QTimerEvent>

#include <iterator>

namespace {
CLoginGuard::Timing &defaultTiming()
{
    static CLoginGuard::Timing timing;
    return timing;
}
} // namespace

CLoginGuard::CLoginGuard(QObject *parent)
    : QObject(parent)
    , m_timing(defaultTiming())
    , m_turns(this)
{
    m_clock.start();
    // The holder stays in its line while it is asked again: a login whose
    // wait grew meanwhile keeps its place.
    connect(&m_turns, &CDeadlineQueue::due, this, [this](QObject *connection) {
        const auto it = m_holders.constFind(connection);
        if (it == m_holders.cend())
            return;
        // Called through a copy: resuming may take the connection out of its line, which erases
        // the holder and the function stored in it.
        const std::function<void()> resume = it->resume;
        if (resume)
            resume();
    });
}

void CLoginGuard::setDefaultTiming(const Timing &timing)
{
    // Each guard copies the timing when it is constructed, so this reaches only guards made
    // afterwards.
    defaultTiming() = timing;
}

QString CLoginGuard::hostsOf(const QString &address)
{
    const QHostAddress host(address);
    if (host.protocol() != QAbstractSocket::IPv6Protocol)
        return QString();
    // Clearing the last eight bytes gives all addresses of one /64 the same key. An address that
    // is not IPv6 has no such group and gets an empty string.
    Q_IPV6ADDR bytes = host.toIPv6Address();
    for (int i = 8; i < 16; ++i)
        bytes[i] = 0;
    return QStringLiteral("hosts of %1/64").arg(QHostAddress(bytes).toString());
}

// A seat in a fair line waits for the line's pace only: not for the
// account's wait, which the guessers made.
qint64 CLoginGuard::turnWaitMs(const Attempt &attempt) const
{
    qint64 until = 0;
    if (seatsInFairLine(attempt)) {
        until = m_fairTurns.value(fairLineKey(attempt));
    } else {
        until = m_addressRuns.value(addressKey(attempt.address)).until;
        // The later of the two moments counts, so changing the address does not escape the name's
        // wait, nor changing the name the address's.
        until = qMax(until, nameRunOf(attempt).until);
    }
    return qMax<qint64>(0, until - m_clock.elapsed());
}

CLoginGuard::Run CLoginGuard::nameRunOf(const Attempt &attempt) const
{
    // Names without an account share the bounded table of the addresses, so invented names cannot
    // grow the account table.
    return attempt.known ? m_accountRuns.value(accountKey(attempt.account))
                         : m_addressRuns.value(unknownNameKey(attempt.account));
}

bool CLoginGuard::isHostOfMany(const QString &address) const
{
    const QString hosts = hostsOf(address);
    if (hosts.isEmpty())
        return false;
    const QSet<QString> &failed = m_addressRuns.value(hosts).hosts;
    // The asking address is left out of the count, so its own failures never make it a host of
    // many.
    return failed.size() - (failed.contains(address) ? 1 : 0) >= kHostsCountedAsOne;
}

int CLoginGuard::failuresOf(const QString &address) const
{
    return m_addressRuns.value(addressKey(address)).failures;
}

bool CLoginGuard::hasOnlySlipped(const QString &address) const
{
    return failuresOf(address) <= CTrustedStations::kSlipsKept;
}

bool CLoginGuard::seatsInFairLine(const Attempt &attempt) const
{
    return hasOnlySlipped(attempt.address) && isHostOfMany(attempt.address);
}

// The line depends on the failures so far, so the same login can belong to another line when it is
// asked again.
QString CLoginGuard::lineOf(const Attempt &attempt) const
{
    return seatsInFairLine(attempt) ? fairLineKey(attempt) : accountKey(attempt.account);
}

// 0 means the login may be tested now. An address with few failures goes through at once, unless
// many other hosts of its /64 have failed; then it takes a seat in the fair line. Behind another
// login the answer is at least 1, even when its own wait has passed.
qint64 CLoginGuard::waitMs(QObject *connection, const Attempt &attempt)
{
    if (isTrusted(attempt) || (hasOnlySlipped(attempt.address) && !isHostOfMany(attempt.address)))
        return 0;
    const qint64 wait = turnWaitMs(attempt);
    const QList<QObject *> line = m_lines.value(lineOf(attempt));
    // Behind others of its line it waits for their tests first.
    if (!line.isEmpty() && line.first() != connection)
        return qMax<qint64>(1, wait);
    return wait;
}

void CLoginGuard::hold(QObject *connection, const Attempt &attempt, std::function<void()> resume)
{
    const QString line = lineOf(attempt);
    auto it = m_holders.find(connection);
    // A login held again in the same line keeps its place; one whose line changed leaves the old
    // line and joins the new one as a newcomer.
    if (it != m_holders.end() && it->line != line) {
        leaveLine(connection);
        it = m_holders.end();
    }
    if (it == m_holders.end()) {
        Holder holder{line, attempt, {}, {}};
        // A connection that closes while held must leave, or its line would wait for a head that
        // never comes to its test.
        holder.destroyed = connect(connection, &QObject::destroyed, this, [this, connection] {
            leaveLine(connection);
        });
        it = m_holders.insert(connection, holder);
        join(m_lines[line], connection, attempt);
    }
    // Stored before the scheduling, which reads the attempt from the holder when this connection
    // is the head.
    it->attempt = attempt;
    it->resume = std::move(resume);
    scheduleHead(line);
}

// An account's line is first come, first served. A fair line puts fewer failures first, and equals
// in order of arrival: with failures 2, 0, 1 waiting, a newcomer with 0 goes third, behind the
// head and the earlier 0.
void CLoginGuard::join(QList<QObject *> &line, QObject *connection, const Attempt &attempt) const
{
    if (!seatsInFairLine(attempt)) {
        line.append(connection);
        return;
    }
    // The head keeps its turn: its test may be under way.
    const int failures = failuresOf(attempt.address);
    int at = line.size();
    while (at > 1 && failuresOf(m_holders.value(line.at(at - 1)).attempt.address) > failures)
        --at;
    line.insert(at, connection);
}

void CLoginGuard::testing(QObject *connection, const Attempt &attempt)
{
    leaveLine(connection);
    if (seatsInFairLine(attempt)) {
        // The next login of this fair line waits fairTurnMs from now, whether this test succeeds
        // or not.
        m_fairTurns.insert(fairLineKey(attempt), m_clock.elapsed() + m_timing.fairTurnMs);
        if (!m_sweepTimer.isActive())
            m_sweepTimer.start(qMax(1000, m_timing.quietMs / 4), this);
    }
}

void CLoginGuard::leaveLine(QObject *connection)
{
    const auto it = m_holders.find(connection);
    if (it == m_holders.end())
        return;
    // Copied because the holder is erased before the line's name is last used.
    const QString line = it->line;
    disconnect(it->destroyed);
    m_holders.erase(it);
    m_turns.remove(connection);
    auto queue = m_lines.find(line);
    if (queue == m_lines.end())
        return;
    // Only a departing head passes the turn on; when another leaves, the head's deadline stands.
    const bool wasHead = !queue->isEmpty() && queue->first() == connection;
    queue->removeOne(connection);
    if (queue->isEmpty())
        m_lines.erase(queue);
    else if (wasHead)
        scheduleHead(line);
}

// The first of a line is asked again when its wait is over; the others wait
// for it.
void CLoginGuard::scheduleHead(const QString &line)
{
    const QList<QObject *> queue = m_lines.value(line);
    if (queue.isEmpty())
        return;
    QObject *head = queue.first();
    // Replaces the head's earlier deadline, so a wait that has changed meanwhile takes effect.
    m_turns.add(head, turnWaitMs(m_holders.value(head).attempt));
}

QByteArray CLoginGuard::triedDigest(const QString &account, const QString &password)
{
    // Made once per process, so digests of different runs of the server cannot be compared. The
    // newline in the hashed text keeps account and password apart: "ab" with "c" differs from "a"
    // with "bc".
    static const QByteArray salt = QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    return QCryptographicHash::hash(salt + account.toUtf8() + '\n' + password.toUtf8(), QCryptographicHash::Sha256);
}

void CLoginGuard::failed(const Attempt &attempt)
{
    const QString addressRecord = addressKey(attempt.address);
    // The same login tried again by one address is not a new guess, so a client that keeps
    // repeating a wrong password does not lengthen its wait. Only the last one is remembered: A,
    // A, B, A counts as three failures. An empty digest counts every time.
    if (!attempt.tried.isEmpty()) {
        const auto last = m_addressRuns.constFind(addressRecord);
        if (last != m_addressRuns.cend() && last->lastTried == attempt.tried)
            return;
    }
    m_stations.failed(attempt.address);
    if (attempt.known) {
        const QString key = accountKey(attempt.account);
        fail(m_accountRuns[key], key, attempt.address);
    } else {
        const QString key = unknownNameKey(attempt.account);
        fail(addressRun(key), key, attempt.address);
    }
    const QString hosts = hostsOf(attempt.address);
    if (!hosts.isEmpty()) {
        Run &run = addressRun(hosts);
        // The set may hold one address more than the threshold, so that isHostOfMany() still
        // reaches it after leaving out the asking address; beyond that it does not grow.
        if (run.hosts.size() <= kHostsCountedAsOne)
            run.hosts.insert(attempt.address);
        fail(run, hosts, attempt.address);
    }
    // Fetched after the other runs are finished with, since addressRun() may end a run to make
    // room and so invalidate a reference taken earlier.
    Run &own = addressRun(addressRecord);
    fail(own, addressRecord, attempt.address);
    own.lastTried = attempt.tried;
    // Sweeps come every quarter of the quiet time but at least a second apart: a quietMs of 60000
    // gives 15000.
    if (!m_sweepTimer.isActive())
        m_sweepTimer.start(qMax(1000, m_timing.quietMs / 4), this);
}

// A crowd of addresses cannot grow the table: beyond the bound the run that
// failed longest ago ends.
CLoginGuard::Run &CLoginGuard::addressRun(const QString &key)
{
    // A key already in the table never pushes another out. Quiet runs are swept first, and the
    // search through the whole table happens only if that freed nothing.
    if (!m_addressRuns.contains(key) && m_addressRuns.size() >= kMaxAddressRecords) {
        sweep(m_addressRuns);
        if (m_addressRuns.size() >= kMaxAddressRecords) {
            auto oldest = m_addressRuns.cbegin();
            for (auto it = m_addressRuns.cbegin(); it != m_addressRuns.cend(); ++it) {
                if (it->lastFailure < oldest->lastFailure)
                    oldest = it;
            }
            end(m_addressRuns, oldest.key(), QStringLiteral("to make room for another address"));
        }
    }
    return m_addressRuns[key];
}

void CLoginGuard::fail(Run &run, const QString &key, const QString &address)
{
    const qint64 now = m_clock.elapsed();
    if (run.failures == 0) {
        run.began = now;
        run.firstAddress = address;
        if (m_beginLog.admit(key))
            qCDebug(lcOperation, "Failed logins as %s begin, from %s (%d more runs began since the last note)",
                    qPrintable(key), qPrintable(address), m_beginLog.takeSuppressed(key));
    }
    // Once a second address has failed the flag stays false, so a login from the first address no
    // longer ends the run.
    run.oneAddress = run.oneAddress && address == run.firstAddress;
    run.lastAddress = address;
    run.lastFailure = now;
    // With a first delay of 1000 and a maximum of 60000 the waits are 1, 2, 4 seconds and so on,
    // and 60 from the seventh failure. The limit of 16 doublings keeps the shift from overflowing
    // in a long run.
    const int doublings = qMin(run.failures, 16);
    run.until = now + qMin<qint64>(qint64(m_timing.firstDelayMs) << doublings, m_timing.maxDelayMs);
    ++run.failures;
    // Equality makes the signal go out once in a run. The slice drops nine characters in front and
    // one at the end, so a key of 13 characters gives the 3 between.
    if (run.failures == m_timing.noticeAfter && key.startsWith(QLatin1String("account ")))
        emit accountGuessed(key.mid(9, key.size() - 10), run.failures, true);
}

// A login ends the runs its own address made: a person who mistyped is not
// kept waiting afterwards, but guessers elsewhere stay as slow as before.
void CLoginGuard::succeeded(const Attempt &attempt)
{
    m_stations.loggedIn(attempt.account, attempt.address);
    const QString how = QStringLiteral("by a login from %1").arg(attempt.address);
    const auto endIfItsOwn = [&](QHash<QString, Run> &runs, const QString &key) {
        const auto run = runs.constFind(key);
        if (run != runs.cend() && run->oneAddress && run->firstAddress == attempt.address)
            end(runs, key, how);
    };
    endIfItsOwn(m_accountRuns, accountKey(attempt.account));
    // The other addresses of its /64 may still be guessing; this one is no
    // guesser.
    endIfItsOwn(m_addressRuns, hostsOf(attempt.address));
    const auto hosts = m_addressRuns.find(hostsOf(attempt.address));
    if (hosts != m_addressRuns.end())
        hosts->hosts.remove(attempt.address);
    // The address's own run ends without that test, since its failures all came from this address.
    end(m_addressRuns, addressKey(attempt.address), how);
}

// The key is taken by value because callers may pass the one stored in the table, which the
// erasing destroys.
void CLoginGuard::end(QHash<QString, Run> &runs, QString key, const QString &how)
{
    const auto it = runs.find(key);
    if (it == runs.end())
        return;
    // The run is copied and erased before the signal, so a slot that calls back into the guard
    // finds it gone already.
    const Run run = it.value();
    runs.erase(it);
    if (m_endLog.admit(key))
        qCDebug(lcOperation,
                "Failed logins as %s ended %s: %d failed in %lld s, from %s first and %s last "
                "(%d more runs ended since the last note)",
                qPrintable(key), qPrintable(how), run.failures, (run.lastFailure - run.began) / 1000,
                qPrintable(run.firstAddress), qPrintable(run.lastAddress), m_endLog.takeSuppressed(key));
    // Only a run that reached the notice threshold announces its end, matching the signal fail()
    // sent when it got there.
    if (run.failures >= m_timing.noticeAfter && key.startsWith(QLatin1String("account ")))
        emit accountGuessed(key.mid(9, key.size() - 10), run.failures, false);
}

// Runs that have been quiet long enough end; a held login is not a failure.
void CLoginGuard::sweep(QHash<QString, Run> &runs)
{
    const qint64 now = m_clock.elapsed();
    // Keys are collected first because end() erases from the table being walked.
    QStringList quiet;
    for (auto it = runs.cbegin(); it != runs.cend(); ++it) {
        if (now - it->lastFailure >= m_timing.quietMs)
            quiet << it.key();
    }
    for (const QString &key : qAsConst(quiet))
        end(runs, key, QStringLiteral("after %1 s without one").arg(m_timing.quietMs / 1000));
}

void CLoginGuard::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_sweepTimer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    sweep(m_accountRuns);
    sweep(m_addressRuns);
    const qint64 now = m_clock.elapsed();
    // Fair turns already past no longer delay anyone, so dropping them only frees their entries.
    for (auto it = m_fairTurns.begin(); it != m_fairTurns.end();)
        it = it.value() <= now ? m_fairTurns.erase(it) : std::next(it);
    // With nothing left to expire the timer rests; failed() and testing() start it again.
    if (m_accountRuns.isEmpty() && m_addressRuns.isEmpty() && m_fairTurns.isEmpty())
        m_sweepTimer.stop();
}
