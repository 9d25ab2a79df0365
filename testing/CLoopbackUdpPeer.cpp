#include "CLoopbackUdpPeer.h"

#include <QNetworkDatagram>
#include <QTest>

CLoopbackUdpPeer::CLoopbackUdpPeer(QObject *parent)
    : QObject(parent)
{
    connect(&m_socket, &QUdpSocket::readyRead, this, &CLoopbackUdpPeer::readPending);
}

bool CLoopbackUdpPeer::bind(quint16 port)
{
    return m_socket.bind(QHostAddress::LocalHost, port);
}

qint64 CLoopbackUdpPeer::sendTo(const QByteArray &data, quint16 port)
{
    return m_socket.writeDatagram(data, QHostAddress::LocalHost, port);
}

bool CLoopbackUdpPeer::waitForDatagrams(int count, int timeoutMs)
{
    return QTest::qWaitFor([&] { return m_datagrams.size() >= count; }, timeoutMs);
}

void CLoopbackUdpPeer::readPending()
{
    while (m_socket.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket.receiveDatagram();
        m_datagrams.append({datagram.data(), datagram.senderAddress(),
                            static_cast<quint16>(datagram.senderPort())});
        emit received(datagram.data());
    }
}
