/*
 * Turns selection requests into sendSelectIndex signals, passing only those made with a
 * QItemSelection on to the base class.
 */
#include "ItemSelectionModel.h"

ItemSelectionModel::ItemSelectionModel(QAbstractItemModel *model)
    : QItemSelectionModel(model, model)
{
}

ItemSelectionModel::ItemSelectionModel(QAbstractItemModel *model, QObject *parent)
    : QItemSelectionModel(model, parent)
{
}

void ItemSelectionModel::select(const QModelIndex &index, QItemSelectionModel::SelectionFlags)
{
    emit sendSelectIndex(index);
}

void ItemSelectionModel::select(const QItemSelection &selection, QItemSelectionModel::SelectionFlags command)
{
    QItemSelectionModel::select(selection, command);
    // These are the indexes of this request, not of the whole selection; an empty request, such as
    // clearing, announces nothing.
    const QModelIndexList indexes = selection.indexes();
    if (!indexes.isEmpty())
        emit sendSelectIndex(indexes.size() == 1 ? indexes.first() : indexes.at(1));
}
