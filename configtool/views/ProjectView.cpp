#include "ProjectView.h"

#include "ItemSelectionModel.h"
#include "NoEditDelegate.h"

#include <QHeaderView>

ProjectView::ProjectView(QWidget *parent)
    : CPanelView(parent)
{
}

void ProjectView::connectManager(QAbstractItemModel *model)
{
    // Selection models of earlier models go with the view, not with them.
    QItemSelectionModel *previous = selectionModel();
    setModel(model);
    verticalHeader()->hide();
    for (int column = 1; column <= 3; ++column)
        setItemDelegateForColumn(column, new NoEditDelegate(this));
    hideColumn(0);
    // A handful of rows, each read whole: a controller's description and
    // model name are often longer than a default column.
    horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    setSelectionModel(new ItemSelectionModel(model));
    delete previous;
    setEditTriggers(QAbstractItemView::DoubleClicked);
}
