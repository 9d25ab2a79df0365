#include "CLoopRowsModel.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

bool CLoopRowsModel::submitRows(QSqlTableModel *model)
{
    auto *rows = dynamic_cast<CLoopRowsModel *>(model);
    return rows ? rows->submitEdits() : model->submitAll();
}

CLoopRowsModel::CLoopRowsModel(QObject *parent)
    : QSqlTableModel(parent, QSqlDatabase::database())
{
}

bool CLoopRowsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!QSqlTableModel::setData(index, value, role))
        return false;
    if (isDirty(index)) {
        if (index.column() < 64)
            m_edited[index.row()] |= quint64(1) << index.column();
        else
            m_bUntracked = true;
    }
    return true;
}

bool CLoopRowsModel::insertRows(int row, int count, const QModelIndex &parent)
{
    m_bUntracked = true;
    return QSqlTableModel::insertRows(row, count, parent);
}

bool CLoopRowsModel::removeRows(int row, int count, const QModelIndex &parent)
{
    m_bUntracked = true;
    return QSqlTableModel::removeRows(row, count, parent);
}

bool CLoopRowsModel::select()
{
    m_edited.clear();
    m_bUntracked = false;
    return QSqlTableModel::select();
}

void CLoopRowsModel::revertRow(int row)
{
    m_edited.remove(row);
    QSqlTableModel::revertRow(row);
}

void CLoopRowsModel::clear()
{
    m_edited.clear();
    m_bUntracked = false;
    QSqlTableModel::clear();
}

bool CLoopRowsModel::submitEdits()
{
    const int idColumn = record().indexOf(QStringLiteral("id"));
    if (idColumn < 0 || m_bUntracked || rowCount() != QSqlQueryModel::rowCount())
        return submitAll();
    QHash<QString, QSqlQuery> statements;
    QVector<int> changed;
    for (auto it = m_edited.cbegin(); it != m_edited.cend(); ++it) {
        const int row = it.key();
        // A row whose key itself was set cannot be found by it.
        if (isDirty(createIndex(row, idColumn)))
            return submitAll();
        changed.clear();
        for (int column = 0; column < 64; ++column) {
            if ((it.value() >> column) & 1 && isDirty(createIndex(row, column)))
                changed << column;
        }
        if (changed.isEmpty())
            continue;
        QSqlQuery &statement = preparedUpdate(&statements, changed, idColumn);
        for (int column : qAsConst(changed))
            statement.addBindValue(data(createIndex(row, column), Qt::EditRole));
        statement.addBindValue(data(createIndex(row, idColumn), Qt::EditRole));
        const bool done = statement.exec();
        statement.finish();
        if (!done) {
            setLastError(statement.lastError());
            return false;
        }
    }
    // The edit cache is dropped by reading the rows as now stored.
    return select();
}

QSqlQuery &CLoopRowsModel::preparedUpdate(QHash<QString, QSqlQuery> *statements, const QVector<int> &changed, int idColumn)
{
    QString key;
    for (int column : changed)
        key += QString::number(column) + QLatin1Char(',');
    auto it = statements->find(key);
    if (it != statements->end())
        return it.value();
    const QSqlDriver *driver = database().driver();
    const QSqlRecord fields = record();
    QStringList assignments;
    for (int column : changed)
        assignments << driver->escapeIdentifier(fields.fieldName(column), QSqlDriver::FieldName)
                           + QStringLiteral("=?");
    QSqlQuery query(database());
    query.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE %3=?")
                      .arg(driver->escapeIdentifier(tableName(), QSqlDriver::TableName),
                           assignments.join(QLatin1Char(',')),
                           driver->escapeIdentifier(fields.fieldName(idColumn), QSqlDriver::FieldName)));
    return statements->insert(key, query).value();
}
