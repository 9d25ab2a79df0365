/*
 * Serves one socket: run() takes over the descriptor, then alternates between draining the link's
 * queue and idling until a keep-alive is due. The queue lives in the shared CServerContext under
 * the descriptor as key, and this code touches it only while holding remoteQueueMutex. Other
 * threads reach the loop through that queue and the atomic stop flag. However the loop ends, the
 * queue is deleted before connectionEnded goes out.
 */
#include "RemoteThread.h"

#include "CRemoteRecord.h"
#include "CServerContext.h"

#include <QElapsedTimer>
#include <QMutexLocker>
#include <QTcpSocket>

namespace {
// Bounds how long a stop or a new record can go unnoticed while the socket is quiet.
const int kSliceMs = 20;

// Writes the whole frame; false on an error or when nothing is taken.
bool writeFrame(QTcpSocket &socket, const QByteArray &frame)
{
    const qint64 written = socket.write(frame);
    if (written <= 0)
        return false;
    socket.flush();
    return true;
}
} // namespace

RemoteThread::RemoteThread(qintptr socketDescriptor, const RemoteTiming &timing, QObject *parent)
    : QThread(parent)
    , m_nSocketDescriptor(socketDescriptor)
    , m_timing(timing)
{
}

bool RemoteThread::takeRecord(QString &record)
{
    CServerContext &context = CServerContext::instance();
    QMutexLocker lock(context.remoteQueueMutex);
    QStringList *queue = context.remoteQueue.value(int(m_nSocketDescriptor));
    if (!queue || queue->isEmpty())
        return false;
    record = queue->takeFirst();
    return true;
}

void RemoteThread::removeQueue()
{
    CServerContext &context = CServerContext::instance();
    QMutexLocker lock(context.remoteQueueMutex);
    delete context.remoteQueue.take(int(m_nSocketDescriptor));
}

void RemoteThread::run()
{
    // Created here, not in the constructor, because a socket belongs to the thread that makes it.
    QTcpSocket socket;
    if (!socket.setSocketDescriptor(m_nSocketDescriptor)) {
        emit takeOverFailed();
        removeQueue();
        return;
    }
    emit takenOver();
    bool sentSinceKeepAlive = false;
    while (!m_stop.loadRelaxed()) {
        QString record;
        if (takeRecord(record)) {
            emit sigOutputString(QStringLiteral("远传信息: ") + record + QStringLiteral("标示：")
                                 + QString::number(m_nSocketDescriptor));
            if (!writeFrame(socket, CRemoteRecord::frame(record)))
                break;
            msleep(1);
            sentSinceKeepAlive = true;
            continue;
        }
        // Idle: wait in slices, leaving early for a record, a stop or a lost peer.
        QElapsedTimer idle;
        // Started anew after each record or keep-alive, so the interval counts only unbroken idle
        // time.
        idle.start();
        bool wake = false;
        while (idle.elapsed() < m_timing.keepAliveMs && !m_stop.loadRelaxed() && !wake) {
            if (socket.waitForReadyRead(kSliceMs))
                socket.readAll();   // the centre has nothing to tell the server
            // No event loop runs here: the wait above is what lets the socket notice a disconnect.
            if (socket.state() != QAbstractSocket::ConnectedState)
                break;
            QMutexLocker lock(CServerContext::instance().remoteQueueMutex);
            const QStringList *queue = CServerContext::instance().remoteQueue.value(int(m_nSocketDescriptor));
            wake = queue && !queue->isEmpty();
        }
        if (socket.state() != QAbstractSocket::ConnectedState || m_stop.loadRelaxed())
            break;
        if (wake)
            continue;
        if (sentSinceKeepAlive)
            emit indicateRemoteLight(1);
        if (!writeFrame(socket, CRemoteRecord::keepAliveFrame()))
            break;
        // waitForBytesWritten returns false when nothing is left to write, so without the first
        // test a frame already flushed would end the connection.
        if (socket.bytesToWrite() > 0 && !socket.waitForBytesWritten(m_timing.writeWaitMs))
            break;
        sentSinceKeepAlive = false;
    }
    socket.abort();
    removeQueue();
    emit connectionEnded();
}
