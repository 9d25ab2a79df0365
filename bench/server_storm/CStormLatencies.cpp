/*
 * Turns what the clients recorded into latency tallies for fires and faults. collect() pairs every
 * client with every sent occurrence and passes each arrival to add(), which files it and remembers
 * the slowest fire; take() merges another tally, and the print methods report the result. The
 * tally holds a plain pointer to the client of its slowest fire, so the clients must outlive it.
 */
#include "CStormLatencies.h"

#include "BenchTiming.h"
#include "CStormClient.h"

#include <cstdio>

void CStormLatencies::collect(const Clients &clients, const Sends &sends, const QHash<StormState, double> &heardAt,
                              CStormLatencies *later, bool listsCount, int laterFromLogin, double laterHeardMs)
{
    for (const auto &client : clients) {
        for (auto sent = sends.sentAt.cbegin(); sent != sends.sentAt.cend(); ++sent) {
            const CStormClient::Told told = client->told(sent.key());
            const double arrived = listsCount ? told.firstMs : told.firstLiveMs;
            // An occurrence that never arrived also counts as later, so later must point to a
            // tally even when no client logged in again.
            const bool toldLater = arrived < 0 || told.firstLogin >= laterFromLogin;
            CStormLatencies &into = toldLater ? *later : *this;
            if (arrived < 0) {
                ++into.missing;
                into.missingFires += sent.key().number == StormPlan::kFireNumber ? 1 : 0;
                continue;
            }
            // Falls back on the send time when no hearing time is known. For a later telling the
            // wait starts no sooner than laterHeardMs: sent at 1000, laterHeardMs 5000, arrived
            // 5200 gives a latency of 200 but 4200 from the first send.
            double heard = heardAt.value(sent.key(), sent.value());
            if (toldLater)
                heard = qMax(heard, laterHeardMs);
            into.add(sent.key(), arrived - heard, arrived - sent.value(), sent.value(), arrived, client.get());
        }
    }
}

void CStormLatencies::add(const StormState &state, double latency, double fromFirstSend, double sentMs,
                          double arrivedMs, const CStormClient *client)
{
    const bool fire = state.number == StormPlan::kFireNumber;
    // An arrival before the server could have heard the occurrence. The count rises for each, but
    // only the first is described; it still goes into the lists below.
    if (latency < 0 && impossible++ == 0)
        firstImpossible = QStringLiteral("%1 of controller %2, loop %3, address %4 at %5: read %6 ms, the server "
                                         "could hear it from %7 ms")
                              .arg(fire ? QStringLiteral("fire") : QStringLiteral("fault"))
                              .arg(state.controller).arg(state.loop).arg(state.address).arg(client->user())
                              .arg(arrivedMs, 0, 'f', 1).arg(arrivedMs - latency, 0, 'f', 1);
    (fire ? fires : faults) << latency;
    (fire ? firesFromFirstSend : faultsFromFirstSend) << fromFirstSend;
    // Strictly greater, so of equal latencies the first one added stays. The five fields change
    // together, since printSlowestFire() reads them as one record.
    if (fire && latency > slowestFire) {
        slowestFire = latency;
        slowestFireSent = sentMs;
        slowestFireArrived = arrivedMs;
        slowestFireState = state;
        slowestAt = client;
    }
}

void CStormLatencies::take(const CStormLatencies &other)
{
    fires += other.fires;
    faults += other.faults;
    firesFromFirstSend += other.firesFromFirstSend;
    faultsFromFirstSend += other.faultsFromFirstSend;
    missing += other.missing;
    missingFires += other.missingFires;
    // Must come before the counts are added, or the other tally's text would be lost when this one
    // had none.
    if (impossible == 0)
        firstImpossible = other.firstImpossible;
    impossible += other.impossible;
    if (other.slowestFire > slowestFire) {
        slowestFire = other.slowestFire;
        slowestFireSent = other.slowestFireSent;
        slowestFireArrived = other.slowestFireArrived;
        slowestFireState = other.slowestFireState;
        slowestAt = other.slowestAt;
    }
}

void CStormLatencies::printSlowestFire(const char *what, double stormStartMs) const
{
    // Null while no fire has been recorded, and then nothing is printed.
    const CStormClient *client = slowestAt;
    if (!client)
        return;
    const CStormClient::Told told = client->told(slowestFireState);
    // Arrival minus latency gives back the moment the server could hear the fire, 5200 - 200 =
    // 5000, which is where the byte count starts.
    std::printf("  slowest fire %s: %.1f ms at %s, sent %.1f s into the storm, told %s; %lld bytes read on its connection "
                "from when the server could hear it to it; its largest read %lld bytes; its last login answered %.1f s and its list closed "
                "%.1f s into the storm\n",
                what, slowestFire, qPrintable(client->user()), (slowestFireSent - stormStartMs) / 1000.0,
                told.firstMs == slowestFireArrived && told.firstListed ? "while its login list went out" : "live",
                static_cast<long long>(client->bytesReadBetween(slowestFireArrived - slowestFire, slowestFireArrived)),
                static_cast<long long>(client->largestRead()), (client->answeredAtMs() - stormStartMs) / 1000.0,
                (client->listClosedAtMs() - stormStartMs) / 1000.0);
}

void CStormLatencies::print(const char *what, const QList<double> &values)
{
    // The count in brackets is of arrivals; missing occurrences are in neither it nor the
    // percentiles.
    std::printf("%s at every client: p50 %8.1f ms, p99 %8.1f ms, max %8.1f ms (%d)\n", what,
                BenchTiming::percentile(values, 0.5), BenchTiming::percentile(values, 0.99),
                BenchTiming::percentile(values, 1.0), int(values.size()));
}
