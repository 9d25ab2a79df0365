#pragma once

#include "CLogThrottle.h"
#include "COrderRoom.h"

#include <QHash>
#include <QList>

#include <functional>

class CEvent;
struct CRoutedEvent;

// The router's door to the order room (COrderRoom), which it holds: it puts
// each message and each row of the system log to the room in the room's
// terms, and gives the room's answer back as events.  Of its own it keeps
// only the lines the daily log gets for messages kept as history, so that
// an installer can see why an event the controller reported changed nothing.
class CControllerOrders
{
public:
    // The log's rows of the links further back, oldest first: by link, the
    // place back to which its rows are needed (COrderRoom::ReadBack).
    using ReadBack = std::function<QList<CEvent>(const QHash<int, qint64> &behind)>;

    // store: where what is kept beside the links' counts lives.
    explicit CControllerOrders(COrderRoom::Store store);

    // The verdict on a message as it comes (the one place that decides a
    // copy); clearingSequence: for a state a clearing fans out into, the
    // sequence byte of the clearing's message (-1: a message of its own).
    // ends: what a reset sent before newer states still ends;
    // retaken: messages kept as history that a restart of the count, which
    // this message proves, makes news after all (COrderKeeper::judge).
    // The message's place in the count is stamped on it (CEvent::place).
    // A retaken reset that is older than states of the new count comes with
    // late set and the states it ends in ends.  replaced: messages shown
    // before the proof whose states the new count now places (their rows
    // at the new place).
    COrderKeeper::Verdict judge(CEvent &reported, const CRoutedEvent &routed, qint32 clearingSequence,
                                QStringList *ends, QList<CEvent> *retaken, QList<CEvent> *replaced);
    // At the server's start: the events of the log's newest rows, oldest
    // first (COrderRoom::restore).
    void restore(const QList<CEvent> &newest, const ReadBack &readBack);
    // One line in the daily log for a message kept as history; a controller
    // that floods costs one line per interval, with the count left out.
    void noteHistory(const CEvent &reported, const CRoutedEvent &routed, COrderKeeper::Verdict verdict);
    // One line in the daily log for messages a restart of the count made news.
    static void noteRetaken(const CEvent &proof, int count);

    static COrderedMessage messageOf(const CEvent &reported, const CRoutedEvent &routed);

private:
    // A row of the system log as the room restores it.
    static COrderRoom::Row rowOf(const CEvent &reported);
    static QList<COrderRoom::Row> rowsOf(const QList<CEvent> &events);
    // The room's answer as the router takes it.
    void takeAnswer(const CEvent &reported, const COrderRoom::Answer &answer, QList<CEvent> *retaken,
                    QList<CEvent> *replaced);

    COrderRoom m_room;
    QHash<quint16, CLogThrottle> m_historyLines;
};
