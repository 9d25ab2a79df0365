/*
 * Covers a cell with an empty label when editing starts. Since the label is not a combo box, the
 * casts in setEditorData and setModelData yield null, and the model keeps its value.
 */
#include "DelegateDevTypeZone.h"

#include <QComboBox>
#include <QLabel>
#include <QTableView>

DelegateDevTypeZone::DelegateDevTypeZone(QTableView *view)
    : QItemDelegate(view)
{
}

QWidget *DelegateDevTypeZone::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                           const QModelIndex &) const
{
    auto *label = new QLabel(parent);
    // createEditor is const but an event filter must be a mutable object, hence the cast.
    label->installEventFilter(const_cast<DelegateDevTypeZone *>(this));
    return label;
}

void DelegateDevTypeZone::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        combo->setCurrentText(index.data(Qt::DisplayRole).toString());
}

void DelegateDevTypeZone::setModelData(QWidget *editor, QAbstractItemModel *model,
                                       const QModelIndex &index) const
{
    // Only a combo box editor writes to the model; the label from createEditor falls through.
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        model->setData(index, combo->currentText(), Qt::EditRole);
}

void DelegateDevTypeZone::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                               const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}

void DelegateDevTypeZone::process(QString)
{
    // Commits the widget whose signal invoked this slot; without a sending widget nothing is
    // emitted.
    if (auto *editor = qobject_cast<QWidget *>(sender()))
        emit commitData(editor);
}
