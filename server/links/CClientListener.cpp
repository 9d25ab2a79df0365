#include "CClientListener.h"

#include "CClient.h"

#include <QTcpSocket>

CClientListener::CClientListener(CEventProcess *router, QObject *clientParent, QObject *parent)
    : QTcpServer(parent)
    , m_pRouter(router)
    , m_pClientParent(clientParent)
{
    connect(this, &QTcpServer::newConnection, this, &CClientListener::acceptPending);
}

int CClientListener::clientCount()
{
    m_listClients.removeAll(nullptr);
    return int(m_listClients.size());
}

void CClientListener::acceptPending()
{
    while (QTcpSocket *socket = nextPendingConnection()) {
        if (clientCount() >= m_nMaxClients) {
            if (m_refusalLog.admit())
                qWarning("Client connection from %s refused: %d clients connected already "
                         "(%d more refused since the last note)",
                         qPrintable(socket->peerAddress().toString()), m_nMaxClients,
                         m_refusalLog.takeSuppressed());
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto *client = new CClient(m_pClientParent, m_pRouter);
        client->setSocket(socket);
        m_listClients.append(client);
        emit clientAccepted(client);
    }
}
