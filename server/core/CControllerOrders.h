#pragma once

#include "CLinkCounts.h"
#include "CLogThrottle.h"
#include "COrderKeeper.h"

#include <QHash>

class CEvent;
struct CRoutedEvent;

// The order of every link's messages, one keeper for each link's count,
// and the line the daily log keeps for a message kept as history, so that
// an installer can see why an event the controller reported changed nothing.
class CControllerOrders
{
public:
    // The verdict on a message as it comes (the one place that decides a
    // copy); ends: what a reset sent before newer states still ends;
    // retaken: messages kept as history that a restart of the count, which
    // this message proves, makes news after all (COrderKeeper::judge).
    // The message's place in the count is stamped on it (CEvent::place).
    // A retaken reset that is older than states of the new count comes with
    // late set and the states it ends in ends.  replaced: messages shown
    // before the proof whose states the new count now places (their rows
    // at the new place).
    COrderKeeper::Verdict judge(CEvent &reported, const CRoutedEvent &routed, QStringList *ends = nullptr,
                                QList<CEvent> *retaken = nullptr, QList<CEvent> *replaced = nullptr);
    // A state a clearing fans out into, judged with the message it belongs to.
    COrderKeeper::Verdict judgePart(const CEvent &part, const CRoutedEvent &routed);
    // A row of the system log replayed at start: the order goes on from it.
    void restore(const CEvent &reported, const CRoutedEvent &routed);
    // What the server kept beside a link's count (CLinkCounts), after the
    // link's rows are restored.
    void restoreKept(quint8 com, const CLinkCounts::Kept &kept);
    // What is kept beside the link's count now (COrderKeeper::kept).
    CLinkCounts::Kept keptOf(quint8 com) const;
    // The place of the newest message of the link's count (0: none yet).
    qint64 newestOf(quint8 com) const;
    // One line in the daily log for a message kept as history; a controller
    // that floods costs one line per interval, with the count left out.
    void noteHistory(const CEvent &reported, const CRoutedEvent &routed, COrderKeeper::Verdict verdict);
    // One line in the daily log for messages a restart of the count made news.
    static void noteRetaken(const CEvent &proof, int count);

    static COrderedMessage messageOf(const CEvent &reported, const CRoutedEvent &routed);

private:
    COrderKeeper &orderOf(const CEvent &event);

    QHash<qint64, COrderKeeper> m_orders;
    QHash<quint16, CLogThrottle> m_historyLines;
};
