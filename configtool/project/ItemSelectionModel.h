#pragma once

#include <QItemSelectionModel>

// Selection model of the definition tables: tells which cell became current.
class ItemSelectionModel : public QItemSelectionModel
{
    Q_OBJECT

public:
    explicit ItemSelectionModel(QAbstractItemModel *model);

signals:
    void sendSelectIndex(QModelIndex);
};
