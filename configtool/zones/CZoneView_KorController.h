#pragma once

#include "CManager.h"
#include "CPanelView.h"

#include <QItemDelegate>
#include <QItemSelectionModel>
#include <QPointer>
#include <QVariant>

class QAction;
class QMenu;

// The table of the project's zones: shows the zone manager's six-column
// model, installs the column editors and links them to the manager, and
// offers increase, decrease, clear and block modification of the selected
// zone numbers and descriptions in its context menu.
//
// The batch edits are those of a definition table as far as the zone table
// uses them: the zone-number column counts six-digit numbers, any other
// column counts the trailing number of its texts.  Every rewritten cell is
// reported to the manager before it is written into the view.
class CZoneView_KorController : public CPanelView
{
    Q_OBJECT

public:
    enum FillMode { FillIncrease = 0, FillDecrease = 1, FillClear = 2, FillBlock = 3 };

    explicit CZoneView_KorController(QWidget *parent = nullptr);

    void connectManager(QAbstractItemModel *model) override;
    void setManager(CManager *manager) override;

    // The actions the context menu offers for the current selection.
    QList<QAction *> menuActions() const;
    // Rewrites the selected cells and reports each one to the manager.
    void fillSelection(int mode, CManager *manager, QWidget *dialogParent, int kind);
    // Asks, then sends one delete request for the selected rows' zones.
    void deleteSelection(CManager *manager, QWidget *requester);

    CManager *manager() const { return m_pManager; }
    int controllerType() const { return m_nControllerType; }
    QItemDelegate *columnEditor(int column) const { return m_editors.value(column); }

signals:
    void sendUpdate(QString text, int first, int count, int column);
    void sendEvent(QVariant event);
    void sendBeforeUpdate(int row, int column, int count);

public slots:
    void slotIncrease();
    void slotDecrease();
    void slotClear();
    void slotDel();
    void slotModify();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void installEditors();
    void fillNumbers(int mode, const QModelIndexList &cells);
    void fillTexts(int mode, const QModelIndexList &cells);
    void report(const QModelIndex &cell, const QString &text, int reportedColumn);

    QPointer<CManager> m_pManager;
    QWidget *m_pParent = nullptr;
    QAction *m_pIncrease = nullptr;
    QAction *m_pDecrease = nullptr;
    QAction *m_pClear = nullptr;
    QAction *m_pModify = nullptr;
    QAction *m_pDelete = nullptr;
    int m_nControllerType = 0;
    QList<QPointer<QItemDelegate>> m_editors;
    QPointer<QItemSelectionModel> m_pSelection;
};
