#pragma once

#include <QStyledItemDelegate>

// Delegate of read-only columns: its editor is a disabled, empty line edit
// and nothing is written back to the model.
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
