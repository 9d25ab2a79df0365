/*
 * Edits a cell through a combo box with two fixed entries. The cell receives the visible text,
 * while the report carries "1" or "0" derived from that text.
 */
#include "IsOnLineDelegate.h"

#include <QComboBox>

IsOnLineDelegate::IsOnLineDelegate(QObject *view)
    : CEditDelegate(view, view)
{
}

QWidget *IsOnLineDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    QComboBox *combo = makeCombo(parent, {}, true);
    combo->addItem(tr("已注册"), 1);
    combo->addItem(tr("未注册"), 0);
    return combo;
}

void IsOnLineDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        selectEntry(combo, index.data(Qt::DisplayRole).toString());
}

void IsOnLineDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    // With no entry chosen nothing is written, so the cell keeps its text.
    if (!combo || combo->currentIndex() < 0)
        return;
    const QString text = combo->currentText();
    // The comparison relies on the same translated string that createEditor put in the list;
    // change both together, or a registered device is reported as "0".
    writeAndReport(editor, model, index, text, text == tr("已注册") ? QStringLiteral("1") : QStringLiteral("0"));
}
