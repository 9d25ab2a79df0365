#include "CPanelFill.h"

#include "CManager.h"

#include <QTableView>

#include <algorithm>

void CPanelFill::fill(QTableView *view, CManager *manager, int mode)
{
    QAbstractItemModel *model = view->model();
    if (!manager || !model || !view->selectionModel())
        return;
    const QModelIndex current = view->currentIndex();
    const QString start = current.data().toString();
    bool isNumber = false;
    const int base = start.toInt(&isNumber);
    // "全部", "未定义" and empty cells give no number to count from.
    if (!isNumber)
        return;
    QModelIndexList cells = view->selectionModel()->selectedIndexes();
    std::sort(cells.begin(), cells.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    const int step = mode == Increase ? 1 : -1;
    int offset = 0;
    for (const QModelIndex &cell : qAsConst(cells)) {
        if (cell.column() != current.column())
            continue;
        const int value = base + step * offset++;
        if (value < 0)
            break;
        const QString text = QString::number(value).rightJustified(start.size(), QLatin1Char('0'));
        // The cell is written before the manager checks it, as the column
        // editors do, so that a refused value's restored text stays shown.
        manager->beforeUpdate(cell.row(), cell.column(), 1);
        model->setData(cell, text, Qt::EditRole);
        manager->receiveUpdate(text, -1, cell.row(), cell.column());
    }
}
