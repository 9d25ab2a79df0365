/*
 * Sifts a listening port's connections in two stages. screen() judges the bare descriptor; what it
 * lets through becomes a pending socket, which takePending() gives to m_take or refuse() after
 * asking m_verdict again. The stages share one queued turn, which also starts the count of closed
 * descriptors afresh.
 */
#include "CAcceptTurns.h"

#include "COperationLog.h"
#include "CUdpControllerPort.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

CAcceptTurns::CAcceptTurns(QTcpServer *server, const char *what, Verdict verdict, Taker take)
    : QObject(server)
    , m_pServer(server)
    , m_what(what)
    , m_verdict(std::move(verdict))
    , m_take(std::move(take))
{
    // Qt pauses accepting once this many sockets wait, and resumes as nextPendingConnection()
    // takes them.
    server->setMaxPendingConnections(kTakenPerTurn);
    connect(server, &QTcpServer::newConnection, this, &CAcceptTurns::scheduleTurn);
}

bool CAcceptTurns::peerIsGone(qintptr descriptor)
{
    char byte = 0;
    const ssize_t peeked = ::recv(int(descriptor), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    // Peeking leaves the data for the socket. Zero bytes means an orderly close, and an error
    // other than these three a broken connection. A peer that sent data and then closed still
    // counts as present, since its byte is seen first.
    return peeked == 0 || (peeked < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

QString CAcceptTurns::peerOf(qintptr descriptor)
{
    sockaddr_storage address{};
    socklen_t size = sizeof(address);
    // Without a readable address the peer is an empty string, which screen() passes to m_verdict
    // as it stands.
    if (::getpeername(int(descriptor), reinterpret_cast<sockaddr *>(&address), &size) != 0)
        return QString();
    return CUdpControllerPort::normalised(QHostAddress(reinterpret_cast<const sockaddr *>(&address))).toString();
}

bool CAcceptTurns::screen(qintptr descriptor)
{
    // After 1024 closures the next descriptor passes unexamined and becomes a pending socket, left
    // for takePending() to judge.
    if (m_nClosedThisTurn >= kClosedPerTurn)
        return false;
    if (peerIsGone(descriptor)) {
        ++m_nClosedThisTurn;
        scheduleTurn();
        ::close(int(descriptor));
        return true;
    }
    const QString peer = peerOf(descriptor);
    const QString reason = m_verdict(peer);
    if (reason.isEmpty())
        return false;
    ++m_nClosedThisTurn;
    scheduleTurn();
    noteRefusal(peer, reason);
    ::close(int(descriptor));
    return true;
}

void CAcceptTurns::refuse(QTcpSocket *socket, const QString &peer, const QString &reason)
{
    noteRefusal(peer, reason);
    socket->abort();
    socket->deleteLater();
}

void CAcceptTurns::noteRefusal(const QString &peer, const QString &reason)
{
    if (m_refusalLog.admit(peer))
        qCWarning(lcOutsider, "%s connection from %s refused: %s (%d more refused since the last note)", m_what,
                  qPrintable(peer), qPrintable(reason), m_refusalLog.takeSuppressed(peer));
}

void CAcceptTurns::scheduleTurn()
{
    if (m_bTurnScheduled)
        return;
    m_bTurnScheduled = true;
    QMetaObject::invokeMethod(this, &CAcceptTurns::takePending, Qt::QueuedConnection);
}

// The turn's connections are taken or refused with what the port knows now.
void CAcceptTurns::takePending()
{
    // Reset before the loop, so that a connection arriving while m_take runs can ask for another
    // turn.
    m_bTurnScheduled = false;
    m_nClosedThisTurn = 0;
    while (QTcpSocket *socket = m_pServer->nextPendingConnection()) {
        // Gone while it waited for the turn: nothing to take or refuse.
        if (socket->state() != QAbstractSocket::ConnectedState) {
            socket->deleteLater();
            continue;
        }
        const QString peer = CUdpControllerPort::normalised(socket->peerAddress()).toString();
        const QString reason = m_verdict(peer);
        if (reason.isEmpty())
            m_take(socket, peer);
        else
            refuse(socket, peer, reason);
    }
}
