#include "CClientFanOut.h"

#include "CClient.h"
#include "CClientFrame.h"
#include "CEventProcess.h"

CClientFanOut::CClientFanOut(CEventProcess *router)
    : QObject(router)
{
    connect(router, &CEventProcess::sendEventToClient, this, &CClientFanOut::send);
}

CClientFanOut *CClientFanOut::of(CEventProcess *router)
{
    if (auto *existing = router->findChild<CClientFanOut *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new CClientFanOut(router);
}

void CClientFanOut::add(CClient *client)
{
    m_clients.append(client);
}

void CClientFanOut::remove(CClient *client)
{
    m_clients.removeAll(client);
}

void CClientFanOut::send(int kind, const QVariant &data, const QString &user)
{
    const QString command = CClient::commandOfKind(kind);
    if (command.isEmpty())
        return;
    CClientFrame frame(command, data);
    // A send may close a client: the list is walked as it was.
    const QList<QPointer<CClient>> clients = m_clients;
    for (const QPointer<CClient> &client : clients) {
        if (client)
            client->sendShared(kind, user, frame);
    }
}
