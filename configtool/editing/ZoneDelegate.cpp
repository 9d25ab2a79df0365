#include "ZoneDelegate.h"

#include <QComboBox>

ZoneDelegate::ZoneDelegate(QObject *view, int kind)
    : CEditDelegate(view, view)
    , m_listOptions(optionsOfKind(kind))
{
}

QStringList ZoneDelegate::optionsOfKind(int kind)
{
    switch (kind) {
    // Only the first character is stored: the words after it read in the tool's language.
    case 0: return {tr("0-分区火警时鸣响"), tr("1-按联动鸣响")};
    case 1: return {tr("0-关闭"), tr("1-甲类"), tr("2-乙类")};
    case 2: return {tr("0-不复响"), tr("1-新火警复响")};
    default: return {};
    }
}

QWidget *ZoneDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    // Committed when the editor closes; choosing an entry only moves it.
    return makeCombo(parent, m_listOptions, false);
}

void ZoneDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        selectEntry(combo, index.data(Qt::DisplayRole).toString());
}

void ZoneDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo || combo->currentIndex() < 0)
        return;
    const QString text = combo->currentText();
    writeAndReport(editor, model, index, text, text);
}
