#include "NoEditDelegate.h"


NoEditDelegate::NoEditDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

// No editor at all: a disabled one still opens on double-click or Tab and
// looks as if a value could be typed there.
QWidget *NoEditDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const
{
    Q_UNUSED(parent)
    Q_UNUSED(option)
    Q_UNUSED(index)
    return nullptr;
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
