/*
 * Edits one table column through a combo box of the startable device types and turns the chosen
 * text into updates for the whole selection. Picking an item runs commitAndCloseEditor, which
 * emits commitData; the view answers with setModelData, and that writes the model and announces
 * each run through getEmit. getArg collects those runs in m_listPendingRuns, and once commitData
 * returns they go out as sendBeforeUpdate and sendUpdate pairs. This works only while the whole
 * chain runs synchronously.
 */
#include "CanStartDevtypeDelegate.h"

#include "CConfig.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QIcon>
#include <QItemSelectionModel>

// The view is only consulted for its selection and does not become the parent. If the cast fails,
// m_pView stays null and setModelData writes just the edited cell.
CanStartDevtypeDelegate::CanStartDevtypeDelegate(QObject *view)
    : QItemDelegate(nullptr),
      m_pView(qobject_cast<QAbstractItemView *>(view))
{
    // Direct, so that getArg has stored the run before getEmit returns; commitAndCloseEditor reads
    // the list straight after commitData.
    connect(this, &CanStartDevtypeDelegate::getEmit, this, &CanStartDevtypeDelegate::getArg,
            Qt::DirectConnection);
    const CConfig *config = CConfig::instance();
    const QString iconFolder = config->applicationFolder() + QStringLiteral("/devico/");
    for (const DeviceTypeInfo &type : config->m_mapDeviceType) {
        if (!type.canStart)
            continue;
        if (type.name == tr("未定义") || type.name.toLower() == tr("undefine"))
            continue;
        const QString text = itemText(type.id, type.name);
        m_listItems << text;
        m_mapIconPaths.insert(text, iconFolder + type.picture + QStringLiteral(".png"));
    }
}

CanStartDevtypeDelegate::~CanStartDevtypeDelegate() = default;

QString CanStartDevtypeDelegate::itemText(int id, const QString &name)
{
    return QStringLiteral("%1-%2").arg(id, 3, 10, QLatin1Char('0')).arg(name);
}

QWidget *CanStartDevtypeDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                               const QModelIndex &) const
{
    auto *combo = new QComboBox(parent);
    connect(combo, &QComboBox::textActivated, this, &CanStartDevtypeDelegate::commitAndCloseEditor);
    for (const QString &text : m_listItems) {
        const QString path = m_mapIconPaths.value(text);
        combo->addItem(path.isEmpty() ? QIcon() : QIcon(path), text);
    }
    combo->installEventFilter(const_cast<CanStartDevtypeDelegate *>(this));
    return combo;
}

void CanStartDevtypeDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo)
        return;
    const QString text = index.data(Qt::DisplayRole).toString();
    const int byNumber = text.left(3).toInt();
    if (byNumber >= 0 && byNumber < combo->count())
        combo->setCurrentIndex(byNumber);
    // An exact text match overrides the index taken from the number: types that may not start are
    // left out of the list, so positions and ids drift apart.
    const int byText = combo->findText(text);
    if (byText >= 0)
        combo->setCurrentIndex(byText);
}

void CanStartDevtypeDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                           const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo)
        return;
    const QString text = combo->currentText();
    if (text.isEmpty())
        return;
    QModelIndexList selected;
    if (m_pView && m_pView->selectionModel())
        selected = m_pView->selectionModel()->selectedIndexes();
    // A commit with nothing selected still concerns the edited cell.
    if (selected.isEmpty())
        selected << index;
    // A map sorts the rows and drops repeats, as fromRows needs: rows picked as 7, 3, 4 become the
    // runs (3, 2) and (7, 1).
    QMap<int, QString> rows;
    for (const QModelIndex &cell : qAsConst(selected)) {
        if (cell.column() != index.column())
            continue;
        model->setData(model->index(cell.row(), cell.column()), text, Qt::EditRole);
        rows.insert(cell.row(), text);
    }
    auto *self = const_cast<CanStartDevtypeDelegate *>(this);
    self->m_listPendingRuns.clear();
    const QList<RowRun> runs = CRowRuns::fromRows(rows);
    // No selected cell lies in the edited column: the model stays untouched and a run of zero rows
    // is announced.
    if (runs.isEmpty()) {
        emit self->getEmit(text, selected.first().row(), 0, index.column());
        return;
    }
    for (const RowRun &run : runs)
        emit self->getEmit(text, run.firstRow, run.count, index.column());
}

void CanStartDevtypeDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                   const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}

void CanStartDevtypeDelegate::getArg(QString value, int firstRow, int count, int column)
{
    m_strPendingText = value;
    m_nFirstRow = firstRow;
    m_nCount = count;
    m_nColumn = column;
    m_listPendingRuns.append(RowRun{firstRow, count, value});
}

void CanStartDevtypeDelegate::commitAndCloseEditor(QString)
{
    m_listPendingRuns.clear();
    if (auto *combo = qobject_cast<QComboBox *>(sender()))
        emit commitData(combo);
    // One update per run of adjacent rows: the manager writes count rows from the first.
    const QList<RowRun> runs = m_listPendingRuns;
    // The loop walks a copy, because a receiver that commits again would clear the member list.
    for (const RowRun &run : runs) {
        emit sendBeforeUpdate(run.firstRow, m_nColumn, run.count);
        emit sendUpdate(run.text, run.firstRow, run.count, m_nColumn);
    }
}
