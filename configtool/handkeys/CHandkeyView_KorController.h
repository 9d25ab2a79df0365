#pragma once

#include "CManager.h"
#include "CPanelView.h"

#include <QItemDelegate>
#include <QPointer>

class QAction;

// The 16 keys of one bus control panel: shows the bus control manager's
// grid, installs the column editors, links them to the manager and offers
// increase and decrease over the selected range cells, counted from the
// current cell.
class CHandkeyView_KorController : public CPanelView
{
    Q_OBJECT

public:
    explicit CHandkeyView_KorController(QWidget *mainWindow = nullptr);

    void setManager(CManager *manager) override;
    void connectManager(QAbstractItemModel *model) override;

    // The context-menu entries for the current cell and selection.
    QList<QAction *> menuActions() const override;
    QAbstractItemDelegate *columnEditor(int column) const { return itemDelegateForColumn(column); }

public slots:
    void slotIncrease();
    void slotDecrease();

private:
    int selectionLimit() const;

    QWidget *m_pMainWindow = nullptr;
    QPointer<CManager> m_pManager;
    QPointer<QItemDelegate> m_pZoneEditor;
    QList<QPointer<QObject>> m_editors;
    QAction *m_pIncrease = nullptr;
    QAction *m_pDecrease = nullptr;
};
