#pragma once

#include "StormPlan.h"

#include <QHash>
#include <QList>
#include <QString>

#include <climits>
#include <memory>
#include <vector>

class CStormClient;

// When the bench handed each fire and fault to its controller, ms on the
// bench's clock.
struct Sends
{
    QHash<StormState, double> sentAt;
};

// The latency of each fire and fault at each client, from the send the
// server could hear to the client's read, and the slowest fire of them.
class CStormLatencies
{
public:
    using Clients = std::vector<std::unique_ptr<CStormClient>>;

    // Every client's latency for each occurrence sent, told live (or, with
    // listsCount, in a login list too), heard as heardAt says (from its
    // first send when it says nothing); those told on the connection of
    // the login given or a later one (or never) are counted apart in
    // later, from laterHeardMs at the earliest (a server killed before it
    // told them hears them again once it is up).  Which connection told an
    // occurrence says which of the server's lives told it, whenever the
    // bench came to read it.
    void collect(const Clients &clients, const Sends &sends, const QHash<StormState, double> &heardAt,
                 CStormLatencies *later, bool listsCount = false, int laterFromLogin = INT_MAX,
                 double laterHeardMs = 0);
    void take(const CStormLatencies &other);

    // Where the slowest fire spent its time: the bytes its client read from
    // when the server could hear it to the fire (what was queued ahead of
    // it, in the server and in the buffers between), whether it came live
    // or while the client's login list went out (in the list or beside it:
    // the messages do not say which), the client's largest read, when its
    // login was answered and its list closed.
    void printSlowestFire(const char *what, double stormStartMs) const;
    static void print(const char *what, const QList<double> &values);

    // From the moment the server could hear each one.
    QList<double> fires;
    QList<double> faults;
    // From the first send, lost datagrams included.
    QList<double> firesFromFirstSend;
    QList<double> faultsFromFirstSend;
    int missing = 0;
    // A fire never ends in the storm: every one reaches every client.
    int missingFires = 0;
    // The slowest fire: when it was sent and when it arrived, ms on the
    // bench's clock, and the client it was slowest at.
    double slowestFire = -1;
    double slowestFireSent = -1;
    double slowestFireArrived = -1;
    StormState slowestFireState;
    const CStormClient *slowestAt = nullptr;

    // Latencies below zero: read before the server could hear what they
    // tell, which no server can do; the first of them, described.
    int impossible = 0;
    QString firstImpossible;

private:
    void add(const StormState &state, double latency, double fromFirstSend, double sentMs, double arrivedMs,
             const CStormClient *client);
};
