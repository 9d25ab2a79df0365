#pragma once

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
// count as well after a restart of the server as before.
class CLinkCounts
{
public:
    // A heartbeat's place and what it carried.
    using Beats = QList<QPair<qint64, QString>>;
    // What is kept of one link.
    struct Kept
    {
        qint64 place = 0;
        Beats beats;
    };

    // A database made before the table existed gets it: its rows stay as
    // they are.  False when the table cannot be had (the places are then
    // not kept, as before).
    bool open(QSqlDatabase &database);
    // What is kept, by link.
    static QHash<int, Kept> read(const QSqlDatabase &database);

    void note(int com, qint64 place, const Beats &beats = Beats());
    bool hasPending() const { return !m_pending.isEmpty(); }
    // Writes the places waiting within the caller's transaction.
    bool write(QSqlDatabase &database);
    // After the commit: what waited is written.
    void settled() { m_pending.clear(); }
    void clear() { m_pending.clear(); }

private:
    bool addBeatsColumn(QSqlDatabase &database);
    static QString textOf(const Beats &beats);
    static Beats beatsOf(const QString &text);

    QHash<int, Kept> m_pending;
    bool m_open = false;
};
