#pragma once

#include "CManager.h"
#include "CPanelView.h"

#include <QList>
#include <QPointer>

class LoopTypeDelegate;
class NoEditDelegate;
class NumberDelegate;
class QAbstractItemDelegate;
class QProject;
class TreeView;

// The table shown for a controller node or a folder node of a controller:
// the controller's overview, a panel summary or a slot table, as the
// controller manager builds them.  The board and count editors change boards
// and panel counts and tell the project tree directly which branches come,
// go or need a refresh.  It offers no context menu.
class CControllerView_KorController : public CPanelView
{
    Q_OBJECT

public:
    CControllerView_KorController(QWidget *parent, QProject *project);
    ~CControllerView_KorController() override;

    void setManager(CManager *manager, TreeView *treeView);
    // Keeps the tree view of an earlier call.
    void setManager(CManager *manager) override;
    // The shell's click handler hands the model here.
    void connectManager(QAbstractItemModel *model) override;
    void loadModel(QAbstractItemModel *model);

    CManager *manager() const { return m_pManager; }
    int controllerId() const { return m_nControllerId; }

private:
    void showModel(QAbstractItemModel *model);
    void showSummary(int kind);
    void showSlots(int kind);
    void connectToTree(QObject *editor);
    void releaseSupersededEditors();

    QProject *m_pProject = nullptr;
    QPointer<CManager> m_pManager;
    QPointer<TreeView> m_pTreeView;
    int m_nControllerId = 0;
    NoEditDelegate *m_pNoEditDelegate = nullptr;
    NumberDelegate *m_pNumberDelegate = nullptr;
    LoopTypeDelegate *m_pLoopTypeDelegate = nullptr;
    // Editors of earlier models, released once no column of the view uses them.
    QList<QPointer<QAbstractItemDelegate>> m_listSuperseded;
};
