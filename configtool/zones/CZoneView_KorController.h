#pragma once

#include "CManager.h"
#include "CPanelView.h"

#include <QItemDelegate>
#include <QPointer>

class QAction;

// The table of the project's zones: shows the zone manager's six-column
// model, installs the column editors and links them to the manager, and
// offers increase, decrease, clear and block modification of the selected
// zone numbers and descriptions in its context menu (the fill of the base:
// six-digit numbers in column 0, trailing numbers of texts elsewhere).
class CZoneView_KorController : public CPanelView
{
    Q_OBJECT

public:
    explicit CZoneView_KorController(QWidget *parent = nullptr);

    void connectManager(QAbstractItemModel *model) override;
    void setManager(CManager *manager) override;

    // The actions the context menu offers for the current selection.
    QList<QAction *> menuActions() const override;

    CManager *manager() const { return m_pManager; }
    int controllerType() const { return m_nControllerType; }
    QItemDelegate *columnEditor(int column) const { return m_editors.value(column); }

public slots:
    void slotIncrease();
    void slotDecrease();
    void slotClear();
    void slotDel();
    void slotModify();

private:
    void installEditors();
    // False when the selected zones are in use and the engineer keeps them.
    bool mayClearZoneNumbers();

    QPointer<CManager> m_pManager;
    QWidget *m_pParent = nullptr;
    QAction *m_pIncrease = nullptr;
    QAction *m_pDecrease = nullptr;
    QAction *m_pClear = nullptr;
    QAction *m_pModify = nullptr;
    QAction *m_pDelete = nullptr;
    int m_nControllerType = 0;
    QList<QPointer<QItemDelegate>> m_editors;
};
