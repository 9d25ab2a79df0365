#include "CDisplayView_KorController.h"

#include "DescriptionDelegate.h"
#include "DevZoneDelegate.h"
#include "NoEditDelegate.h"
#include "PropertyDelegate.h"
#include "ZoneLocalNoDelegate.h"

#include <QAction>

CDisplayView_KorController::CDisplayView_KorController(QWidget *mainWindow)
    : CPanelView(mainWindow)
    , m_pMainWindow(mainWindow)
{
    m_pIncrease = new QAction(tr("&递增"), this);
    m_pDecrease = new QAction(tr("&递减"), this);
    m_pClear = new QAction(tr("&清除"), this);
    connect(m_pIncrease, &QAction::triggered, this, &CDisplayView_KorController::slotIncrease);
    connect(m_pDecrease, &QAction::triggered, this, &CDisplayView_KorController::slotDecrease);
    connect(m_pClear, &QAction::triggered, this, &CDisplayView_KorController::slotClear);
}

void CDisplayView_KorController::setManager(CManager *manager)
{
    m_pManager = manager;
    delete m_pZoneEditor;
    m_pZoneEditor = new DevZoneDelegate(this, manager, 0);
}

void CDisplayView_KorController::connectManager(QAbstractItemModel *model)
{
    setModel(model);
    // Editors of an earlier panel go with their links; the zone editor is setManager's.
    for (const QPointer<QAbstractItemDelegate> &editor : qAsConst(m_editors)) {
        if (editor && editor != m_pZoneEditor)
            delete editor.data();
    }
    auto *readOnly = new NoEditDelegate(this);
    m_editors = {readOnly,           readOnly, m_pZoneEditor.data(), new ZoneLocalNoDelegate(this, 0),
                 readOnly,           new PropertyDelegate(this), new DescriptionDelegate(this)};
    for (int column = 0; column < m_editors.size(); ++column)
        setItemDelegateForColumn(column, m_editors[column]);
    setColumnWidths({50, 50, 250, 50, 200, 50, 200});
    setColumnHidden(ColumnProperty, true);
    installSelectionModel(model);
    linkUndo(m_pManager, m_pMainWindow);
    for (int column : {ColumnZone, ColumnZoneLocal, ColumnDescription})
        linkEditor(m_editors[column], m_pManager);
    // The hidden property column's edits are stored but not captured for undo.
    linkEditor(m_editors[ColumnProperty], m_pManager, false);
}

QList<QAction *> CDisplayView_KorController::menuActions() const
{
    const QModelIndexList cells = selectedCells();
    const int column = currentIndex().column();
    if (cells.size() > selectedControllerCapacity(&ControllerTypeInfo::displayInPanel))
        return {};
    // The description fill takes the whole selection, whatever its columns.
    if (column == ColumnDescription)
        return {m_pIncrease, nullptr, m_pDecrease, nullptr, m_pClear, nullptr};
    if ((column == ColumnZone || column == ColumnZoneLocal) && allInColumn(cells, column))
        return {m_pIncrease, nullptr, m_pDecrease, nullptr};
    return {};
}

void CDisplayView_KorController::slotIncrease()
{
    fillSelection(FillIncrease, m_pManager, this, BranchDisplay, false);
}

void CDisplayView_KorController::slotDecrease()
{
    fillSelection(FillDecrease, m_pManager, this, BranchDisplay, false);
}

void CDisplayView_KorController::slotClear()
{
    fillSelection(FillClear, m_pManager, this, BranchDisplay, false);
}
