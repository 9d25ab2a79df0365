#pragma once

#include "CManager.h"
#include "CPanelView.h"

#include <QItemDelegate>
#include <QItemSelectionModel>
#include <QPointer>

class QAction;

// The 16 keys of one bus control panel: shows the bus control manager's
// grid, installs the column editors, links them to the manager and offers
// increase and decrease over the selected range cells.
class CHandkeyView_KorController : public CPanelView
{
    Q_OBJECT

public:
    enum FillMode { FillIncrease = 0, FillDecrease = 1 };

    explicit CHandkeyView_KorController(QWidget *mainWindow = nullptr);

    void setManager(CManager *manager) override;
    void connectManager(QAbstractItemModel *model) override;

    // The context-menu entries for the current cell and selection; nullptr
    // stands for a separator.
    QList<QAction *> menuActions() const;
    QAbstractItemDelegate *columnEditor(int column) const { return itemDelegateForColumn(column); }
    // Numbers the selected cells of the current column one after another
    // from the current cell's number and hands each to the manager.
    void fillSelection(int mode);

public slots:
    void slotIncrease();
    void slotDecrease();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    int selectionLimit() const;

    QWidget *m_pMainWindow = nullptr;
    QPointer<CManager> m_pManager;
    QPointer<QItemDelegate> m_pZoneEditor;
    QList<QPointer<QObject>> m_editors;
    QPointer<QItemSelectionModel> m_pSelection;
    QAction *m_pIncrease = nullptr;
    QAction *m_pDecrease = nullptr;
};
