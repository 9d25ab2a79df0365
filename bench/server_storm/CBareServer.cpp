/*
 * A writer and a reader live on two threads and are joined by loopback TCP connections. The public
 * methods run on the caller's thread and pass their work to the thread that owns the data, so the
 * socket list and the byte counts need no lock. Calls that return a value block until that thread
 * has answered, and would deadlock if made from it; deliver() just queues, and its hand-overs are
 * written in the order given.
 */
#include "CBareServer.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <algorithm>
#include <ctime>
#include <vector>

class CBareServer::Worker : public QObject
{
public:
    explicit Worker(Writes writes)
        : m_writes(writes)
    {
    }

    quint16 listen()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                m_sockets << socket;
        });
        return m_server.serverPort();
    }

    // Three messages to fifty clients make 50 writes of the joined bytes with EachHandOver, and
    // 150 writes otherwise, each message going to all clients before the next.
    void deliver(const QList<QByteArray> &messages)
    {
        if (m_writes == Writes::EachHandOver) {
            const QByteArray bytes = messages.join();
            for (QTcpSocket *socket : qAsConst(m_sockets)) {
                socket->write(bytes);
                // Without the flush the bytes could wait in Qt's buffer for the event loop, and
                // later writes could join them.
                socket->flush();
            }
            return;
        }
        for (const QByteArray &message : messages) {
            for (QTcpSocket *socket : qAsConst(m_sockets)) {
                socket->write(message);
                socket->flush();
            }
        }
    }

    int connections() const { return int(m_sockets.size()); }

    static double threadCpuMs()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    }

private:
    Writes m_writes;
    QTcpServer m_server{this};
    QList<QTcpSocket *> m_sockets;
};

// The bare server's clients: each connection's bytes counted as they come.
class CBareServer::Readers : public QObject
{
public:
    bool connectTo(quint16 port, int count)
    {
        for (int i = 0; i < count; ++i) {
            auto *socket = new QTcpSocket(this);
            // The handler keeps an index, not a pointer, because push_back may move the counts
            // when the vector grows.
            const size_t index = m_bytes.size();
            m_bytes.push_back(0);
            connect(socket, &QTcpSocket::readyRead, this,
                    [this, socket, index] { m_bytes[index] += socket->readAll().size(); });
            socket->connectToHost(QHostAddress::LocalHost, port);
            if (!socket->waitForConnected(5000))
                return false;
        }
        return true;
    }

    qint64 fewest() const { return m_bytes.empty() ? 0 : *std::min_element(m_bytes.cbegin(), m_bytes.cend()); }

private:
    std::vector<qint64> m_bytes;
};

CBareServer::CBareServer(Writes writes)
{
    m_worker = new Worker(writes);
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
    // Blocks until the worker listens, so m_port is set before connectClients() can use it.
    QMetaObject::invokeMethod(m_worker, [this] { m_port = m_worker->listen(); }, Qt::BlockingQueuedConnection);
    m_readers = new Readers;
    m_readers->moveToThread(&m_readerThread);
    connect(&m_readerThread, &QThread::finished, m_readers, &QObject::deleteLater);
    m_readerThread.start();
}

CBareServer::~CBareServer()
{
    // Each thread must have ended before its QThread member is destroyed; its finished signal also
    // has the object living on it deleted.
    m_readerThread.quit();
    m_readerThread.wait();
    m_thread.quit();
    m_thread.wait();
}

bool CBareServer::connectClients(int count)
{
    bool connected = false;
    QMetaObject::invokeMethod(m_readers, [this, count, &connected] { connected = m_readers->connectTo(m_port, count); },
                              Qt::BlockingQueuedConnection);
    return connected;
}

qint64 CBareServer::fewestBytesRead()
{
    qint64 bytes = 0;
    QMetaObject::invokeMethod(m_readers, [this, &bytes] { bytes = m_readers->fewest(); }, Qt::BlockingQueuedConnection);
    return bytes;
}

int CBareServer::connections()
{
    int count = 0;
    QMetaObject::invokeMethod(m_worker, [this, &count] { count = m_worker->connections(); },
                              Qt::BlockingQueuedConnection);
    return count;
}

void CBareServer::deliver(const QList<QByteArray> &messages)
{
    // The list is captured by value, as the caller's may be gone when the worker gets to it.
    QMetaObject::invokeMethod(m_worker, [this, messages] { m_worker->deliver(messages); }, Qt::QueuedConnection);
}

double CBareServer::cpuMs()
{
    double ms = 0;
    // The clock read is that of the calling thread, so it has to be read on the worker's.
    QMetaObject::invokeMethod(m_worker, [&ms] { ms = Worker::threadCpuMs(); }, Qt::BlockingQueuedConnection);
    return ms;
}

void CBareServer::drain()
{
    // The empty call queues behind the deliveries already posted, so its return means they have
    // run.
    QMetaObject::invokeMethod(m_worker, [] {}, Qt::BlockingQueuedConnection);
}
