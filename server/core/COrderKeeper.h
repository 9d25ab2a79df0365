#pragma once

#include "CEvent.h"

#include <QHash>
#include <QString>

// The order one controller gave its messages, kept for every state its
// messages set.  A controller sends a message again until it hears the
// acknowledgement, with several messages in flight: after a crash of the
// server, or a lost datagram, a copy of an older message comes after a newer
// one.  What the controller says orders them: its clock, and within the same
// second its sequence byte, which counts up and wraps.  An older message is
// history: it must never overturn the state a newer one set.
class COrderKeeper
{
public:
    // Clocks further apart than this are not compared: the controller's
    // clock was set, or the server was away so long that arrival order is
    // the better guide.
    static const int kClockHorizonSecs = 300;
    // Sequence bytes closer than this count forwards; further, backwards.
    static const int kSequenceWindow = 128;

    // True when a message the controller sent after this one already set
    // the state of the identity.
    bool isLate(const QString &identity, const CEvent &event) const;
    // The event set the identity's state.
    void note(const QString &identity, const CEvent &event);
    // A reset ends every state of the controller but its isolations.  Sent
    // before a message already taken (or taken itself already: a copy after
    // a restart) it would end states the controller set after it, a fire
    // among them: it is history.  What it would have ended of the states
    // before it stays shown, the safer side than a newer state lost.
    bool isResetLate(const CEvent &event) const;
    void noteReset(const CEvent &event);
    int size() const { return int(m_marks.size()); }

private:
    struct Mark
    {
        QString time;
        qint32 sequence = -1;
        bool clockKnown = false;
    };
    static Mark markOf(const CEvent &event);
    static bool isOlder(const Mark &message, const Mark &setter);
    void noteNewest(const Mark &mark);

    QHash<QString, Mark> m_marks;
    // The newest message taken of any identity, resets included.
    Mark m_newest;
    bool m_hasNewest = false;
};
