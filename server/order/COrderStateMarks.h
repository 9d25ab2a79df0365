#pragma once

#include "COrderDoubts.h"
#include "COrderPlacedMessage.h"
#include "COrderedMessage.h"

#include <QHash>
#include <QString>
#include <QStringList>

// Which message of one link's count last set or ended each state, and the
// newest reset of each controller: what a message is judged older than.
// Within one link every controller shares the count, so a reset's reach is
// told by the controllers' numbers only.
class COrderStateMarks
{
public:
    using Held = COrderPlacedMessage;
    struct Mark
    {
        qint64 position = 0;
        quint8 controller = 0;
        bool endedByReset = true;
        // The message shows the state, as opposed to ending it.
        bool shows = false;
    };

    // doubts, in every call: the places given on doubt, where a state may be
    // the old count's.

    // A reset ends what came before it: the states it ended need no mark of
    // their own, it is theirs.
    void mark(const COrderedMessage &message, qint64 position, COrderDoubts &doubts, bool onDoubt = false);
    // A reset kept as history read back from its row: it ends only the
    // states the row names.
    void markReset(const COrderedMessage &reset, qint64 position, const QStringList &ends);
    bool isOlder(const COrderedMessage &message, qint64 position, const COrderDoubts &doubts) const;
    // The newest reset that covers the controller; null for none.
    const Held *resetOf(quint8 controller) const;
    // A reset sent after states already taken: the ones older than itself,
    // which it ends; true when a newer state or reset exists.
    bool isOvertaken(const COrderedMessage &reset, qint64 position, QStringList *ends) const;
    // The restoration that is the state's newest message; empty for none.
    Held endingOf(const QString &identity) const;

    // The newest message that named the state; null for none.
    Mark *setterOf(const QString &identity);
    const Mark *setterOf(const QString &identity) const;
    const QHash<QString, Mark> &setters() const { return m_setBy; }
    void forget(const QString &identity) { m_setBy.remove(identity); }
    // The controller set a state or reset them at the place.
    void noteNewest(quint8 controller, qint64 position);
    // A place given on doubt held the old count's message after all: the
    // controller's newest is again the newest mark it has left.
    void recountNewest(quint8 controller);

    // Within one link the reset's controller reaches the state's.
    static bool covers(quint8 resetController, quint8 controller);

private:
    void endBehindReset(const COrderedMessage &reset, qint64 position, const QStringList *named);
    void markState(const COrderedMessage &message, qint64 position, COrderDoubts &doubts, bool onDoubt);

    // The newest message that named each state.
    QHash<QString, Mark> m_setBy;
    // The newest message that ended each state (its restoration), for a
    // doubt of it to be settled by.
    QHash<QString, Held> m_endedBy;
    // The newest reset of each controller (0: one that named none).
    QHash<quint8, Held> m_resets;
    // The newest message of each controller that set a state or reset them.
    QHash<quint8, qint64> m_newestStateOf;
};
