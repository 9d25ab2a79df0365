#pragma once

#include "CAcceptTurns.h"
#include "CClientLogThrottles.h"
#include "CLoginGuard.h"
#include "CLogThrottle.h"
#include "CPendingPeers.h"
#include "ListenBacklog.h"

#include <QList>
#include <QPointer>
#include <QSharedPointer>

#include <QTcpServer>

class CClient;
class CEventProcess;

// The monitoring clients' port: every accepted connection becomes a CClient
// owned by the given parent.  A connection that has not logged in is a
// stranger: it must log in within a deadline, and strangers have their own
// cap and a smaller one per address, so idle or hostile peers can neither
// take the server's memory and sockets nor the operators' places; a full
// pool of strangers makes room for a newcomer (see CPendingPeers).  The
// operators' connections (those that logged in) have the larger cap; a
// connection leaves its count the moment it closes.
class CClientListener : public QTcpServer
{
    Q_OBJECT

public:
    static const int kDefaultMaxClients = 64;

    CClientListener(CEventProcess *router, QObject *clientParent, QObject *parent = nullptr);
    // Closes every client while its socket is whole: the sockets are the
    // listener's children and would otherwise tell their clients of the
    // close from their own destructors.
    ~CClientListener() override;

    // Listens with a backlog that holds a crowd of reconnecting strangers.
    bool listen(const QHostAddress &address = QHostAddress::Any, quint16 port = 0)
    {
        return listenWithLargeBacklog(*this, address, port);
    }

    void setMaxClients(int count) { m_nMaxClients = count; }
    int maxClients() const { return m_nMaxClients; }
    void setStrangerLimits(const CPendingPeers::Limits &limits) { m_strangers.setLimits(limits); }
    const CPendingPeers::Limits &strangerLimits() const { return m_strangers.limits(); }
    // Open connections, logged in or not.
    int clientCount();
    // Open connections that have logged in.
    int operatorCount();
    // Open connections that have not logged in yet.
    int strangerCount() const { return m_strangers.count(); }
    // The slowing down of failed logins across every connection.
    CLoginGuard *loginGuard() const { return m_pLoginGuard.data(); }

protected:
    // A connection its peer already closed or reset, or one beyond the
    // operators' cap, is closed at once with no object made for it (see
    // CAcceptTurns): a crowd that connects and resets costs the server a few
    // system calls each, and the system's queue drains fast enough that an
    // operator's connection is not kept waiting behind it.
    void incomingConnection(qintptr descriptor) override;

signals:
    // A new client, its socket set; the receiver wires it up before it reads.
    void clientAccepted(CClient *client);

private:
    void take(QTcpSocket *socket, const QString &peer);
    void closeStranger(QObject *connection);
    // The stranger is closed; unwanted, its address gives up its places
    // first for a while (CPendingPeers::giveUp).
    void giveUpStranger(QObject *connection, CPeerLogThrottle CClientLogThrottles::*log, const QString &reason,
                        bool unwanted = true);
    void forget(CClient *client);

    CEventProcess *m_pRouter;
    QObject *m_pClientParent;
    int m_nMaxClients = kDefaultMaxClients;
    QList<QPointer<CClient>> m_listClients;
    CPendingPeers m_strangers;
    QSharedPointer<CClientLogThrottles> m_pLogThrottles;
    QSharedPointer<CLoginGuard> m_pLoginGuard;
    CAcceptTurns *m_turns;
};
