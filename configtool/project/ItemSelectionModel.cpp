/*
 * Relays each change of the current cell as a signal carrying the new index.
 */
#include "ItemSelectionModel.h"

ItemSelectionModel::ItemSelectionModel(QAbstractItemModel *model)
    : QItemSelectionModel(model, model)
{
    connect(this, &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { emit sendSelectIndex(current); });
}
