#pragma once

#include <QByteArray>
#include <QHash>

// Tells a message that a controller sent again from a new one.  A controller
// sends a message again while its acknowledgement has not come (lost, or
// still on its way when the server was busy); the copy must be acknowledged
// again but not become a second event.  A copy carries the same sequence
// byte and the same bytes as the last message taken with that sequence, and
// comes within the repeat window of the previous copy.  One message is kept
// per sequence byte, so the memory stays bounded.
class COrvxRepeatFilter
{
public:
    explicit COrvxRepeatFilter(int windowMs);

    // True for a copy of a message taken before; anything else is noted as
    // taken and gives false.  The time is any steady clock's, in ms.
    bool isRepeat(quint8 sequence, const QByteArray &message, qint64 nowMs);

private:
    struct Taken
    {
        QByteArray message;
        qint64 lastSeenMs = 0;
    };

    int m_windowMs;
    QHash<quint8, Taken> m_taken;
};
