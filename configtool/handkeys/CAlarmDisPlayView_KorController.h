#pragma once

#include "CManager.h"
#include "CPanelView.h"

#include <QItemDelegate>
#include <QPointer>

class QAction;
class QWidgetRealCurve;

// The fire display panels of one controller: shows the manager's table,
// edits the start and end zones with the zone editor and offers increase and
// decrease over selected zone cells; its curve action shows the curve window
// of the current row's device.
class CAlarmDisPlayView_KorController : public CPanelView
{
    Q_OBJECT

public:
    explicit CAlarmDisPlayView_KorController(QWidget *mainWindow = nullptr);

    void setManager(CManager *manager) override;
    void connectManager(QAbstractItemModel *model) override;

    // The context-menu entries.
    QList<QAction *> menuActions() const override;
    QAbstractItemDelegate *columnEditor(int column) const { return itemDelegateForColumn(column); }

    QAction *curveAction() const { return m_pCurveAction; }

public slots:
    void slotIncrease();
    void slotDecrease();
    // The curve window of the current row's device, run modally.
    void slotCurve();

private:
    void fill(int mode);

    QWidget *m_pMainWindow = nullptr;
    QPointer<CManager> m_pManager;
    QPointer<QItemDelegate> m_pZoneEditor;
    QPointer<QObject> m_pReadOnly;
    QAction *m_pIncrease = nullptr;
    QAction *m_pDecrease = nullptr;
    QAction *m_pCurveAction = nullptr;
    QPointer<QWidgetRealCurve> m_pCurve;
};
