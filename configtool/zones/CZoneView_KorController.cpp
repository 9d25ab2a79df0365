/*
 * Sets up the table of zones and starts the changes made from its context menu. setManager has to
 * come before connectManager, which passes the manager on to the undo and to the column editors.
 * After that menuActions offers actions by column, and each slot hands its kind of fill to the
 * base class. Clearing zone numbers first asks CZoneUsage what still uses them.
 */
#include "CZoneView_KorController.h"

#include "CConfig.h"
#include "CGlobal.h"
#include "CManager.h"
#include "CMessageSink.h"
#include "CZoneUsage.h"
#include "DescriptionDelegate.h"
#include "LineEditDelegate.h"
#include "ZoneDelegate.h"

#include <QAction>

namespace {

// A selection of exactly this many cells still gets a menu; one more cell gets none.
constexpr int maxMenuCells = 1000;

} // namespace

CZoneView_KorController::CZoneView_KorController(QWidget *parent)
    : CPanelView(parent)
    , m_pParent(parent)
{
    // The view owns the actions and menuActions hands out these same pointers, so a caller must
    // not delete them.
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
    // The model comes first: the header has no columns to size or hide before it.
    setModel(model);
    installEditors();
    setColumnWidth(1, 300);
    for (int column : {2, 3, 4})
        setColumnWidth(column, 150);
    setColumnWidth(5, 100);

    m_nControllerType = CConfig::instance()->controllerType();
    // These conditions hide columns 2 and 3 only; column 4 stays visible and column 5 is hidden in
    // every case.
    const bool modesHidden = m_nControllerType == 250 || CConfig::instance()->m_nFitType == 0;
    setColumnHidden(2, modesHidden);
    setColumnHidden(3, modesHidden);
    setColumnHidden(5, true);

    installSelectionModel(model);
    linkUndo(m_pManager, m_pParent);
    // installEditors has just made new delegates, so they need linking on every call.
    for (QItemDelegate *editor : qAsConst(m_editors))
        linkEditor(editor, m_pManager);
}

void CZoneView_KorController::installEditors()
{
    // Editors of an earlier model go with their connections.
    for (QItemDelegate *editor : qAsConst(m_editors))
        delete editor;
    // The position in the list is the column. The option kinds 1, 0 and 2 for columns 2 to 4 are
    // those CZoneTexts uses for the same columns; column 5 has no editor.
    m_editors = {new LineEditDelegate(this), new DescriptionDelegate(this), new ZoneDelegate(this, 1),
                 new ZoneDelegate(this, 0), new ZoneDelegate(this, 2)};
    for (int column = 0; column < m_editors.size(); ++column)
        setItemDelegateForColumn(column, m_editors[column]);
}

// ---------------------------------------------------------------- context menu

QList<QAction *> CZoneView_KorController::menuActions() const
{
    const QModelIndexList cells = selectedCells();
    const int column = currentIndex().column();
    if (cells.size() > maxMenuCells)
        return {};
    // The current cell decides the column and all selected cells must lie in it. The null entries
    // between the actions are part of the result, so a caller has to check for them.
    if (column == 0 && allInColumn(cells, 0))
        return {m_pIncrease, nullptr, m_pDecrease, nullptr, m_pClear, nullptr, m_pModify, nullptr};
    if (column == 1 && allInColumn(cells, 1))
        return {m_pIncrease, nullptr, m_pDecrease, nullptr};
    return {};
}

void CZoneView_KorController::slotIncrease()
{
    CGlobal::instance()->m_bZoneWarningShown = false;
    fillSelection(FillIncrease, m_pManager, this, BranchZone, false);
}

void CZoneView_KorController::slotDecrease()
{
    CGlobal::instance()->m_bZoneWarningShown = false;
    fillSelection(FillDecrease, m_pManager, this, BranchZone, false);
}

void CZoneView_KorController::slotClear()
{
    // Only zone numbers are referred to from elsewhere, so other columns are cleared without a
    // question.
    if (currentIndex().column() == 0 && !mayClearZoneNumbers())
        return;
    fillSelection(FillClear, m_pManager, this, BranchZone, false);
}

// Devices, keys and formulas keep the number of a cleared zone and would
// belong to no zone: the engineer sees what uses it and decides.
bool CZoneView_KorController::mayClearZoneNumbers()
{
    QStringList numbers;
    for (const QModelIndex &cell : selectedCells()) {
        // Empty and repeated numbers may go in, as usedLines skips them.
        if (cell.column() == 0)
            numbers << cell.data(Qt::EditRole).toString();
    }
    const QStringList used = CZoneUsage::usedLines(numbers);
    if (used.isEmpty())
        return true;
    return CMessageSink::question(this, tr("提示"),
                                  tr("以下分区正在使用：\n%1\n清除后它们将不属于任何分区。是否清除?")
                                      .arg(used.join(QLatin1Char('\n'))),
                                  tr("Yes"), tr("No"), false);
}

void CZoneView_KorController::slotModify()
{
    fillSelection(FillBlock, m_pManager, this, BranchZone, false);
}

void CZoneView_KorController::slotDel()
{
    deleteSelection(m_pManager, this);
}
