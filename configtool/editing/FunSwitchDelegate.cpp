/*
 * Offers two switch states in a combo box and spreads the chosen one over the selected cells of
 * the same column and group. Choosing an entry emits commitData at once, which makes the view call
 * setModelData. Locking is checked twice from the cells of the row: createEditor refuses to open
 * an editor, and setModelData passes over locked rows that are merely part of the selection.
 */
#include "FunSwitchDelegate.h"

#include "CGlobal.h"

#include <QComboBox>
#include <QTableView>

namespace {

const int kLockColumn = 12;
const int kNumberColumn = 1;
const int kGroupColumn = 8;
const int kMaxBytes = 40;

QString cell(const QModelIndex &index, int column)
{
    return index.sibling(index.row(), column).data(Qt::DisplayRole).toString();
}

} // namespace

FunSwitchDelegate::FunSwitchDelegate(QObject *parent)
    : QItemDelegate(nullptr)
    , m_pView(qobject_cast<QTableView *>(parent))
    , m_listOptions{tr("00-检线关闭"), tr("01-检线开启")}
{
}

bool FunSwitchDelegate::isLocked(const QModelIndex &index)
{
    // An empty or non-numeric cell converts to 0 and so counts as unlocked.
    return cell(index, kLockColumn).toInt() == 1;
}

QWidget *FunSwitchDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                         const QModelIndex &index) const
{
    bool numeric = false;
    const int number = cell(index, kNumberColumn).toInt(&numeric);
    // The numeric flag matters because a text that is no number converts to 0, which would pass
    // the test for 2 or less.
    if (numeric && number <= 2 && isLocked(index))
        return nullptr;
    auto *combo = new QComboBox(parent);
    combo->addItems(m_listOptions);
    // textActivated comes only from a choice made by the user, so filling the list above commits
    // nothing.
    connect(combo, &QComboBox::textActivated, this, &FunSwitchDelegate::commitAndCloseEditor);
    return combo;
}

void FunSwitchDelegate::setEditorData(QWidget *, const QModelIndex &) const
{
}

// Only cells really written are reported.
void FunSwitchDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo)
        return;
    const QString text = CGlobal::instance()->truncateToBytes(combo->currentText(), kMaxBytes);
    // The edited cell is written before the view is looked at, so it gets its value even when the
    // parent was no table view.
    model->setData(index, text, Qt::EditRole);
    if (!m_pView || !m_pView->selectionModel())
        return;
    const QString group = cell(index, kGroupColumn);
    // Signals are non-const members while setModelData is const, hence the cast.
    auto *self = const_cast<FunSwitchDelegate *>(this);
    for (const QModelIndex &selected : m_pView->selectionModel()->selectedIndexes()) {
        // Rows count from 0 here, so these are the first two rows of the table.
        if ((selected.row() == 0 || selected.row() == 1) && isLocked(selected))
            continue;
        if (selected.column() != index.column() || cell(selected, kGroupColumn) != group)
            continue;
        model->setData(selected, text, Qt::EditRole);
        emit self->sendUpdate(text);
    }
}

void FunSwitchDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                             const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}

void FunSwitchDelegate::commitAndCloseEditor(QString)
{
    if (auto *combo = qobject_cast<QComboBox *>(sender()))
        emit commitData(combo);
}
