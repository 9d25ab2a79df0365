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
// nothing else waits (isIdle), so live traffic never waits behind it; while
// the list still tells fire alarms, the other events wait for it instead
// (setHoldsOtherEvents), so its fires never wait behind them.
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
    // Asked at each write: while it answers true, the other events wait in
    // the outbox (fires and the links' verdicts go), unless a frame that
    // holds its place waits behind them.
    void setHoldsOtherEvents(std::function<bool()> holds) { m_holdsOtherEvents = std::move(holds); }
    void clear();

private:
    void scheduleWrite();
    void writeTurn();

    QPointer<QTcpSocket> m_pSocket;
    CClientOutbox m_outbox;
    Limits m_limits;
    bool m_bWriteScheduled = false;
    std::function<bool()> m_holdsOtherEvents;
};
