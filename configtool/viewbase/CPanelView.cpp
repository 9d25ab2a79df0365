#include "CPanelView.h"

#include "CConfig.h"
#include "CEvent.h"
#include "CGlobal.h"
#include "CManager.h"
#include "CManagerDevice.h"
#include "CMessageSink.h"
#include "ItemSelectionModel.h"
#include "ListDefineDialog.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSqlQuery>

#include <algorithm>

namespace {

constexpr int kZoneColumn = 2;
constexpr int kZoneLocalColumn = 3;
constexpr int kNumberColumn = 0;
constexpr int kMaxTextBytes = 40;
constexpr int kZoneLocalLimit = 100;
constexpr int kNumberLimit = 999999;

QString padded(int value, int width)
{
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

} // namespace

CPanelView::CPanelView(QWidget *parent)
    : QTableView(parent)
{
}

void CPanelView::setManager(CManager *manager)
{
    Q_UNUSED(manager)
}

void CPanelView::connectManager(QAbstractItemModel *model)
{
    Q_UNUSED(model)
}

QList<QAction *> CPanelView::menuActions() const
{
    return {};
}

bool CPanelView::event(QEvent *event)
{
    // A table with the focus selects all its cells on the select-all key; a
    // window command bound to that key keeps it everywhere else.
    if (event->type() == QEvent::ShortcutOverride && selectionMode() != NoSelection
        && static_cast<QKeyEvent *>(event)->matches(QKeySequence::SelectAll)) {
        event->accept();
        return true;
    }
    return QTableView::event(event);
}

bool CPanelView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    if (!QTableView::edit(index, trigger, event))
        return false;
    QWidget *editor = indexWidget(index);
    auto *line = qobject_cast<QLineEdit *>(editor);
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        line = combo->lineEdit();
    if (line)
        line->selectAll();
    return true;
}

void CPanelView::finishEditing()
{
    if (state() != EditingState)
        return;
    if (QWidget *editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void CPanelView::contextMenuEvent(QContextMenuEvent *event)
{
    const QList<QAction *> actions = menuActions();
    if (actions.isEmpty())
        return;
    QMenu menu(this);
    for (QAction *action : actions) {
        if (action)
            menu.addAction(action);
        else
            menu.addSeparator();
    }
    menu.exec(event->globalPos());
}

// ---------------------------------------------------------------- helpers

CPanelView::FillLinks::FillLinks(CPanelView *view, CManager *manager)
    : m_update(QObject::connect(view, SIGNAL(sendUpdate(QString,int,int,int)), manager,
                                SLOT(receiveUpdate(QString,int,int,int))))
    , m_before(QObject::connect(view, SIGNAL(sendBeforeUpdate(int,int,int)), manager,
                                SLOT(beforeUpdate(int,int,int))))
{
}

CPanelView::FillLinks::~FillLinks()
{
    QObject::disconnect(m_update);
    QObject::disconnect(m_before);
}

QModelIndexList CPanelView::selectedCells() const
{
    return selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
}

QModelIndexList CPanelView::selectedCellsOfColumn(int column) const
{
    QModelIndexList cells;
    for (const QModelIndex &cell : selectedCells()) {
        if (cell.column() == column)
            cells << cell;
    }
    return cells;
}

QModelIndexList CPanelView::selectedCellsOfColumnTopDown(int column) const
{
    QModelIndexList cells = selectedCellsOfColumn(column);
    std::sort(cells.begin(), cells.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    return cells;
}

bool CPanelView::allInColumn(const QModelIndexList &cells, int column)
{
    return std::all_of(cells.cbegin(), cells.cend(), [column](const QModelIndex &c) { return c.column() == column; });
}

int CPanelView::selectedControllerCapacity(int ControllerTypeInfo::*field)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("select ControllerName from ControllerInfo where ControllerID = ?"));
    query.addBindValue(static_cast<int>(CGlobal::instance()->selectedControllerId()));
    const QString name = query.exec() && query.next() ? query.value(0).toString() : QString();
    return CConfig::instance()->controllerTypeEntry(name).*field;
}

void CPanelView::reportCell(const QModelIndex &cell, const QString &written, const QString &sent, int sentColumn,
                            int undoCount)
{
    emit sendBeforeUpdate(cell.row(), cell.column(), undoCount);
    model()->setData(cell, written, Qt::EditRole);
    emit sendUpdate(sent, -1, cell.row(), sentColumn);
}

void CPanelView::installSelectionModel(QAbstractItemModel *model)
{
    const QPointer<QItemSelectionModel> installed = selectionModel();
    const QPointer<QItemSelectionModel> earlier = m_pOwnSelection;
    m_pOwnSelection = new ItemSelectionModel(model);
    setSelectionModel(m_pOwnSelection);
    for (QItemSelectionModel *gone : {installed.data(), earlier.data()}) {
        if (gone && gone != m_pOwnSelection)
            gone->deleteLater();
    }
    setEditTriggers(QAbstractItemView::DoubleClicked);
}

void CPanelView::setColumnWidths(const QList<int> &widths)
{
    for (int column = 0; column < widths.size(); ++column)
        setColumnWidth(column, widths[column]);
}

void CPanelView::linkUndo(CManager *manager, QWidget *mainWindow)
{
    if (manager && mainWindow && mainWindow->metaObject()->indexOfSlot("receiveUnDoEvent(bool)") >= 0)
        connect(manager, SIGNAL(sendUnDoEvent(bool)), mainWindow, SLOT(receiveUnDoEvent(bool)),
                Qt::UniqueConnection);
}

void CPanelView::linkEditor(QObject *editor, CManager *manager)
{
    if (!editor || !manager)
        return;
    connect(editor, SIGNAL(sendUpdate(QString,int,int,int)), manager, SLOT(receiveUpdate(QString,int,int,int)),
            Qt::UniqueConnection);
    connect(editor, SIGNAL(sendBeforeUpdate(int,int,int)), manager, SLOT(beforeUpdate(int,int,int)),
            Qt::UniqueConnection);
}

// ---------------------------------------------------------------- fill

void CPanelView::fillSelection(int mode, CManager *manager, QWidget *dialogParent, int kind, bool zoneColumn)
{
    Q_UNUSED(kind)
    if (!manager || !model())
        return;
    const int column = currentIndex().column();
    // A fill writes the column it fills: selected cells of other columns
    // (zones beside descriptions, say) keep their values.
    // Every fill counts from the top selected cell, wherever the right
    // click landed and whichever way the selection was dragged.
    const QModelIndexList cells = selectedCellsOfColumnTopDown(column);
    if (cells.isEmpty())
        return;
    if (column == kNumberColumn && mode == FillBlock) {
        // The dialog reports each cell itself; no old values are taken.
        ListDefineDialog dialog(dialogParent ? dialogParent : this, QString(), 6);
        connect(&dialog, SIGNAL(sendUpdate(QString,int,int,int)), manager, SLOT(receiveUpdate(QString,int,int,int)));
        dialog.exec();
        return;
    }
    const FillLinks links(this, manager);
    if (!zoneColumn && column == kZoneLocalColumn)
        fillZoneLocal(mode, cells);
    else if (mode == FillClear && column == kZoneColumn)
        clearZones(cells);
    else if (column == kNumberColumn)
        fillNumbers(mode, cells);
    else
        fillTexts(mode, cells, zoneColumn);
}

// Zone-local numbers run through 1 to 99.
void CPanelView::fillZoneLocal(int mode, const QModelIndexList &cells)
{
    const QString start = cells.first().data(Qt::EditRole).toString();
    if (start.isEmpty())
        return;
    int value = start.toInt();
    for (const QModelIndex &cell : cells) {
        const QString text = QString::number(value);
        if (mode == FillIncrease && ++value >= kZoneLocalLimit)
            value = 1;
        else if (mode == FillDecrease && --value <= 0)
            value = 1;
        reportCell(cell, text, text, cell.column());
    }
}

// The cell shows nothing while the manager stores the empty zone "000000";
// the capture takes two rows, as the manager's undo expects of this case.
void CPanelView::clearZones(const QModelIndexList &cells)
{
    for (const QModelIndex &cell : cells)
        reportCell(cell, QStringLiteral(""), QStringLiteral("000000"), kZoneColumn, 2);
}

void CPanelView::fillNumbers(int mode, const QModelIndexList &cells)
{
    int value = cells.first().data(Qt::EditRole).toString().toInt();
    for (const QModelIndex &cell : cells) {
        // A cleared cell is an empty text, not a null one, so it is not stored as NULL.
        const QString text = mode == FillClear ? QStringLiteral("") : padded(value, 6);
        if (mode == FillIncrease && ++value > kNumberLimit)
            value = 1;
        else if (mode == FillDecrease && --value <= 0)
            value = 1;
        reportCell(cell, text, text, kNumberColumn);
    }
}

// Texts carrying a number: the last run of digits of the first cell counts
// up or down, keeping its width, between the text before and after it.
void CPanelView::fillTexts(int mode, const QModelIndexList &cells, bool zoneColumn)
{
    QString text = cells.first().data(Qt::EditRole).toString();
    if (text == QLatin1String("0"))
        text = QStringLiteral("1");
    int last = text.size() - 1;
    while (last >= 0 && !CGlobal::isDigits(text.at(last)))
        --last;
    int start = last;
    while (start > 0 && CGlobal::isDigits(text.at(start - 1)))
        --start;
    QString number = last >= 0 ? text.mid(start, last - start + 1) : QString();
    if (!zoneColumn && number.size() > 5)
        number = number.right(5);
    QString prefix = text;
    QString suffix;
    if (number.isEmpty()) {
        number = QStringLiteral("1");
    } else {
        prefix = text.left(last - number.size() + 1);
        suffix = text.mid(last + 1);
    }
    for (const QModelIndex &cell : cells) {
        if (CGlobal::isDigits(text)) {
            text = number + suffix;
        } else {
            if (zoneColumn && number.toInt() == 0)
                number = QStringLiteral("000001");
            text = prefix + number + suffix;
        }
        const int width = number.size();
        if (mode == FillIncrease)
            number = padded(number.toInt() + 1, width);
        else if (mode == FillDecrease)
            number = padded(qMax(0, number.toInt() - 1), width);
        else
            number = QString(width, QLatin1Char('0'));
        text = CGlobal::instance()->truncateToBytes(text, kMaxTextBytes);
        if (mode == FillClear)
            text = QStringLiteral("");
        if (zoneColumn) {
            // The number this cell carries, derived back from the next one;
            // the cell shows that zone as the table shows a stored one, not
            // the first cell's name with another number.
            const QString carried = padded(mode == FillIncrease ? number.toInt() - 1 : number.toInt() + 1, 6);
            reportCell(cell, cell.column() == kZoneColumn ? zoneCellText(carried) : text, carried, cell.column());
        } else {
            reportCell(cell, text, text, cell.column());
        }
    }
}

QString CPanelView::zoneCellText(const QString &zoneNo)
{
    const QString description = CManagerDevice::zoneDescription(zoneNo);
    return description.isEmpty() ? QString() : description + QLatin1Char('(') + zoneNo + QLatin1Char(')');
}

// ---------------------------------------------------------------- column fill from the current cell

// The selected cells of the current column count on from the first of them
// (the top one), wherever the right click that chose the command landed.
void CPanelView::fillColumnFromFirstSelected(int mode, CManager *manager)
{
    if (!manager || !model() || !selectionModel())
        return;
    const int column = currentIndex().column();
    const QModelIndexList cells = selectedCellsOfColumnTopDown(column);
    if (cells.isEmpty())
        return;
    const QString start = cells.first().data().toString();
    bool isNumber = false;
    const int base = start.toInt(&isNumber);
    // "全部", "未定义" and empty cells give no number to count from.
    if (!isNumber) {
        CMessageSink::information(this, tr("提示"), tr("请先在所选的第一个单元格中填入起始编号"), tr("确定"));
        return;
    }
    const FillLinks links(this, manager);
    const int step = mode == FillIncrease ? 1 : -1;
    int offset = 0;
    for (const QModelIndex &cell : qAsConst(cells)) {
        const int value = base + step * offset++;
        if (value < 0)
            break;
        const QString text = padded(value, start.size());
        reportCell(cell, text, text, cell.column());
    }
}

// ---------------------------------------------------------------- zone deletion

CEvent CPanelView::zoneDeletion(int firstZone, int count)
{
    CEvent event;
    event.m_nCommand = 3;
    event.m_nIoKey = 1;
    event.m_uchKind = BranchZone;
    event.m_uchAddress = static_cast<quint8>(firstZone & 0xFF);
    event.m_nCount = count;
    event.m_strText3 = QString::number(firstZone);
    event.m_nNumber1 = count;
    return event;
}

void CPanelView::deleteSelection(CManager *manager, QWidget *requester)
{
    Q_UNUSED(requester)
    const QModelIndexList cells = selectedCells();
    if (cells.isEmpty() || !manager || !model())
        return;
    if (!CMessageSink::question(this, tr("提示"), tr("是否删除分区"), tr("Yes"), tr("No"), false))
        return;
    // The manager deletes runs of consecutive numbers: the selected zones are
    // cut into such runs, so a gap in the selection is never deleted with it.
    QList<int> zones;
    for (const QModelIndex &cell : cells) {
        bool isNumber = false;
        const int zone = model()->index(cell.row(), 0).data(Qt::EditRole).toString().toInt(&isNumber);
        if (isNumber && !zones.contains(zone))
            zones << zone;
    }
    std::sort(zones.begin(), zones.end());
    // Linked for these events only: a later deletion reaches the manager once.
    const QMetaObject::Connection link =
        connect(this, SIGNAL(sendEvent(QVariant)), manager, SLOT(receiveEvent(QVariant)));
    for (int first = 0; first < zones.size();) {
        int count = 1;
        while (first + count < zones.size() && zones[first + count] == zones[first] + count)
            ++count;
        emit sendEvent(QVariant::fromValue(zoneDeletion(zones[first], count)));
        first += count;
    }
    disconnect(link);
    emit manager->sendrefresh(BranchZone, 1, 1);
}
