#pragma once

#include <QHash>
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

class QSqlTableModel;

// The undo store of a definition table: the contents a stored row held
// before its first edit since the last undo.  A row is kept under its own
// key (the record's id), so a restore writes a row's contents into that
// same row wherever the model holds it, and a row edited again before the
// undo (a list stepped through with the arrow keys commits every step)
// goes back to what it held before the first of those edits, never to a
// value it only passed through.  Rows are kept per scope (one loop, one
// panel of one controller, the zone table); only the scope shown is
// restored.  A save or a download starts every store afresh: an undo never
// reaches back past them.
class CRowUndo
{
public:
    // A table of stored rows the store keeps and writes back, each row a
    // record with its "id".
    class Rows
    {
    public:
        virtual ~Rows() = default;
        virtual int rowCount() const = 0;
        virtual QSqlRecord record(int row) const = 0;
        // Writes the generated fields of the record into the row.
        virtual void setRow(int row, const QSqlRecord &record) = 0;
        // The row holding the id; -1 when none does.
        virtual int rowOfId(const QVariant &id) const;
    };

    void capture(const QString &scope, const Rows &rows, int first, int count, int shownRows = 0);
    QList<int> restore(const QString &scope, Rows &rows) const;
    void forgetRow(const QString &scope, const Rows &rows, int row);
    bool contains(const QString &scope, const Rows &rows, int row) const;

    // Keeps rows first .. first + count - 1 of the model as they are now,
    // each unless it is already kept since the last undo.  A row the table
    // shows beyond the model's rows is kept as shown-only: its restore
    // writes nothing and the table shows it as an empty record again.
    void capture(const QString &scope, const QSqlTableModel *model, int first, int count, int shownRows = 0);
    // Writes the kept contents of the scope back into their rows of the
    // model and returns the rows to show again, in ascending order.
    QList<int> restore(const QString &scope, QSqlTableModel *model) const;
    // After a successful save of a restore: the scope's rows are spent.
    void forget(const QString &scope);
    // A row whose contents came from elsewhere (an upload) is newer than
    // anything kept of it.
    void forgetRow(const QString &scope, const QSqlTableModel *model, int row);

    bool isEmpty() const { return count() == 0; }
    // Whether the row is kept since the last undo.
    bool contains(const QString &scope, const QSqlTableModel *model, int row) const;
    int count() const;
    int count(const QString &scope) const;

    static QString scopeOf(int controller, int container);
    // The project was saved or downloaded: what every store kept until now
    // is spent.
    static void startAfresh();

private:
    struct Kept
    {
        QString scope;
        QVariant id;  // null for a row shown without a stored row
        int row = -1; // the row at capture time, for a shown-only row
        QSqlRecord record;
    };
    static QString keyOf(const QString &scope, const Rows &rows, int row);
    // Drops what was kept before the last fresh start.
    void catchUp() const;

    mutable QHash<QString, Kept> m_kept;
    mutable quint64 m_start = 0;
    static quint64 s_start;
};
