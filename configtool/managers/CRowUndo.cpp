#include "CRowUndo.h"

#include "CLoopRowsModel.h"

#include <QSqlTableModel>

#include <algorithm>

namespace {

const QString kIdField = QStringLiteral("id");

} // namespace

QString CRowUndo::scopeOf(int controller, int container)
{
    return QStringLiteral("%1/%2").arg(controller).arg(container);
}

QString CRowUndo::keyOf(const QString &scope, const QSqlTableModel *model, int row)
{
    const QVariant id = row < model->rowCount() ? model->record(row).value(kIdField) : QVariant();
    return id.isNull() ? scope + QStringLiteral("#") + QString::number(row)
                       : scope + QStringLiteral("=") + id.toString();
}

void CRowUndo::capture(const QString &scope, const QSqlTableModel *model, int first, int count, int shownRows)
{
    if (!model)
        return;
    const int stored = model->rowCount();
    for (int row = qMax(0, first); row < first + count; ++row) {
        if (row >= stored && row >= shownRows)
            break;
        const QString key = keyOf(scope, model, row);
        if (m_kept.contains(key))
            continue;
        Kept kept;
        kept.scope = scope;
        kept.row = row;
        if (row < stored) {
            kept.record = model->record(row);
            kept.id = kept.record.value(kIdField);
        }
        m_kept.insert(key, kept);
    }
}

int CRowUndo::rowOfId(const QSqlTableModel *model, const QVariant &id)
{
    const int column = model->record().indexOf(kIdField);
    if (column < 0)
        return -1;
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->data(model->index(row, column), Qt::EditRole) == id)
            return row;
    }
    return -1;
}

QList<int> CRowUndo::restore(const QString &scope, QSqlTableModel *model) const
{
    QList<int> rows;
    if (!model)
        return rows;
    for (const Kept &kept : m_kept) {
        if (kept.scope != scope)
            continue;
        if (kept.id.isNull()) {
            rows << kept.row;
            continue;
        }
        const int row = rowOfId(model, kept.id);
        if (row < 0)
            continue;
        QSqlRecord record = kept.record;
        for (int i = 0; i < record.count(); ++i)
            record.setGenerated(i, record.fieldName(i).compare(kIdField, Qt::CaseInsensitive) != 0);
        CLoopRowsModel::setRow(model, row, record);
        rows << row;
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void CRowUndo::forget(const QString &scope)
{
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
        m_kept.remove(keyOf(scope, model, row));
}

int CRowUndo::count(const QString &scope) const
{
    return int(std::count_if(m_kept.cbegin(), m_kept.cend(), [&scope](const Kept &kept) { return kept.scope == scope; }));
}
