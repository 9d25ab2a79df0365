#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

class CClient;
class CEventProcess;

// Hands every message the router sends to the clients to each client, made
// once (CClientFrame): however many clients there are, an event is written
// as JSON once.  Each client takes it or not (its user, its login list)
// and queues it in its own outbox; what a client cannot take holds up no
// other client.  One per router, made with the first client.
class CClientFanOut : public QObject
{
    Q_OBJECT

public:
    static CClientFanOut *of(CEventProcess *router);

    void add(CClient *client);
    void remove(CClient *client);

private:
    explicit CClientFanOut(CEventProcess *router);
    void send(int kind, const QVariant &data, const QString &user);

    QList<QPointer<CClient>> m_clients;
};
