#include "NoEditDelegate.h"

#include <QLineEdit>

NoEditDelegate::NoEditDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QWidget *NoEditDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const
{
    Q_UNUSED(option)
    Q_UNUSED(index)
    auto *editor = new QLineEdit(parent);
    editor->setEnabled(false);
    return editor;
}

void NoEditDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    Q_UNUSED(editor)
    Q_UNUSED(index)
}

void NoEditDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                  const QModelIndex &index) const
{
    Q_UNUSED(editor)
    Q_UNUSED(model)
    Q_UNUSED(index)
}
