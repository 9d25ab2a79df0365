/*
 * Opens silent TCP connections to one loopback port from chosen source addresses and counts those
 * still connected or closed. The counts read each socket's state, which follows the peer as Qt
 * handles socket events, so a test lets the event loop run before counting.
 */
#include "CStrangerSockets.h"

#include <QStringList>
#include <QTcpSocket>
#include <QtTest>

#include <algorithm>

CStrangerSockets::CStrangerSockets(quint16 port)
    : m_port(port)
{
}

CStrangerSockets::~CStrangerSockets()
{
    qDeleteAll(m_sockets);
}

void CStrangerSockets::addCapsRows()
{
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<int>("admitted");
    QTest::newRow("within both caps") << QStringList{"127.0.0.2", "127.0.0.3", "127.0.0.2"} << 3;
    QTest::newRow("beyond the cap of one address") << QStringList{"127.0.0.2", "127.0.0.2", "127.0.0.2"} << 2;
    QTest::newRow("beyond the cap of all")
        << QStringList{"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"} << 3;
}

bool CStrangerSockets::open(const QHostAddress &from)
{
    auto *socket = new QTcpSocket;
    // Stored before the bind, so a socket that fails to bind is still owned and deleted, and
    // closedCount includes it.
    m_sockets << socket;
    if (!socket->bind(from))
        return false;
    socket->connectToHost(QHostAddress::LocalHost, m_port);
    return true;
}

bool CStrangerSockets::connect(const QHostAddress &from, int timeoutMs)
{
    return open(from) && m_sockets.last()->waitForConnected(timeoutMs);
}

void CStrangerSockets::abortAll()
{
    for (QTcpSocket *socket : qAsConst(m_sockets))
        socket->abort();
    qDeleteAll(m_sockets);
    m_sockets.clear();
}

int CStrangerSockets::connectedCount() const
{
    return int(std::count_if(m_sockets.cbegin(), m_sockets.cend(), [](const QTcpSocket *socket) {
        return socket->state() == QAbstractSocket::ConnectedState;
    }));
}

int CStrangerSockets::closedCount() const
{
    return int(std::count_if(m_sockets.cbegin(), m_sockets.cend(), [](const QTcpSocket *socket) {
        return socket->state() == QAbstractSocket::UnconnectedState;
    }));
}
