#include "CUdpControllerPort.h"

#include "ControllerOrvx.h"


namespace {
// Every controller goes on sending while the server is busy (a database
// write, a burst of client sends); the kernel keeps their datagrams in the
// meantime.  Its default room, a few hundred small datagrams, is gone in a
// fraction of a second of a site-wide burst.  The kernel may grant less than
// asked (net.core.rmem_max); what is lost then the controllers send again.
const int kReceiveBufferBytes = 8 * 1024 * 1024;
} // namespace

// A smaller room still loses nothing (controllers send again what is not
// acknowledged), but a resent event comes after later ones: the installer
// is told how to give the room.
void CUdpControllerPort::askForReceiveRoom()
{
    m_socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, kReceiveBufferBytes);
    const int granted = m_socket.socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption).toInt();
    if (granted < kReceiveBufferBytes)
        qWarning("UDP controller port: the system gives %d bytes of receive room, %d asked; "
                 "raise net.core.rmem_max so that a burst of events keeps its order",
                 granted, kReceiveBufferBytes);
}

CUdpControllerPort::CUdpControllerPort(const OrvxLinkSettings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
{
    if (m_socket.bind(QHostAddress::AnyIPv4, settings.localPort, QAbstractSocket::DontShareAddress))
        askForReceiveRoom();
    else
        qWarning("UDP controller port %u cannot be bound: %s; no UDP controller is heard",
                 unsigned(settings.localPort), qPrintable(m_socket.errorString()));
    connect(&m_socket, &QUdpSocket::readyRead, this, &CUdpControllerPort::readPending);
}

QHostAddress CUdpControllerPort::normalised(const QHostAddress &address)
{
    bool isIpv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIpv4);
    return isIpv4 ? QHostAddress(ipv4) : address;
}

bool CUdpControllerPort::addLink(const QHostAddress &address, ControllerOrvx *link)
{
    const QHostAddress key = normalised(address);
    if (address.isNull() || m_links.contains(key)) {
        qWarning("UDP controller %d: address \"%s\" is not usable or already taken by another controller; "
                 "its datagrams are not taken",
                 link->m_nId, qPrintable(key.toString()));
        return false;
    }
    m_links.insert(key, link);
    return true;
}

void CUdpControllerPort::removeLink(ControllerOrvx *link)
{
    for (auto it = m_links.begin(); it != m_links.end();) {
        if (it.value() == link)
            it = m_links.erase(it);
        else
            ++it;
    }
}

qint64 CUdpControllerPort::send(const QByteArray &datagram, const QHostAddress &address)
{
    return m_socket.writeDatagram(datagram, address, m_settings.controllerPort);
}

// Once per sender, and only for the first few, so a flood cannot fill the
// log or the memory.
void CUdpControllerPort::reportDropped(const QHostAddress &sender)
{
    if (m_reportedSenders.size() >= 256)
        return;
    const QString text = sender.toString();
    if (m_reportedSenders.contains(text))
        return;
    m_reportedSenders.insert(text);
    qWarning("UDP controller port: datagrams from unknown sender %s dropped", qPrintable(text));
    if (m_reportedSenders.size() <= ToldSenders)
        emit unknownSenderHeard(text);
}

// One reused buffer and a lookup by address: a datagram no link takes costs
// no allocation and no decoding.
void CUdpControllerPort::readPending()
{
    while (m_socket.hasPendingDatagrams()) {
        const qint64 size = qMax<qint64>(m_socket.pendingDatagramSize(), 0);
        if (m_readBuffer.size() < size)
            m_readBuffer.resize(int(size));
        QHostAddress sender;
        const qint64 read = m_socket.readDatagram(m_readBuffer.data(), m_readBuffer.size(), &sender);
        if (read < 0)
            continue;
        const QHostAddress from = normalised(sender);
        ControllerOrvx *link = m_links.value(from);
        if (!link) {
            ++m_nDropped;
            reportDropped(from);
            continue;
        }
        link->receiveDatagram(QByteArray(m_readBuffer.constData(), int(read)));
    }
}
