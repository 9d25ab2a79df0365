/*
 * Shared path of a choice from the editor's combo to the signals that report it. The combo's
 * signal reaches commitAndReport, which empties the run list and emits commitData; the view
 * answers with setModelData, whose getEmit calls land in getArg and refill the list. Only then are
 * the runs sent out, so clearing, committing and reporting must stay in this order.
 */
#include "ComboPropertyDelegate.h"

#include <QComboBox>
#include <QItemSelectionModel>
#include <QTableView>

// The base gets no parent, so the view does not delete this delegate. An object that is not a
// QTableView leaves m_pView null, and selectedCells then returns the edited cell alone.
ComboPropertyDelegate::ComboPropertyDelegate(QObject *view)
    : QItemDelegate(nullptr),
      m_pView(qobject_cast<QTableView *>(view))
{
    // A direct connection runs getArg inside the emit, so the runs are already stored when
    // commitAndReport reads them after the commit.
    connect(this, &ComboPropertyDelegate::getEmit, this, &ComboPropertyDelegate::getArg,
            Qt::DirectConnection);
}

bool ComboPropertyDelegate::eventFilter(QObject *object, QEvent *event)
{
    return QItemDelegate::eventFilter(object, event);
}

void ComboPropertyDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo)
        return;
    // findText gives -1 for a text that is not offered; the first option is shown then.
    const int found = combo->findText(index.data(Qt::DisplayRole).toString());
    combo->setCurrentIndex(found < 0 ? 0 : found);
}

void ComboPropertyDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                 const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}

QModelIndexList ComboPropertyDelegate::selectedCells(const QModelIndex &edited) const
{
    QModelIndexList cells;
    if (m_pView && m_pView->selectionModel())
        cells = m_pView->selectionModel()->selectedIndexes();
    // Committing with nothing selected still concerns the edited cell.
    if (cells.isEmpty())
        cells << edited;
    return cells;
}

void ComboPropertyDelegate::getArg(QString text, int row, int count, int column)
{
    // The single fields keep only the last run, while the list keeps them all. commitAndReport
    // uses the last column for every run, so one commit must stay within one column.
    m_strPendingText = text;
    m_nPendingRow = row;
    m_nPendingCount = count;
    m_nPendingColumn = column;
    m_listPendingRuns.append(RowRun{row, count, text});
}

void ComboPropertyDelegate::commitSendingCombo()
{
    // sender() is set only while a slot runs for a signal; on a plain call it is null and nothing
    // is committed.
    if (auto *combo = qobject_cast<QComboBox *>(sender()))
        emit commitData(combo);
}

void ComboPropertyDelegate::emitUpdate(const QString &text, int row, int count, int column)
{
    // The argument orders differ: row, column, count here, but row, count, column in sendUpdate.
    emit sendBeforeUpdate(row, column, count);
    emit sendUpdate(text, row, count, column);
}

void ComboPropertyDelegate::commitAndReport()
{
    m_listPendingRuns.clear();
    commitSendingCombo();
    // The loop walks a copy, so a receiver that starts another commit cannot change the list under
    // it.
    const QList<RowRun> runs = m_listPendingRuns;
    for (const RowRun &run : runs)
        emitUpdate(run.text, run.firstRow, run.count, m_nPendingColumn);
}
