// The tree click: which definition view is shown, which manager feeds it,
// which controller is current and which commands are enabled.
#include "MainWindow.h"

#include "CConfig.h"
#include "CGlobal.h"
#include "CLinkageManager.h"
#include "CManagerController.h"
#include "CMessageSink.h"
#include "CPanelView.h"
#include "CRowUndo.h"
#include "CSignatureWiring.h"
#include "QProject.h"

#include <QSortFilterProxyModel>
#include "QWidgetHandKeySetOrvx.h"
#include "TreeView.h"

#include <QAction>
#include <QLabel>
#include <QSplitter>
#include <QSqlTableModel>

// A widget joins the splitter once. QSplitter's addWidget would move one that is already inside to
// the end, so the indexOf test keeps its place on later clicks. A null view or a missing splitter
// leaves the window as it is.
void MainWindow::showInSplitter(QWidget *view)
{
    if (!m_pVSplitter || !view)
        return;
    if (m_pVSplitter->indexOf(view) < 0)
        m_pVSplitter->addWidget(view);
    view->show();
    // The stretch goes to whatever sits at index 1 of the splitter, not to the view just passed
    // in.
    m_pVSplitter->setStretchFactor(1, 2);
}

void MainWindow::connectRefresh(CManager *manager)
{
    if (manager && m_pTreeView)
        CSignatureWiring::connect(manager, SIGNAL(sendrefresh(int, int, int)), m_pTreeView,
                                  SLOT(receiveRefresh(int, int, int)));
}

// Runs in a fixed order: settle the edits of the node being left, hide every view, put the
// commands into a base state, then let one click handler show its view and adjust the commands.
// The handlers rely on that base state, so a command set here can be overridden further down but
// not the other way round.
void MainWindow::onTreeClick(int kind, int number, int controllerId)
{
    if (!m_pProject)
        return;
    // Asked while the edited table is still in front, whichever node is next.
    if (leavesEditedNode(kind, number, controllerId))
        askSaveChanges();
    // All views are hidden first because the handler below shows a single one, and the views share
    // one splitter. qAsConst keeps the loop from detaching the shared container.
    for (CPanelView *view : qAsConst(m_mapViews)) {
        if (view)
            view->hide();
    }
    const QStringList controllerActions{tr("&控制器分组"), tr("控制器记录"), tr("&检测重码"), tr("同步组态"),
                                        tr("控制器背景"), tr("&模式设置"), tr("设备类型")};
    enableActions(controllerActions, controllerCount() > 0);
    enableActions({tr("发布控制器数据程序")}, false);
    if (m_pBoardsView)
        m_pBoardsView->hide();
    if (CPanelView *projectView = m_mapViews.value(0))
        projectView->hide();
    m_bZoneView = false;
    m_bProjectView = false;
    // Switched off for every node; the handlers turn back on what their node offers. A handler
    // that returns early therefore leaves these commands off unless it enabled them before
    // returning.
    enableActions({tr("&联动公式"), tr("&导出"), tr("探测器脏度"), tr("&下载"), tr("&上传")}, false);
    // m_nProjectType still holds the value from an earlier click here, as it is refreshed from the
    // configuration only below. The panel is not in m_mapViews, so the loop above does not reach
    // it.
    if (m_nProjectType == 240 && m_pHandKeyWidget)
        m_pHandKeyWidget->hide();
    offerUndo();

    // The project node returns before the selection members are set from the arguments;
    // clickProjectRoot() resets the ones it needs.
    if (kind == 0) {
        clickProjectRoot();
        return;
    }
    m_nCurrentKind = kind;
    m_nSelectedController = controllerId;
    m_nCurrentBranch = number;
    m_nProjectType = CConfig::instance()->m_nControllerType;
    // Done before the handlers run, since they take their manager from m_pCurrentController.
    if (CManagerController *controller = m_pProject->controllerManager(controllerId)) {
        if (controller->description().contains(QLatin1String("Repeater"))) {
            enableActions({tr("&联动公式"), tr("控制器背景"), tr("&导出")}, false);
        } else {
            m_pCurrentController = controller;
            if (controllerId > 0)
                m_pFormulaRelay = controller->managerForBranch(BranchFormula, controllerId);
            enableActions({tr("&联动公式"), tr("控制器背景"), tr("&导出")}, true);
        }
    }
    // Tested before the number, so a controller node opens its own view whatever number came with
    // it.
    if (kind == BranchController) {
        clickController(controllerId);
        return;
    }
    // Number 0 stands for the level above the single branches: BranchLoop with number 3 goes to
    // clickBranch(), BranchLoop with 0 to clickControllerLevel(). BranchZone is exempt, because
    // its table comes from m_pZoneManager and not from a controller, so it takes the branch path
    // even with 0.
    if (number == 0 && kind != BranchZone)
        clickControllerLevel(kind, controllerId);
    else
        clickBranch(kind, number, controllerId);
}

// Shows the project view, kept under key 0 in m_mapViews, on the model of the controllers.
// Controller id 0 means that no controller is selected.
void MainWindow::clickProjectRoot()
{
    m_nControllerNode = 0;
    m_nCurrentKind = 0;
    m_bControllerView = false;
    m_bProjectView = true;
    enableActions({tr("控制器背景"), tr("设备类型")}, false);
    // The project node's download is the whole project's, controller by
    // controller; a project without controllers has nothing to send.
    enableActions({tr("&下载")}, controllerCount() > 0);
    CGlobal::instance()->setSelectedControllerId(0);
    if (m_pStatusLabel)
        m_pStatusLabel->show();
    CPanelView *projectView = m_mapViews.value(0);
    if (!projectView)
        return;
    projectView->connectManager(m_pProject->controllerModel());
    m_pCurrentView = projectView;
    showInSplitter(projectView);
}

// Moves the tree's highlight to the first row, then runs the click itself, since setCurrentIndex
// does not raise the view's clicked signal.
void MainWindow::showProjectNode()
{
    m_nSelectedController = 0;
    m_pCurrentView = nullptr;
    if (m_pTreeView && m_pTreeView->model())
        m_pTreeView->setCurrentIndex(m_pTreeView->model()->index(0, 0));
    onTreeClick(0, 0, 0);
}

// Shows the controller's own table in m_pBoardsView. The commands and the selected id are set even
// when the controller or that view is missing; only the display is then skipped.
void MainWindow::clickController(int controllerId)
{
    m_nControllerNode = controllerId;
    enableActions({tr("&下载")}, CConfig::instance()->m_uchMode != 1);
    enableActions({tr("&上传")}, false);
    enableActions({tr("发布控制器数据程序")}, true);
    m_bControllerView = true;
    // The id is narrowed to a byte, so it has to lie within 0 to 255.
    CGlobal::instance()->setSelectedControllerId(quint8(controllerId));
    m_pCurrentManager = m_pCurrentController.data();
    if (!m_pCurrentController || !m_pBoardsView)
        return;
    // The formula count is handed over before the controller is asked for its model.
    if (m_pLinkageManager)
        m_pCurrentController->setFormulaCount(m_pLinkageManager->formulaCount());
    m_pBoardsView->setManager(m_pCurrentController);
    m_pBoardsView->connectManager(m_pCurrentController->getModel(BranchController, controllerId));
    m_pCurrentView = m_pBoardsView.data();
    showInSplitter(m_pBoardsView);
}

// Handles the nodes with number 0. BranchAlarmDisplay has its own view and its own manager; the
// other kinds share m_pBoardsView, fed by the controller's model for that kind.
void MainWindow::clickControllerLevel(int kind, int controllerId)
{
    enableActions({tr("&联动公式"), tr("发布控制器数据程序")}, true);
    enableActions({tr("&控制器分组")}, false);
    m_pCurrentManager = m_pCurrentController.data();
    if (kind == BranchAlarmDisplay) {
        m_bControllerView = false;
        enableActions({tr("&下载"), tr("&上传")}, true);
        CPanelView *view = m_mapViews.value(BranchAlarmDisplay);
        CManager *manager = m_pCurrentController ? m_pCurrentController->managerForBranch(kind, controllerId) : nullptr;
        m_pCurrentManager = manager;
        if (!view || !manager)
            return;
        view->setManager(manager);
        view->connectManager(manager->getModel(0, controllerId));
        m_pCurrentView = view;
        showInSplitter(view);
        connectRefresh(manager);
        return;
    }
    if (!m_pCurrentController || !m_pBoardsView)
        return;
    m_pBoardsView->setManager(m_pCurrentController);
    m_pBoardsView->connectManager(m_pCurrentController->getModel(kind, controllerId));
    m_pCurrentView = m_pBoardsView.data();
    showInSplitter(m_pBoardsView);
    connectRefresh(m_pCurrentController);
}

// Shows one branch's table. Commands are enabled broadly first and narrowed afterwards by kind, so
// the order of the blocks matters.
void MainWindow::clickBranch(int kind, int number, int controllerId)
{
    enableActions({tr("&控制器分组")}, false);
    enableActions({tr("&下载"), tr("&上传")}, true);
    m_bControllerView = false;
    m_uchCurrentBranch = quint8(number);
    CGlobal::instance()->setSelectedControllerId(quint8(controllerId));
    if (kind == BranchLoop)
        enableActions({tr("探测器脏度")}, true);
    // Overrides the two commands enabled above: with m_uchMode 1 a zone node offers download but
    // not upload, with any other mode both.
    if (kind == BranchZone) {
        enableActions({tr("&上传")}, CConfig::instance()->m_uchMode != 1);
        enableActions({tr("&下载")}, true);
        enableActions({tr("&联动公式")}, false);
    }
    // For project type 240 this kind is shown in a panel of its own instead of the view from
    // m_mapViews.
    if (m_nProjectType == 240 && kind == BranchHandKey) {
        showHandKeyPanel(number, controllerId);
        return;
    }
    CPanelView *view = m_mapViews.value(kind);
    if (!view) {
        // A node kind without a view shows nothing and leaves the commands
        // off: there is no table whose rows a download could take.
        m_pCurrentView = nullptr;
        enableActions({tr("&下载"), tr("&上传"), tr("探测器脏度")}, false);
        return;
    }
    m_pCurrentView = view;
    CManager *manager = nullptr;
    // Zones belong to the project as a whole, hence the model for 0, 0 and a manager that does not
    // depend on the current controller.
    if (kind == BranchZone) {
        manager = m_pZoneManager;
        enableActions({tr("控制器背景"), tr("&控制器分组")}, false);
        m_bZoneView = true;
        view->setManager(manager);
        view->connectManager(manager ? manager->getModel(0, 0) : nullptr);
    } else {
        enableActions({tr("控制器背景")}, true);
        manager = m_pCurrentController ? m_pCurrentController->managerForBranch(kind, controllerId) : nullptr;
        view->setManager(manager);
        QAbstractItemModel *model = manager ? manager->getModel(number, controllerId) : nullptr;
        // Managers that keep one table per branch without handing it out
        // still show that table.
        if (!model && manager)
            model = manager->branchModel(number);
        view->connectManager(model);
    }
    m_pCurrentManager = manager;
    showInSplitter(view);
    connectRefresh(manager);
}

// The panel is created on the first visit and kept; later visits only call refreshPanel() with the
// new number, so its signals are connected once.
void MainWindow::showHandKeyPanel(int number, int controllerId)
{
    if (CPanelView *view = m_mapViews.value(BranchHandKey))
        view->hide();
    if (m_pHandKeyWidget) {
        m_pHandKeyWidget->refreshPanel(number);
    } else {
        m_pHandKeyWidget = new QWidgetHandKeySetOrvx(this, uchar(number));
        connect(m_pHandKeyWidget, &QWidgetHandKeySetOrvx::sendEvent, this, &MainWindow::receiveEvent);
        if (m_pTreeView)
            connect(m_pTreeView, &TreeView::sendZCPAction, m_pHandKeyWidget, &QWidgetHandKeySetOrvx::slotZCPAction,
                    Qt::UniqueConnection);
        // In a window of 1000 by 700 this gives 700 by 580. Once showInSplitter() has put the
        // panel into the splitter, the splitter decides its size.
        m_pHandKeyWidget->setGeometry(260, 50, width() - 300, height() - 120);
    }
    m_pHandKeyWidget->show();
    offerUndo();
    // With m_bHandKeyPanelRefresh set, m_pCurrentManager stays as it was.
    if (!CGlobal::instance()->m_bHandKeyPanelRefresh && m_pCurrentController) {
        m_pCurrentManager = m_pCurrentController->managerForBranch(BranchHandKey, controllerId);
        connectRefresh(m_pCurrentManager);
    }
    m_pCurrentView = m_pHandKeyWidget.data();
    showInSplitter(m_pHandKeyWidget);
}

// 是 is a save: what it stored stays, as after Ctrl+S, and a later 否 or
// 撤销 takes back only the edits made after it.  The question is about the
// edits since the engineer last saved, stored by the quiet save or not yet:
// it acts on the room they were made in, whatever node is shown now.
void MainWindow::askSaveChanges()
{
    if (!m_bUndoPending)
        return;
    CGlobal *global = CGlobal::instance();
    const bool saved = CMessageSink::question(this, tr("提示"), tr("有数据修改，是否保存"), tr("Yes"), tr("No"));
    // While m_bStopping is set, either answer leads to the save, so nothing is taken back then.
    if (saved || m_bStopping) {
        CManager *manager = editedManager();
        // Having no manager counts as saved. After a failed save neither the flag is cleared nor
        // the undo restarted here.
        if (!manager || manager->saveEdits()) {
            global->setModified(false);
            startUndoAfresh();
        }
        return;
    }
    // The edits are in the project already: 否 takes them back, as 撤销 does.
    takeBackEdits();
    global->setModified(false);
}

// With edits made at number 2 of controller 1, a click on that same node gives false, while number
// 3 of the same kind gives true. Without pending edits it is false for every node.
bool MainWindow::leavesEditedNode(int kind, int number, int controllerId) const
{
    if (!m_bUndoPending)
        return false;
    return kind != m_editedNode.kind || number != m_editedNode.number || controllerId != m_editedNode.controllerId;
}

// The manager remembered with the edits comes first; the current one serves only when none was
// remembered.
CManager *MainWindow::editedManager() const
{
    return m_pEditedManager ? m_pEditedManager.data() : m_pCurrentManager.data();
}

void MainWindow::takeBackEdits()
{
    CManager *manager = editedManager();
    if (!manager)
        return;
    // A cell still being edited is finished before the undo, not after it.
    finishCellEdit();
    manager->undo();
}

// The cast gives null when there is no current view or it is not a CPanelView, and nothing happens
// then.
void MainWindow::finishCellEdit()
{
    if (auto *view = qobject_cast<CPanelView *>(m_pCurrentView))
        view->finishEditing();
}

// Drops the undo record and the unsaved mark without saving or undoing, so the edits themselves
// stay as they are.
void MainWindow::forgetEdits()
{
    CRowUndo::startAfresh();
    receiveUnDoEvent(false);
    CGlobal::instance()->setModified(false);
}

// Saves every manager whose quiet save is still pending, then the queued formulas. One failure
// does not stop the rest; it makes the result false. Without a project there is nothing to store,
// which counts as success.
bool MainWindow::storeHeldBackEdits()
{
    if (!m_pProject)
        return true;
    QList<CManager *> managers;
    if (m_pZoneManager)
        managers << m_pZoneManager;
    const QMap<int, CManagerController *> controllers = m_pProject->controllerManagers();
    for (CManagerController *controller : controllers)
        managers << controller << controller->childManagers();
    // A save that fails marks the project unsaved again: each is judged
    // by itself.
    CGlobal *global = CGlobal::instance();
    bool stored = true;
    bool held = false;
    for (CManager *manager : qAsConst(managers)) {
        if (!manager || !manager->isQuietSavePending())
            continue;
        held = true;
        global->setModified(false);
        if (!manager->saveEdits())
            stored = false;
    }
    // If the second of three saves fails, the third round clears the flag again, but stored stays
    // false, so the flag ends up set. With nothing pending the flag is not touched.
    if (held)
        global->setModified(!stored);
    if (m_pLinkageManager && m_pLinkageManager->queuedCount() > 0 && !m_pLinkageManager->saveAll())
        stored = false;
    return stored;
}

int MainWindow::controllerCount() const
{
    return m_pProject ? m_pProject->controllerManagers().size() : 0;
}
