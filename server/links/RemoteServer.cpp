/*
 * Keeps the linked centre connections in m_links, writes records and keep-alives to them, and
 * tells the clients when the link comes up or is lost. A connection enters the table in take() and
 * leaves it in end(), which the peer's close, a failed write and the keep-alive check all reach.
 * Since send() can itself call end(), loops run over a copy of the keys and touch an entry again
 * only after a successful send. Each loss starts the grace timer, and sltTimmer() decides whether
 * the clients hear of it.
 */
#include "RemoteServer.h"

#include "CClient.h"
#include "CClientProtocol.h"
#include "CEvent.h"
#include "CEventCatalog.h"
#include "CRemoteRecord.h"
#include "CServerContext.h"
#include "CUdpControllerPort.h"

#include <QTcpSocket>

namespace {
// Bytes a centre may leave unread before it counts as gone: thousands of
// records, far more than a storm sends within the write wait.
const qint64 kMaxUnsentBytes = 4 * 1024 * 1024;
} // namespace

RemoteServer::RemoteServer(QObject *parent, const RemoteTiming &timing)
    : QTcpServer(parent)
    , m_timing(timing)
    , m_turns(new CAcceptTurns(
          this, "Remote centre", [this](const QString &peer) { return refusalFor(peer); },
          [this](QTcpSocket *socket, const QString &peer) { take(socket, peer); }))
{
    CEvent::registerType();
    m_clock.start();
    // A quarter of the shorter limit, so a due keep-alive or a stalled peer is noticed at most
    // about a quarter late: limits of 8000 and 30000 ms give a tick every 2000 ms. The floor of 10
    // ms keeps tiny limits from making a zero interval, which would fire without pause.
    m_keepAlive.setInterval(qMax(10, qMin(timing.keepAliveMs, timing.writeWaitMs) / 4));
    connect(&m_keepAlive, &QTimer::timeout, this, &RemoteServer::keepAliveTick);
    // One check for the last loss: each loss starts it again.
    m_grace.setSingleShot(true);
    // A coarse timer may fire early, before the loss is old enough.
    m_grace.setTimerType(Qt::PreciseTimer);
    connect(&m_grace, &QTimer::timeout, this, &RemoteServer::sltTimmer);
}

RemoteServer::~RemoteServer()
{
    close();
    // The clients are not told of connections a stopping server closes.
    for (QTcpSocket *socket : m_links.keys())
        socket->disconnect(this);
}

void RemoteServer::incomingConnection(qintptr socketDescriptor)
{
    if (m_turns->screen(socketDescriptor))
        return;
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        delete socket;
        onTakeOverFailed();
        return;
    }
    addPendingConnection(socket);
}

// An empty result admits the peer. With two links from one address, a third from it is refused
// although two of the four places are free.
QString RemoteServer::refusalFor(const QString &peer) const
{
    if (!m_centre.admits(QHostAddress(peer)))
        return QStringLiteral("not an address the site names for its remote centre");
    if (m_links.size() >= kMaxConnections)
        return QStringLiteral("every place of the remote centre is taken");
    if (countFrom(peer) >= kMaxPerAddress)
        return QStringLiteral("its address holds every place it may");
    return QString();
}

int RemoteServer::countFrom(const QString &peer) const
{
    int count = 0;
    for (const Link &link : m_links)
        count += link.peer == peer ? 1 : 0;
    return count;
}

void RemoteServer::take(QTcpSocket *socket, const QString &peer)
{
    Link link;
    link.peer = peer;
    // Both times start at the takeover, so the first keep-alive falls due only after a full quiet
    // interval.
    link.lastWriteMs = link.progressMs = m_clock.elapsed();
    m_links.insert(socket, link);
    // The centre has nothing to tell the server: what it sends is read and dropped.
    connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->skip(socket->bytesAvailable()); });
    // The entry is looked up at each signal because an iterator kept from here would not survive
    // changes to the hash.
    connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] {
        const auto it = m_links.find(socket);
        if (it != m_links.end())
            it->progressMs = m_clock.elapsed();
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] { end(socket); });
    if (!m_keepAlive.isActive())
        m_keepAlive.start();
    onTakenOver();
}

bool RemoteServer::send(QTcpSocket *socket, const QByteArray &frame)
{
    const auto it = m_links.find(socket);
    if (it == m_links.end())
        return false;
    const qint64 now = m_clock.elapsed();
    // Nothing was waiting, so the stall time starts now; otherwise a long quiet spell would count
    // against the peer as soon as this frame waits.
    if (socket->bytesToWrite() == 0)
        it->progressMs = now;
    // The new frame counts too: with 4194000 bytes unsent, 304 more still fit the 4194304, and 305
    // end the connection.
    if (socket->bytesToWrite() + frame.size() > kMaxUnsentBytes) {
        end(socket, QStringLiteral("it leaves %1 bytes unread").arg(socket->bytesToWrite()));
        return false;
    }
    if (socket->write(frame) != frame.size()) {
        end(socket, socket->errorString());
        return false;
    }
    it->lastWriteMs = now;
    return true;
}

// The entry is erased and the signals are cut before abort(), whose disconnected signal would
// otherwise come back here. The socket goes by deleteLater because this may run inside one of its
// own signals. A second call for the same socket does nothing.
void RemoteServer::end(QTcpSocket *socket, const QString &reason)
{
    const auto it = m_links.find(socket);
    if (it == m_links.end())
        return;
    const QString peer = it->peer;
    m_links.erase(it);
    socket->disconnect(this);
    if (!reason.isEmpty() && m_endLog.admit(peer))
        qWarning("Remote centre connection from %s closed: %s (%d more closed since the last note)", qPrintable(peer),
                 qPrintable(reason), m_endLog.takeSuppressed(peer));
    socket->abort();
    socket->deleteLater();
    if (m_links.isEmpty())
        m_keepAlive.stop();
    onConnectionEnded();
}

void RemoteServer::keepAliveTick()
{
    const qint64 now = m_clock.elapsed();
    const QList<QTcpSocket *> sockets = m_links.keys();
    for (QTcpSocket *socket : sockets) {
        const Link link = m_links.value(socket);
        // Bytes still waiting make a keep-alive pointless; only the time since the peer last took
        // some is judged.
        if (socket->bytesToWrite() > 0) {
            if (now - link.progressMs >= m_timing.writeWaitMs)
                end(socket, QStringLiteral("it took nothing for %1 ms").arg(now - link.progressMs));
            continue;
        }
        if (now - link.lastWriteMs < m_timing.keepAliveMs)
            continue;
        // Signalled at the first keep-alive after a record; later ones in the same quiet spell
        // leave the lamp alone.
        if (link.sentSinceKeepAlive)
            emit indicateRemoteLight(1);
        // After a failed send the entry is gone, and operator[] would create an empty one for a
        // dead socket.
        if (send(socket, CRemoteRecord::keepAliveFrame()))
            m_links[socket].sentSinceKeepAlive = false;
    }
}

void RemoteServer::newDataToSend(const QVariant &data)
{
    const CEvent event = CEvent::fromVariant(data);
    // Without a centre the lamp alone tells of the record, which nobody
    // would read: it is not made (every event of a storm would pay for it).
    if (m_links.isEmpty()) {
        if (CRemoteRecord::isForwarded(event, eventCatalog))
            emit indicateRemoteLight(2);
        return;
    }
    const CServerContext &context = CServerContext::instance();
    const QString record = CRemoteRecord::build(event, eventCatalog, QDateTime::currentDateTime(), context.netAddress);
    if (!record.isEmpty())
        enqueueRemoteRecord(record);
}

void RemoteServer::enqueueRemoteRecord(const QString &record)
{
    emit indicateRemoteLight(2);
    const QByteArray frame = CRemoteRecord::frame(record);
    const QList<QTcpSocket *> sockets = m_links.keys();
    for (QTcpSocket *socket : sockets) {
        const qintptr descriptor = socket->socketDescriptor();
        if (!send(socket, frame))
            continue;
        m_links[socket].sentSinceKeepAlive = true;
        emit sigStrOutput(QStringLiteral("远传信息: ") + record + QStringLiteral("标示：") + QString::number(descriptor));
    }
}

// When the counter advances, each client gets its own number: from 10, three clients receive 11,
// 12 and 13; otherwise all three carry 10. A negative light leaves the lamp alone, and without
// clients no light is signalled either.
void RemoteServer::reportToClients(const QString &command, bool advanceCounter, int light)
{
    const QList<CClient *> clients = clientSessions.values();
    for (CClient *client : clients) {
        if (advanceCounter)
            ++messageCounter;
        client->sendMessage(QString::number(messageCounter), command, QVariant(QString()));
        if (light >= 0)
            emit indicateRemoteLight(uchar(light));
    }
    emit sigStrOutput(QStringLiteral("发送数据到所有客户端- Command:") + command);
}

void RemoteServer::onTakenOver()
{
    // The link is already in m_links here, so the count includes it.
    CServerContext &context = CServerContext::instance();
    context.remoteThreadCount = connectionCount();
    context.remoteLinkUp = true;
    reportToClients(QStringLiteral("RemoteOK"), true, 1);
}

void RemoteServer::onTakeOverFailed()
{
    // Another centre still linked keeps the link up; its loss is judged
    // when it ends.
    if (!m_links.isEmpty()) {
        qWarning("Remote centre connection could not be taken over; %d centre(s) stay linked", connectionCount());
        return;
    }
    CServerContext::instance().remoteLinkUp = false;
    reportToClients(QStringLiteral("RemoteFailed"), false, -1);
    emit indicateRemoteLight(0);
}

void RemoteServer::onConnectionEnded()
{
    CServerContext &context = CServerContext::instance();
    context.lastRemoteTime = QDateTime::currentDateTime();
    context.remoteThreadCount = connectionCount();
    m_grace.start(m_timing.graceMs);
}

void RemoteServer::sltTimmer()
{
    // With a grace time of 8400 ms the loss must be at least 8300 ms old; the small slack allows
    // for the timer and the wall clock disagreeing slightly. The qint64 keeps the multiplication
    // by 83 from overflowing an int.
    CServerContext &context = CServerContext::instance();
    if (!m_links.isEmpty())
        return;
    // A later loss has a check of its own.
    if (context.lastRemoteTime.msecsTo(QDateTime::currentDateTime()) < qint64(m_timing.graceMs) * 83 / 84)
        return;
    context.remoteLinkUp = false;
    reportToClients(QStringLiteral("RemoteFailed"), true, 0);
}
