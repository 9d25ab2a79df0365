/*
 * Keeps the first contents of edited rows in one hash and writes them back on request. Callers
 * capture rows before an edit, restore a scope, and call forget once the restore is saved, since
 * restore itself drops nothing. The overloads that take a model wrap it in ModelRows and pass on
 * to those that take Rows, where the logic is. Before they touch the hash these call catchUp,
 * which compares the store's own counter with the static one shared by all stores.
 */
#include "CRowUndo.h"

#include "CLoopRowsModel.h"

#include <QSqlTableModel>

#include <algorithm>

namespace {

const QString kIdField = QStringLiteral("id");

// The rows of a table model as the store reads and writes them.
class ModelRows : public CRowUndo::Rows
{
public:
    // The cast lets one adapter serve reading and writing. A const model is only wrapped in a
    // temporary passed as const Rows, through which setRow cannot be called; restore, which does
    // write, is given a non-const model.
    explicit ModelRows(const QSqlTableModel *model)
        : m_model(const_cast<QSqlTableModel *>(model))
    {
    }
    int rowCount() const override { return m_model->rowCount(); }
    QSqlRecord record(int row) const override { return m_model->record(row); }
    void setRow(int row, const QSqlRecord &record) override { CLoopRowsModel::setRow(m_model, row, record); }
    // Reads just the id cell of each row, where the base version fetches a whole record per row.
    int rowOfId(const QVariant &id) const override
    {
        const int column = m_model->record().indexOf(kIdField);
        if (column < 0)
            return -1;
        for (int row = 0; row < m_model->rowCount(); ++row) {
            if (m_model->data(m_model->index(row, column), Qt::EditRole) == id)
                return row;
        }
        return -1;
    }

private:
    QSqlTableModel *m_model;
};

} // namespace

int CRowUndo::Rows::rowOfId(const QVariant &id) const
{
    for (int row = 0; row < rowCount(); ++row) {
        if (record(row).value(kIdField) == id)
            return row;
    }
    return -1;
}

quint64 CRowUndo::s_start = 0;

// Only the counter moves here; each store empties itself at its next use, so no list of stores has
// to be kept.
void CRowUndo::startAfresh()
{
    ++s_start;
}

void CRowUndo::catchUp() const
{
    if (m_start == s_start)
        return;
    m_kept.clear();
    m_start = s_start;
}

QString CRowUndo::scopeOf(int controller, int container)
{
    return QStringLiteral("%1/%2").arg(controller).arg(container);
}

QString CRowUndo::keyOf(const QString &scope, const Rows &rows, int row)
{
    // With scope "2/3", a stored row with id 17 gets "2/3=17" and a row 5 without an id gets
    // "2/3#5"; the different signs keep an id from matching a row number.
    const QVariant id = row < rows.rowCount() ? rows.record(row).value(kIdField) : QVariant();
    return id.isNull() ? scope + QStringLiteral("#") + QString::number(row)
                       : scope + QStringLiteral("=") + id.toString();
}

void CRowUndo::capture(const QString &scope, const QSqlTableModel *model, int first, int count, int shownRows)
{
    if (model)
        capture(scope, ModelRows(model), first, count, shownRows);
}

void CRowUndo::capture(const QString &scope, const Rows &rows, int first, int count, int shownRows)
{
    catchUp();
    const int stored = rows.rowCount();
    for (int row = qMax(0, first); row < first + count; ++row) {
        // With first 3, count 4, 5 stored rows and shownRows 6, rows 3 and 4 are kept with their
        // records, row 5 as shown-only, and row 6 ends the loop.
        if (row >= stored && row >= shownRows)
            break;
        const QString key = keyOf(scope, rows, row);
        if (m_kept.contains(key))
            continue;
        Kept kept;
        kept.scope = scope;
        kept.row = row;
        if (row < stored) {
            kept.record = rows.record(row);
            kept.id = kept.record.value(kIdField);
        }
        m_kept.insert(key, kept);
    }
}

QList<int> CRowUndo::restore(const QString &scope, QSqlTableModel *model) const
{
    if (!model)
        return {};
    ModelRows rows(model);
    return restore(scope, rows);
}

QList<int> CRowUndo::restore(const QString &scope, Rows &rows) const
{
    catchUp();
    QList<int> restored;
    for (const Kept &kept : m_kept) {
        if (kept.scope != scope)
            continue;
        if (kept.id.isNull()) {
            restored << kept.row;
            continue;
        }
        const int row = rows.rowOfId(kept.id);
        if (row < 0)
            continue;
        QSqlRecord record = kept.record;
        // The id is marked as not generated so that setRow leaves it alone; every other field is
        // written, changed or not.
        for (int i = 0; i < record.count(); ++i)
            record.setGenerated(i, record.fieldName(i).compare(kIdField, Qt::CaseInsensitive) != 0);
        rows.setRow(row, record);
        restored << row;
    }
    // The hash has no order, and a row can come up twice: kept as shown-only under "#5", then
    // again under its id once it is stored at row 5.
    std::sort(restored.begin(), restored.end());
    restored.erase(std::unique(restored.begin(), restored.end()), restored.end());
    return restored;
}

void CRowUndo::forget(const QString &scope)
{
    catchUp();
    for (auto it = m_kept.begin(); it != m_kept.end();) {
        if (it->scope == scope)
            it = m_kept.erase(it);
        else
            ++it;
    }
}

void CRowUndo::forgetRow(const QString &scope, const QSqlTableModel *model, int row)
{
    if (model)
        forgetRow(scope, ModelRows(model), row);
}

void CRowUndo::forgetRow(const QString &scope, const Rows &rows, int row)
{
    catchUp();
    m_kept.remove(keyOf(scope, rows, row));
}

bool CRowUndo::contains(const QString &scope, const QSqlTableModel *model, int row) const
{
    return model && contains(scope, ModelRows(model), row);
}

bool CRowUndo::contains(const QString &scope, const Rows &rows, int row) const
{
    catchUp();
    return m_kept.contains(keyOf(scope, rows, row));
}

int CRowUndo::count() const
{
    catchUp();
    return m_kept.size();
}

int CRowUndo::count(const QString &scope) const
{
    catchUp();
    return int(std::count_if(m_kept.cbegin(), m_kept.cend(), [&scope](const Kept &kept) { return kept.scope == scope; }));
}
