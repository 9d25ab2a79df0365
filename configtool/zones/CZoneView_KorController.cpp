#include "CZoneView_KorController.h"

#include "CConfig.h"
#include "CGlobal.h"
#include "CManager.h"
#include "CMessageSink.h"
#include "DescriptionDelegate.h"
#include "ItemSelectionModel.h"
#include "LineEditDelegate.h"
#include "ListDefineDialog.h"
#include "ZoneDelegate.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>

namespace {

constexpr int maxMenuCells = 1000;
constexpr int maxTextBytes = 40;

bool allInColumn(const QModelIndexList &cells, int column)
{
    for (const QModelIndex &cell : cells) {
        if (cell.column() != column)
            return false;
    }
    return true;
}

QString sixDigits(int value)
{
    return QString::number(value).rightJustified(6, QLatin1Char('0'));
}

} // namespace

CZoneView_KorController::CZoneView_KorController(QWidget *parent)
    : CPanelView(parent)
    , m_pParent(parent)
{
    m_pIncrease = new QAction(tr("&递增"), this);
    m_pDecrease = new QAction(tr("&递减"), this);
    m_pClear = new QAction(tr("&清除"), this);
    m_pModify = new QAction(tr("&按块修改"), this);
    m_pDelete = new QAction(tr("&删除"), this);
    connect(m_pIncrease, &QAction::triggered, this, &CZoneView_KorController::slotIncrease);
    connect(m_pDecrease, &QAction::triggered, this, &CZoneView_KorController::slotDecrease);
    connect(m_pClear, &QAction::triggered, this, &CZoneView_KorController::slotClear);
    connect(m_pModify, &QAction::triggered, this, &CZoneView_KorController::slotModify);
    connect(m_pDelete, &QAction::triggered, this, &CZoneView_KorController::slotDel);
}

void CZoneView_KorController::setManager(CManager *manager)
{
    m_pManager = manager;
}

void CZoneView_KorController::connectManager(QAbstractItemModel *model)
{
    setModel(model);
    installEditors();
    setColumnWidth(1, 300);
    for (int column : {2, 3, 4})
        setColumnWidth(column, 150);
    setColumnWidth(5, 100);

    m_nControllerType = CConfig::instance()->controllerType();
    const bool modesHidden = m_nControllerType == 250 || CConfig::instance()->m_nFitType == 0;
    setColumnHidden(2, modesHidden);
    setColumnHidden(3, modesHidden);
    setColumnHidden(5, true);

    // The view keeps one selection model: the one setModel made and the one
    // of an earlier model go.
    const QPointer<QItemSelectionModel> installed = selectionModel();
    const QPointer<QItemSelectionModel> earlier = m_pSelection;
    m_pSelection = new ItemSelectionModel(model);
    setSelectionModel(m_pSelection);
    for (QItemSelectionModel *gone : {installed.data(), earlier.data()}) {
        if (gone && gone != m_pSelection)
            gone->deleteLater();
    }
    setEditTriggers(QAbstractItemView::DoubleClicked);

    if (!m_pManager)
        return;
    if (m_pParent && m_pParent->metaObject()->indexOfSlot("receiveUnDoEvent(bool)") >= 0)
        connect(m_pManager, SIGNAL(sendUnDoEvent(bool)), m_pParent, SLOT(receiveUnDoEvent(bool)),
                Qt::UniqueConnection);
    for (QItemDelegate *editor : qAsConst(m_editors)) {
        connect(editor, SIGNAL(sendUpdate(QString,int,int,int)), m_pManager,
                SLOT(receiveUpdate(QString,int,int,int)));
        connect(editor, SIGNAL(sendBeforeUpdate(int,int,int)), m_pManager, SLOT(beforeUpdate(int,int,int)));
    }
}

void CZoneView_KorController::installEditors()
{
    // Editors of an earlier model go with their connections.
    for (QItemDelegate *editor : qAsConst(m_editors))
        delete editor;
    m_editors = {new LineEditDelegate(this), new DescriptionDelegate(this), new ZoneDelegate(this, 1),
                 new ZoneDelegate(this, 0), new ZoneDelegate(this, 2)};
    for (int column = 0; column < m_editors.size(); ++column)
        setItemDelegateForColumn(column, m_editors[column]);
}

// ---------------------------------------------------------------- context menu

QList<QAction *> CZoneView_KorController::menuActions() const
{
    const QModelIndexList cells = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
    const int column = currentIndex().column();
    if (cells.size() > maxMenuCells)
        return {};
    if (column == 0 && allInColumn(cells, 0))
        return {m_pIncrease, nullptr, m_pDecrease, nullptr, m_pClear, nullptr, m_pModify, nullptr};
    if (column == 1 && allInColumn(cells, 1))
        return {m_pIncrease, nullptr, m_pDecrease, nullptr};
    return {};
}

void CZoneView_KorController::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    for (QAction *action : menuActions()) {
        if (action)
            menu.addAction(action);
        else
            menu.addSeparator();
    }
    menu.exec(event->globalPos());
}

void CZoneView_KorController::slotIncrease()
{
    CGlobal::instance()->m_bZoneWarningShown = false;
    fillSelection(FillIncrease, m_pManager, this, 10);
}

void CZoneView_KorController::slotDecrease()
{
    CGlobal::instance()->m_bZoneWarningShown = false;
    fillSelection(FillDecrease, m_pManager, this, 10);
}

void CZoneView_KorController::slotClear()
{
    fillSelection(FillClear, m_pManager, this, 10);
}

void CZoneView_KorController::slotModify()
{
    fillSelection(FillBlock, m_pManager, this, 10);
}

void CZoneView_KorController::slotDel()
{
    deleteSelection(m_pManager, this);
}

// ---------------------------------------------------------------- batch edits

void CZoneView_KorController::fillSelection(int mode, CManager *manager, QWidget *dialogParent, int)
{
    const QModelIndexList cells = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
    if (cells.isEmpty() || !manager)
        return;
    const bool numbers = currentIndex().column() == 0;
    if (numbers && mode == FillBlock) {
        // The dialog reports each cell itself; no old values are taken.
        ListDefineDialog dialog(dialogParent ? dialogParent : this, QString(), 6);
        connect(&dialog, SIGNAL(sendUpdate(QString,int,int,int)), manager, SLOT(receiveUpdate(QString,int,int,int)));
        dialog.exec();
        return;
    }
    // The links live for this fill only, so no later fill reports twice.
    const QMetaObject::Connection update = connect(this, SIGNAL(sendUpdate(QString,int,int,int)), manager,
                                                   SLOT(receiveUpdate(QString,int,int,int)));
    const QMetaObject::Connection before = connect(this, SIGNAL(sendBeforeUpdate(int,int,int)), manager,
                                                   SLOT(beforeUpdate(int,int,int)));
    if (numbers)
        fillNumbers(mode, cells);
    else
        fillTexts(mode, cells);
    disconnect(update);
    disconnect(before);
}

void CZoneView_KorController::report(const QModelIndex &cell, const QString &text, int reportedColumn)
{
    // The cell is written first: a number the manager refuses puts the old
    // one back into it, and that must be what stays.
    model()->setData(cell, text, Qt::EditRole);
    emit sendBeforeUpdate(cell.row(), cell.column(), 1);
    emit sendUpdate(text, -1, cell.row(), reportedColumn);
}

void CZoneView_KorController::fillNumbers(int mode, const QModelIndexList &cells)
{
    int value = cells.first().data(Qt::EditRole).toString().toInt();
    for (const QModelIndex &cell : cells) {
        const QString text = mode == FillClear ? QString() : sixDigits(value);
        if (mode == FillIncrease && ++value > 999999)
            value = 1;
        else if (mode == FillDecrease && --value <= 0)
            value = 1;
        report(cell, text, 0);
    }
}

void CZoneView_KorController::fillTexts(int mode, const QModelIndexList &cells)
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
    if (number.size() > 5)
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
        text = CGlobal::isDigits(text) ? number + suffix : prefix + number + suffix;
        const int width = number.size();
        if (mode == FillIncrease)
            number = QString::number(number.toInt() + 1).rightJustified(width, QLatin1Char('0'));
        else if (mode == FillDecrease)
            number = QString::number(qMax(0, number.toInt() - 1)).rightJustified(width, QLatin1Char('0'));
        else
            number = QString(width, QLatin1Char('0'));
        text = CGlobal::instance()->truncateToBytes(text, maxTextBytes);
        const QString written = mode == FillClear ? QString() : text;
        report(cell, written, cell.column());
    }
}

void CZoneView_KorController::deleteSelection(CManager *manager, QWidget *)
{
    const QModelIndexList cells = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
    if (cells.isEmpty() || !manager)
        return;
    if (!CMessageSink::question(this, tr("提示"), tr("是否删除分区"), tr("Yes"), tr("No"), false))
        return;
    int rows = 0;
    int previous = -1;
    for (const QModelIndex &cell : cells) {
        if (rows == 0 || cell.row() != previous)
            ++rows;
        previous = cell.row();
    }
    const int zone = model()->index(cells.first().row(), 0).data(Qt::EditRole).toString().toInt();
    CEvent event;
    event.m_nCommand = 3;
    event.m_nIoKey = 1;
    event.m_uchKind = 10;
    event.m_uchAddress = static_cast<quint8>(zone & 0xFF);
    event.m_nCount = rows;
    event.m_strText3 = QString::number(zone);
    event.m_nNumber1 = rows;
    const QMetaObject::Connection link =
        connect(this, SIGNAL(sendEvent(QVariant)), manager, SLOT(receiveEvent(QVariant)));
    emit sendEvent(QVariant::fromValue(event));
    disconnect(link);
    // The rows below the deleted zones move up: the tree shows the table again.
    emit manager->sendrefresh(10, 1, 1);
}
