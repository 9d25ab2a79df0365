#include "RemoteSearch.h"

#include "CRemoteQuery.h"
#include "CUdpControllerPort.h"

#include <QCoreApplication>
#include <QTcpSocket>

#include <algorithm>

#include <fcntl.h>

namespace {
// A second descriptor of the same connection: closing the first (with its
// socket object) leaves the connection open for the second.
qintptr duplicateDescriptor(qintptr descriptor)
{
    return descriptor < 0 ? -1 : qintptr(::fcntl(int(descriptor), F_DUPFD_CLOEXEC, 0));
}
} // namespace

RemoteSearch::RemoteSearch(QObject *parent, const QString &appFolder, const RemoteSearchTiming &timing)
    : QTcpServer(parent)
    , m_strAppFolder(appFolder.isEmpty() ? QCoreApplication::applicationDirPath() : appFolder)
    , m_timing(timing)
    , m_turns(new CAcceptTurns(
          this, "Remote query",
          [this](const QString &peer) {
              return m_centre.admits(QHostAddress(peer)) ? QString()
                                                         : QStringLiteral("not an address the site names for its remote centre");
          },
          [this](QTcpSocket *socket, const QString &peer) { take(socket, peer); }))
{
    CPendingPeers::Limits limits;
    limits.maxPending = 16;
    limits.maxPerAddress = 4;
    limits.deadlineMs = timing.requestWaitMs;
    m_waiting.setLimits(limits);
    connect(&m_waiting, &CPendingPeers::expired, this, [this](QObject *connection) { giveUp(connection); });
    // A request that came whole is read at once; only one still arriving
    // keeps bytes waiting.
    m_waiting.setInputCheck([](QObject *connection) {
        return CPendingPeers::hasUnreadInput(qobject_cast<QTcpSocket *>(connection));
    });
}

RemoteSearch::~RemoteSearch()
{
    close();
    for (const Answer &answer : qAsConst(m_threads)) {
        if (answer.thread) {
            answer.thread->requestStop();
            answer.thread->wait();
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
    return threadsOf(QString());
}

// Null peer: every address's.
int RemoteSearch::threadsOf(const QString &peer)
{
    m_threads.erase(std::remove_if(m_threads.begin(), m_threads.end(),
                                   [](const Answer &answer) { return answer.thread.isNull(); }),
                    m_threads.end());
    int running = 0;
    for (const Answer &answer : qAsConst(m_threads))
        running += !answer.thread->isFinished() && (peer.isNull() || answer.peer == peer) ? 1 : 0;
    return running;
}

void RemoteSearch::incomingConnection(qintptr socketDescriptor)
{
    if (!m_turns->screen(socketDescriptor))
        QTcpServer::incomingConnection(socketDescriptor);
}

void RemoteSearch::take(QTcpSocket *socket, const QString &peer)
{
    makeRoomFor(peer);
    if (!m_waiting.hasRoomFor(peer)) {
        m_turns->refuse(socket, peer, QStringLiteral("no place for connections waiting for their request"));
        return;
    }
    m_waiting.add(socket, peer);
    if (m_arrivals.size() >= 2 * m_waiting.limits().maxPending)
        pruneArrivals();
    m_arrivals.append(socket);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        if (m_waiting.contains(socket))
            giveUp(socket);
    });
    // Bytes that came with the connection were there before it was taken.
    if (socket->bytesAvailable() > 0 || CPendingPeers::hasUnreadInput(socket))
        QMetaObject::invokeMethod(this, [this, guard = QPointer<QTcpSocket>(socket)] {
            if (guard)
                readRequest(guard);
        }, Qt::QueuedConnection);
}

// A newcomer is taken in a burst of connections the system completed
// meanwhile; a request that came whole during it is still unread.  Such a
// connection is read first: it leaves with its answer or refusal, and only
// one still waiting after that gives up its place.  Each pass reads or
// gives up one connection of a bounded pool.
void RemoteSearch::makeRoomFor(const QString &peer)
{
    for (int pass = 0; pass <= m_waiting.limits().maxPending; ++pass) {
        QTcpSocket *waiting = longestWaitingOfFullest(peer);
        if (!waiting)
            return;
        if (CPendingPeers::hasUnreadInput(waiting)) {
            // Reads what came and hands it to readRequest through readyRead.
            waiting->waitForReadyRead(0);
            if (!m_waiting.contains(waiting))
                continue;
        }
        giveUp(waiting, "its place went to a newer connection");
        return;
    }
}

void RemoteSearch::pruneArrivals()
{
    m_arrivals.erase(std::remove_if(m_arrivals.begin(), m_arrivals.end(),
                                    [this](const QPointer<QTcpSocket> &socket) {
                                        return socket.isNull() || !m_waiting.contains(socket);
                                    }),
                     m_arrivals.end());
}

// Of the address that holds the most places (the newcomer's own counted
// with it), the connection that has waited longest: it had the most time to
// send its request.  One that has only just come is the last to go, whatever
// has been heard from its address: its request may be on its way.
QTcpSocket *RemoteSearch::longestWaitingOfFullest(const QString &newcomer)
{
    if (m_waiting.hasRoomFor(newcomer))
        return nullptr;
    pruneArrivals();
    const auto held = [this, &newcomer](const QString &address) {
        return m_waiting.countFrom(address) + (address == newcomer ? 1 : 0);
    };
    int most = held(newcomer);
    for (const QPointer<QTcpSocket> &socket : qAsConst(m_arrivals))
        most = qMax(most, held(m_waiting.addressOf(socket)));
    for (const QPointer<QTcpSocket> &socket : qAsConst(m_arrivals)) {
        if (held(m_waiting.addressOf(socket)) == most)
            return socket;
    }
    return nullptr;
}

// The request's frame is cut from what has come so far; nothing more than
// one frame's bytes is ever taken in.  This runs inside the socket's
// readyRead: the socket itself stays on this thread and goes by deleteLater;
// a query thread gets a descriptor of its own for the same connection.
void RemoteSearch::readRequest(QTcpSocket *socket)
{
    if (!m_waiting.contains(socket))
        return;
    const CRemoteQuery::Frame frame = CRemoteQuery::cutFrame(
        socket->peek(CRemoteQuery::kFrameHeaderSize + CRemoteQuery::kMaxRequestSize));
    if (frame.status == CRemoteQuery::Frame::Incomplete)
        return;
    const QString peer = m_waiting.addressOf(socket);
    m_waiting.remove(socket);
    socket->disconnect(this);
    if (frame.status == CRemoteQuery::Frame::Refused) {
        m_turns->refuse(socket, peer, QStringLiteral("request of %1 bytes refused (at most %2)")
                                          .arg(frame.length)
                                          .arg(CRemoteQuery::kMaxRequestSize));
        return;
    }
    const CRemoteQuery::Request request = CRemoteQuery::parseRequest(frame.text);
    // The protocol has no refusal: the connection ends at once, unanswered.
    const QString refusal = request.valid ? CRemoteQuery::refusal(request)
                                          : QStringLiteral("request without kind, from and to");
    if (!refusal.isEmpty()) {
        m_turns->refuse(socket, peer, refusal + QStringLiteral("; request refused"));
        return;
    }
    if (threadCount() >= m_nMaxThreads) {
        m_turns->refuse(socket, peer, QStringLiteral("%1 queries served already").arg(m_nMaxThreads));
        return;
    }
    if (threadsOf(peer) >= threadsPerAddress()) {
        m_turns->refuse(socket, peer,
                        QStringLiteral("%1 queries of its address served already").arg(threadsPerAddress()));
        return;
    }
    startAnswer(socket, peer, request);
}

void RemoteSearch::giveUp(QObject *connection, const char *reason)
{
    auto *socket = qobject_cast<QTcpSocket *>(connection);
    if (!socket || !m_waiting.contains(socket))
        return;
    const QString peer = m_waiting.addressOf(socket);
    m_waiting.giveUp(socket);
    socket->disconnect(this);
    const bool begun = socket->bytesAvailable() > 0;
    CPeerLogThrottle &log = reason ? m_displacedLog : m_noRequestLog;
    if (log.admit(peer))
        qWarning("Remote query: %s from %s: %s (%d more since the last note)",
                 begun ? "request incomplete" : "no request", qPrintable(peer),
                 reason ? reason
                        : qPrintable(socket->state() == QAbstractSocket::ConnectedState
                                         ? QStringLiteral("none whole within %1 ms").arg(m_waiting.limits().deadlineMs)
                                         : socket->errorString()),
                 log.takeSuppressed(peer));
    socket->abort();
    socket->deleteLater();
}

void RemoteSearch::startAnswer(QTcpSocket *socket, const QString &peer, const CRemoteQuery::Request &request)
{
    const qintptr descriptor = duplicateDescriptor(socket->socketDescriptor());
    socket->deleteLater();
    if (descriptor < 0) {
        qWarning("Remote query: connection cannot be handed to a query thread: %s", qPrintable(qt_error_string()));
        return;
    }
    auto *thread = new RemoteSearchThread(descriptor, request, m_strAppFolder, m_timing, this);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(thread, &RemoteSearchThread::indicateRemoteLight, this, &RemoteSearch::handleRemoteLight);
    m_threads.append(Answer{thread, peer});
    thread->start();
}
