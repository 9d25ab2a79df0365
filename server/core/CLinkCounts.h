#pragma once

#include "COrderDoubt.h"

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
// the rows, so it is as durable as they are.  The heartbeats still within
// the count's window are kept with it: their places prove a restart of the
// count as well after a restart of the server as before.  So are the places
// the count gave on doubt (COrderDoubt), which the rows cannot tell.
class CLinkCounts
{
public:
    // Places and what the messages there carried: heartbeats, or messages
    // kept as history.
    using Beats = QList<QPair<qint64, QString>>;
    // What is kept of one link.
    using Doubts = QList<COrderDoubt>;
    struct Kept
    {
        qint64 place = 0;
        Beats beats;
        Doubts doubts;
        // The messages kept as history since the count last went on
        // (heldKnown: a table of an earlier version keeps none).
        Beats held;
        bool heldKnown = false;
    };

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

    QHash<int, Kept> m_pending;
    bool m_open = false;
};
