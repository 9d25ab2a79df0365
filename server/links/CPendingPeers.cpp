#include "CPendingPeers.h"

#include <QAbstractSocket>

#include <sys/ioctl.h>

#include <iterator>
#include <tuple>

namespace {
const int kMaxSuspects = 4096;
} // namespace

CPendingPeers::CPendingPeers(const Limits &limits, QObject *parent)
    : QObject(parent)
    , m_limits(limits)
    , m_deadlines(this)
{
    m_clock.start();
    connect(&m_deadlines, &CDeadlineQueue::due, this, [this](QObject *connection) {
        if (contains(connection))
            emit expired(connection);
    });
}

bool CPendingPeers::isSuspect(const QString &address) const
{
    const auto it = m_suspects.constFind(address);
    return it != m_suspects.cend() && m_clock.elapsed() - it.value() < m_limits.suspectMs;
}

void CPendingPeers::giveUp(QObject *connection)
{
    const auto it = m_waiting.constFind(connection);
    if (it == m_waiting.cend())
        return;
    forgetPastSuspects();
    // A crowd of addresses cannot grow the table: it starts again.
    if (m_suspects.size() >= kMaxSuspects && !m_suspects.contains(it.value().address))
        m_suspects.clear();
    m_suspects.insert(it.value().address, m_clock.elapsed());
    remove(connection);
}

// Once a suspicion's length, the addresses whose suspicion is over are let
// go: what a crowd left behind does not stay with the server.
void CPendingPeers::forgetPastSuspects()
{
    const qint64 now = m_clock.elapsed();
    if (now - m_lastSuspectSweep < m_limits.suspectMs)
        return;
    m_lastSuspectSweep = now;
    for (auto it = m_suspects.begin(); it != m_suspects.end();)
        it = now - it.value() >= m_limits.suspectMs ? m_suspects.erase(it) : std::next(it);
}

bool CPendingPeers::hasRoomFor(const QString &address) const
{
    return count() < m_limits.maxPending && countFrom(address) < m_limits.maxPerAddress;
}

bool CPendingPeers::hasUnreadInput(const QAbstractSocket *socket)
{
    if (!socket)
        return false;
    if (socket->bytesAvailable() > 0)
        return true;
    int queued = 0;
    return socket->socketDescriptor() >= 0 && ::ioctl(int(socket->socketDescriptor()), FIONREAD, &queued) == 0
           && queued > 0;
}

QObject *CPendingPeers::placeFor(const QString &address) const
{
    if (hasRoomFor(address))
        return nullptr;
    // An address at its cap makes room from its own connections only, so
    // one address never takes another's place.
    if (countFrom(address) >= m_limits.maxPerAddress)
        return longestWaiting([&address](const Waiting &waiting) { return waiting.address == address; });
    QObject *chosen = longestWaitingOfFullest(address);
    // A newcomer never takes the place of a trusted station's connection.
    if (chosen && standing(address) < Standing::Trusted
        && standing(m_waiting.value(chosen).address) == Standing::Trusted)
        return nullptr;
    return chosen;
}

CPendingPeers::Standing CPendingPeers::standing(const QString &address) const
{
    const Standing known = m_standingCheck ? m_standingCheck(address) : Standing::Unknown;
    if (known == Standing::Trusted)
        return known;
    return isSuspect(address) ? Standing::FailedLately : known;
}

QObject *CPendingPeers::longestWaiting(const std::function<bool(const Waiting &)> &among) const
{
    // Ranked: lowest standing first, of one standing an address given up
    // lately (a guesser's churning crowd) before one that only failed (a
    // station whose login waits its turn), silent before speaking, longest
    // waiting.
    const auto rank = [this](QObject *connection, const Waiting &waiting) {
        const bool justTaken = m_clock.elapsed() - waiting.arrivedAt < kSpeakingGraceMs;
        const bool silent = !justTaken && (!m_inputCheck || !m_inputCheck(connection));
        return std::make_tuple(int(standing(waiting.address)), isSuspect(waiting.address) ? 0 : 1, silent ? 0 : 1,
                               waiting.arrival);
    };
    QObject *chosen = nullptr;
    std::tuple<int, int, int, quint64> chosenRank;
    for (auto it = m_waiting.cbegin(); it != m_waiting.cend(); ++it) {
        if (!among(it.value()))
            continue;
        const auto itsRank = rank(it.key(), it.value());
        if (!chosen || itsRank < chosenRank) {
            chosen = it.key();
            chosenRank = itsRank;
        }
    }
    return chosen;
}

// The newcomer counts with its own address: an address that would hold as
// many as the fullest is among the fullest.
QObject *CPendingPeers::longestWaitingOfFullest(const QString &newcomer) const
{
    int most = countFrom(newcomer) + 1;
    for (const int held : m_perAddress)
        most = qMax(most, held);
    return longestWaiting([this, &newcomer, most](const Waiting &waiting) {
        return countFrom(waiting.address) + (waiting.address == newcomer ? 1 : 0) == most;
    });
}

void CPendingPeers::add(QObject *connection, const QString &address)
{
    if (!connection || contains(connection))
        return;
    m_waiting.insert(connection, Waiting{address, ++m_nArrivals, m_clock.elapsed()});
    ++m_perAddress[address];
    connect(connection, &QObject::destroyed, this, &CPendingPeers::remove);
    m_deadlines.add(connection, m_limits.deadlineMs);
}

void CPendingPeers::remove(QObject *connection)
{
    const auto it = m_waiting.find(connection);
    if (it == m_waiting.end())
        return;
    const QString address = it.value().address;
    m_waiting.erase(it);
    if (--m_perAddress[address] <= 0)
        m_perAddress.remove(address);
    disconnect(connection, &QObject::destroyed, this, &CPendingPeers::remove);
    m_deadlines.remove(connection);
}
