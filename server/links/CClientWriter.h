#pragma once

#include "CClientOutbox.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QTcpSocket;

// What goes out to one client and how much of it the socket holds.  Frames
// wait in the outbox in the order they leave (fires first, see
// CClientOutbox); the socket is handed a small share at a time, and its
// system buffer is kept small too, so a fire queued now leaves behind at
// most that share and that buffer, however much more waits for the client.
// The login list is no part of the outbox: a page of it is made only when
// nothing else waits (isIdle), so live traffic never waits behind it; a page
// of its fire alarms is made as soon as no fire waits (setFiresRefill), so
// the listed fires never wait behind the other events.
class CClientWriter : public QObject
{
    Q_OBJECT

public:
    struct Limits
    {
        // What Qt's buffer of the socket may hold before the outbox keeps the rest.
        qint64 socketShareBytes = 64 * 1024;
        // The system's send buffer of the socket: what the client has not
        // taken yet waits here, where a fire can still overtake it, not in
        // the system's buffers, where it cannot.
        int systemBufferBytes = 64 * 1024;
        // A client that leaves more than this unread is closed.
        qint64 maxUnsentBytes = 4 * 1024 * 1024;
    };

    explicit CClientWriter(QObject *parent = nullptr);

    void setSocket(QTcpSocket *socket, const Limits &limits);
    // Queues a frame for this turn's write; false when the client left too
    // much unread: the caller closes the connection.
    bool queue(const QByteArray &frame, CClientOutbox::Lane lane);
    // What waits for the client: in the outbox and in Qt's buffer of the socket.
    qint64 unsentBytes() const;
    // Nothing waits in the outbox or in Qt's buffer: the system took all of it.
    bool isIdle() const;
    // A fire alarm queued now would leave first: Qt's buffer is empty and
    // the outbox holds only frames it overtakes (the links' verdicts and
    // the other events).
    bool isIdleForFires() const;
    // Writes what waits at once, not at the end of the turn.
    void writeNow();
    // Asked before each write while no fire and no frame that holds its
    // place waits: the owner may queue fires then (its login list's next
    // page of fire alarms), and they leave ahead of the other events.
    void setFiresRefill(std::function<void()> refill) { m_firesRefill = std::move(refill); }
    void clear();

private:
    void scheduleWrite();
    void writeTurn();

    QPointer<QTcpSocket> m_pSocket;
    CClientOutbox m_outbox;
    Limits m_limits;
    bool m_bWriteScheduled = false;
    std::function<void()> m_firesRefill;
};
