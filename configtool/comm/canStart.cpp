/*
 * Lets one choice in a combo box reach the selected cells of the table's column. A changed entry
 * goes through process straight into the table widget, and setModelData writes the editor's text
 * through the model; both take their targets from selectedInColumn, not from the edited index.
 */
#include "canStart.h"

#include <QComboBox>

canStart::canStart(QObject *table)
    : QItemDelegate(nullptr)
    , m_table(qobject_cast<QTableWidget *>(table))
{
}

QWidget *canStart::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *combo = new QComboBox(parent);
    // Filled before the signal is connected, so the jump to the first entry while filling does not
    // call process.
    combo->addItems({QString(), QStringLiteral("1")});
    connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this, combo](int index) { const_cast<canStart *>(this)->process(combo->itemText(index)); });
    return combo;
}

void canStart::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (combo)
        combo->setCurrentIndex(combo->findText(index.data(Qt::EditRole).toString(), Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void canStart::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo || !model)
        return;
    for (const QModelIndex &selected : selectedInColumn())
        model->setData(model->index(selected.row(), column), combo->currentText(), Qt::EditRole);
}

void canStart::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}

void canStart::process(QString text)
{
    if (!m_table)
        return;
    // setItem takes ownership of the new item and deletes the one it replaces.
    for (const QModelIndex &selected : selectedInColumn())
        m_table->setItem(selected.row(), column, new QTableWidgetItem(text));
}

// Empty when there is no table or it has been destroyed, as the QPointer then reads null; process
// and setModelData then write nothing.
QModelIndexList canStart::selectedInColumn() const
{
    QModelIndexList result;
    if (!m_table || !m_table->selectionModel())
        return result;
    for (const QModelIndex &index : m_table->selectionModel()->selectedIndexes()) {
        if (index.column() == column)
            result.append(index);
    }
    return result;
}
