#include "CUdpControllerPort.h"

#include "ControllerOrvx.h"

#include <QNetworkDatagram>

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
    const QString key = normalised(address).toString();
    if (address.isNull() || m_links.contains(key)) {
        qWarning("UDP controller %d: address \"%s\" is not usable or already taken by another controller; "
                 "its datagrams are not taken",
                 link->m_nId, qPrintable(key));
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

void CUdpControllerPort::readPending()
{
    while (m_socket.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket.receiveDatagram();
        const QString sender = normalised(datagram.senderAddress()).toString();
        ControllerOrvx *link = m_links.value(sender);
        if (!link) {
            // Once per sender, and only for the first few, so a flood cannot
            // fill the log or the memory.
            if (m_reportedSenders.size() < 256 && !m_reportedSenders.contains(sender)) {
                m_reportedSenders.insert(sender);
                qWarning("UDP controller port: datagrams from unknown sender %s dropped", qPrintable(sender));
            }
            continue;
        }
        link->receiveDatagram(datagram.data());
    }
}
