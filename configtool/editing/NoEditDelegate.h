#pragma once

#include <QStyledItemDelegate>

// Delegate of read-only columns: it opens no editor and writes nothing back
// to the model.
class NoEditDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit NoEditDelegate(QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
};
