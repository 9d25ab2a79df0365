#pragma once

#include <QHash>
#include <QString>

// What the order of a controller's messages needs to know of one message.
struct COrderedMessage
{
    // The controller's sequence byte; -1 for a message without one.
    qint32 sequence = -1;
    // What a copy of the message repeats, field for field.
    QString fingerprint;
    // The state the message sets or ends; empty for none.
    QString identity;
    bool reset = false;
    // The state is one a reset ends (isolations outlive it).
    bool endedByReset = true;
    // Time sets the link had sent when the message came; -1 when unknown.
    qint32 clockSets = -1;
};

// The order one controller gave its messages.  A controller numbers its
// messages with a sequence byte that counts up and wraps, keeps several on
// their way at once and sends each again until it hears the acknowledgement:
// after a lost datagram, or a crash of the server, a copy of an older message
// comes after a newer one.  Such a message is history: it must never
// overturn the state a newer one set.  But only the controller's count
// proves a message older, and only within the window of messages it can
// still be sending again; its clock proves nothing (it is set back by hand,
// by every time set, or stands still), so it is never read here.  Whatever
// the count cannot place is news: a genuine alarm is never dropped on a
// guess.
class COrderKeeper
{
public:
    // Messages a controller keeps on their way at once: it numbers no new
    // message while one this far behind waits for its acknowledgement, so a
    // message sent again is never further back than this from the newest.
    static const int kWindow = 64;

    enum class Verdict {
        News,
        // A copy of a message already taken: the same count and the same bytes.
        Copy,
        // Sent before the message that set the state it names (or before a
        // reset that ended it): history.
        Older,
    };

    Verdict judge(const COrderedMessage &message);
    // A part of a message already judged (a clearing fans out into the
    // states it ends): older than the state it names or news, never a copy.
    Verdict judgePart(const COrderedMessage &message);
    // A message the system log shows was taken before a restart: noted as
    // taken, never judged.
    void restore(const COrderedMessage &message);

    int size() const { return int(m_setBy.size() + m_taken.size()); }

private:
    struct Taken
    {
        qint64 position = 0;
        QString fingerprint;
    };
    struct Mark
    {
        qint64 position = 0;
        bool endedByReset = true;
    };

    // The message's place in the count, when it lies within the window of
    // the newest message taken.
    bool locate(quint8 sequence, qint64 *position) const;
    // The place of a message the count may not know: a sequence byte out of
    // the window, or the byte of a message taken with other bytes, is a new
    // start of the controller's count.
    qint64 placeOf(const COrderedMessage &message);
    void startCount(quint8 sequence);
    // What makes a message older is forgotten; copies stay copies.
    void startOrderAfresh();
    void noteClockSets(qint32 clockSets);
    bool isOlder(const COrderedMessage &message, qint64 position) const;
    void take(const COrderedMessage &message, qint64 position);
    void mark(const COrderedMessage &message, qint64 position);

    bool m_counting = false;
    qint64 m_newest = 0;
    // The last message taken under each sequence byte.
    QHash<quint8, Taken> m_taken;
    // The message that set each state.
    QHash<QString, Mark> m_setBy;
    // The newest reset, which ended what came before it.
    qint64 m_resetAt = 0;
    bool m_hasReset = false;
    // The newest message that set a state or reset them.
    qint64 m_newestState = 0;
    bool m_hasState = false;
    qint32 m_clockSets = -1;
};
