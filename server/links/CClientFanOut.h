#pragma once

#include "CClientFrame.h"
#include "CCurrentEvents.h"
#include "CListPage.h"
#include "CLoginList.h"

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
// other client.  What is the same for every client (the message's kind,
// whether it is for every user, the window's line) is asked once for all
// of them, not once for each.  The login lists' events are made once too: every client
// whose list tells an event as it is gets the same frame.  One per router,
// made with the first client.
class CClientFanOut : public QObject
{
    Q_OBJECT

public:
    static CClientFanOut *of(CEventProcess *router);

    void add(CClient *client);
    void remove(CClient *client);
    // The frame of an event a login list tells that is no current entry
    // (its markers, the links' verdicts).
    CClientFrame &listFrame(const CEvent &event);
    // The frame of a current entry a login list tells.  Found by the
    // entry's serial alone: an entry never changes, a state that comes
    // again or changes is a new entry with a serial of its own, and no
    // serial is taken twice (CCurrentEvents).  A frame is valid until the
    // next one is asked for.
    CClientFrame &entryFrame(CCurrentEvents::Serial serial, const CEvent &event);
    // The page of a login list that tells these entries: made once for every
    // client whose list takes the same entries at its turn.
    CListPage listPage(const QVector<CLoginList::Taken> &entries);

signals:
    // An event went out to that many clients: the window's traffic shows
    // it once for each of them, told once for all.
    void eEventSent(const QVariant &data, const QString &text, int clients);

private:
    explicit CClientFanOut(CEventProcess *router);
    void send(int kind, const QVariant &data, const QString &user);

    QList<QPointer<CClient>> m_clients;
    // By every field of the event a frame or the window's line shows;
    // dropped whole when it grows past a bound.
    QHash<QByteArray, CClientFrame> m_listFrames;
    // By the entry's serial, bounded alike.
    QHash<CCurrentEvents::Serial, CClientFrame> m_entryFrames;
    // The pages made last, newest first: the clients that log in together
    // take their lists' pages at the same turns.
    QList<CListPage> m_pages;
};
