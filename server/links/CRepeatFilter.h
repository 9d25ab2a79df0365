#pragma once

#include <QByteArray>
#include <QHash>

// Tells a message that a controller sent again from a new one.  A controller
// sends a message again while its acknowledgement has not come (lost, or
// still on its way when the server was busy); the copy must be acknowledged
// again but not become a second event.  A copy carries the same key (the
// sequence byte; a link without one uses a single key) and the same bytes as
// the last message taken under that key, comes within the repeat window of
// the previous copy, and comes while the controller can still be sending it:
// fewer new messages were taken since it than the controller keeps on their
// way at once.  Past that the controller has had it acknowledged and numbered
// further messages, so the same bytes are a new message (a count that came
// round, a clock that stands still).  One message is kept per key, so the
// memory stays bounded.
class CRepeatFilter
{
public:
    CRepeatFilter(int windowMs, int inFlight);

    // True for a copy of a message taken before; anything else is noted as
    // taken and gives false.  The time is any steady clock's, in ms.
    bool isRepeat(quint8 key, const QByteArray &message, qint64 nowMs);

private:
    struct Taken
    {
        QByteArray message;
        qint64 lastSeenMs = 0;
        // The count of new messages when it was taken.
        quint64 takenAs = 0;
    };

    int m_windowMs;
    int m_inFlight;
    quint64 m_newMessages = 0;
    QHash<quint8, Taken> m_taken;
};
