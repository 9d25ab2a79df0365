/*
 * Hand-overs gather in one list under a lock, and a chosen range of them is later written to two
 * bare servers in step. The running total of bytes written is compared with the fewest bytes a
 * client of either server has read, and that comparison paces the next write. The total carries
 * over from one writeTo() to the next, so each call needs the same two servers, with their clients
 * connected before the first write.
 */
#include "CBareReplay.h"

#include "CBareServer.h"

#include <QElapsedTimer>
#include <QThread>

void CBareReplay::keep(const QList<QByteArray> &messages)
{
    qint64 bytes = 0;
    for (const QByteArray &message : messages)
        bytes += message.size();
    const QMutexLocker locker(&m_lock);
    m_handOvers.append(messages);
    m_bytes += bytes;
    m_messages += messages.size();
}

int CBareReplay::count() const
{
    const QMutexLocker locker(&m_lock);
    return int(m_handOvers.size());
}

qint64 CBareReplay::bytes() const
{
    const QMutexLocker locker(&m_lock);
    return m_bytes;
}

qint64 CBareReplay::messages() const
{
    const QMutexLocker locker(&m_lock);
    return m_messages;
}

namespace {
// What a bare client may leave unread when the next hand-over is written:
// far less than the system's buffers of a connection hold.
const qint64 kUnreadBytes = 32 * 1024;
const int kMeanwhileMs = 1000;
} // namespace

bool CBareReplay::writeTo(CBareServer &eachMessage, CBareServer &eachHandOver, int from, int to, int patienceMs,
                          const std::function<void()> &meanwhile)
{
    QList<QList<QByteArray>> handOvers;
    {
        // The range is copied, its end left out, so that the lock is free during the waits and
        // keep() can go on from other threads.
        const QMutexLocker locker(&m_lock);
        handOvers = m_handOvers.mid(from, to - from);
    }
    QElapsedTimer sinceMeanwhile;
    sinceMeanwhile.start();
    const auto readUpTo = [&](qint64 bytes) {
        QElapsedTimer patience;
        patience.start();
        while (eachMessage.fewestBytesRead() < bytes || eachHandOver.fewestBytesRead() < bytes) {
            if (patience.elapsed() > patienceMs)
                return false;
            if (sinceMeanwhile.elapsed() >= kMeanwhileMs) {
                meanwhile();
                sinceMeanwhile.restart();
            }
            QThread::usleep(50);
        }
        return true;
    };
    for (const QList<QByteArray> &messages : qAsConst(handOvers)) {
        // With 100000 bytes written, the slowest client must have read 67232 before the next
        // hand-over goes; up to 32768 written, nothing waits.
        if (!readUpTo(m_written - kUnreadBytes))
            return false;
        for (const QByteArray &message : messages)
            m_written += message.size();
        eachMessage.deliver(messages);
        eachHandOver.deliver(messages);
    }
    return readUpTo(m_written);
}
