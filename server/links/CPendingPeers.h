#pragma once

#include <QHash>
#include <QObject>
#include <QString>

// How many strangers may wait, from one address and in all, and for how long.
struct PendingPeerLimits
{
    int maxPending = 32;
    int maxPerAddress = 8;
    int deadlineMs = 5000;
};

// Connections that have not yet shown they are wanted (a client before its
// login, a query before its request): a stranger holds one of them only for
// a deadline, and strangers together hold no more than their own cap, and no
// more than a smaller cap from any one address.  The places of those who
// did show it (logged-in operators, queries being answered) are counted
// elsewhere and never taken by strangers.
class CPendingPeers : public QObject
{
    Q_OBJECT

public:
    using Limits = PendingPeerLimits;
    enum Verdict { Admitted, Full, FullForAddress };

    explicit CPendingPeers(const Limits &limits = Limits(), QObject *parent = nullptr);

    void setLimits(const Limits &limits) { m_limits = limits; }
    const Limits &limits() const { return m_limits; }

    // Whether one more connection from the address may wait.
    Verdict verdictFor(const QString &address) const;
    // The connection waits from now on; expired is emitted when the deadline
    // passes before it leaves.  Its destruction makes it leave.
    void add(QObject *connection, const QString &address);
    // It has shown it is wanted, or it has closed.
    void remove(QObject *connection);

    bool contains(QObject *connection) const { return m_addresses.contains(connection); }
    int count() const { return int(m_addresses.size()); }
    int countFrom(const QString &address) const { return m_perAddress.value(address); }
    QString addressOf(QObject *connection) const { return m_addresses.value(connection); }

signals:
    void expired(QObject *connection);

private:
    Limits m_limits;
    QHash<QObject *, QString> m_addresses;
    QHash<QString, int> m_perAddress;
};
