/*
 * Builds the main window around the last project, if it can be opened, and connects controllers,
 * zone manager, tree and views. Start-up runs in a fixed order: resources and factories, the ini
 * file, transports, the project with its tree, then actions, bars and central widgets. Managers,
 * tree model and tree view exchange CEvent values wrapped in QVariant over links made by
 * signature, so the links must stand before branches are filled. The project owns the objects that
 * depend on it, while the transports outlive it.
 */
#include "MainWindow.h"

#include "COperationLog.h"
#include "CConfig.h"
#include "CEvent.h"
#include "CGlobal.h"
#include "CIOComNController.h"
#include "CIOUDP.h"
#include "CLinkageManager.h"
#include "CAlarmDisPlayView_KorController.h"
#include "CDeviceView_KorController.h"
#include "CHandkeyView_KorController.h"
#include "CDisplayView_KorController.h"
#include "CManagerController.h"
#include "CManagerAlarmDisPlay.h"
#include "CManagerDisplay.h"
#include "CManagerFormula.h"
#include "CManagerHandKey.h"
#include "CManagerKorSeriesHandKey.h"
#include "CManagerNetNode.h"
#include "CManagerPanelMulti.h"
#include "CControllerView_KorController.h"
#include "CPanelMultiView_KorController.h"
#include "CPlainDefinitionView.h"
#ifdef ZYN_HAVE_ZONES
#include "CManagerZone.h"
#include "CNetNodeView_KorController.h"
#include "CZoneView_KorController.h"
#endif
#include "CProjectFile.h"
#include "CSignatureWiring.h"
#include "DialogDBPassWord.h"
#include "HelpAssistant.h"
#include "ProjectView.h"
#include "QProject.h"
#include "TreeModel.h"
#include "TreeView.h"

#include <QDebug>
#include <QDir>
#include <QScreen>
#include <QFileInfo>
#include <QLabel>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStatusBar>

#include <type_traits>
#include <utility>

namespace {

// The controller manager builds its tables, child managers and tree
// branches in init and wires its children to the transports in
// connectManagers; a controller object without them gets its tree node
// from the window.
template <typename T, typename = void>
struct HasInit : std::false_type
{
};
// Chosen only when init(0) compiles for T; otherwise the primary template answers false. The test
// happens at compile time, so no controller object is needed.
template <typename T>
struct HasInit<T, std::void_t<decltype(std::declval<T &>().init(0))>> : std::true_type
{
};

template <typename T, typename Table, typename = void>
struct TakesTransports : std::false_type
{
};
// The table type is part of the test, so the same trait can ask for either form of
// connectManagers.
template <typename T, typename Table>
struct TakesTransports<T, Table, std::void_t<decltype(std::declval<T &>().connectManagers(std::declval<Table>()))>>
    : std::true_type
{
};

// Hands the transports to the controller in the table type it accepts, trying CIODevice pointers
// first. A controller that accepts neither is left alone.
template <typename T>
void connectChildren(T *controller, const QHash<int, CIODevice *> &transports)
{
    if constexpr (TakesTransports<T, QHash<int, CIODevice *>>::value) {
        controller->connectManagers(transports);
    } else if constexpr (TakesTransports<T, QHash<int, QObject *>>::value) {
        QHash<int, QObject *> table;
        // A QHash of derived pointers does not convert to one of base pointers, so the entries are
        // copied one by one under the same keys.
        for (auto it = transports.cbegin(); it != transports.cend(); ++it)
            table.insert(it.key(), it.value());
        controller->connectManagers(table);
    } else {
        Q_UNUSED(controller)
        Q_UNUSED(transports)
    }
}

template <typename T>
void buildBranches(T *controller, const QHash<int, CIODevice *> &transports, TreeModel *tree, int position)
{
    // The branch not taken is discarded for T, so a controller class without init still compiles
    // here.
    if constexpr (HasInit<T>::value) {
        Q_UNUSED(tree)
        Q_UNUSED(position)
        controller->init(0);
    } else {
        CEvent node;
        node.m_nCommand = 2;
        node.m_uchKind = 1;
        node.m_uchControllerId = quint8(controller->controllerId());
        // The position is the controller's place in the project's list, counted from 0: the third
        // controller gets 2. Only this branch uses it.
        node.m_uchAddress = quint8(position);
        node.m_nCount = 1;
        node.m_strText1 = controller->controllerName();
        tree->receiveEvent(QVariant::fromValue(node));
    }
    connectChildren(controller, transports);
}

const char *const TreeStyle = "QTreeView::item:hover{background-color:rgb(0,255,0,50)}"
                              "QTreeView::item:selected{background-color:rgb(255,0,0,100)}";
constexpr int ZoneBranchMarker = 255;

} // namespace

// The tool bar pictures live in this library; a static library's resources
// are registered only when asked for. The magnifier of the record window
// marks the command that opens it too.
static void initShellResources()
{
    // Q_INIT_RESOURCE must not be used inside a namespace, which is why this function is static at
    // file level and not in the unnamed namespace above.
    Q_INIT_RESOURCE(shell);
    Q_INIT_RESOURCE(records);
}

// The project's controller objects live in a library built on the project's,
// and a controller's child managers in libraries built on the controller
// manager's: each is made by the factory its library registers here.
static void registerChildManagers()
{
    // The factories have to be registered before a project is opened, as its controllers and their
    // child managers are made through them. The constructor therefore calls this ahead of
    // openLastProject.
    CManagerController::registerWithProjects();
    CManagerHandKey::registerWithControllers();
    CManagerKorSeriesHandKey::registerWithControllers();
    CManagerAlarmDisPlay::registerWithControllers();
    CManagerController::setChildFactory(CManagerController::MultiLinePanelChild,
                                        [](int controllerId) -> CManager * { return new CManagerPanelMulti(controllerId); });
    CManagerController::setChildFactory(CManagerController::DisplayChild,
                                        [](int controllerId) -> CManager * { return new CManagerDisplay(controllerId); });
    CManagerController::setChildFactory(CManagerController::NetNodeChild,
                                        [](int controllerId) -> CManager * { return new CManagerNetNode(controllerId); });
    CManagerController::setChildFactory(CManagerController::FormulaChild,
                                        [](int controllerId) -> CManager * { return new CManagerFormula(controllerId); });
}

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    initShellResources();
    registerChildManagers();
    // Must come before openLastProject, which compares the project file with the controller type
    // read here.
    readConfigIni();
    qCDebug(lcOperation, "Configuration tool started in %s",
            qPrintable(QDir::toNativeSeparators(applicationFolder())));
    m_pSerial = std::make_unique<CIOComNController>();
    m_pUdp = std::make_unique<CIOUDP>();
    // The table holds plain pointers; the unique_ptr members own the transports. Members are
    // destroyed after the destructor's body, so the transports are still alive while the project
    // is deleted there.
    m_hashTransports.insert(3, m_pSerial.get());
    m_hashTransports.insert(4, m_pUdp.get());
    // The wait on screen goes before the notice that no answer came.  The
    // link's time-out report reaches the loop managers alone: the zones'
    // manager, the project's, is told here.
    connect(static_cast<CIOUDP *>(m_pUdp.get()), &CIOUDP::queryUnanswered, this, [this](int kind) {
        if (kind == BranchDirtiness && m_pDirtyDialog)
            m_pDirtyDialog->close();
        if (kind == BranchZone && m_pZoneManager) {
            CEvent ended;
            ended.m_nCommand = 7;
            ended.m_uchKind = BranchZone;
            m_pZoneManager->receiveEvent(QVariant::fromValue(ended));
        }
    });
    m_pHelpAssistant = new HelpAssistant;

    if (!openLastProject()) {
        createSplitters();
    } else {
        m_nProjectType = CConfig::instance()->m_nControllerType;
        // When the password prompt stops the opening, the constructor ends without splitters,
        // actions, bars or central widgets. The members stay null, and setupProject or
        // attachProject completes the opening later.
        if (m_nProjectType == 240 && passwordGateStops())
            return;
        m_bOpenedAtStart = true;
        makeProjectCurrent();
        createSplitters();
    }
    createActions();
    createToolBar();
    createStatusBar();
    // Comes last because it fills the splitters and switches actions that createActions has to
    // have built.
    buildCentralWidgets();
    // Shown maximized, but a desktop without a window manager maximizes
    // nothing: the window starts over the screen's free area itself.
    if (const QScreen *shownOn = screen())
        setGeometry(shownOn->availableGeometry());
}

MainWindow::~MainWindow()
{
    qCDebug(lcOperation, "Configuration tool stopped");
    // The view goes before the model it shows. Deleting a child widget also takes it out of its
    // parent, so the splitters do not delete the tree again, nor the outer splitter the inner one.
    delete m_pTreeView;
    m_pTreeView = nullptr;
    delete m_pVSplitter;
    delete m_pHSplitter;
    delete m_pStatusLabel;
    delete m_pHelpAssistant;
    // The project's controller objects go before the transports they are
    // wired to.
    delete m_pTreeModel;
    delete m_pProject;
    m_pProject = nullptr;
    m_pLinkageManager.reset();
    // CGlobal keeps a plain pointer to the project, which must not outlast it.
    CGlobal::instance()->setProject(nullptr);
}

QString MainWindow::applicationFolder() const
{
    return CConfig::instance()->applicationFolder();
}

void MainWindow::readConfigIni()
{
    QSettings settings(applicationFolder() + QStringLiteral("/Config.ini"), QSettings::IniFormat);
    // Set before the first value is read, so that Chinese text in the file is decoded correctly.
    settings.setIniCodec("GBK");
    const QString series = settings.value(QStringLiteral("System/prjtype")).toString();
    // The comparison is exact: "Orvx" gives 240, and any other text, a missing entry included,
    // gives 250.
    CConfig::instance()->m_nControllerType = series == QLatin1String("Orvx") ? 240 : 250;
    m_nProjectType = CConfig::instance()->m_nControllerType;
    CGlobal::instance()->configPassword = settings.value(QStringLiteral("System/password")).toString();
}

bool MainWindow::openLastProject()
{
    m_pProject = nullptr;
    const QString folder = applicationFolder();
    // Without a record of a last project there is nothing to open; the default project folder is
    // prepared instead.
    if (!QFileInfo::exists(folder + QStringLiteral("/lastProject.prj"))) {
        QDir(folder).mkpath(QStringLiteral("Project/Server"));
        return false;
    }
    const QString file = CProjectFile::lastProjectFile(folder);
    // The recorded path must be non-empty, name an existing file and belong to the configured
    // series. The order matters, since the file is examined only once it is known to exist.
    if (file.isEmpty() || !QFileInfo(file).isFile()
        || !CProjectFile::isProjectFile(file, CConfig::instance()->m_nControllerType)) {
        qCDebug(lcOperation, "Last project %s not opened: it is not a project of this series",
                qPrintable(QDir::toNativeSeparators(file)));
        return false;
    }
    auto *project = new QProject(file, this);
    // The project's database has to lie beside its project file. If it does not, the object is
    // deleted and m_pProject stays null, so the window never holds a half-opened project.
    if (!QFileInfo(QFileInfo(file).path() + QStringLiteral("/ZynFireSystem.db")).isFile()) {
        delete project;
        return false;
    }
    m_pProject = project;
    return true;
}

// Returns true after bringing up the password dialog, which tells the constructor to stop. The
// dialog gets one mode when no password is configured and another when one is configured but not
// yet matched. m_pProject must be set, as its name is passed on.
bool MainWindow::passwordGateStops()
{
    const CGlobal *global = CGlobal::instance();
    if (global->configPassword.isEmpty()) {
        showPasswordDialog(3, m_pProject->projectBaseName(), QString());
        return true;
    }
    if (!global->passwordMatches) {
        showPasswordDialog(0, m_pProject->projectBaseName(), QString());
        return true;
    }
    return false;
}

int MainWindow::zoneLimit(bool zeroMeansDefault) const
{
    const int limit = CConfig::instance()->m_nMaxZone;
    // The whole condition is evaluated before the choice: -1 always gives 1000, 0 gives 1000 only
    // with zeroMeansDefault and otherwise stays 0, and 500 stays 500.
    return limit < 0 || (zeroMeansDefault && limit == 0) ? 1000 : limit;
}

// The order counts: the project's settings are reloaded first because wireProject reads the
// controller type from them, and the tree must exist before wiring, which sends nodes to its
// model.
void MainWindow::makeProjectCurrent()
{
    m_strProjectFolder = m_pProject->projectPath();
    qCDebug(lcOperation, "Project %s opened", qPrintable(QDir::toNativeSeparators(m_strProjectFolder)));
    CConfig::instance()->reload(m_strProjectFolder);
    CGlobal::instance()->setProject(m_pProject);
    createProjectTree();
    wireProject();
    loadZoneMap(false);
}

// The zone limit comes from the project's own settings and the zone manager
// writes a new project's default zones: the map is read after both.
void MainWindow::loadZoneMap(bool zeroMeansDefault)
{
    m_pProject->loadZones(zoneLimit(zeroMeansDefault));
}

void MainWindow::createProjectTree()
{
    m_pTreeView = new TreeView(this, m_pProject);
    m_pTreeView->setStyleSheet(QLatin1String(TreeStyle));
    // The model goes with the project that it shows.
    m_pTreeModel = new TreeModel(m_pProject);
    m_pTreeView->setModel(m_pTreeModel);
    m_pTreeView->expand(m_pTreeModel->index(0, 0));
    // Columns come from the model, so hiding one has to wait until the model is set.
    m_pTreeView->hideColumn(1);
    connect(m_pTreeView, &TreeView::sendControllerEvent, this, &MainWindow::receiveControllerEvent);
}

// Controllers are wired first, then the links that exist once per project, then the zone branch.
// fillZoneBranch follows wireOnce so that what the zone manager sends while loading reaches the
// tree model.
void MainWindow::wireProject()
{
    m_nProjectType = CConfig::instance()->m_nControllerType;
    createZoneManager();
    int position = 0;
    for (CManagerController *controller : m_pProject->controllerManagers())
        wireController(controller, position++);
    wireOnce();
    fillZoneBranch();
    m_pTreeView->expand(m_pTreeModel->index(0, 0));
    installProjectServices();
}

void MainWindow::createZoneManager()
{
#ifdef ZYN_HAVE_ZONES
    // It goes with the project whose zones it keeps.
    m_pZoneManager = new CManagerZone(m_pProject);
#else
    // Null makes fillZoneBranch place the zones node itself and makes the time-out handler skip
    // the zone report.
    m_pZoneManager = nullptr;
#endif
}

void MainWindow::fillZoneBranch()
{
    if (m_pZoneManager) {
        m_pZoneManager->loadTree();
        return;
    }
    // Without the zone manager the window places the zone branch itself, so
    // the project still shows its zones node.
    CEvent zones;
    zones.m_nCommand = 2;
    zones.m_uchKind = 10;
    zones.m_uchFirst = ZoneBranchMarker;
    m_pTreeModel->receiveEvent(QVariant::fromValue(zones));
}

void MainWindow::wireController(CManagerController *controller, int position)
{
    using W = CSignatureWiring;
    // Each call overwrites this, so after the loop in wireProject the last controller of the list
    // is the current one.
    m_pCurrentController = controller;
    m_pProject->panelList(quint8(controller->controllerId()));
    connectControllerLinks(controller);
    buildBranches(controller, m_hashTransports, m_pTreeModel, position);
    W::connect(controller, SIGNAL(sendWarning(QString)), this, SLOT(sendWarning(QString)));
}

// Kept out of the loop over controllers: repeating these links for each one would run their slots
// several times per signal. The signatures are plain strings, so the compiler does not notice a
// misspelt one.
void MainWindow::wireOnce()
{
    using W = CSignatureWiring;
    W::connect(m_pZoneManager, SIGNAL(sendWarning(QString)), this, SLOT(sendWarning(QString)));
    W::connect(m_pTreeView, SIGNAL(sendPjrInfo()), this, SLOT(receivePjrInfo()));
    W::connect(m_pZoneManager, SIGNAL(sendEvent(QVariant)), m_pTreeModel, SLOT(receiveEvent(QVariant)));
    W::connect(m_pZoneManager, SIGNAL(sendrefreshZone()), m_pTreeView, SLOT(refreshZone()));
    W::connect(m_pTreeView, SIGNAL(sendEvent(QVariant)), m_pZoneManager, SLOT(receiveEvent(QVariant)));
    W::connect(m_pTreeModel, SIGNAL(refreshView()), m_pTreeView, SLOT(refresh()));
    W::connect(m_pTreeView, SIGNAL(sendControllerTreeItem(QModelIndex, QString)), m_pTreeModel,
               SLOT(modifyControllerItem(QModelIndex, QString)));
    W::connect(m_pTreeView, SIGNAL(DownLoadControllerInfo()), this, SLOT(slotDownLoadControllerInfo()));
    W::connect(m_pTreeView, SIGNAL(DownLoadNetControllerInfo()), this, SLOT(slotDownLoadNetControllerInfo()));
    W::connect(m_pTreeView, SIGNAL(Export2Excel()), this, SLOT(slotExport2Excel()));
}

void MainWindow::createSplitters()
{
    m_pVSplitter = new QSplitter(Qt::Vertical);
    m_pHSplitter = new QSplitter(Qt::Horizontal);
}

void MainWindow::buildCentralWidgets()
{
    // With a project open, the tree and the definition views are added, saving and the duplicate
    // check are enabled, and commands such as download and upload are disabled. Without one,
    // saving and the duplicate check are disabled too.
    if (m_pTreeView) {
        qInfo().noquote() << "current project:" << m_strProjectFolder;
        m_pTreeView->installEventFilter(this);
        buildDefinitionViews();
        CSignatureWiring::connect(m_pTreeView, SIGNAL(sendTreeClick(int, int, int)), this,
                                  SLOT(onTreeClick(int, int, int)));
        m_pVSplitter->addWidget(m_mapViews.value(4));
        m_pHSplitter->addWidget(m_pTreeView);
        enableActions({tr("&保存"), tr("&检测重码")}, true);
        enableActions({tr("&下载"), tr("&上传"), tr("&撤销"), tr("发布控制器数据程序"), tr("设备类型"),
                       tr("&导出"), tr("&联动公式"), tr("同步组态"), tr("控制器背景"), tr("探测器脏度")},
                      false);
    } else {
        enableActions({tr("&下载"), tr("&上传"), tr("&保存"), tr("&撤销"), tr("&检测重码"), tr("&联动公式"),
                       tr("探测器脏度")},
                      false);
    }
    m_pVSplitter->setStretchFactor(1, 2);
    m_pHSplitter->addWidget(m_pVSplitter);
    // With a tree at index 0 the vertical splitter is index 1, so it takes the extra width when
    // the window grows.
    m_pHSplitter->setStretchFactor(1, 3);
    // The check allows another run while the splitter is already in place.
    if (centralWidget() != m_pHSplitter)
        setCentralWidget(m_pHSplitter);
    m_pHSplitter->show();
    m_pVSplitter->show();
    setWindowIcon(QIcon(QStringLiteral(":/ico/Ico/Config.png")));
    const QString title = CConfig::instance()->m_strProgramName;
    setWindowTitle(title.isEmpty() ? QStringLiteral("NZynCfg") : title);
}

void MainWindow::buildDefinitionViews()
{
    auto *projectView = new ProjectView(this);
    projectView->connectManager(m_pProject->controllerModel());
    // The map is keyed by node kind, which is how definitionView finds the view for a tree node.
    m_mapViews.insert(0, projectView);
    // Each view installs its column editors and links them to the manager it
    // is given, so what is typed into its cells is stored.
    m_mapViews.insert(BranchHandKey, new CHandkeyView_KorController(this));
    m_mapViews.insert(BranchAlarmDisplay, new CAlarmDisPlayView_KorController(this));
#ifdef ZYN_HAVE_ZONES
    m_mapViews.insert(BranchNetNode, new CNetNodeView_KorController(this));
#endif
    auto *devices = new CDeviceView_KorController(this);
    // The lambda reads the pointer when the view asks, so the view gets the dialog open at that
    // moment, or null once it is gone.
    devices->setDirtinessDialogSource([this]() { return m_pDirtyDialog.data(); });
    CSignatureWiring::connect(m_pUdp.get(), SIGNAL(sendDirtyValue(QVariant)), devices,
                              SLOT(slotgetDirtyValue(QVariant)));
    m_mapViews.insert(BranchLoop, devices);
    m_mapViews.insert(BranchMultiLine, new CPanelMultiView_KorController(this));
    m_mapViews.insert(BranchDisplay, new CDisplayView_KorController(this));
#ifdef ZYN_HAVE_ZONES
    // Both builds put a view under key 10, so a lookup for the zones node finds one either way.
    m_mapViews.insert(10, new CZoneView_KorController(this));
#else
    m_mapViews.insert(10, new CPlainDefinitionView(this));
#endif
    auto *boards = new CControllerView_KorController(this, m_pProject);
    boards->setManager(nullptr, m_pTreeView);
    m_pBoardsView = boards;
    for (auto it = m_mapViews.cbegin(); it != m_mapViews.cend(); ++it) {
        // The view under key 4 stays visible because buildCentralWidgets puts it into the splitter
        // as the first one shown.
        if (it.key() != 4)
            it.value()->hide();
        CSignatureWiring::connect(it.value(), SIGNAL(sendUnDoEvent(bool)), this, SLOT(receiveUnDoEvent(bool)));
    }
    // The boards view is not in the map, so the loop above neither hides it nor links its undo
    // signal.
    m_pBoardsView->hide();
}

void MainWindow::createStatusBar()
{
    m_pStatusLabel = new QLabel(tr("准备中"));
    m_pStatusLabel->setObjectName(QStringLiteral("statusLabel"));
    // The size of the first text becomes the minimum, so a shorter status does not shrink the
    // label.
    m_pStatusLabel->setMinimumSize(m_pStatusLabel->sizeHint());
    m_pStatusLabel->setAlignment(Qt::AlignHCenter);
    statusBar()->addWidget(m_pStatusLabel, 0);
}

DialogDBPassWord *MainWindow::passwordDialog() const
{
    // Null once the dialog has been destroyed. The conversion from QPointer needs the complete
    // class, which the header only declares, so the getter is defined here.
    return m_pPasswordDialog.data();
}
