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
    setSelectionModel(new ItemSelectionModel(model));
    delete previous;
    setEditTriggers(QAbstractItemView::DoubleClicked);
}
