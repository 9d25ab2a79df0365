#pragma once

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QList>
#include <QPair>

// Selects exactly the given (row, column) cells of a view, with current as its
// current cell, as a user's click and drag would leave them.
inline void selectCells(QAbstractItemView *view, const QList<QPair<int, int>> &cells, QPair<int, int> current)
{
    QAbstractItemModel *model = view->model();
    view->selectionModel()->setCurrentIndex(model->index(current.first, current.second), QItemSelectionModel::NoUpdate);
    view->selectionModel()->clearSelection();
    for (const auto &cell : cells) {
        const QModelIndex index = model->index(cell.first, cell.second);
        view->selectionModel()->select(QItemSelection(index, index), QItemSelectionModel::Select);
    }
}
