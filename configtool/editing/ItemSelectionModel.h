#pragma once

#include <QItemSelectionModel>

// Selection model of the definition tables.  A request to select a single
// index (setCurrentIndex with a selection command sends one) only announces
// the index: the highlighted cells stay as they are.  Requests with a selection
// (mouse clicks, drags, header clicks, select-all) select as usual and then
// announce the only index, or the second one of several.
class ItemSelectionModel : public QItemSelectionModel
{
    Q_OBJECT

public:
    explicit ItemSelectionModel(QAbstractItemModel *model);
    ItemSelectionModel(QAbstractItemModel *model, QObject *parent);

    void select(const QModelIndex &index, QItemSelectionModel::SelectionFlags command) override;
    void select(const QItemSelection &selection, QItemSelectionModel::SelectionFlags command) override;

signals:
    void sendSelectIndex(QModelIndex);
};
