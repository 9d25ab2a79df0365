#include "CLoopbackTcpPeer.h"

#include <QTest>

CLoopbackTcpPeer::CLoopbackTcpPeer(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection())
            adopt(socket);
    });
}

bool CLoopbackTcpPeer::listen(quint16 port)
{
    return m_server.listen(QHostAddress::LocalHost, port);
}

bool CLoopbackTcpPeer::waitForConnection(int timeoutMs)
{
    return QTest::qWaitFor([&] { return isConnected(); }, timeoutMs);
}

bool CLoopbackTcpPeer::connectTo(quint16 port, int timeoutMs)
{
    auto *socket = new QTcpSocket(this);
    adopt(socket);
    socket->connectToHost(QHostAddress::LocalHost, port);
    return waitForConnection(timeoutMs);
}

void CLoopbackTcpPeer::adopt(QTcpSocket *socket)
{
    if (m_socket)
        m_socket->deleteLater();
    m_socket = socket;
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
        m_received += socket->readAll();
        emit dataReceived();
    });
}

bool CLoopbackTcpPeer::isConnected() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

qint64 CLoopbackTcpPeer::send(const QByteArray &data)
{
    if (!isConnected())
        return -1;
    const qint64 written = m_socket->write(data);
    m_socket->flush();
    return written;
}

bool CLoopbackTcpPeer::waitForBytes(int count, int timeoutMs)
{
    return QTest::qWaitFor([&] { return m_received.size() >= count; }, timeoutMs);
}

bool CLoopbackTcpPeer::waitForDisconnect(int timeoutMs)
{
    return QTest::qWaitFor([&] { return !isConnected(); }, timeoutMs);
}

QByteArray CLoopbackTcpPeer::takeReceived()
{
    QByteArray data;
    data.swap(m_received);
    return data;
}

void CLoopbackTcpPeer::disconnectPeer()
{
    if (m_socket)
        m_socket->disconnectFromHost();
}
