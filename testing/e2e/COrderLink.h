#pragma once

#include "CFakeUdpController.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QQueue>
#include <QSet>
#include <QStringList>

// The controllers behind one network link as the order model plays them,
// and the network between them and the server.  The controllers number
// every message from the link's one count, heartbeats included, and none a
// window or more places ahead of the oldest one the server has not
// acknowledged (heartbeats included): while the window is full no heartbeat
// and nothing new goes, and what holds it shut is sent again.  An event is
// sent again until it is acknowledged; a heartbeat only while it holds the
// window shut, so the count never runs more than a window past the last
// place the server acknowledged.  After a report of a restart nothing new
// is numbered until the server acknowledged the report.  The network loses, repeats and holds back datagrams
// both ways, decided from each message's salt and how often it was sent, so
// a history plays the same way each time.  A step that depends on what the
// server acknowledged waits for every acknowledgement due first.
class COrderLink
{
public:
    struct Faults
    {
        bool loss = false;
        bool ackLoss = false;
        bool duplicate = false;
        bool delay = false;
        // The network repeats a report of a start and holds the copy back.
        bool startCopy = false;
        // What it held back or repeated of the old count still arrives
        // after a reported start.
        bool stale = false;
        // It holds a datagram back, or repeats it late, until the link has
        // numbered up to a full lap of messages after it, across starts
        // too (heartbeats of earlier counts included), as the site guide
        // says a network may.
        bool lap = false;
    };
    // A message the server acknowledged: what its system-log row must name.
    struct Acknowledged
    {
        quint8 panel;
        quint8 sequence;
        quint8 code;
        int address;
    };
    // A datagram that reached the server, in arrival order: its place in
    // the count, its bytes and which message of which count it was.
    struct Arrival
    {
        quint8 place;
        QByteArray bytes;
        // The link's count: one more at each restart.
        int count;
        // The message's place in the order the link numbered its messages.
        int index;
        // Its place in its count, not wrapped: 0 for the count's first.
        int position;
        quint8 panel;
        quint8 code;
        int address;
        bool beat;
    };
    struct Counts
    {
        int lost = 0;
        int lostWhileDown = 0;
        int duplicated = 0;
        int held = 0;
        int acksLost = 0;
        int beatsHeldBack = 0;
        int resends = 0;
        int lateAcks = 0;
        int startCopies = 0;
        int staleCopies = 0;
        // Late repeats, and what arrived from an earlier count.
        int lateRepeats = 0;
        int earlierCountArrivals = 0;
        int lapOutlived = 0;
    };

    // The server's port for controllers and where acknowledgements come.
    static constexpr quint16 ServerPort = 9002;
    static constexpr quint16 ControllerPort = 9001;
    static constexpr int Window = 64;

    COrderLink(const QHostAddress &address, const Faults &faults);

    bool bind();
    QHostAddress address() const { return m_address; }
    // Down, the server takes nothing and what it owed is never sent.
    // killed: it went down by SIGKILL, and what it had read but not
    // answered may never have reached its log.
    void setServerUp(bool up, bool killed = false);

    // A message of a controller behind the link (its code, its device's
    // address or 0, the bytes after the sequence byte).
    void send(quint8 code, quint8 panel, int address, const QByteArray &rest, quint32 salt);
    void beat(quint8 panel, quint32 salt);
    void resend(quint32 salt);
    void release(quint32 salt);
    // Nothing waits for its number or its acknowledgement.
    bool idle() const { return m_awaiting.isEmpty() && m_waiting.isEmpty(); }
    // No event waits (heartbeats may).
    bool eventsIdle() const;
    // The count starts from 0; what the network held back is gone, unless
    // the start is reported and stale copies are a fault: then copies of
    // the old count's last events stay held back, to arrive in the new
    // count.  The first datagrams after it are lost on the way.  A report
    // of the start, if any, is the first message of the new count.
    void restart(int loseFirst, bool reported, quint32 salt);
    // The server up: everything delivered and acknowledged, the network
    // reliable meanwhile.  False when the server never acknowledged it.
    bool flush();
    // Waits for the acknowledgements due; false when some never came.
    bool settle(int timeoutMs = 4000);

    QList<Acknowledged> acknowledged() const { return m_acknowledged; }
    const QList<Arrival> &arrivals() const { return m_arrivals; }
    // The arrivals (by index) whose acknowledgement was still due when a
    // SIGKILL took the server: it may have read them and committed nothing,
    // as if they were lost on the way.
    const QSet<int> &unansweredAtKills() const { return m_unansweredAtKills; }
    // Which count the link numbers in: one more at each restart.
    int count() const { return m_count; }
    Counts counts() const { return m_counts; }
    int numbered() const { return m_numbered; }

private:
    struct Message
    {
        QByteArray bytes;
        quint8 panel = 0;
        quint8 code = 0;
        int address = 0;
        quint32 salt = 0;
        int sends = 0;
        int acksSeen = 0;
        QByteArray rest;
        bool beat = false;
        // Its place in the order the link numbered its messages.
        int index = 0;
        int count = 0;
        int position = 0;
    };
    struct Held
    {
        Message message;
        quint8 sequence;
        // A copy the network holds until the count numbered that many
        // messages (or it releases what it holds); -1: until the count is
        // far past it.
        int releaseAt = -1;
        // Of a network that holds up to a lap: it arrives before the link
        // numbers its message of this index, a lap at most after its own.
        int dueIndex = -1;
    };

    static quint32 mix(quint32 salt, quint32 a, quint32 b);
    bool windowOpen() const;
    bool mayNumber() const;
    void pump();
    void number(Message message);
    void transmit(const Message &message, quint8 sequence, quint32 decision);
    void deliver(const Message &message, quint8 sequence);
    void releaseFarBehind();
    // A network that holds up to a lap: when the datagram comes back.
    void holdForLap(const Message &message, quint8 sequence, quint32 decision);
    bool dueWithinLap(const Held &held, quint8 numbering);
    void dropOutlived(int index);
    bool mayDeliverCopy(const Held &copy, quint8 numbering) const;
    void deliverHeld(const Held &held);
    void holdCopyOfStart(const Message &message, quint8 sequence, quint32 decision);
    // The events of the old count a network still holds after its start.
    void holdStaleCopies(quint32 salt);
    void takeAcknowledgements();
    void takeAcknowledgement(quint8 sequence);
    void resendAwaiting(bool beatsToo, quint32 salt);

    QHostAddress m_address;
    Faults m_faults;
    CFakeUdpController m_wire;
    bool m_serverUp = true;
    bool m_reliable = false;
    quint8 m_next = 0;
    int m_numbered = 0;
    int m_count = 0;
    int m_inCount = 0;
    // The newest events numbered, with their bytes, a window of them.
    QList<Held> m_recentEvents;
    int m_loseFirst = 0;
    QHash<quint8, Message> m_awaiting;
    QQueue<Message> m_waiting;
    QList<Held> m_held;
    // Acknowledgements due, by sequence byte: one for each delivery.
    QHash<quint8, int> m_due;

    QList<Acknowledged> m_acknowledged;
    QList<Arrival> m_arrivals;
    QSet<int> m_unansweredAtKills;
    Counts m_counts;
};
