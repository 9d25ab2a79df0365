#include "CPanelMultiView_KorController.h"

#include "CanStartDevtypeDelegate.h"
#include "DescriptionDelegate.h"
#include "DevZoneDelegate.h"
#include "MulDevProperty1.h"
#include "MulDevProperty2.h"
#include "NoEditDelegate.h"
#include "ZoneLocalNoDelegate.h"

#include <QAction>

CPanelMultiView_KorController::CPanelMultiView_KorController(QWidget *mainWindow)
    : CPanelView(mainWindow)
    , m_pMainWindow(mainWindow)
{
    m_pIncrease = new QAction(tr("&递增"), this);
    m_pDecrease = new QAction(tr("&递减"), this);
    m_pClear = new QAction(tr("&清除"), this);
    connect(m_pIncrease, &QAction::triggered, this, &CPanelMultiView_KorController::slotIncrease);
    connect(m_pDecrease, &QAction::triggered, this, &CPanelMultiView_KorController::slotDecrease);
    connect(m_pClear, &QAction::triggered, this, &CPanelMultiView_KorController::slotClear);
}

void CPanelMultiView_KorController::setManager(CManager *manager)
{
    m_pManager = manager;
    delete m_pZoneEditor;
    m_pZoneEditor = new DevZoneDelegate(this, manager, 0);
}

void CPanelMultiView_KorController::connectManager(QAbstractItemModel *model)
{
    setModel(model);
    // Editors of an earlier panel go with their links; the zone editor is setManager's.
    for (const QPointer<QAbstractItemDelegate> &editor : qAsConst(m_editors)) {
        if (editor && editor != m_pZoneEditor)
            delete editor.data();
    }
    auto *readOnly = new NoEditDelegate(this);
    m_editors = {readOnly,
                 readOnly,
                 m_pZoneEditor.data(),
                 new ZoneLocalNoDelegate(this, 0),
                 new CanStartDevtypeDelegate(this),
                 new MulDevProperty1(this, 0),
                 new MulDevProperty2(this, 0),
                 new DescriptionDelegate(this)};
    for (int column = 0; column < m_editors.size(); ++column)
        setItemDelegateForColumn(column, m_editors[column]);
    setColumnWidths({50, 50, 250, 50, 200, 150, 150, 200});
    installSelectionModel(model);
    linkUndo(m_pManager, m_pMainWindow);
    for (int column = 2; column < m_editors.size(); ++column)
        linkEditor(m_editors[column], m_pManager);
}

QList<QAction *> CPanelMultiView_KorController::menuActions() const
{
    const QModelIndexList cells = selectedCells();
    const int column = currentIndex().column();
    if (column != ColumnDescription && column != ColumnZone && column != ColumnZoneLocal)
        return {};
    if (cells.size() > selectedControllerCapacity(&ControllerTypeInfo::mulDeviceInPanel)
        || !allInColumn(cells, column))
        return {};
    if (column == ColumnDescription)
        return {m_pIncrease, nullptr, m_pDecrease, nullptr, m_pClear, nullptr};
    return {m_pIncrease, nullptr, m_pDecrease, nullptr};
}

void CPanelMultiView_KorController::slotIncrease()
{
    fillSelection(FillIncrease, m_pManager, this, BranchDirectPanel, currentIndex().column() == ColumnZone);
}

void CPanelMultiView_KorController::slotDecrease()
{
    fillSelection(FillDecrease, m_pManager, this, BranchDirectPanel, currentIndex().column() == ColumnZone);
}

void CPanelMultiView_KorController::slotClear()
{
    fillSelection(FillClear, m_pManager, this, BranchDirectPanel, false);
}
