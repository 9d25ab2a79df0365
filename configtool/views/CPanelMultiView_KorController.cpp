/*
 * Builds the output table of a direct-control panel. The view sets one delegate per column, links
 * the editable ones to the manager, and offers fill actions for the description, zone and
 * zone-local columns. setManager has to come before connectManager, since the zone editor it makes
 * goes on the zone column.
 */
#include "CPanelMultiView_KorController.h"

#include "CanStartDevtypeDelegate.h"
#include "DescriptionDelegate.h"
#include "DevZoneDelegate.h"
#include "MulDevProperty1.h"
#include "MulDevProperty2.h"
#include "NoEditDelegate.h"
#include "ZoneLocalNoDelegate.h"

CPanelMultiView_KorController::CPanelMultiView_KorController(QWidget *mainWindow)
    : CFillPanelView(mainWindow, BranchDirectPanel)
{
}

void CPanelMultiView_KorController::connectManager(QAbstractItemModel *model)
{
    setModel(model);
    auto *readOnly = new NoEditDelegate(this);
    replaceEditors({readOnly, readOnly, m_pZoneEditor.data(), new ZoneLocalNoDelegate(this, 0),
                    new CanStartDevtypeDelegate(this), new MulDevProperty1(this, 0), new MulDevProperty2(this, 0),
                    new DescriptionDelegate(this)});
    setColumnWidths({50, 50, 250, 50, 200, 150, 150, 200});
    installSelectionModel(model);
    linkUndo(m_pManager, m_pMainWindow);
    // Columns 0 and 1 share the read-only delegate and need no link; editing starts at the zone
    // column, 2.
    for (int column = 2; column < m_editors.size(); ++column)
        linkEditor(m_editors[column], m_pManager);
}

QList<QAction *> CPanelMultiView_KorController::menuActions() const
{
    const QModelIndexList cells = selectedCells();
    const int column = currentIndex().column();
    if (column != ColumnDescription && column != ColumnZone && column != ColumnZoneLocal)
        return {};
    // All three columns, the description included, need a selection that stays in the current
    // column.
    if (cells.size() > selectedControllerCapacity(&ControllerTypeInfo::mulDeviceInPanel) || !allInColumn(cells, column))
        return {};
    if (column == ColumnDescription)
        return {m_pIncrease, nullptr, m_pDecrease, nullptr, m_pClear, nullptr};
    return {m_pIncrease, nullptr, m_pDecrease, nullptr};
}

bool CPanelMultiView_KorController::stepsZoneCodes() const
{
    // The slots for increase and decrease ask this at the moment of the fill, so the current cell
    // decides, not the one current when the menu was built.
    return currentIndex().column() == ColumnZone;
}
