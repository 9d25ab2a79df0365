// Controllers added and deleted while the project is open, and the services
// the window installs for each project that becomes current.
#include "MainWindow.h"

#include "CConfig.h"
#include "CEvent.h"
#include "CFaultConfig.h"
#include "CGlobal.h"
#include "CIODevice.h"
#include "CIOUDP.h"
#include "CLinkageManager.h"
#include "CManagerController.h"
#include "CManagerHandKey.h"
#include "CSignatureWiring.h"
#include "ChangeXML.h"
#include "ClipboardWindow.h"
#include "DelZoneDialog.h"
#include "DialogProject.h"
#include "DialogModifyController.h"
#include "HandKeyPanel.h"
#include "QDelegateDevtype.h"
#include "QProject.h"
#include "SetPjrMasterController.h"
#include "TreeModel.h"
#include "TreeView.h"
#include "setControllerBackGroud.h"
#ifdef ZYN_HAVE_ZONES
#include "CManagerZone.h"
#endif

#include <QDebug>

// Runs for each project that becomes current. The formula store and the type-name lookup are set
// before the tree is checked, so a window without a tree view still gets both. The rest turns each
// request of the tree into a dialog or a call on the project.
void MainWindow::installProjectServices()
{
    // Assigning a new store destroys the one held before, so a raw pointer taken from
    // m_pLinkageManager must not be kept across this call.
    m_pLinkageManager = std::make_unique<CLinkageManager>();
    // The formula store marks the hand-key records of the panels it uses.
    m_pLinkageManager->setKeyTypeSetter(&CManagerHandKey::setFormulaKeyType);
    // The lookup holds no state of its own: it asks the configuration again at each call.
    QDelegateDevtype::setTypeNameLookup(
        [](int deviceType) { return CFaultConfig::instance()->typeName(deviceType); });
    if (!m_pTreeView)
        return;
    // The hand-key handler below captures this pointer by value and stays tied to the project of
    // this wiring, whereas the handlers that capture the window read m_pProject when they run. The
    // disconnect names no slot, so it removes whatever links the signal to this window, lambdas
    // included, and the old project pointer goes with them.
    QProject *project = m_pProject;
    // A project wired again keeps one connection of each request.
    for (const char *request : {SIGNAL(requestHandKeyColour(int, int, int)), SIGNAL(requestSetZones()),
                                SIGNAL(requestModifyProject(QString, QString)), SIGNAL(requestPaste(int, int, int)),
                                SIGNAL(requestModifyController(QModelIndex, QString)),
                                SIGNAL(requestControllerBackground(QString))})
        disconnect(m_pTreeView, request, this, nullptr);
    // Both numbers are narrowed to eight bits, so they must lie in 0 to 255: 256 would ask for 0.
    // A number without a panel gives null and the request is dropped.
    connect(m_pTreeView, &TreeView::requestHandKeyColour, this, [project](int controller, int panel, int mode) {
        if (HandKeyPanel *found = project->handKeyPanels(quint8(controller)).value(quint8(panel)))
            found->setColorMode(quint8(mode));
    });
    connect(m_pTreeView, &TreeView::requestSetZones, this, [this]() {
        // The dialog frees itself when it closes: it lives on the heap.
        auto *dialog = new DelZoneDialog(m_pTreeView, true, m_pProject);
        // show() returns at once, so the modality is what keeps the user from the other windows
        // while the zones are being edited.
        dialog->setWindowModality(Qt::ApplicationModal);
        connect(dialog, &DelZoneDialog::sendEvent, m_pTreeView, &TreeView::receiveEvent);
        connect(dialog, &DelZoneDialog::sendrefresh, m_pTreeView, &TreeView::refreshZone);
        dialog->show();
    });
    connect(m_pTreeView, &TreeView::requestModifyProject, this, [this](QString name, QString note) {
        DialogProject dialog(this, m_pProject);
        dialog.setWindowTitle(tr("修改工程"));
        dialog.setProjectName(name);
        dialog.setProjectDescription(note);
        // exec() returns only when the dialog closes, so it can live on the stack. The connection
        // must be made before exec() and ends with the dialog.
        connect(&dialog, &DialogProject::refresshTree, m_pTreeView, &TreeView::refresshTopTree);
        dialog.exec();
    });
    connect(m_pTreeView, &TreeView::requestPaste, this, [this](int kind, int controller, int number) {
        ClipboardWindow dialog(m_pTreeView, m_pProject, kind, this);
        dialog.showEntries(controller, number);
        dialog.exec();
    });
    connect(m_pTreeView, &TreeView::requestMasterController, this, [this]() {
        // Not modal: the tree keeps working while it is open.
        auto *dialog = new SetPjrMasterController(m_pTreeView);
        // show() returns while the dialog is open and no pointer to it is kept, so closing it has
        // to delete it.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowTitle(tr("修改主控制器"));
        connect(dialog, &SetPjrMasterController::refresshTree, m_pTreeView, &TreeView::refresshTopTree);
        showTakingKeys(dialog);
    });
    connect(m_pTreeView, &TreeView::requestModifyController, this,
            [this](QModelIndex index, QString label) { openModifyController(index, label); });
    connect(m_pTreeView, &TreeView::requestControllerBackground, this,
            [this](QString folder) { openControllerBackground(folder); });
}

// The tree keeps working while the dialog is open.
void MainWindow::openModifyController(const QModelIndex &index, const QString &label)
{
    // The request comes from a signal and may arrive with no project open; the project path and
    // both receivers below are needed.
    if (!m_pProject || !m_pTreeView)
        return;
    auto *dialog = new DialogModifyController(m_pTreeView, m_pProject->projectPath());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setControllerInfo(index, label);
    // The dialog reports a change through two separate signals, one for the project's data and one
    // for the tree item, so both links are needed to keep the two in step.
    connect(dialog, &DialogModifyController::sendModifyControllerInfo, m_pProject,
            &QProject::slotUpdateControllerInfo);
    connect(dialog, &DialogModifyController::sendModifyControllerTreeItem, m_pTreeView,
            &TreeView::ModifyControllerTreeItem);
    showTakingKeys(dialog);
}

// A dialog that leaves the tree working is not made the active window by
// being shown: it takes the keys itself, so that Escape closes it.
void MainWindow::showTakingKeys(QWidget *dialog)
{
    // The order matters: activation needs a native window, which show() creates for a new dialog.
    dialog->show();
    dialog->activateWindow();
}

void MainWindow::slotSetBackGroud()
{
    // The pictures belong to the open project, also when asked for from the tool bar.
    openControllerBackground(m_pProject ? m_pProject->projectPath() : QString());
}

// Reached from the tool bar through slotSetBackGroud() and from the tree's own request. Both may
// bring an empty folder, which is refused here, so the callers need no check.
void MainWindow::openControllerBackground(const QString &projectFolder)
{
    if (projectFolder.isEmpty()) {
        qWarning() << "no project folder for the start-up picture";
        return;
    }
    auto *dialog = new setControllerBackGroud(this, projectFolder);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog has no link to a transport: its commands come back as variants and leave through
    // the window's sendDirect(). A variant that holds no CEvent would arrive as a
    // default-constructed one.
    dialog->setCommandSender([this](const QVariant &event) { sendDirect(event.value<CEvent>()); });
    // Key 4 is the transport the download and upload records name in m_nIoKey. If it is absent or
    // of another class the cast gives null, and the dialog opens without progress or failure
    // reports.
    if (auto *udp = qobject_cast<CIOUDP *>(m_hashTransports.value(4))) {
        connect(udp, &CIOUDP::sendPictureProgress, dialog, &setControllerBackGroud::pictureProgress);
        connect(udp, &CIOUDP::sendPictureFailed, dialog, &setControllerBackGroud::pictureFailed);
    }
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
}

// Command 2 adds controllers and command 3 deletes one; other commands are ignored. A controller's
// own senDelController signal ends here too, so the sender may be the very object being deleted
// and must outlive this call.
void MainWindow::receiveControllerEvent(QVariant event)
{
    // addControllers() and deleteController() use m_pProject without a check and rely on this one.
    if (!event.canConvert<CEvent>() || !m_pProject)
        return;
    const CEvent record = event.value<CEvent>();
    if (record.m_nCommand == 2)
        addControllers(record);
    else if (record.m_nCommand == 3)
        deleteController(record);
}

// The event gives the first number, the count, a name pattern in m_strText1, the model in
// m_strText2 and, in m_strText3, whether the controllers are inserted. A first number already
// taken drops the whole request, while a taken number further on is only skipped.
void MainWindow::addControllers(const CEvent &event)
{
    const int first = event.m_uchControllerId;
    if (m_pProject->controllerManager(first))
        return;
    // A model the project's catalogue does not know would give the
    // controller no loops and no panels.
    if (!CConfig::instance()->m_strModelList.contains(event.m_strText2)) {
        qWarning().noquote() << "controller of unknown model not added:" << event.m_strText2;
        sendWarning(tr("控制器型号“%1”不在工程的型号表中，未添加控制器。").arg(event.m_strText2));
        return;
    }
    // The zone manager must exist before the loop, because connectControllerLinks() ties it to
    // each controller and transport.
    if (!m_pZoneManager)
        createZoneManager();
    for (int i = 0; i < event.m_nCount; ++i) {
        const int number = first + i;
        // Numbers above 255 do not fit the eight-bit controller field of the events. With first
        // 254 and count 4, numbers 254 and 255 are tried, and 256 and 257 are left out.
        if (number > 255 || m_pProject->controllerManager(number))
            continue;
        QString name = event.m_strText1;
        // The part before the first hyphen is replaced by the controller's own number: "3-A"
        // becomes "5-A" for number 5. mid() starts at the hyphen, so it is kept. A name without
        // one is used as it is.
        const int hyphen = name.indexOf(QLatin1Char('-'));
        if (hyphen >= 0)
            name = QString::number(number) + name.mid(hyphen);
        auto *controller = new CManagerController;
        controller->setProject(m_pProject);
        controller->setControllerName(name);
        controller->setDisplayName(name);
        controller->setDescription(event.m_strText2);
        controller->setControllerId(number);
        // From here on the number counts as taken, and deletion and unwiring find the controller
        // by it.
        m_pProject->insertControllerManager(number, controller);
        // After a batch the last controller added is the current one.
        m_pCurrentController = controller;
        // The model's types are loaded before the wiring below, which runs the controller's
        // init().
        CConfig::instance()->loadControllerTypes(event.m_strText2, name);
        wireAddedController(controller, event.m_strText3 == QLatin1String("insert"));
    }
    // The zone tree is loaded once for the whole batch, not per controller.
    if (m_pZoneManager)
        m_pZoneManager->loadTree();
}

// The links every controller manager has, opened or added at run time:
// transports, zone manager, tree and window.
void MainWindow::connectControllerLinks(CManagerController *controller)
{
    using W = CSignatureWiring;
    // Answers travel from each transport to the controller, and requests of the zone manager
    // travel to each transport. The zone manager's links do not belong to one controller, which
    // matters when a controller is unwired.
    for (CIODevice *transport : qAsConst(m_hashTransports)) {
        W::connect(transport, SIGNAL(sendEvent(QVariant)), controller, SLOT(receiveEvent(QVariant)));
        W::connect(transport, SIGNAL(sendData(QVariant)), controller, SLOT(receiveData(QVariant)));
        W::connect(m_pZoneManager, SIGNAL(sendEvent(QVariant)), transport, SLOT(receiveEvent(QVariant)));
        W::connect(m_pZoneManager, SIGNAL(sendData(QVariant)), transport, SLOT(receiveData(QVariant)));
        W::connect(m_pZoneManager, SIGNAL(sendEventToIoDevice(QVariant)), transport, SLOT(receiveEvent(QVariant)));
    }
    // sendZoneEvent has two receivers: the zone manager here and the tree model in the list below.
    W::connect(controller, SIGNAL(sendZoneEvent(QVariant)), m_pZoneManager, SLOT(receiveEvent(QVariant)));
    // An event the window emits reaches every wired controller, so it has to carry the number of
    // the one it is meant for.
    W::connect(this, SIGNAL(sendEvent(QVariant)), controller, SLOT(receiveEvent(QVariant)));
    for (const char *signal : {SIGNAL(sendEvent(QVariant)), SIGNAL(sendDevEvent(QVariant)),
                               SIGNAL(sendHandKeyEvent(QVariant)), SIGNAL(sendZoneEvent(QVariant)),
                               SIGNAL(sendPanEvent(QVariant)), SIGNAL(sendDisPlayEvent(QVariant)),
                               SIGNAL(sendNetNodeEvent(QVariant))})
        W::connect(controller, signal, m_pTreeModel, SLOT(receiveEvent(QVariant)));
    W::connect(m_pTreeView, SIGNAL(sendEvent(QVariant)), controller, SLOT(receiveEvent(QVariant)));
    // These signatures are matched as text: the type names must be spelled as in the class
    // declarations, and unwireController() must name the same signal and slot to undo the link.
    W::connect(controller, SIGNAL(delTreeNode(int, eumBranchType, int, int, int)), m_pTreeView,
               SLOT(delTreeNode(int, eumBranchType, int, int, int)));
    W::connect(controller, SIGNAL(senDelController(QVariant)), this, SLOT(receiveControllerEvent(QVariant)));
    W::connect(controller, SIGNAL(refreshView()), m_pTreeView, SLOT(refresshTree()));
}

// The links come first because a signal emitted during init() with no connection yet would be
// lost. connectManagers() then receives the transports under their keys.
void MainWindow::wireAddedController(CManagerController *controller, bool inserted)
{
    using W = CSignatureWiring;
    connectControllerLinks(controller);
    controller->init(inserted ? 1 : 0);
    // A hash of CIODevice pointers does not convert to a hash of QObject pointers, so the table is
    // rebuilt entry by entry with the same keys.
    QHash<int, QObject *> table;
    for (auto it = m_hashTransports.cbegin(); it != m_hashTransports.cend(); ++it)
        table.insert(it.key(), it.value());
    controller->connectManagers(table);
    W::connect(controller, SIGNAL(sendWarning(QString)), this, SLOT(sendWarning(QString)));
    // The tree's controller-list command may have been undone by an earlier
    // deletion.
    W::connect(m_pTreeView, SIGNAL(DownLoadControllerInfo()), this, SLOT(slotDownLoadControllerInfo()));
}

// The order is: unwire, take out of the project, clear the window's pointers, cut the children
// from the transports, and only then schedule the deletion.
void MainWindow::deleteController(const CEvent &event)
{
    const int number = event.m_uchControllerId;
    CManagerController *controller = m_pProject->controllerManager(number);
    // Must come before takeControllerManager(), since it finds the controller through the project
    // by its number.
    unwireController(number);
    if (!controller)
        return;
    m_pProject->takeControllerManager(number);
    // In a deletion event m_strText2 is the key of the type map, which uploadSelection() reads by
    // controller name; in an add event the same field holds the model.
    CConfig::instance()->m_mapControllerType.remove(event.m_strText2);
    if (m_pTreeView)
        m_pTreeView->removeControllerNode(number);
    // The deleted controller and its children take no further part: nothing
    // of the window names them any more, and they go once the event that
    // announced the deletion has returned.
    const QList<CManager *> children = controller->childManagers();
    const bool shown = m_pCurrentController == controller || m_pCurrentManager == controller
        || children.contains(m_pCurrentManager.data()) || m_nSelectedController == number;
    if (m_pCurrentController == controller)
        m_pCurrentController = nullptr;
    // deleteLater() leaves the objects alive for a while, so a guarded pointer would not clear
    // itself yet; it is cleared by hand before other code can use it.
    if (children.contains(m_pCurrentManager.data()) || m_pCurrentManager == controller)
        m_pCurrentManager = nullptr;
    if (children.contains(m_pFormulaRelay.data()))
        m_pFormulaRelay = nullptr;
    // Edits of the deleted controller's tables go with it: nothing is left to ask about.
    if (children.contains(m_pEditedManager.data()) || m_pEditedManager == controller)
        forgetEdits();
    // unwireController() cuts only the controller itself. Its child managers are cut here in both
    // directions, so an answer arriving before the deletion takes effect no longer reaches them.
    for (CIODevice *transport : qAsConst(m_hashTransports)) {
        for (CManager *child : children) {
            disconnect(transport, nullptr, child, nullptr);
            disconnect(child, nullptr, transport, nullptr);
        }
    }
    controller->deleteLater();
    // The right side showed the deleted controller: it shows the project's
    // remaining controllers instead, with the project node selected.
    if (shown)
        showProjectNode();
    // The zone manager keeps serving the controllers that remain.
    if (!m_pProject->controllerManagers().isEmpty()) {
        // unwireController() also cut the zone manager from the transports, a link all controllers
        // share. Deleting controller 2 of 1, 2 and 3 would otherwise leave the zones of 1 and 3
        // without a transport.
        for (CIODevice *transport : qAsConst(m_hashTransports)) {
            CSignatureWiring::connect(m_pZoneManager, SIGNAL(sendEvent(QVariant)), transport, SLOT(receiveEvent(QVariant)));
            CSignatureWiring::connect(m_pZoneManager, SIGNAL(sendData(QVariant)), transport, SLOT(receiveData(QVariant)));
            CSignatureWiring::connect(m_pZoneManager, SIGNAL(sendEventToIoDevice(QVariant)), transport,
                                      SLOT(receiveEvent(QVariant)));
        }
        // The tree's controller-list command is shared in the same way and was cut as well.
        CSignatureWiring::connect(m_pTreeView, SIGNAL(DownLoadControllerInfo()), this,
                                  SLOT(slotDownLoadControllerInfo()));
    }
}

// Undoes the window's links to one controller and, with them, links that serve all of them: zone
// manager to transports, and the tree's controller-list command. A caller that keeps other
// controllers has to restore those, as deleteController() does.
void MainWindow::unwireController(int number)
{
    if (!m_pProject)
        return;
    if (!m_pZoneManager)
        createZoneManager();
    CManagerController *controller = m_pProject->controllerManager(number);
    // The controller found becomes the current one; an unknown number leaves none, and there is
    // nothing to disconnect.
    m_pCurrentController = controller;
    if (!controller)
        return;
    for (CIODevice *transport : qAsConst(m_hashTransports)) {
        disconnect(transport, SIGNAL(sendEvent(QVariant)), controller, SLOT(receiveEvent(QVariant)));
        disconnect(transport, SIGNAL(sendData(QVariant)), controller, SLOT(receiveData(QVariant)));
        // Qt's disconnect() rejects a null sender with a warning, hence the check.
        if (m_pZoneManager) {
            disconnect(m_pZoneManager, SIGNAL(sendEvent(QVariant)), transport, SLOT(receiveEvent(QVariant)));
            disconnect(m_pZoneManager, SIGNAL(sendData(QVariant)), transport, SLOT(receiveData(QVariant)));
            disconnect(m_pZoneManager, SIGNAL(sendEventToIoDevice(QVariant)), transport, SLOT(receiveEvent(QVariant)));
        }
    }
    disconnect(this, SIGNAL(sendEvent(QVariant)), controller, SLOT(receiveEvent(QVariant)));
    if (m_pTreeView)
        disconnect(m_pTreeView, SIGNAL(sendEvent(QVariant)), controller, SLOT(receiveEvent(QVariant)));
    // The null signal matches any signal, so this one call removes all the links to the tree model
    // that connectControllerLinks() made in its loop.
    if (m_pTreeModel)
        disconnect(controller, nullptr, m_pTreeModel, SLOT(receiveEvent(QVariant)));
    if (m_pTreeView) {
        disconnect(controller, SIGNAL(delTreeNode(int, eumBranchType, int, int, int)), m_pTreeView,
                   SLOT(delTreeNode(int, eumBranchType, int, int, int)));
        disconnect(controller, SIGNAL(refreshView()), m_pTreeView, SLOT(refresshTree()));
        disconnect(m_pTreeView, SIGNAL(DownLoadControllerInfo()), this, SLOT(slotDownLoadControllerInfo()));
    }
    disconnect(controller, SIGNAL(senDelController(QVariant)), this, SLOT(receiveControllerEvent(QVariant)));
    // This link is made only by wireAddedController(); for a controller without it the call has no
    // effect.
    disconnect(controller, SIGNAL(sendWarning(QString)), this, SLOT(sendWarning(QString)));
}
