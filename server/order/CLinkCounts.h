#pragma once

#include "COrderKept.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

class QSqlDatabase;

// Where each controller link's count stands, kept in the server database
// beside the system log (table linkcount, one row per link, updated), so
// that a restart of the server goes on from the controller's real place:
// heartbeats move the count and leave no row of the log.  A place waits
// here until the log's next commit writes it in the same transaction as
// the rows, so it is as durable as they are.  What else the order knows of
// the link and the rows cannot tell (COrderKept) is kept with it.
class CLinkCounts
{
public:
    // Places and what the messages there carried: heartbeats, messages
    // kept as history, an earlier count's messages.
    using Beats = COrderKept::Places;
    using Doubts = QList<COrderDoubt>;
    // What is kept of one link.
    using Kept = COrderKept;

    // A database made before the table existed gets it, an older table the
    // columns it lacks: its rows stay as they are.  False when the table cannot be had (the places are then
    // not kept, as before).
    bool open(QSqlDatabase &database);
    // What is kept, by link.
    static QHash<int, Kept> read(const QSqlDatabase &database);

    void note(int com, const Kept &kept) { m_pending.insert(com, kept); }
    bool hasPending() const { return !m_pending.isEmpty(); }
    // Writes the places waiting within the caller's transaction.
    bool write(QSqlDatabase &database);
    // After the commit: what waited is written.
    void settled() { m_pending.clear(); }
    void clear() { m_pending.clear(); }

private:
    bool addColumn(QSqlDatabase &database, const QString &column);
    static QString textOf(const Beats &beats);
    // Entries not of the server's writing are left out, and the list is
    // then not well formed.
    static Beats beatsOf(const QString &text, bool *wellFormed = nullptr);
    static QString textOf(const Doubts &doubts);
    static Doubts doubtsOf(const QString &text);
    // {"from": the count's first place, "places": [[place, bytes], ...]}
    static QString earlierTextOf(const Kept &kept);
    static void readEarlier(const QString &text, Kept *kept);

    QHash<int, Kept> m_pending;
    bool m_open = false;
};
