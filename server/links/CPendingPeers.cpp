#include "CPendingPeers.h"

#include <QPointer>
#include <QTimer>

CPendingPeers::CPendingPeers(const Limits &limits, QObject *parent)
    : QObject(parent)
    , m_limits(limits)
{
}

CPendingPeers::Verdict CPendingPeers::verdictFor(const QString &address) const
{
    if (count() >= m_limits.maxPending)
        return Full;
    if (countFrom(address) >= m_limits.maxPerAddress)
        return FullForAddress;
    return Admitted;
}

void CPendingPeers::add(QObject *connection, const QString &address)
{
    if (!connection || contains(connection))
        return;
    m_addresses.insert(connection, address);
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
    const auto it = m_addresses.find(connection);
    if (it == m_addresses.end())
        return;
    const QString address = it.value();
    m_addresses.erase(it);
    if (--m_perAddress[address] <= 0)
        m_perAddress.remove(address);
    disconnect(connection, &QObject::destroyed, this, &CPendingPeers::remove);
}
