/*
 * Shows the run log table with the newest rows first. Stored words are translated as a cell is
 * read for display, so every other role, editing included, still gets the value as stored.
 */
#include "CRunLogTableModel.h"

#include "CEventWords.h"

CRunLogTableModel::CRunLogTableModel(QObject *parent, const QSqlDatabase &database)
    : QSqlTableModel(parent, database)
{
    setTable(QStringLiteral("EventRecord"));
    setSort(TimeColumn, Qt::DescendingOrder);
    setEditStrategy(QSqlTableModel::OnManualSubmit);
    // The position in this list is the column number, so the order has to match the Column enum
    // that data() compares against.
    const QStringList headers{QStringLiteral("ID"), tr("事件"), tr("时间"), tr("内容"), tr("控制器"), tr("用户"),
                              tr("子系统")};
    for (int column = 0; column < headers.size(); ++column)
        setHeaderData(column, Qt::Horizontal, headers.at(column));
}

QVariant CRunLogTableModel::data(const QModelIndex &index, int role) const
{
    const QVariant value = QSqlTableModel::data(index, role);
    if (role != Qt::DisplayRole)
        return value;
    if (index.column() == ActionColumn)
        return CEventWords::shown(value.toString());
    if (index.column() == ContentColumn)
        return CEventWords::shownContent(value.toString());
    // A user's own name is shown as it is.
    if (index.column() == UserColumn && value.toString() == CEventWords::kept(CEventWords::AccessCode))
        return CEventWords::shown(value.toString());
    return value;
}
