/*
 * Holds unsaved cell edits in a map by row and writes them with one prepared UPDATE per edited
 * row, found by its id. data() lays the edits over the values of the table model, so views see
 * them before they are saved. Inserting or removing rows passes the edits to the table model,
 * which then keeps and saves them until select() or clear() starts afresh. The static functions
 * let callers that hold a plain QSqlTableModel use either kind.
 */
#include "CLoopRowsModel.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace {

const QString kIdField = QStringLiteral("id");

} // namespace

// The model must not be null here, whereas hasEdits() takes null as having no edits.
bool CLoopRowsModel::submitRows(QSqlTableModel *model)
{
    auto *rows = dynamic_cast<CLoopRowsModel *>(model);
    return rows ? rows->submitEdits() : model->submitAll();
}

bool CLoopRowsModel::hasEdits(const QSqlTableModel *model)
{
    const auto *rows = dynamic_cast<const CLoopRowsModel *>(model);
    return rows ? rows->isDirty() : model && model->isDirty();
}

bool CLoopRowsModel::setRow(QSqlTableModel *model, int row, const QSqlRecord &record)
{
    auto *rows = dynamic_cast<CLoopRowsModel *>(model);
    return rows ? rows->setRecordFields(row, record) : model->setRecord(row, record);
}

CLoopRowsModel::CLoopRowsModel(QObject *parent)
    : QSqlTableModel(parent, QSqlDatabase::database())
{
}

// The pointer leads into m_edits and holds only until the edits change; null means the cell has
// none.
const QVariant *CLoopRowsModel::editOf(int row, int column) const
{
    const auto rowEdits = m_edits.constFind(row);
    if (rowEdits == m_edits.cend())
        return nullptr;
    for (const auto &edit : *rowEdits) {
        if (edit.first == column)
            return &edit.second;
    }
    return nullptr;
}

// The shared loop models save each change at once: only a model saved by
// hand keeps edits.
bool CLoopRowsModel::keepsEdits() const
{
    // Once the edits are handed over, later ones must join them in the table model, or they would
    // be kept under row numbers that can still shift.
    return !m_bHandedOver && editStrategy() == OnManualSubmit;
}

QVariant CLoopRowsModel::data(const QModelIndex &index, int role) const
{
    if (index.isValid() && (role == Qt::DisplayRole || role == Qt::EditRole)) {
        if (const QVariant *edit = editOf(index.row(), index.column()))
            return *edit;
    }
    return QSqlTableModel::data(index, role);
}

// As the table model's own: an unchanged value is no edit, and only an
// editable cell of a row the model holds takes one.
bool CLoopRowsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!keepsEdits() || role != Qt::EditRole)
        return QSqlTableModel::setData(index, value, role);
    if (!index.isValid() || index.model() != this || index.column() >= columnCount() || index.row() >= rowCount())
        return false;
    if (!(flags(index) & Qt::ItemIsEditable))
        return false;
    // This is the kept edit if there is one, not the stored value. With 5 stored and 7 edited,
    // setting 5 again is therefore a change, and the cell stays an edit holding 5.
    const QVariant old = data(index, Qt::EditRole);
    if (value == old && value.isNull() == old.isNull())
        return true;
    // This creates the row's entry, so it comes after every early return: isDirty() takes any
    // entry as an unsaved change.
    RowEdits &edits = m_edits[index.row()];
    // The edits of a row stay sorted by column, with one per column. preparedUpdate() relies on
    // this to recognise the same set of columns whatever order they were edited in.
    const auto at = std::lower_bound(edits.begin(), edits.end(), index.column(),
                                     [](const std::pair<int, QVariant> &edit, int column) { return edit.first < column; });
    if (at != edits.end() && at->first == index.column())
        at->second = value;
    else
        edits.insert(at, {index.column(), value});
    emit dataChanged(index, index);
    return true;
}

// The row numbers the edits are kept under shift with the rows: from here
// on the table model keeps them.
void CLoopRowsModel::handOverEdits()
{
    // The map is emptied before the replay, so a view that reads a cell on a change signal gets
    // the table model's value. A second call finds nothing to pass on.
    const QHash<int, RowEdits> edits = std::exchange(m_edits, {});
    m_bHandedOver = true;
    for (auto it = edits.cbegin(); it != edits.cend(); ++it) {
        for (const auto &edit : it.value())
            QSqlTableModel::setData(index(it.key(), edit.first), edit.second, Qt::EditRole);
    }
}

bool CLoopRowsModel::insertRows(int row, int count, const QModelIndex &parent)
{
    // This must come before the insertion: an edit kept under row 5 belongs to row 6 once a row is
    // inserted at 2.
    handOverEdits();
    return QSqlTableModel::insertRows(row, count, parent);
}

bool CLoopRowsModel::removeRows(int row, int count, const QModelIndex &parent)
{
    handOverEdits();
    return QSqlTableModel::removeRows(row, count, parent);
}

bool CLoopRowsModel::select()
{
    // Both are reset before the read, so unsaved edits are gone even if it fails, and new ones are
    // kept here again.
    m_edits.clear();
    m_bHandedOver = false;
    return QSqlTableModel::select();
}

bool CLoopRowsModel::selectRow(int row)
{
    m_edits.remove(row);
    return QSqlTableModel::selectRow(row);
}

void CLoopRowsModel::revertRow(int row)
{
    // The signal follows the removal, so views read the value beneath the edit, and it is sent
    // only if the row had edits.
    if (m_edits.remove(row) != 0)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    QSqlTableModel::revertRow(row);
}

void CLoopRowsModel::clear()
{
    m_edits.clear();
    m_bHandedOver = false;
    QSqlTableModel::clear();
}

// A change of strategy drops the edits, as the table model's own does.
void CLoopRowsModel::setEditStrategy(EditStrategy strategy)
{
    // The loop needs this copy of the keys because revertRow() takes entries out of the map.
    const QList<int> rows = m_edits.keys();
    for (int row : rows)
        revertRow(row);
    QSqlTableModel::setEditStrategy(strategy);
}

bool CLoopRowsModel::isDirty() const
{
    // Edits can be in either place: here, or in the table model after a hand-over.
    return !m_edits.isEmpty() || QSqlTableModel::isDirty();
}

bool CLoopRowsModel::isDirty(const QModelIndex &index) const
{
    return (index.isValid() && editOf(index.row(), index.column())) || QSqlTableModel::isDirty(index);
}

// A field not marked for writing is left as the row holds it.
bool CLoopRowsModel::setRecordFields(int row, const QSqlRecord &record)
{
    if (!keepsEdits())
        return setRecord(row, record);
    if (row < 0 || row >= rowCount())
        return false;
    // All columns are resolved before a value is set, so a record with a field the table lacks is
    // refused without changing the row.
    QVector<int> columns;
    for (int i = 0; i < record.count(); ++i) {
        const int column = fieldIndex(record.fieldName(i));
        if (column < 0)
            return false;
        columns << column;
    }
    for (int i = 0; i < record.count(); ++i) {
        // Going through setData() means that a value equal to the present one adds no edit.
        if (record.isGenerated(i))
            setData(index(row, columns.at(i)), record.value(i));
    }
    return true;
}

bool CLoopRowsModel::submitEdits()
{
    if (!keepsEdits())
        return submitAll();
    // The index is -1 for a table without an id column; saving is then left to the table model.
    const int idColumn = fieldIndex(kIdField);
    // A row whose key itself was set cannot be found by it; and rows the
    // table model keeps are saved by its own submit.
    const bool keyEdited = std::any_of(m_edits.cbegin(), m_edits.cend(), [idColumn](const RowEdits &edits) {
        return std::any_of(edits.cbegin(), edits.cend(), [idColumn](const auto &edit) { return edit.first == idColumn; });
    });
    if (idColumn < 0 || keyEdited || QSqlTableModel::isDirty()) {
        handOverEdits();
        return submitAll();
    }
    QHash<QString, QSqlQuery> statements;
    for (auto it = m_edits.cbegin(); it != m_edits.cend(); ++it) {
        QSqlQuery &statement = preparedUpdate(&statements, it.value(), idColumn);
        // The values are bound in column order and the id last, matching the placeholders that
        // preparedUpdate() wrote.
        for (const auto &edit : it.value())
            statement.addBindValue(edit.second);
        statement.addBindValue(QSqlTableModel::data(index(it.key(), idColumn), Qt::EditRole));
        const bool done = statement.exec();
        // Ends this execution so that the next row with the same columns can bind and run the
        // statement again.
        statement.finish();
        if (!done) {
            // The edits stay in the map after a failure, so a later call tries all of them again,
            // including rows that were already updated.
            setLastError(statement.lastError());
            return false;
        }
    }
    // The kept edits are dropped by reading the rows as now stored.
    return select();
}

// Rows with the same edited columns share one statement. The reference points into the hash and
// may be lost at the next insertion, so the caller finishes with it before asking for another.
QSqlQuery &CLoopRowsModel::preparedUpdate(QHash<QString, QSqlQuery> *statements, const RowEdits &edits, int idColumn)
{
    QString key;
    // The comma keeps column sets apart: 1 and 12 give "1,12," while 11 and 2 would otherwise read
    // the same.
    for (const auto &edit : edits)
        key += QString::number(edit.first) + QLatin1Char(',');
    auto it = statements->find(key);
    if (it != statements->end())
        return it.value();
    const QSqlDriver *driver = database().driver();
    const QSqlRecord fields = record();
    QStringList assignments;
    // Edits in two columns a and b give "a=?,b=?", with the names escaped the way the driver
    // requires.
    for (const auto &edit : edits)
        assignments << driver->escapeIdentifier(fields.fieldName(edit.first), QSqlDriver::FieldName)
                           + QStringLiteral("=?");
    QSqlQuery query(database());
    query.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE %3=?")
                      .arg(driver->escapeIdentifier(tableName(), QSqlDriver::TableName),
                           assignments.join(QLatin1Char(',')),
                           driver->escapeIdentifier(fields.fieldName(idColumn), QSqlDriver::FieldName)));
    // Copies of a QSqlQuery share their result, so the stored one remains prepared.
    return statements->insert(key, query).value();
}
