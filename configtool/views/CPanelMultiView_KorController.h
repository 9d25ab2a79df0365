#pragma once

#include "CManager.h"
#include "CPanelView.h"

#include <QPointer>

class DevZoneDelegate;
class QAction;

// The outputs of one multi-line (direct-control) panel: the eight-column
// table of the multi-line panel manager with an editor per column linked to
// the manager, and increase, decrease and clear of the selected cells within
// the panel capacity of the controller model.
class CPanelMultiView_KorController : public CPanelView
{
    Q_OBJECT

public:
    enum Column { ColumnZone = 2, ColumnZoneLocal = 3, ColumnDescription = 7 };

    explicit CPanelMultiView_KorController(QWidget *mainWindow = nullptr);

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
