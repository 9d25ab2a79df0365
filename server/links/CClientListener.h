#pragma once

#include "CLogThrottle.h"

#include <QList>
#include <QPointer>
#include <QTcpServer>

class CClient;
class CEventProcess;

// The monitoring clients' port: every accepted connection becomes a CClient
// owned by the given parent, up to a number of connections at once; a
// connection beyond it is closed at once, so idle or hostile peers cannot
// take the server's memory and sockets.
class CClientListener : public QTcpServer
{
    Q_OBJECT

public:
    static const int kDefaultMaxClients = 64;

    CClientListener(CEventProcess *router, QObject *clientParent, QObject *parent = nullptr);

    void setMaxClients(int count) { m_nMaxClients = count; }
    int maxClients() const { return m_nMaxClients; }
    // Connections that still have their CClient.
    int clientCount();

signals:
    // A new client, its socket set; the receiver wires it up before it reads.
    void clientAccepted(CClient *client);

private:
    void acceptPending();

    CEventProcess *m_pRouter;
    QObject *m_pClientParent;
    int m_nMaxClients = kDefaultMaxClients;
    QList<QPointer<CClient>> m_listClients;
    CLogThrottle m_refusalLog;
};
