#include "CClientReader.h"

#include "CClientLogThrottles.h"
#include "COperationLog.h"
#include "CUdpControllerPort.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTimer>

namespace {
const qint64 kReadBufferBytes = 1024 * 1024;
} // namespace

CClientReader::CClientReader(Handler handle, Held held, Throttles throttles, QObject *parent)
    : QObject(parent)
    , m_handle(std::move(handle))
    , m_held(std::move(held))
    , m_throttles(std::move(throttles))
{
    // Before its login a connection has no use for more than a login's bytes.
    m_framer.setMaxMessageSize(kMaxMessageBeforeLogin);
}

void CClientReader::setSocket(QTcpSocket *socket, const Limits &limits)
{
    m_pSocket = socket;
    m_limits = limits;
    // What a client sends beyond this waits in the system's buffers: the
    // server's memory stays bounded however fast it streams.
    socket->setReadBufferSize(kReadBufferBytes);
    // Input held back for the client's unread answers is read again as the
    // client takes them.
    connect(socket, &QTcpSocket::bytesWritten, this, [this] {
        if (hasInput())
            schedule();
    });
}

QString CClientReader::peerText() const
{
    return m_pSocket ? CUdpControllerPort::normalised(m_pSocket->peerAddress()).toString() : QString();
}

void CClientReader::admitLoggedIn()
{
    m_bLoggedIn = true;
    m_framer.setMaxMessageSize(CJsonFramer::kMaxMessageSize);
}

bool CClientReader::hasInput() const
{
    return !m_listObjects.isEmpty() || (m_pSocket && m_pSocket->bytesAvailable() > 0);
}

void CClientReader::schedule()
{
    if (m_bScheduled)
        return;
    m_bScheduled = true;
    QTimer::singleShot(0, this, &CClientReader::readShare);
}

void CClientReader::readShare()
{
    m_bScheduled = false;
    if (!m_pSocket || m_held())
        return;
    // A message may end the connection or refuse further work: keep this
    // object checked.
    QPointer<CClientReader> self(this);
    QElapsedTimer share;
    share.start();
    // A read counts as work too: bytes that make no object (stray bytes, a
    // message over the size cap) must not keep one connection at it either.
    for (int work = 0; work < m_limits.objectsPerTurn && share.nsecsElapsed() < m_limits.shareUs * 1000LL; ++work) {
        if (m_listObjects.isEmpty()) {
            if (m_pSocket->bytesAvailable() <= 0)
                break;
            m_listObjects = m_framer.feed(m_pSocket->read(m_limits.bytesPerRead));
            emit heard();
            const QStringList dropped = m_framer.takeDropped();
            noteDropped(dropped);
            if (!admitMessages(dropped.size()) || !admitSize())
                return;
            continue;
        }
        if (!admitMessages(1))
            return;
        m_handle(m_listObjects.takeFirst());
        if (!self || !m_pSocket || m_held())
            return;
    }
    if (hasInput())
        schedule();
}

void CClientReader::noteDropped(const QStringList &dropped)
{
    CPeerLogThrottle &droppedLog = m_throttles().droppedInput;
    for (const QString &line : dropped) {
        if (droppedLog.admit(peerText()))
            qCWarning(lcOutsider, "Client %s: %s (%d more dropped since the last note)", qPrintable(peerText()),
                      qPrintable(line), droppedLog.takeSuppressed(peerText()));
    }
}

// A message past the cap before a login is no login, whether it ended in the
// read or not: nothing more of the connection is read.
bool CClientReader::admitSize()
{
    if (m_bLoggedIn || !m_framer.metOversized())
        return true;
    CPeerLogThrottle &closedLog = m_throttles().talkative;
    if (closedLog.admit(peerText()))
        qCWarning(lcOutsider, "Client %s closed: a message larger than %d bytes before a login (%d more closed since the last note)",
                  qPrintable(peerText()), kMaxMessageBeforeLogin, closedLog.takeSuppressed(peerText()));
    closeUnwanted();
    return false;
}

bool CClientReader::admitMessages(int count)
{
    if (m_bLoggedIn)
        return true;
    m_nMessagesBeforeLogin += count;
    if (m_nMessagesBeforeLogin <= m_limits.messagesBeforeLogin)
        return true;
    CPeerLogThrottle &closedLog = m_throttles().talkative;
    if (closedLog.admit(peerText()))
        qCWarning(lcOutsider, "Client %s closed: more than %d messages before a login (%d more closed since the last note)",
                  qPrintable(peerText()), m_limits.messagesBeforeLogin, closedLog.takeSuppressed(peerText()));
    closeUnwanted();
    return false;
}

void CClientReader::closeUnwanted()
{
    m_listObjects.clear();
    emit closedUnwanted();
    if (m_pSocket)
        m_pSocket->abort();
}
