#include "CFakeUdpController.h"

#include "ServerControllerFrames.h"

#include <QCoreApplication>
#include <QElapsedTimer>

CFakeUdpController::CFakeUdpController(QObject *parent)
    : QObject(parent)
{
    connect(&m_socket, &QUdpSocket::readyRead, this, &CFakeUdpController::readPending);
}

bool CFakeUdpController::bind(const QHostAddress &address, quint16 port)
{
    return m_socket.bind(address, port);
}

QString CFakeUdpController::commValue() const
{
    return QStringLiteral("/%1:%2").arg(address().toString()).arg(port());
}

void CFakeUdpController::sendDatagram(const QByteArray &bytes)
{
    m_socket.writeDatagram(bytes, m_serverAddress, m_serverPort);
}

void CFakeUdpController::sendMessage(quint8 code, const QByteArray &data)
{
    sendDatagram(ServerControllerFrames::frame(code, data));
}

void CFakeUdpController::sendSplit(const QByteArray &bytes, int pieceSize)
{
    for (int i = 0; i < bytes.size(); i += pieceSize)
        sendDatagram(bytes.mid(i, pieceSize));
}

QByteArray CFakeUdpController::message(quint8 code, quint8 panel, quint8 sequence, const QByteArray &rest)
{
    QByteArray data;
    data.append(char(panel)).append(char(sequence)).append(rest);
    return ServerControllerFrames::frame(code, data);
}

void CFakeUdpController::readPending()
{
    while (m_socket.hasPendingDatagrams()) {
        QByteArray datagram(int(m_socket.pendingDatagramSize()), Qt::Uninitialized);
        m_socket.readDatagram(datagram.data(), datagram.size());
        m_received.append(datagram);
    }
    emit received();
}

bool CFakeUdpController::waitForDatagrams(int count, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (m_received.size() < count && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    return m_received.size() >= count;
}

bool CFakeUdpController::staysSilent(int waitMs)
{
    const int before = m_received.size();
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < waitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    return m_received.size() == before;
}
