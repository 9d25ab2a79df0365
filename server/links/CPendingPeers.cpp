#include "CPendingPeers.h"

#include <QAbstractSocket>
#include <QPointer>
#include <QTimer>

#include <sys/ioctl.h>

CPendingPeers::CPendingPeers(const Limits &limits, QObject *parent)
    : QObject(parent)
    , m_limits(limits)
{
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
    return longestWaitingOfFullest(address);
}

QObject *CPendingPeers::longestWaiting(const std::function<bool(const Waiting &)> &among) const
{
    QObject *oldest = nullptr;
    quint64 arrival = 0;
    bool oldestSilent = false;
    for (auto it = m_waiting.cbegin(); it != m_waiting.cend(); ++it) {
        if (!among(it.value()))
            continue;
        const bool silent = !m_inputCheck || !m_inputCheck(it.key());
        const bool better = !oldest || (silent && !oldestSilent)
                            || (silent == oldestSilent && it.value().arrival < arrival);
        if (better) {
            oldest = it.key();
            arrival = it.value().arrival;
            oldestSilent = silent;
        }
    }
    return oldest;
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
    m_waiting.insert(connection, Waiting{address, ++m_nArrivals});
    ++m_perAddress[address];
    connect(connection, &QObject::destroyed, this, &CPendingPeers::remove);
    QPointer<CPendingPeers> self(this);
    QTimer::singleShot(m_limits.deadlineMs, connection, [self, connection] {
        if (self && self->contains(connection))
            emit self->expired(connection);
    });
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
}
