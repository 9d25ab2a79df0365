#pragma once

#include "CCurrentEvents.h"
#include "CEvent.h"

#include <QList>
#include <QSet>
#include <QVector>

class CEventProcess;

// What one client is sent of the server's current state after its login,
// and how that list and the live events share the boundary between them.
//
// From the login answer until the list opens, live events wait for the list
// instead: what of them is still current is in it.  When the list opens the
// links' states go out at once; the entries are taken a batch at a time,
// the fire alarms first, each only if it is still current at that moment,
// as it is then.  An entry that went out live meanwhile is not sent again by
// the list, and a live telling of an entry the list already sent is not
// sent again either: every entry reaches the client once.
//
// The list is the state as the routing left it at one step; a live event
// of the current state that the routing sent at that step or before (it
// waited in the pacer) is in the list already, and told after the list it
// would set the client back (a fault's stale restoration after the list
// holds the fault that came again).  Events that are no part of the
// current state (a silence, a mode change, a time set) always go through.
class CLoginList
{
public:
    explicit CLoginList(const CEventProcess *router);

    // The login was answered: live events wait for the list.
    void awaitOpening();
    // What goes out when the list opens: its opening marker, the links'
    // states, and the closing marker when nothing is current.
    QList<CEvent> open();
    // An entry taken for the client: the event is the router's own, valid
    // until the routing runs again, so it is made into bytes at once.
    struct Taken
    {
        CCurrentEvents::Serial serial = 0;
        const CEvent *event = nullptr;
    };
    struct Batch
    {
        QVector<Taken> entries;
        // The list is through: its closing marker follows the entries.
        bool closes = false;
    };
    // The next entries that are still current, at most the count given.
    Batch takeBatch(int count);
    bool hasPending() const { return m_next < m_pending.size(); }
    // Its next entries are fire alarms, as far as the last batch tells:
    // the list tells them first.
    bool tellsFires() const { return hasPending() && m_tellsFires; }
    // Whether a live event the router sends now goes to this client.
    bool admitLive();
    // The user left: nothing more of the list, live events as before a login.
    void stop();

private:
    enum class Stage { Idle, Awaiting, Listing };

    const CEventProcess *m_router = nullptr;
    Stage m_stage = Stage::Idle;
    // The routing step the list was taken at.
    quint64 m_listStamp = 0;
    QList<CCurrentEvents::Serial> m_pending;
    int m_next = 0;
    // The newest entry of the list: a live event of a later one is no
    // entry of it (serials only grow).
    CCurrentEvents::Serial m_lastListed = 0;
    bool m_tellsFires = true;
    // Entries of the list that went out live before the list came to them.
    QSet<CCurrentEvents::Serial> m_sentLive;
    // Entries the list sent whose live telling may still come.
    QSet<CCurrentEvents::Serial> m_sentByList;
};
