#include "RemoteSearch.h"

#include "CRemoteQuery.h"
#include "CUdpControllerPort.h"

#include <QCoreApplication>
#include <QTcpSocket>

namespace {
QString peerOf(const QTcpSocket *socket)
{
    return CUdpControllerPort::normalised(socket->peerAddress()).toString();
}
} // namespace

RemoteSearch::RemoteSearch(QObject *parent, const QString &appFolder, const RemoteSearchTiming &timing)
    : QTcpServer(parent)
    , m_strAppFolder(appFolder.isEmpty() ? QCoreApplication::applicationDirPath() : appFolder)
    , m_timing(timing)
{
    CPendingPeers::Limits limits;
    limits.maxPending = 16;
    limits.maxPerAddress = 4;
    limits.deadlineMs = timing.requestWaitMs;
    m_waiting.setLimits(limits);
    connect(&m_waiting, &CPendingPeers::expired, this, &RemoteSearch::giveUp);
}

RemoteSearch::~RemoteSearch()
{
    close();
    for (const QPointer<RemoteSearchThread> &thread : qAsConst(m_threads)) {
        if (thread) {
            thread->requestStop();
            thread->wait();
        }
    }
}

void RemoteSearch::setWaitingLimits(int maxWaiting, int maxWaitingPerAddress)
{
    CPendingPeers::Limits limits = m_waiting.limits();
    limits.maxPending = maxWaiting;
    limits.maxPerAddress = maxWaitingPerAddress;
    m_waiting.setLimits(limits);
}

int RemoteSearch::threadCount()
{
    m_threads.removeAll(nullptr);
    int running = 0;
    for (const QPointer<RemoteSearchThread> &thread : qAsConst(m_threads))
        running += thread->isFinished() ? 0 : 1;
    return running;
}

void RemoteSearch::drop(QTcpSocket *socket, const QString &peer, const char *reason)
{
    if (m_refusalLog.admit(peer))
        qWarning("Remote query connection from %s refused: %s (%d more refused since the last note)",
                 qPrintable(peer), reason, m_refusalLog.takeSuppressed(peer));
    socket->abort();
    socket->deleteLater();
}

void RemoteSearch::incomingConnection(qintptr socketDescriptor)
{
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        delete socket;
        return;
    }
    const QString peer = peerOf(socket);
    switch (m_waiting.verdictFor(peer)) {
    case CPendingPeers::Full:
        drop(socket, peer, "too many connections waiting for their request");
        return;
    case CPendingPeers::FullForAddress:
        drop(socket, peer, "too many connections from this address waiting for their request");
        return;
    case CPendingPeers::Admitted:
        break;
    }
    m_waiting.add(socket, peer);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        if (m_waiting.contains(socket))
            giveUp(socket);
    });
}

// The request's frame is cut from what has come so far; nothing more than
// one frame's bytes is ever taken in.
void RemoteSearch::readRequest(QTcpSocket *socket)
{
    if (!m_waiting.contains(socket))
        return;
    const CRemoteQuery::Frame frame = CRemoteQuery::cutFrame(
        socket->peek(CRemoteQuery::kFrameHeaderSize + CRemoteQuery::kMaxRequestSize));
    if (frame.status == CRemoteQuery::Frame::Incomplete)
        return;
    m_waiting.remove(socket);
    socket->disconnect(this);
    if (frame.status == CRemoteQuery::Frame::Refused) {
        qWarning("Remote query: request of %u bytes refused (at most %d)", frame.length,
                 CRemoteQuery::kMaxRequestSize);
        socket->abort();
        socket->deleteLater();
        return;
    }
    socket->read(CRemoteQuery::kFrameHeaderSize + qint64(frame.length));
    if (threadCount() >= m_nMaxThreads) {
        drop(socket, peerOf(socket), qPrintable(QStringLiteral("%1 queries served already").arg(m_nMaxThreads)));
        return;
    }
    startAnswer(socket, frame.text);
}

void RemoteSearch::giveUp(QObject *connection)
{
    auto *socket = qobject_cast<QTcpSocket *>(connection);
    if (!socket || !m_waiting.contains(socket))
        return;
    const QString peer = m_waiting.addressOf(socket);
    m_waiting.remove(socket);
    socket->disconnect(this);
    const bool begun = socket->bytesAvailable() > 0;
    if (m_noRequestLog.admit(peer))
        qWarning("Remote query: %s from %s: %s (%d more since the last note)",
                 begun ? "request incomplete" : "no request", qPrintable(peer),
                 qPrintable(socket->state() == QAbstractSocket::ConnectedState
                                ? QStringLiteral("none whole within %1 ms").arg(m_waiting.limits().deadlineMs)
                                : socket->errorString()),
                 m_noRequestLog.takeSuppressed(peer));
    socket->abort();
    socket->deleteLater();
}

void RemoteSearch::startAnswer(QTcpSocket *socket, const QByteArray &request)
{
    auto *thread = new RemoteSearchThread(socket, request, m_strAppFolder, m_timing, this);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(thread, &RemoteSearchThread::indicateRemoteLight, this, &RemoteSearch::handleRemoteLight);
    m_threads.removeAll(nullptr);
    m_threads.append(thread);
    thread->start();
}
