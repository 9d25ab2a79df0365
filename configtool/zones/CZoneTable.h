#pragma once

#include "CRowUndo.h"

#include <QSet>
#include <QString>
#include <QVector>

#include <array>

// The rows of ZoneInfo as the zone manager edits them: read once in id
// order, changed in memory and written back together in one transaction.
// Only the changed columns of the changed rows are written; a failed write
// is rolled back and keeps every change for the next one.  The undo keeps
// and writes back its rows as records of these columns and the id; a value
// the database holds as NULL stays NULL through them.
class CZoneTable : public CRowUndo::Rows
{
public:
    enum Column { ZoneNo, Description, PAS, SounderMode, ResounderMode, WalkTest, ColumnCount };

    // False (logged) when the table cannot be read; the rows are then empty.
    bool select();
    int rowCount() const override { return m_rows.size(); }
    int id(int row) const { return m_rows.at(row).id; }
    // The row of a zone id; -1 when no row has it.
    int rowOfId(int id) const;
    // An empty database value reads as the empty text.
    QString value(int row, int column) const { return m_rows.at(row).values.at(column); }
    void setValue(int row, int column, const QString &text);
    bool isDirty() const { return !m_dirtyRows.isEmpty(); }
    QSqlRecord record(int row) const override;
    void setRow(int row, const QSqlRecord &record) override;
    int rowOfId(const QVariant &id) const override { return rowOfId(id.toInt()); }
    bool submit();

    static QString columnName(int column);

private:
    struct Row
    {
        int id = 0;
        std::array<QString, ColumnCount> values;
        int changed = 0;  // one bit per column
    };

    QVector<Row> m_rows;
    QSet<int> m_dirtyRows;
};
