/*
 * Edits a property cell through a combo box whose options come from optionsOf for the row's device
 * type. The chosen text is both stored and reported unchanged.
 */
#include "PropertyDelegate.h"

#include <QComboBox>

namespace {

const int kTypeColumn = 4;

} // namespace

PropertyDelegate::PropertyDelegate(QObject *view)
    : CEditDelegate(view, view)
{
}

// The device types carry no property options of their own yet.
QStringList PropertyDelegate::optionsOf(int) const
{
    return {tr("00-未定义")};
}

QWidget *PropertyDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                        const QModelIndex &index) const
{
    // The code is the first two characters of the type cell: "12-x" gives 12, and a text without a
    // leading number gives 0.
    const int code = index.sibling(index.row(), kTypeColumn).data(Qt::DisplayRole).toString().left(2).toInt();
    return makeCombo(parent, optionsOf(code), true);
}

void PropertyDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo || combo->count() == 0)
        return;
    const QString text = index.data(Qt::DisplayRole).toString();
    if (!selectEntry(combo, text)) {
        // A text outside the options takes over the label of the first entry for this editor only,
        // so committing without a new choice writes the same text back. The count check above
        // ensures that entry 0 exists.
        combo->setItemText(0, text);
        combo->setCurrentIndex(0);
    }
}

void PropertyDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo || combo->currentIndex() < 0)
        return;
    const QString text = combo->currentText();
    writeAndReport(editor, model, index, text, text);
}
