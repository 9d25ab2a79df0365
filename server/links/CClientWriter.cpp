#include "CClientWriter.h"

#include "CDirectSend.h"

#include <QTcpSocket>

CClientWriter::CClientWriter(QObject *parent)
    : QObject(parent)
{
}

void CClientWriter::setSocket(QTcpSocket *socket, const Limits &limits)
{
    m_pSocket = socket;
    m_limits = limits;
    // Left to itself the system grows the buffer to megabytes on a fast
    // link: a whole login list would sit there ahead of the next fire.
    socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, limits.systemBufferBytes);
    // The outbox hands the socket its next share as the client takes bytes.
    connect(socket, &QTcpSocket::bytesWritten, this, [this] {
        if (!m_outbox.isEmpty())
            scheduleWrite();
    });
}

qint64 CClientWriter::unsentBytes() const
{
    return m_outbox.bytes() + (m_pSocket ? m_pSocket->bytesToWrite() : 0);
}

bool CClientWriter::isIdle() const
{
    return unsentBytes() == 0;
}

bool CClientWriter::isIdleForFires() const
{
    return (!m_pSocket || m_pSocket->bytesToWrite() == 0) && m_outbox.firesWouldLeaveFirst();
}

bool CClientWriter::queue(const QByteArray &frame, CClientOutbox::Lane lane)
{
    m_outbox.add(frame, lane);
    if (unsentBytes() > m_limits.maxUnsentBytes)
        return false;
    scheduleWrite();
    return true;
}

// Every message of one turn (a pacing tick, a batch of controller messages)
// goes out together, once the turn is through.
void CClientWriter::scheduleWrite()
{
    if (m_bWriteScheduled)
        return;
    m_bWriteScheduled = true;
    QMetaObject::invokeMethod(this, &CClientWriter::writeTurn, Qt::QueuedConnection);
}

void CClientWriter::writeTurn()
{
    m_bWriteScheduled = false;
    writeNow();
}

// While Qt's buffer of the socket is empty, a share goes to the system
// straight from the outbox, not copied into that buffer first; only what
// the system does not take now waits there, and its bytesWritten hands the
// socket the next share.
void CClientWriter::writeNow()
{
    if (!m_pSocket || m_pSocket->state() != QAbstractSocket::ConnectedState) {
        m_outbox.clear();
        return;
    }
    while (!m_outbox.isEmpty()) {
        const qint64 held = m_pSocket->bytesToWrite();
        if (held >= m_limits.socketShareBytes)
            return;
        const bool holdOtherEvents = m_holdsOtherEvents && m_outbox.holdsNoPlace() && m_holdsOtherEvents();
        const QByteArray share = m_outbox.take(m_limits.socketShareBytes - held, holdOtherEvents);
        if (share.isEmpty())
            return;
        const qint64 sent = held == 0 ? CDirectSend::send(m_pSocket->socketDescriptor(), share) : 0;
        if (sent < share.size()) {
            m_pSocket->write(share.constData() + sent, share.size() - sent);
            m_pSocket->flush();
            return;
        }
    }
}

void CClientWriter::clear()
{
    m_outbox.clear();
}
