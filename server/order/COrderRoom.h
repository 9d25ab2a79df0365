#pragma once

#include "COrderKeeper.h"
#include "COrderKept.h"
#include "COrderedMessage.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QStringList>

#include <functional>

// The order of every controller link's messages, all of it in one room: a
// keeper for each count (COrderKeeper), what is kept beside each link's
// count across a restart of the server (COrderKept) and when it is handed on
// to be written, and which rows of the system log a start gives back to
// which keeper.  The router asks it one question for each message it hears
// (judge) and one as the server starts (restore), and keeps nothing of the
// order itself.  The room reads and writes no log: the router gives it the
// rows and the store of what is kept.
class COrderRoom
{
public:
    using Verdict = COrderKeeper::Verdict;
    using Retaken = COrderKeeper::Retaken;

    // Where what is kept beside the links' counts lives between two runs of
    // the server (the router's system log).
    struct Store
    {
        // What the last run kept, by link.
        std::function<QHash<int, COrderKept>()> read;
        // What is kept of a link now: written in the log's next commit, which
        // the acknowledgement of the message that changed it waits for.
        std::function<void(int link, const COrderKept &kept)> write;
    };

    struct Question
    {
        // The link that carried the message; 0: none, its controller alone
        // orders it.
        quint8 link = 0;
        COrderedMessage message;
        // The link knows its copies itself (its messages carry no count).
        bool markedCopy = false;
        // A state a clearing fans out into, judged with the clearing's
        // message, whose sequence byte it carries: never a copy.
        bool part = false;
    };

    struct Answer
    {
        Verdict verdict = Verdict::News;
        // Where the count puts the message (0: none; a part and a message
        // the link marked a copy get none).
        qint64 place = 0;
        // For a reset, the states taken before it that it ends.
        QStringList ends;
        // What a restart of the count or a settled doubt judges again
        // (COrderKeeper::judge).
        QList<Retaken> retaken;
    };

    // A row of the system log as the order gets it back at a start.
    struct Row
    {
        quint8 link = 0;
        // The place the row gives (0: a row written before rows kept their
        // place).
        qint64 place = 0;
        COrderedMessage message;
        // What the row was taken as.
        Verdict verdict = Verdict::News;
        // Of a reset kept as history: the states its row says it ended.
        QStringList ends;
    };
    // The links' own rows a start still needs, older than the newest rows,
    // oldest first: by link, the place back to which its rows are needed.
    using ReadBack = std::function<QList<Row>(const QHash<int, qint64> &behind)>;
    // A row's link and place.
    using Placed = QPair<int, qint64>;

    explicit COrderRoom(Store store);

    // The verdict on a message as it comes: the one place that decides a
    // copy.  What is kept beside the link's count goes to the store
    // whenever the message changed it.
    Answer judge(const Question &question);
    // At the server's start, before any message: the newest rows of the log,
    // oldest first; readBack gives the rows further back that the links'
    // counts still need.  Each keeper goes on from its link's rows, and
    // takes back what was kept beside its count.
    void restore(const QList<Row> &newest, const ReadBack &readBack);

    // The links whose own rows of the last lap and a window behind where
    // their count stands the newest rows do not hold: the place back to
    // which each needs its rows.
    static QHash<int, qint64> lapsBehind(const QList<Placed> &newest, const QHash<int, COrderKept> &kept);

private:
    COrderKeeper &keeperOf(quint8 link, quint8 controller);
    Verdict ask(const Question &question, Answer *answer);
    // Hands on what is kept of the link when it changed.
    void keep(quint8 link);
    void restoreRows(const QList<Row> &rows);
    void restoreKept(const QList<Row> &rows, const QHash<int, COrderKept> &kept);

    Store m_store;
    // By count: the link's number, or below 0 for a controller no link
    // carried.
    QHash<qint64, COrderKeeper> m_keepers;
    // What was last handed to the store for each link.
    QHash<quint8, COrderKept> m_written;
};
