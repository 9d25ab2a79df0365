#pragma once

#include <QHash>
#include <QList>
#include <QSet>

class QSqlDatabase;
class CEvent;

// Every controller the system log holds rows of, by its link and number,
// with its first row (table logcontroller of the server database): where
// the state is rebuilt from at start is found from these and the newest
// resets, without reading the whole log.  A controller's entry is written
// with its first row, in the same commit.  A database made before the table
// existed gets it at the first start, filled once from its rows.
//
// Rows written by the previous version name no link (source 0): they are
// read as the link of their controller type when the site has one link of
// that type, and a link's verdict as the link it names.
class CLogControllers
{
public:
    struct Entry
    {
        int com = 0;
        int controller = 0;
        qint64 first = 0;
    };

    // The site's links by controller type, those of a type with one link only.
    static QHash<int, int> linksByType(const QSqlDatabase &database);
    // The link a row's event belongs to.
    static int linkOf(const CEvent &event, const QHash<int, int> &linksByType);

    // False when the table cannot be had (the start is then found as before).
    bool open(QSqlDatabase &database);
    bool isOpen() const { return m_open; }
    static QList<Entry> read(const QSqlDatabase &database);
    // A row just inserted: its controller's entry, if new, goes with it.  A
    // link's verdict is none: the links start unknown, no state to rebuild.
    bool note(QSqlDatabase &database, int code, int com, int controller, qint64 rowid);
    // A commit failed: what was noted in it is not known any more.
    void forgetUncommitted();
    void committed() { m_uncommitted.clear(); }

private:
    bool fill(QSqlDatabase &database);

    bool m_open = false;
    QSet<qint64> m_known;
    QSet<qint64> m_uncommitted;
};
