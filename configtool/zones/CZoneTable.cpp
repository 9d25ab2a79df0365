/*
 * Holds the ZoneInfo rows in memory, lets callers edit them there, and writes back only the
 * columns that changed. Loading replaces the rows and drops unsaved edits. Each edit sets a bit in
 * its row's change mask and puts the row in the dirty set; submit turns those masks into updates
 * inside one transaction. Row numbers are positions in id order, which the search by id depends
 * on.
 */
#include "CZoneTable.h"

#include "CTransactionGuard.h"

#include <QDebug>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include <algorithm>

namespace {

// The position in this list is the column number, the bit in a row's change mask and the place in
// the select list below, so a change of order has to be made in both lists.
const char *const columnNames[CZoneTable::ColumnCount] = {"ZoneNo", "Description", "PAS", "SounderMode",
                                                          "ResounderMode", "WalkTest"};

} // namespace

QString CZoneTable::columnName(int column)
{
    return QLatin1String(columnNames[column]);
}

bool CZoneTable::select()
{
    // Cleared before the query runs, so a failed read leaves an empty table rather than old rows.
    m_rows.clear();
    m_dirtyRows.clear();
    QSqlQuery query;
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("select id, ZoneNo, Description, PAS, SounderMode, ResounderMode, WalkTest "
                                   "from ZoneInfo order by id"))) {
        qWarning().noquote() << "zone table cannot be read:" << query.lastError().text();
        return false;
    }
    while (query.next()) {
        Row row;
        row.id = query.value(0).toInt();
        for (int c = 0; c < ColumnCount; ++c) {
            // Field 0 is the id, which shifts the text columns by one.
            const QVariant value = query.value(c + 1);
            if (!value.isNull())
                row.values[c] = value.toString();
        }
        m_rows.append(row);
    }
    return true;
}

// Binary search, valid only because select reads the rows ordered by id. With ids 1, 2 and 5, a
// search for 3 stops at 5, does not match and gives -1.
int CZoneTable::rowOfId(int zoneId) const
{
    const auto it = std::lower_bound(m_rows.cbegin(), m_rows.cend(), zoneId,
                                     [](const Row &row, int id) { return row.id < id; });
    return it != m_rows.cend() && it->id == zoneId ? int(it - m_rows.cbegin()) : -1;
}

void CZoneTable::setValue(int row, int column, const QString &text)
{
    Row &entry = m_rows[row];
    entry.values[column] = text;
    // Columns 1 and 3 edited give 2 + 8 = 10. The bit is set even if the text is the same as
    // before.
    entry.changed |= 1 << column;
    m_dirtyRows.insert(row);
}

// Newly made fields count as generated, so handing this record back to setRow marks all the text
// columns as changed unless the caller clears some flags.
QSqlRecord CZoneTable::record(int row) const
{
    QSqlRecord record;
    record.append(QSqlField(QStringLiteral("id"), QVariant::Int));
    record.setValue(0, m_rows.at(row).id);
    for (int c = 0; c < ColumnCount; ++c) {
        record.append(QSqlField(columnName(c), QVariant::String));
        record.setValue(c + 1, m_rows.at(row).values.at(c));
    }
    return record;
}

void CZoneTable::setRow(int row, const QSqlRecord &record)
{
    for (int c = 0; c < ColumnCount; ++c) {
        const int field = record.indexOf(columnName(c));
        // Fields that are missing or not marked as generated leave the cell alone. The id is not
        // taken over either, so a record from another row can be pasted here.
        if (field >= 0 && record.isGenerated(field))
            setValue(row, c, record.value(field).toString());
    }
}

bool CZoneTable::submit()
{
    if (m_dirtyRows.isEmpty())
        return true;
    CTransactionGuard transaction(QSqlDatabase::database(), QStringLiteral("submit of zoneInfo"));
    if (!transaction.isActive())
        return false;
    // One prepared statement per set of changed columns.
    QHash<int, QSqlQuery> statements;
    QList<int> rows = m_dirtyRows.values();
    // The set has no fixed order; sorting makes the updates run in row order.
    std::sort(rows.begin(), rows.end());
    for (int row : qAsConst(rows)) {
        const Row &entry = m_rows.at(row);
        // Rows with the same mask share a statement: mask 10 gives "update ZoneInfo set
        // Description = ?, SounderMode = ? where id = ?".
        auto statement = statements.find(entry.changed);
        if (statement == statements.end()) {
            QStringList sets;
            for (int c = 0; c < ColumnCount; ++c) {
                if (entry.changed & (1 << c))
                    sets << columnName(c) + QStringLiteral(" = ?");
            }
            QSqlQuery query;
            query.prepare(QStringLiteral("update ZoneInfo set ") + sets.join(QStringLiteral(", "))
                          + QStringLiteral(" where id = ?"));
            statement = statements.insert(entry.changed, query);
        }
        // Must walk the columns in the same order as the loop that built the statement, with the
        // id last, because values bind by position.
        for (int c = 0; c < ColumnCount; ++c) {
            if (entry.changed & (1 << c))
                statement->addBindValue(entry.values[c]);
        }
        statement->addBindValue(entry.id);
        if (!statement->exec()) {
            // One failed row undoes the whole submit. Masks and dirty rows stay as they are, so
            // the next submit tries the same edits again.
            transaction.rollback(QStringLiteral("database Error:----------") + statement->lastError().text());
            return false;
        }
    }
    // Releases the prepared updates before the commit, so none of them is still open on the
    // connection.
    statements.clear();
    if (!transaction.commit())
        return false;
    // Marks are cleared only once the commit has succeeded; until then they are the sole record of
    // what is unsaved.
    for (int row : qAsConst(rows))
        m_rows[row].changed = 0;
    m_dirtyRows.clear();
    return true;
}
