#pragma once

#include "CDeadlineQueue.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

class QAbstractSocket;

// How many strangers may wait, from one address and in all, and for how long.
struct PendingPeerLimits
{
    int maxPending = 32;
    int maxPerAddress = 8;
    int deadlineMs = 5000;
    // How long an address whose connection was given up goes first.
    int suspectMs = 60000;
};

// Connections that have not yet shown they are wanted (a client before its
// login, a query before its request): a stranger holds one of them only for
// a deadline, and strangers together hold no more than their own cap, and no
// more than a smaller cap from any one address.  The places of those who
// did show it (logged-in operators, queries being answered) are counted
// elsewhere and never taken by strangers.
//
// A full pool never turns a newcomer away: it gives up the longest-waiting
// connection of the address holding the most places (the newcomer's own when
// that one is at its cap): first one of an address whose connections were
// closed unwanted lately or that failed a login lately (a trusted station's
// last of all), then one that has said nothing waiting to be read,
// then the longest-waiting.  Whoever holds the pool, from
// however many addresses and however fast they come back, a newcomer that
// shows at once who it is (an operator's login) gets in; a stranger that
// waits loses its place to the next newcomer.
class CPendingPeers : public QObject
{
    Q_OBJECT

public:
    using Limits = PendingPeerLimits;
    // How long a connection just taken counts as speaking: its first bytes
    // may not have been read yet.
    static const int kSpeakingGraceMs = 500;

    explicit CPendingPeers(const Limits &limits = Limits(), QObject *parent = nullptr);

    void setLimits(const Limits &limits) { m_limits = limits; }
    const Limits &limits() const { return m_limits; }

    // Whether a connection has input that is about to be read.
    using InputCheck = std::function<bool(QObject *connection)>;
    void setInputCheck(InputCheck check) { m_inputCheck = std::move(check); }
    // What is known of an address's logins: failed lately (its connections
    // give up their places first), nothing but that its neighbours guess
    // from many addresses (an IPv6 /64's), nothing, or logged in before and
    // still trusted (its connections give up their places last).
    enum class Standing { FailedLately, NeighbourOfGuessers, Unknown, Trusted };
    using StandingCheck = std::function<Standing(const QString &address)>;
    void setStandingCheck(StandingCheck check) { m_standingCheck = std::move(check); }
    // The check of a socket: bytes in its buffer or the system's.
    static bool hasUnreadInput(const QAbstractSocket *socket);

    // The waiting connection that must leave so that one more from the
    // address fits; nullptr when there is room, or when the only ones that
    // could leave are trusted stations' and the newcomer's is not one.
    QObject *placeFor(const QString &address) const;
    // Whether one more from the address fits (only not when the caps are 0).
    bool hasRoomFor(const QString &address) const;
    // The connection waits from now on; expired is emitted when the deadline
    // passes before it leaves.  Its destruction makes it leave.  All the
    // deadlines share one timer: a stranger costs the same however many
    // come and go.
    void add(QObject *connection, const QString &address);
    // It has shown it is wanted, or it has closed.
    void remove(QObject *connection);
    // It leaves unwanted (its deadline passed, its place went to another):
    // its address gives up its places before others for a while.
    void giveUp(QObject *connection);
    bool isSuspect(const QString &address) const;
    // Suspect or failed a login lately (lowest), unknown, or trusted.
    Standing standing(const QString &address) const;
    // Addresses still remembered as suspects.
    int suspectCount() const { return int(m_suspects.size()); }

    bool contains(QObject *connection) const { return m_waiting.contains(connection); }
    int count() const { return int(m_waiting.size()); }
    int countFrom(const QString &address) const { return m_perAddress.value(address); }
    QString addressOf(QObject *connection) const { return m_waiting.value(connection).address; }

signals:
    void expired(QObject *connection);

private:
    struct Waiting
    {
        QString address;
        quint64 arrival = 0;
        qint64 arrivedAt = 0;
    };
    // The longest-waiting connection among those the test takes, the
    // silent ones first.
    QObject *longestWaiting(const std::function<bool(const Waiting &)> &among) const;
    QObject *longestWaitingOfFullest(const QString &newcomer) const;
    void forgetPastSuspects();

    Limits m_limits;
    CDeadlineQueue m_deadlines;
    QHash<QObject *, Waiting> m_waiting;
    QHash<QString, int> m_perAddress;
    quint64 m_nArrivals = 0;
    InputCheck m_inputCheck;
    StandingCheck m_standingCheck;
    // Addresses whose connections were given up, and when (bounded).
    QHash<QString, qint64> m_suspects;
    qint64 m_lastSuspectSweep = 0;
    QElapsedTimer m_clock;
};
