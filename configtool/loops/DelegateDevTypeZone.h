#pragma once

#include <QItemDelegate>

class QTableView;

// The event-type column of the device-type table: it shows the type's event
// kind and offers no change (its editor is an empty label).
class DelegateDevTypeZone : public QItemDelegate
{
    Q_OBJECT

public:
    explicit DelegateDevTypeZone(QTableView *view);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

public slots:
    void process(QString text);
};
