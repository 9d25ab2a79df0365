/*
 * Turns one editor's commit into writes to a set of rows and a pair of signals per run. Commits go
 * through writeAndReport, which filters out repeated and unchanged texts before it touches the
 * model. The view's selection decides the rows; when it is absent, belongs to another model or has
 * no cell in the column, the edited cell alone is used.
 */
#include "CEditDelegate.h"

#include "CMessageSink.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QTableView>

#include <algorithm>

namespace {

// The text an editor committed last, kept on the editor itself so that it
// goes with the editor when the view deletes it.
const char *const kCommittedText = "zynCommittedText";

} // namespace

// m_pView is null when view is no QTableView; writeAndReport then works without a selection.
CEditDelegate::CEditDelegate(QObject *view, QObject *parent)
    : QItemDelegate(parent)
    , m_pView(qobject_cast<QTableView *>(view))
{
}

QVector<CEditDelegate::Run> CEditDelegate::selectedRuns(const QItemSelectionModel *selection, int column)
{
    QVector<int> rows;
    if (selection) {
        for (const QModelIndex &index : selection->selectedIndexes()) {
            if (index.column() == column)
                rows.append(index.row());
        }
    }
    std::sort(rows.begin(), rows.end());
    // A repeated row would fail the adjacency test below and open a second run. Rows 5, 2, 3, 3
    // become 2, 3, 5 and give the runs (2,2) and (5,1).
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QVector<Run> runs;
    for (int row : rows) {
        if (!runs.isEmpty() && runs.last().first + runs.last().second == row)
            ++runs.last().second;
        else
            runs.append(Run(row, 1));
    }
    return runs;
}

void CEditDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                         const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}

void CEditDelegate::warnLater(const QString &text) const
{
    if (m_bWarningPending)
        return;
    m_bWarningPending = true;
    QMetaObject::invokeMethod(
        const_cast<CEditDelegate *>(this),
        [this, text] {
            // Cleared before the box is shown, so a refusal that comes while it is up can queue a
            // new warning.
            m_bWarningPending = false;
            CMessageSink::Message message;
            message.icon = CMessageSink::Warning;
            message.title = tr("提示");
            message.text = text;
            message.buttons = QStringList{tr("确定")};
            CMessageSink::show(nullptr, message);
        },
        Qt::QueuedConnection);
}

void CEditDelegate::commitAndCloseEditor(QString)
{
    // sender() is set only during a signal call; called directly, the slot commits nothing.
    if (auto *editor = qobject_cast<QWidget *>(sender()))
        emit commitData(editor);
}

bool CEditDelegate::writeAndReport(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index,
                                   const QString &text, const QString &value) const
{
    // Reporting is the delegate's own business, also from the const setModelData.
    auto *self = const_cast<CEditDelegate *>(this);
    const QVariant committed = editor ? editor->property(kCommittedText) : QVariant();
    if (committed.isValid() && committed.toString() == text)
        return false;
    // Recorded before the cells are compared and written, so a repeat of this text stops at the
    // check above even when nothing was written.
    if (editor)
        editor->setProperty(kCommittedText, text);

    const QItemSelectionModel *selection = m_pView ? m_pView->selectionModel() : nullptr;
    // Row numbers from another model's selection could point at the wrong rows here.
    if (selection && selection->model() != model)
        selection = nullptr;
    QVector<Run> runs = selectedRuns(selection, index.column());
    if (runs.isEmpty())
        runs.append(Run(index.row(), 1));
    // An editor opened and left without a change commits the text its cells
    // already show: that is no edit, and reported it would mark the project
    // unsaved and ask about saving what is stored already.
    if (showAlready(model, index, runs, text))
        return false;
    // All runs are written before the first signal goes out. The cells take text, while the report
    // carries value, which may differ from it.
    for (const Run &run : runs) {
        for (int row = run.first; row < run.first + run.second; ++row)
            model->setData(model->index(row, index.column(), index.parent()), text, Qt::EditRole);
    }
    for (const Run &run : runs) {
        // The argument orders differ: sendBeforeUpdate takes column before count, sendUpdate count
        // before column.
        emit self->sendBeforeUpdate(run.first, index.column(), run.second);
        emit self->sendUpdate(value, run.first, run.second, index.column());
    }
    return true;
}

bool CEditDelegate::showAlready(const QAbstractItemModel *model, const QModelIndex &index, const QVector<Run> &runs,
                                const QString &text)
{
    for (const Run &run : runs) {
        for (int row = run.first; row < run.first + run.second; ++row) {
            const QModelIndex cell = model->index(row, index.column(), index.parent());
            // One differing cell is enough for all the runs to be written.
            if (cell.data(Qt::EditRole).toString() != text)
                return false;
        }
    }
    return true;
}

QComboBox *CEditDelegate::makeCombo(QWidget *parent, const QStringList &entries, bool commitOnActivation) const
{
    auto *combo = new QComboBox(parent);
    combo->setEditable(false);
    combo->addItems(entries);
    // textActivated comes only from a choice by the user, so filling the combo or calling
    // selectEntry does not commit. The slot is virtual, so a subclass's override is the one
    // called.
    if (commitOnActivation)
        connect(combo, &QComboBox::textActivated, this, &CEditDelegate::commitAndCloseEditor);
    combo->installEventFilter(const_cast<CEditDelegate *>(this));
    return combo;
}

bool CEditDelegate::selectEntry(QComboBox *combo, const QString &text)
{
    const int found = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (found < 0)
        return false;
    combo->setCurrentIndex(found);
    return true;
}

// Does not shorten: 7 at width 3 gives 007, and 1234 stays 1234.
QString CEditDelegate::padLeft(const QString &text, int width)
{
    return text.rightJustified(width, QLatin1Char('0'));
}
