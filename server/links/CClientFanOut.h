#pragma once

#include "CClientFrame.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

class CClient;
class CEvent;
class CEventProcess;

// Hands every message the router sends to the clients to each client, made
// once (CClientFrame): however many clients there are, an event is written
// as JSON once.  Each client takes it or not (its user, its login list)
// and queues it in its own outbox; what a client cannot take holds up no
// other client.  The login lists' events are made once too: every client
// whose list tells an event as it is gets the same frame.  One per router,
// made with the first client.
class CClientFanOut : public QObject
{
    Q_OBJECT

public:
    static CClientFanOut *of(CEventProcess *router);

    void add(CClient *client);
    void remove(CClient *client);
    // The frame of an event a login list tells.
    CClientFrame &listFrame(const CEvent &event);

private:
    explicit CClientFanOut(CEventProcess *router);
    void send(int kind, const QVariant &data, const QString &user);

    QList<QPointer<CClient>> m_clients;
    // By every field of the event a frame or the window's line shows;
    // dropped whole when it grows past a bound.
    QHash<QByteArray, CClientFrame> m_listFrames;
};
