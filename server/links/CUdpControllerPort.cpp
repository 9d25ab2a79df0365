#include "CUdpControllerPort.h"

#include "CControllerPortClaim.h"
#include "ControllerOrvx.h"
#include "ServerTiming.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Datagrams taken from the system in one call, and the room of each: the
// largest a UDP datagram can be, so a controller's is never cut.
const int kBatch = 16;
const int kSlotBytes = 65536;
// Room for the time the system took each datagram in, asked for only while
// the timing lines are on (a datagram taken in before they were asked for
// reads as taken at its read).
const size_t kStampRoom = CMSG_SPACE(sizeof(timespec));

qint64 msSinceStamp(msghdr &header)
{
    for (cmsghdr *part = CMSG_FIRSTHDR(&header); part; part = CMSG_NXTHDR(&header, part)) {
        if (part->cmsg_level != SOL_SOCKET || part->cmsg_type != SCM_TIMESTAMPNS)
            continue;
        timespec taken{};
        std::memcpy(&taken, CMSG_DATA(part), sizeof(taken));
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        return (qint64(now.tv_sec) - taken.tv_sec) * 1000 + (now.tv_nsec - taken.tv_nsec) / 1000000;
    }
    return -1;
}
} // namespace

// A smaller room still loses nothing (controllers send again what is not
// acknowledged), but a resent event comes after later ones: the installer
// is told how to give the room.
void CUdpControllerPort::warnOfSmallRoom() const
{
    const int granted = CControllerPortClaim::receiveRoom(m_descriptor);
    if (granted < CControllerPortClaim::ReceiveRoomAsked)
        qWarning("UDP controller port: the system gives %d bytes of receive room, %d asked; "
                 "raise net.core.rmem_max so that a burst of events keeps its order",
                 granted, CControllerPortClaim::ReceiveRoomAsked);
}

CUdpControllerPort::CUdpControllerPort(const OrvxLinkSettings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
{
    if (!bind(settings.localPort)) {
        qWarning("UDP controller port %u cannot be bound: %s; no UDP controller is heard",
                 unsigned(settings.localPort), std::strerror(errno));
        return;
    }
    warnOfSmallRoom();
    if (lcServerTiming().isDebugEnabled()) {
        const int on = 1;
        m_bStamped = ::setsockopt(m_descriptor, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof(on)) == 0;
    }
    m_readBuffer.resize(size_t(kBatch) * kSlotBytes);
    m_pReadable = new QSocketNotifier(m_descriptor, QSocketNotifier::Read, this);
    connect(m_pReadable, &QSocketNotifier::activated, this, &CUdpControllerPort::readPending);
}

CUdpControllerPort::~CUdpControllerPort()
{
    delete m_pReadable;
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

// Every IPv4 address of the machine, the port alone (0: one the system
// picks); the socket claimed at the server's start when there is one.
bool CUdpControllerPort::bind(quint16 port)
{
    m_descriptor = CControllerPortClaim::take(port);
    if (m_descriptor < 0)
        return false;
    sockaddr_in local{};
    socklen_t size = sizeof(local);
    if (::getsockname(m_descriptor, reinterpret_cast<sockaddr *>(&local), &size) != 0) {
        const int error = errno;
        ::close(m_descriptor);
        m_descriptor = -1;
        errno = error;
        return false;
    }
    m_nLocalPort = ntohs(local.sin_port);
    return true;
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
    if (key.protocol() == QAbstractSocket::IPv4Protocol)
        m_linksByIpv4.insert(key.toIPv4Address(), link);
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
    for (auto it = m_linksByIpv4.begin(); it != m_linksByIpv4.end();) {
        if (it.value() == link)
            it = m_linksByIpv4.erase(it);
        else
            ++it;
    }
}

qint64 CUdpControllerPort::send(const QByteArray &datagram, const QHostAddress &address)
{
    bool isIpv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIpv4);
    if (m_descriptor < 0 || !isIpv4)
        return -1;
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr.s_addr = htonl(ipv4);
    peer.sin_port = htons(m_settings.controllerPort);
    ssize_t sent;
    do {
        sent = ::sendto(m_descriptor, datagram.constData(), size_t(datagram.size()), 0,
                        reinterpret_cast<const sockaddr *>(&peer), sizeof(peer));
    } while (sent < 0 && errno == EINTR);
    return sent;
}

// Once per sender, and only for the first few, so a flood cannot fill the
// log or the memory.
void CUdpControllerPort::reportDropped(quint32 sender)
{
    if (m_reportedSenders.size() >= 256 || m_reportedSenders.contains(sender))
        return;
    m_reportedSenders.insert(sender);
    const QString text = QHostAddress(sender).toString();
    qWarning("UDP controller port: datagrams from unknown sender %s dropped", qPrintable(text));
    if (m_reportedSenders.size() <= ToldSenders)
        emit unknownSenderHeard(text);
}

// A bounded share of the turn: what is left is read on the next one, as the
// notifier fires again while datagrams wait.
void CUdpControllerPort::readPending()
{
    for (int read = 0; read < DatagramsPerTurn;) {
        const int batch = readBatch();
        if (batch < kBatch)
            return;
        read += batch;
    }
}

// One call to the system for a batch; a datagram no link takes costs no
// allocation, no decoding and no address object.  The number read.
int CUdpControllerPort::readBatch()
{
    mmsghdr messages[kBatch];
    iovec pieces[kBatch];
    sockaddr_in senders[kBatch];
    alignas(cmsghdr) char stamps[kBatch][kStampRoom];
    std::memset(messages, 0, sizeof(messages));
    for (int i = 0; i < kBatch; ++i) {
        pieces[i].iov_base = m_readBuffer.data() + size_t(i) * kSlotBytes;
        pieces[i].iov_len = kSlotBytes;
        messages[i].msg_hdr.msg_iov = &pieces[i];
        messages[i].msg_hdr.msg_iovlen = 1;
        messages[i].msg_hdr.msg_name = &senders[i];
        messages[i].msg_hdr.msg_namelen = sizeof(senders[i]);
        if (m_bStamped) {
            messages[i].msg_hdr.msg_control = stamps[i];
            messages[i].msg_hdr.msg_controllen = kStampRoom;
        }
    }
    int count;
    do {
        count = ::recvmmsg(m_descriptor, messages, kBatch, MSG_DONTWAIT, nullptr);
    } while (count < 0 && errno == EINTR);
    if (count <= 0)
        return 0;
    if (m_bStamped)
        qCDebug(lcServerTiming, "%lld ms: %d datagrams read, the first taken by the system %lld ms before",
                ServerTiming::sinceStartMs(), count, msSinceStamp(messages[0].msg_hdr));
    // Links may go while a datagram is handled (a controller removed): each
    // is looked up as its turn comes.
    for (int i = 0; i < count; ++i) {
        const quint32 from = ntohl(senders[i].sin_addr.s_addr);
        ControllerOrvx *link = m_linksByIpv4.value(from);
        if (!link) {
            ++m_nDropped;
            reportDropped(from);
            continue;
        }
        link->receiveDatagram(QByteArray(static_cast<const char *>(pieces[i].iov_base), int(messages[i].msg_len)));
    }
    return count;
}
