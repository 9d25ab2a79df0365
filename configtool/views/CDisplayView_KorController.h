#pragma once

#include "CManager.h"
#include "CPanelView.h"

#include <QPointer>

class DevZoneDelegate;
class QAction;

// The keys of one display panel: the seven-column table of the display
// panel manager with an editor per column linked to the manager (the
// property column hidden), and increase, decrease and clear of the selected
// cells within the panel capacity of the controller model.
class CDisplayView_KorController : public CPanelView
{
    Q_OBJECT

public:
    enum Column { ColumnZone = 2, ColumnZoneLocal = 3, ColumnProperty = 5, ColumnDescription = 6 };

    explicit CDisplayView_KorController(QWidget *mainWindow = nullptr);

    void setManager(CManager *manager) override;
    void connectManager(QAbstractItemModel *model) override;
    QList<QAction *> menuActions() const override;

    CManager *manager() const { return m_pManager; }

public slots:
    void slotIncrease();
    void slotDecrease();
    void slotClear();

private:
    QWidget *m_pMainWindow = nullptr;
    QPointer<CManager> m_pManager;
    QPointer<DevZoneDelegate> m_pZoneEditor;
    QList<QPointer<QAbstractItemDelegate>> m_editors;
    QAction *m_pIncrease = nullptr;
    QAction *m_pDecrease = nullptr;
    QAction *m_pClear = nullptr;
};
