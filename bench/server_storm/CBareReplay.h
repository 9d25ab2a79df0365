#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>

#include <functional>

class CBareServer;

// What the server sent the first client, hand-over by hand-over (what the
// client read at once), kept as it is read, and written to the bare
// servers after the storm, not during it: two bare servers writing every
// hand-over to fifty clients each, and their hundred connections read,
// took as much CPU as the server under test, in the same moments (a
// restart's fifty login lists are fifty times the first client's), and so
// timed their own work into the server's latencies.  A hand-over goes to
// the bare servers once their clients have read all but a little of what
// came before, so each write finds room in the system's buffers, as a
// server's writes do when its clients keep up, and no two hand-overs join
// in one write.
class CBareReplay
{
public:
    // From any thread.
    void keep(const QList<QByteArray> &messages);
    int count() const;
    qint64 bytes() const;
    qint64 messages() const;
    // Writes the hand-overs kept from the first given to the end given,
    // each to both bare servers, and waits until their every client read
    // it; false when a client did not within the patience given.  The
    // meanwhile work runs about once a second (the clients' heartbeats).
    bool writeTo(CBareServer &eachMessage, CBareServer &eachHandOver, int from, int to, int patienceMs,
                 const std::function<void()> &meanwhile);

private:
    mutable QMutex m_lock;
    QList<QList<QByteArray>> m_handOvers;
    qint64 m_bytes = 0;
    qint64 m_messages = 0;
    // What the bare servers were handed so far.
    qint64 m_written = 0;
};
