#pragma once

#include "CManager.h"
#include "CPanelView.h"

#include <QPointer>

class DevZoneDelegate;
class QAction;

// The table of a loop or panel edited through one editor per column linked to
// its manager, with increase, decrease and clear of the selected cells. The
// zone editor follows the manager; the kinds differ in columns and editors.
class CFillPanelView : public CPanelView
{
    Q_OBJECT

public:
    void setManager(CManager *manager) override;

    CManager *manager() const { return m_pManager; }

public slots:
    void slotIncrease();
    void slotDecrease();
    void slotClear();

protected:
    CFillPanelView(QWidget *mainWindow, int branch);

    // Whether an increase or decrease of the cells selected now steps zone codes.
    virtual bool stepsZoneCodes() const { return false; }
    // Puts one editor on each column; the editors of an earlier panel go with
    // their links, the zone editor stays (it is setManager's).
    void replaceEditors(const QList<QAbstractItemDelegate *> &editors);

    QWidget *m_pMainWindow = nullptr;
    QPointer<CManager> m_pManager;
    QPointer<DevZoneDelegate> m_pZoneEditor;
    QList<QPointer<QAbstractItemDelegate>> m_editors;
    QAction *m_pIncrease = nullptr;
    QAction *m_pDecrease = nullptr;
    QAction *m_pClear = nullptr;

private:
    int m_nBranch = 0;
};
