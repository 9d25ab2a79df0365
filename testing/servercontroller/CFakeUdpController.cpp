#include "CFakeUdpController.h"

#include "ControllerCommValue.h"

#include "ServerControllerFrames.h"

#include <QCoreApplication>

namespace {
// Acknowledgements awaited at once: well inside the 256 sequence bytes.
const int kWindow = 64;
// An acknowledgement: head with LEN 3, "B" or "M", a free byte, the sequence.
const int kAckSize = 10;
const int kAckSequenceOffset = 7;
} // namespace

CFakeUdpController::CFakeUdpController(QObject *parent)
    : QObject(parent)
{
    m_clock.start();
    connect(&m_socket, &QUdpSocket::readyRead, this, &CFakeUdpController::readPending);
    connect(&m_resendTimer, &QTimer::timeout, this, &CFakeUdpController::resendOverdue);
}

bool CFakeUdpController::bind(const QHostAddress &address, quint16 port)
{
    return m_socket.bind(address, port);
}

QString CFakeUdpController::commValue() const
{
    return ControllerCommValue::network(address().toString());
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

void CFakeUdpController::setResendMs(int milliseconds)
{
    m_resendMs = milliseconds;
    if (milliseconds > 0)
        m_resendTimer.start(qMax(1, milliseconds / 4));
    else
        m_resendTimer.stop();
}

void CFakeUdpController::sendNumbered(quint8 code, quint8 panel, const QByteArray &rest)
{
    m_waiting.enqueue({code, panel, rest});
    sendWaiting();
}

void CFakeUdpController::sendWaiting()
{
    while (!m_waiting.isEmpty() && m_awaiting.size() < kWindow && !m_awaiting.contains(m_nextSequence)) {
        const Numbered next = m_waiting.dequeue();
        const QByteArray bytes = message(next.code, next.panel, m_nextSequence, next.rest);
        m_awaiting.insert(m_nextSequence, {bytes, m_clock.elapsed()});
        ++m_nextSequence;
        sendDatagram(bytes);
    }
}

void CFakeUdpController::resendOverdue()
{
    const qint64 now = m_clock.elapsed();
    for (Awaiting &awaiting : m_awaiting) {
        if (now - awaiting.sentAtMs < m_resendMs)
            continue;
        sendDatagram(awaiting.bytes);
        awaiting.sentAtMs = now;
        ++m_resends;
    }
}

// "B" and "M" both end the resends: a refused message is not sent again.
void CFakeUdpController::takeAcknowledgement(const QByteArray &datagram)
{
    if (datagram.size() != kAckSize || !datagram.startsWith(QByteArray::fromHex("7e01020203")))
        return;
    const quint16 crc = ServerControllerFrames::crc16(datagram.left(kAckSize - 2));
    if (quint8(datagram.at(8)) != (crc >> 8) || quint8(datagram.at(9)) != (crc & 0xFF))
        return;
    if (datagram.at(5) == 'B' || datagram.at(5) == 'M')
        m_awaiting.remove(quint8(datagram.at(kAckSequenceOffset)));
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
        takeAcknowledgement(datagram);
    }
    sendWaiting();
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
