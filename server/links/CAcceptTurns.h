#pragma once

#include "CPeerLogThrottle.h"

#include <QHostAddress>
#include <QObject>
#include <QString>

#include <functional>

class QTcpServer;
class QTcpSocket;

// How a port of the server takes its connections, so that a crowd costs the
// main thread little and never holds it for long.  Qt accepts until the
// system's queue is empty or a batch of connections waits to be taken: a
// crowd that comes back as fast as it is closed would keep it accepting for
// as long as the crowd lasts.  Here a connection its peer already closed or
// reset, and one the port refuses by its address alone, is closed from its
// descriptor with no object made for it (up to kClosedPerTurn a turn of the
// event loop); the others become sockets, at most kTakenPerTurn a turn, and
// are handed to the port on a turn of their own, where it takes or refuses
// them (refuse()).  Refusals are logged, throttled by address.
class CAcceptTurns : public QObject
{
    Q_OBJECT

public:
    static const int kTakenPerTurn = 32;
    static const int kClosedPerTurn = 1024;
    // The reason a connection from the address is refused; empty when it may come in.
    using Verdict = std::function<QString(const QString &peer)>;
    using Taker = std::function<void(QTcpSocket *socket, const QString &peer)>;

    // what names the port in the log ("Remote centre", "Remote query").
    CAcceptTurns(QTcpServer *server, const char *what, Verdict verdict, Taker take);

    // From the server's incomingConnection: true when the connection was
    // closed here; otherwise the server makes it a pending connection.
    bool screen(qintptr descriptor);
    void refuse(QTcpSocket *socket, const QString &peer, const QString &reason);

    // Whether the peer of a connection not yet taken closed or reset it.
    static bool peerIsGone(qintptr descriptor);
    // The peer's address, IPv4-mapped IPv6 as IPv4.
    static QString peerOf(qintptr descriptor);

private:
    void scheduleTurn();
    void takePending();
    void noteRefusal(const QString &peer, const QString &reason);

    QTcpServer *m_pServer;
    const char *m_what;
    Verdict m_verdict;
    Taker m_take;
    CPeerLogThrottle m_refusalLog;
    int m_nClosedThisTurn = 0;
    bool m_bTurnScheduled = false;
};
