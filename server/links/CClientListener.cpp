#include "CClientListener.h"

#include "CAcceptTurns.h"
#include "CClient.h"
#include "CLocalAddresses.h"
#include "COperationLog.h"
#include "CUdpControllerPort.h"

#include <QTcpSocket>

namespace {
bool isOpen(const CClient *client)
{
    return client && client->socket() && client->socket()->state() == QAbstractSocket::ConnectedState;
}
} // namespace

CClientListener::CClientListener(CEventProcess *router, QObject *clientParent, QObject *parent)
    : QTcpServer(parent)
    , m_pRouter(router)
    , m_pClientParent(clientParent)
    , m_pLogThrottles(new CClientLogThrottles)
    , m_pLoginGuard(new CLoginGuard)
    , m_turns(new CAcceptTurns(
          this, "Client",
          [this](const QString &) {
              return operatorCount() >= m_nMaxClients ? QStringLiteral("%1 clients connected already").arg(m_nMaxClients)
                                                      : QString();
          },
          [this](QTcpSocket *socket, const QString &peer) { take(socket, peer); }))
{
    // The watch of the machine's own addresses is the server's for its whole
    // run: opened here, not by the first stranger whose login asks where it
    // came from, so a stranger that leaves leaves the server as it found it.
    CLocalAddresses::instance();
    connect(&m_strangers, &CPendingPeers::expired, this, &CClientListener::closeStranger);
    // A login held for its turn has said what it has to say: it keeps its
    // place as one still to be read.
    m_strangers.setInputCheck([](QObject *connection) {
        const auto *client = qobject_cast<CClient *>(connection);
        return client && (client->isLoginHeld() || CPendingPeers::hasUnreadInput(client->socket()));
    });
    m_strangers.setStandingCheck([guard = m_pLoginGuard](const QString &address) { return guard->standingOf(address); });
}

CClientListener::~CClientListener()
{
    const QList<QPointer<CClient>> clients = m_listClients;
    for (const QPointer<CClient> &client : clients) {
        if (client && client->socket())
            client->socket()->abort();
    }
}

// A closed connection's object goes only later, at its deleteLater: it is
// not counted from the moment its socket closed.
int CClientListener::clientCount()
{
    m_listClients.removeAll(nullptr);
    int open = 0;
    for (const QPointer<CClient> &client : qAsConst(m_listClients))
        open += isOpen(client) ? 1 : 0;
    return open;
}

int CClientListener::operatorCount()
{
    m_listClients.removeAll(nullptr);
    int operators = 0;
    for (const QPointer<CClient> &client : qAsConst(m_listClients))
        operators += isOpen(client) && !m_strangers.contains(client) ? 1 : 0;
    return operators;
}

// The operators' cap was checked as the connection came; a full pool of
// strangers makes room for it.
void CClientListener::take(QTcpSocket *socket, const QString &peer)
{
    if (QObject *waiting = m_strangers.placeFor(peer))
        giveUpStranger(waiting, &CClientLogThrottles::displaced, QStringLiteral("its place went to a newer connection"));
    if (!m_strangers.hasRoomFor(peer)) {
        m_turns->refuse(socket, peer, QStringLiteral("no place for connections waiting for their login"));
        return;
    }
    auto *client = new CClient(m_pClientParent, m_pRouter);
    client->setLogThrottles(m_pLogThrottles);
    client->setLoginGuard(m_pLoginGuard);
    client->setSocket(socket);
    m_listClients.append(client);
    m_strangers.add(client, peer);
    // A login makes the stranger an operator for as long as it stays.
    connect(client, &CClient::eSetUserConnState, this, [this, client](const QString &, int state) {
        if (state == 1)
            m_strangers.remove(client);
    });
    // A stranger closed for what it sent is given up: the connections of its
    // address give up their places first for a while, before those of an
    // address that only waits for its login to be read.
    connect(client, &CClient::eClosedUnwanted, this, [this, client] { m_strangers.giveUp(client); });
    const QPointer<CClient> guard(client);
    connect(socket, &QAbstractSocket::disconnected, this, [this, guard] {
        if (guard)
            forget(guard);
    });
    emit clientAccepted(client);
}

void CClientListener::incomingConnection(qintptr descriptor)
{
    if (!m_turns->screen(descriptor))
        QTcpServer::incomingConnection(descriptor);
}

void CClientListener::forget(CClient *client)
{
    m_strangers.remove(client);
    m_listClients.removeAll(client);
}

// A login held for its turn at its deadline waited for the server, not for
// itself: its address is not given up for it, and a station that retries
// keeps its place as before.
void CClientListener::closeStranger(QObject *connection)
{
    const auto *client = qobject_cast<CClient *>(connection);
    const bool held = client && client->isLoginHeld();
    giveUpStranger(connection, &CClientLogThrottles::loginDeadline,
                   held ? QStringLiteral("its login still waited for its turn after %1 ms").arg(m_strangers.limits().deadlineMs)
                        : QStringLiteral("no login within %1 ms").arg(m_strangers.limits().deadlineMs),
                   !held);
}

void CClientListener::giveUpStranger(QObject *connection, CPeerLogThrottle CClientLogThrottles::*log,
                                     const QString &reason, bool unwanted)
{
    auto *client = qobject_cast<CClient *>(connection);
    if (!client || !m_strangers.contains(client))
        return;
    const QString peer = m_strangers.addressOf(client);
    if (unwanted)
        m_strangers.giveUp(client);
    else
        m_strangers.remove(client);
    CPeerLogThrottle &throttle = (*m_pLogThrottles).*log;
    if (throttle.admit(peer))
        qCWarning(lcOutsider, "Client %s closed: %s (%d more closed since the last note)", qPrintable(peer), qPrintable(reason),
                 throttle.takeSuppressed(peer));
    if (client->socket())
        client->socket()->abort();
}
