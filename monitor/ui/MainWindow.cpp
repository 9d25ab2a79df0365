/*
 * Builds the client's main window, starts it in stages and ends the process. The constructor
 * claims the instance port, reads config.ini and lays out the panels; a timer then makes the
 * server link and asks for the login, and the project layout is read before that login is sent.
 * Panels, project, socket and run log mostly work together through signals connected here in one
 * pass. xmlProject exists only once the layout file could be opened, so its users test it. Closing
 * goes through closeEvent, which saves the records before it calls the exit function.
 */
#include "MainWindow.h"

#include "CBlindBanner.h"
#include "CClientExit.h"
#include "CClientSocket.h"
#include "CEnterLeaveSplitter.h"
#include "CEventWords.h"
#include "CKioskPlatform.h"
#include "CNoticeLine.h"
#include "COperatorCommands.h"
#include "CMessageSink.h"
#include "CProject.h"
#include "CRecordPlaces.h"
#include "CRightsConfirm.h"
#include "CSysConfig.h"
#include "CRunLogDialog.h"
#include "CUserLogin.h"
#include "CZone.h"
#include "EventRecord.h"
#include "QBottomWidget.h"
#include "QDialogRepair.h"
#include "QDlgDeviceList.h"
#include "QProjectWidget.h"
#include "QSystemWidget.h"
#include "QTabEventWidget.h"
#include "QTopWidget.h"
#include "QZoneGraphicsScene.h"
#include "QZoneGraphicsView.h"
#include "StatusBar.h"
#include "XMLProject.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QGraphicsItem>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QIcon>
#include <QLabel>
#include <QSettings>
#include <QSplitter>
#include <QTcpServer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtDebug>
#include <cstdlib>

namespace {
constexpr int MissingPicturesShown = 10;
constexpr int SidebarLeaveDelaySeconds = 15;
constexpr int SwitchIntervalMs = 5000;
// The same number as CUserLogin::ServerPort, kept separately here.
constexpr quint16 ServerPort = 5999;
const QString EnglishTitle = QStringLiteral("Fire Control Room Graphic Display");
// The macro only marks the titles for the translation tools; tr() has to be applied where they are
// shown.
const char *const SingleSystemTitle = QT_TRANSLATE_NOOP("MainWindow", "消防控制室图形显示装置软件");
const char *const MultiSystemTitle = QT_TRANSLATE_NOOP("MainWindow", "消防控制室图形显示装置多系统软件");

// Holds the one exit call the window uses. As a static inside a function it is built on first use,
// so it does not depend on the order in which globals are set up.
MainWindow::ExitFunction &exitFunction()
{
    static MainWindow::ExitFunction function = [](int code) { std::exit(code); };
    return function;
}
}

void MainWindow::setExitFunction(ExitFunction exit)
{
    // An empty function brings std::exit back, so the stored one can be called without a test.
    exitFunction() = exit ? std::move(exit) : [](int code) { std::exit(code); };
}

MainWindow::MainWindow(QWidget *parent, const QString &appFolder)
    : QWidget(parent)
{
    // Taken before anything else, so a second start leaves the settings and the event database of
    // the running client alone.
    if (!takeInstancePort()) {
        CMessageSink::show(this, {CMessageSink::Critical, tr("提示"), tr("图形显示装置系统软件运行中!"),
                                  {tr("确定")}, 0});
        exitFunction()(0);
        // A function set through setExitFunction may come back, and the rest of the window must
        // not be built then.
        return;
    }
    const QString folder = appFolder.isEmpty() ? QCoreApplication::applicationDirPath() : appFolder;
    // Runs before QSettings is made, so the sweep cannot take a file that QSettings itself puts
    // beside config.ini.
    removeSettingsLeftovers(folder);
    settings = new QSettings(folder + QStringLiteral("/config.ini"), QSettings::IniFormat);
    readSettings();
    // The login starts from the address and duty user that readSettings has just filled in, and
    // the rights checks take the login, so these steps keep their order.
    m_pLogin = new CUserLogin(this, settings, folder);
    m_pLogin->setServerAddress(m_strServerIP);
    m_pLogin->setDutyUser(m_strDutyUser);
    m_pRights = std::make_unique<CRightsConfirm>(this, settings, m_pLogin);

    CSysConfig &config = CSysConfig::instance();
    if (config.m_bEnglishUi) {
        // Only notes the mode. buildLayout applies it at its end through onMonitorMode, after the
        // window has been given its normal size.
        m_bMonitorMode = false;
        setWindowTitle(EnglishTitle);
        setWindowIcon(QIcon(QStringLiteral(":/View/images/main-ico.ico")));
    } else {
        m_bMonitorMode = true;
        setWindowTitle(tr(SingleSystemTitle));
    }
    // The order follows what each object needs: the top panel takes eventWidget, the zone view
    // takes the status bar's label, and buildLayout needs all the panels and the event record.
    eventWidget = new QTabEventWidget(this);
    m_pZoneView = new QZoneGraphicsView(this);
    m_pProjectTree = new QProjectWidget(this);
    m_pSystemTree = new QSystemWidget(this);
    m_pStatusBar = new StatusBar(this);
    m_pEventRecord = new EventRecord(this, QStringLiteral("EventRec.db"), folder);
    m_pEventRecord->setMaintenanceEditor(&QDialogRepair::edit);
    // xmlProject is looked up when the run log opens, because the layout is loaded later than
    // this. Without a layout the dialog gets an empty list of systems.
    m_pEventRecord->setRunLogViewer([this](QWidget *parent) {
        CRunLogDialog::run(m_pEventRecord, xmlProject ? xmlProject->systemsInUse().keys() : QStringList(), parent);
    });
    m_pBottomWidget = new QBottomWidget(this);
    m_pTopWidget = new QTopWidget(this, eventWidget, folder);
    m_pZoneView->setZoomLabel(m_pStatusBar->zoomLabel);
    // m_pProject is made further down; the lambda captures the window and so reads the pointer at
    // the time of choosing.
    m_pZoneView->setDeviceChooser([this] { return QDlgDeviceList::choose(m_pProject, this); });
    m_pZoneView->setRightsCheck([this] { return confirmUserRights(); });
    buildLayout();
    show();

    m_pProject = new CProject(this);
    // Both finishLayout and closeEvent read this flag, so it has to be false before the start-up
    // stages begin.
    m_bQuitWithoutConfirmation = false;
    m_pLoadingLabel = new QLabel(tr("工程信息载入中..."), this);
    m_pLoadingLabel->setAlignment(Qt::AlignCenter);
    m_pLoadingLabel->setStyleSheet(QStringLiteral("font-size:15px;"));
    // The label belongs to no layout and simply covers the window as it is now; finishLayout
    // deletes it.
    m_pLoadingLabel->setGeometry(rect());
    m_pLoadingLabel->show();
    // Going back to the event loop first lets the window and the loading text be painted before
    // the longer work starts.
    QTimer::singleShot(StageDelayMs, this, &MainWindow::slotStartingUp);
}

// A QObject deleted here takes itself off its parent's list, so the window does not delete it a
// second time. Deleting m_pSystemTree is harmless after removeSystemTree, which leaves the pointer
// null.
MainWindow::~MainWindow()
{
    delete m_pProject;
    delete m_pClientSocket;
    delete m_pProjectTree;
    delete m_pZoneView;
    delete m_pBottomWidget;
    delete eventWidget;
    delete m_pInstanceServer;
    delete m_pSystemTree;
    delete settings;
}

bool MainWindow::takeInstancePort()
{
    // Listening on a fixed port serves as the lock between instances. The system gives the port
    // back when the process ends, even after a crash, so no stale lock can remain. Whatever makes
    // listen fail, the caller takes it as a client already running.
    auto *server = new QTcpServer(this);
    if (!server->listen(QHostAddress::Any, InstancePort)) {
        delete server;
        return false;
    }
    // Kept listening for the window's lifetime, since closing it would let a second instance
    // start.
    m_pInstanceServer = server;
    return true;
}

void MainWindow::removeSettingsLeftovers(const QString &appFolder)
{
    const QDir folder(appFolder);
    // Hidden files are included and symbolic links left out; subfolders are not entered.
    const QFileInfoList files = folder.entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Hidden);
    for (const QFileInfo &file : files) {
        // The dot at the end spares config.ini itself, while a name such as config.ini.abc
        // matches.
        if (!file.fileName().contains(QLatin1String("config.ini.")))
            continue;
        // A file that cannot be removed is only logged, and the start goes on.
        if (!QFile::remove(file.absoluteFilePath()))
            qWarning().noquote() << "cannot remove settings leftover" << file.absoluteFilePath();
    }
}

QString MainWindow::dutyUserOf(const QString &lastUser)
{
    // Keeps what stands before the first exclamation mark: "duty!1" gives "duty". A text without
    // the mark comes back whole, and an empty one gives an empty name, as split still returns one
    // part.
    return lastUser.split(QLatin1Char('!')).first();
}

void MainWindow::readSettings()
{
    CSysConfig &config = CSysConfig::instance();
    // A missing key reads as false here and as an empty text below. The "1" and "0" that the check
    // boxes store convert back through toBool.
    config.m_bAutoChange = settings->value(QStringLiteral("/Setting/bAutoChange")).toBool();
    config.m_bShowInfo = settings->value(QStringLiteral("/Setting/bShowInfo")).toBool();
    m_strServerIP = settings->value(QStringLiteral("/Setting/ServerIP")).toString();
    m_strDutyUser = dutyUserOf(settings->value(QStringLiteral("/Users/lastuser")).toString());
    // Start-up problems are filed under this name, as they can be reported before a login has
    // landed.
    config.m_strLastUser = m_strDutyUser;
    config.m_strSoftName = settings->value(QStringLiteral("/System/SoftName")).toString();
    config.m_strSoftVer = settings->value(QStringLiteral("/System/SoftVer")).toString();
}

void MainWindow::buildLayout()
{
    m_pRightSplitter = new QSplitter(Qt::Vertical, this);
    m_pRightSplitter->addWidget(m_pZoneView);
    m_pRightSplitter->addWidget(eventWidget);
    // Power and mode states are news in either language.
    m_pRightSplitter->addWidget(m_pBottomWidget);
    // Extra height goes to the zone view and the event list at five to three; the bottom panel has
    // no share in it.
    m_pRightSplitter->setStretchFactor(0, 5);
    m_pRightSplitter->setStretchFactor(1, 3);
    m_pRightSplitter->setStretchFactor(2, 0);
    m_pRightSplitter->setHandleWidth(2);
    m_pRightSplitter->setChildrenCollapsible(false);

    m_pSidebar = new CEnterLeaveSplitter(Qt::Vertical, this);
    m_pSidebar->addWidget(buildToggleBar());
    m_pSidebar->addWidget(m_pProjectTree);
    m_pSidebar->addWidget(m_pSystemTree);
    // Stays hidden until a login finds more than one system in use.
    m_pSystemTree->hide();
    m_pSidebar->setStretchFactor(0, 0);
    m_pSidebar->setStretchFactor(1, 3);
    m_pSidebar->setStretchFactor(2, 1);
    m_pSidebar->setChildrenCollapsible(false);
    connect(m_pSidebar, &CEnterLeaveSplitter::enter, this, &MainWindow::onSidebarFocused);

    m_pMainSplitter = new QSplitter(Qt::Horizontal, this);
    m_pMainSplitter->addWidget(m_pSidebar);
    m_pMainSplitter->addWidget(m_pRightSplitter);
    m_pMainSplitter->setStretchFactor(0, 1);
    m_pMainSplitter->setStretchFactor(1, 3);
    m_pSidebar->setMinimumWidth(200);
    m_pRightSplitter->setMinimumWidth(640);
    m_pMainSplitter->setChildrenCollapsible(false);
    // Has to wait until here: it needs the lock button made by buildToggleBar, and the main
    // splitter's handle 1 exists only after its second widget was added.
    updateSidebarLock();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pTopWidget, 1);
    m_pBlindBanner = new CBlindBanner(m_pEventRecord, this);
    layout->addWidget(m_pBlindBanner);
    layout->addWidget(m_pMainSplitter, 100);
    layout->addWidget(m_pStatusBar, 1);
    resize(1280, 800);

    // The button lies over the panels outside any layout, so placeSidebarButton has to move it by
    // hand whenever the splitter moves.
    m_pSidebarButton = new QToolButton(this);
    m_pSidebarButton->setIcon(QIcon(QStringLiteral(":/images/s-left.png")));
    m_pSidebarButton->setAutoRaise(false);
    m_pSidebarButton->setStyleSheet(QStringLiteral("background-color: transparent;border: none;"));
    m_pSidebarButton->setFixedSize(30, 30);
    m_pSidebarButton->hide();
    connect(m_pSidebarButton, &QToolButton::pressed, this, &MainWindow::onShowHideSidebar);
    connect(m_pMainSplitter, &QSplitter::splitterMoved, this, &MainWindow::placeSidebarButton);
    // With the Chinese interface the client starts in kiosk mode.
    onMonitorMode(m_bMonitorMode);
}

QWidget *MainWindow::buildToggleBar()
{
    auto *bar = new QWidget(this);
    bar->setFixedHeight(20);
    bar->setStyleSheet(QStringLiteral("background-color: transparent;border:none;font-size:12px;"));
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    const CSysConfig &config = CSysConfig::instance();
    m_pAutoChangeBox = new QCheckBox(tr("自动切换"), bar);
    // Both boxes get their stored state before toggled is connected, so building the bar neither
    // writes the settings again nor touches the switch timer.
    m_pAutoChangeBox->setChecked(config.m_bAutoChange);
    m_pShowInfoBox = new QCheckBox(tr("显示设备属性"), bar);
    m_pShowInfoBox->setChecked(config.m_bShowInfo);
    for (QCheckBox *box : {m_pAutoChangeBox, m_pShowInfoBox}) {
        box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        layout->addWidget(box);
    }
    connect(m_pAutoChangeBox, &QCheckBox::toggled, this, &MainWindow::slotAutoChangeClicked);
    connect(m_pShowInfoBox, &QCheckBox::toggled, this, &MainWindow::slotShowInfoClicked);
    m_pLockButton = new QToolButton(bar);
    m_pLockButton->setAutoRaise(false);
    m_pLockButton->setFixedWidth(20);
    m_pLockButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    layout->addWidget(m_pLockButton);
    connect(m_pLockButton, &QToolButton::pressed, this, &MainWindow::onSetAutoHideSidebar);
    return bar;
}

void MainWindow::slotAutoChangeClicked(bool checked)
{
    CSysConfig::instance().m_bAutoChange = checked;
    settings->setValue(QStringLiteral("/Setting/bAutoChange"), checked ? QStringLiteral("1") : QStringLiteral("0"));
    // Follows the box while the client runs. For a box already ticked at the start,
    // onSystemUserLoggedIn starts the timer, once the tree has been built.
    QTimer &timer = m_pProjectTree->switchTimer;
    if (checked && !timer.isActive())
        timer.start(SwitchIntervalMs);
    else if (!checked && timer.isActive())
        timer.stop();
}

void MainWindow::slotShowInfoClicked(bool checked)
{
    CSysConfig::instance().m_bShowInfo = checked;
    settings->setValue(QStringLiteral("/Setting/bShowInfo"), checked ? QStringLiteral("1") : QStringLiteral("0"));
}

void MainWindow::onSetAutoHideSidebar()
{
    // The flag is flipped first, as updateSidebarLock derives the icon, the tip, the leave delay
    // and the handle from it.
    m_bAutoHideSidebar = !m_bAutoHideSidebar;
    updateSidebarLock();
}

void MainWindow::updateSidebarLock()
{
    m_pLockButton->setIcon(QIcon(m_bAutoHideSidebar ? QStringLiteral(":/images/pop.png")
                                                    : QStringLiteral(":/images/push.png")));
    m_pLockButton->setToolTip(m_bAutoHideSidebar ? tr("锁定侧边栏") : tr("自动收起侧边栏"));
    // In auto-hide mode the sidebar gets a delay of 15 seconds, otherwise -1. The handle below
    // follows the same flag, so a locked sidebar cannot be resized by dragging.
    m_pSidebar->setLeaveDelay(m_bAutoHideSidebar ? SidebarLeaveDelaySeconds : -1);
    if (QSplitterHandle *handle = m_pMainSplitter->handle(1))
        handle->setEnabled(m_bAutoHideSidebar);
}

void MainWindow::onShowHideSidebar()
{
    // The sidebar's own visibility is the state, so folding it by the button and folding it by
    // leaving cannot disagree.
    const bool hide = m_pSidebar->isVisible();
    m_pSidebar->setVisible(!hide);
    m_pSidebarButton->setIcon(QIcon(hide ? QStringLiteral(":/images/s-right.png")
                                         : QStringLiteral(":/images/s-left.png")));
    m_pSidebarButton->hide();
    // The button comes back once the splitter has settled.
    QTimer::singleShot(1, this, &MainWindow::placeSidebarButton);
}

void MainWindow::onSidebarFocused(bool entered)
{
    // Only leaving acts. As onShowHideSidebar toggles, the visibility test keeps a late leave
    // signal from opening a sidebar that is already folded.
    if (!entered && m_pSidebar->isVisible())
        onShowHideSidebar();
}

void MainWindow::placeSidebarButton()
{
    // The right splitter's x counts from the main splitter, which starts at the window's left edge
    // because the layout has no margins. The height is the middle of the zone view: with the
    // splitter at y 100, a view 500 high and the button 30 high, y is 100 + 250 - 15 = 335.
    const int x = m_pRightSplitter->x();
    const int y = m_pMainSplitter->y() + m_pZoneView->height() / 2 - m_pSidebarButton->height() / 2;
    m_pSidebarButton->move(x, y);
    m_pSidebarButton->show();
    // The button is a sibling of the splitter and would otherwise lie hidden beneath it.
    m_pSidebarButton->raise();
}

// The login is asked at once and the layout is built under its dialog,
// which the reader's pauses keep answering: what the operator types while a
// large layout builds is not lost.  The login goes to the server only once
// the layout is built, so no alarm is shown without its tree.
void MainWindow::slotStartingUp()
{
    if (m_nStartupStage != 0)
        return;
    // The stage goes from 0 to 1 here and from 1 to 2 in finishLayout, which ends at 4. Each step
    // tests the stage before it, so a repeated call does nothing.
    m_nStartupStage = 1;
    // The socket must exist before the login is asked, since connectSignals hands it to the login
    // and connects the signals on which reports travel.
    createClientSocket();
    // finishLayout can be reached in three ways: by this timer while the login dialog runs its
    // event loop, by loginAboutToBeSent when the operator is quicker, and by the direct call below
    // when neither came. Whichever comes first at stage 1 does the work.
    QTimer::singleShot(StageDelayMs, this, &MainWindow::finishLayout);
    m_pLogin->userLogin(1);
    finishLayout();
    emit startupFinished();
}

// The layout and what it has to tell, once, before the login is sent.
void MainWindow::finishLayout()
{
    // A start-up login given up ends the program: nothing more is begun.
    if (m_nStartupStage != 1 || m_bQuitWithoutConfirmation)
        return;
    // Set before loading, because events handled during the reader's pauses can call this method
    // again.
    m_nStartupStage = 2;
    loadProject();
    m_pBottomWidget->loadControllers();
    // Also true for a layout that broke off part way; the panels are then fitted to the systems
    // read so far.
    if (xmlProject) {
        m_pBottomWidget->setSystemsInUse(xmlProject->systemsInUse());
        m_pTopWidget->pruneCategoryButton(xmlProject->systemsInUse());
        eventWidget->updateTabsAfterLoad(xmlProject->systemsInUse());
    }
    // No picture is rendered ahead: every floor plan of a large site at
    // once would hold gigabytes; a zone renders its own when shown.
    delete m_pLoadingLabel;
    m_pLoadingLabel = nullptr;
    placeSidebarButton();
    if (!m_strLayoutProblem.isEmpty()) {
        // loadProject only notes the problem. It is told here, after the layout work, and the
        // notice line of the top panel shows it as well.
        reportStartupProblem(m_strLayoutProblem);
        m_pTopWidget->noticeLine()->setNotice(CNoticeLine::LayoutProblem, m_strLayoutProblem);
    }
    reportMissingPictures();
    m_pTopWidget->reportSoundState();
    m_nStartupStage = 4;
}

bool MainWindow::loadProject()
{
    // The file is a member, so the address given to XMLProject stays valid after this method
    // returns.
    m_layoutFile.setFileName(CSysConfig::instance().m_strProjectDir + QStringLiteral("/config.xml"));
    // Reported once the server link exists, never with a box: alarms must
    // still reach the list of a client whose layout is missing.
    if (!m_layoutFile.open(QIODevice::ReadOnly | QIODevice::Text)) {
        m_strLayoutProblem = tr("无法打开工程文件，请退出系统并检查工程数据！");
        return false;
    }
    xmlProject = new XMLProject(&m_layoutFile);
    xmlProject->setParent(this);
    xmlProject->read(m_pProject, m_pZoneView, m_pTopWidget, m_pProjectTree, m_pSystemTree);
    // Handed over before the error test, so the panel and the project have the reader even when
    // the layout is incomplete.
    m_pTopWidget->setLayoutReader(xmlProject);
    m_pProject->setLayoutReader(xmlProject);
    m_layoutFile.close();
    // A layout refused part way (a reading error or a limit) shows only the
    // zones read before it: the operator must know the screen is not whole.
    if (xmlProject->hasError()) {
        m_strLayoutProblem = tr("工程文件第%1行无法读取，监控画面不完整，请退出系统并检查工程数据！")
                                 .arg(xmlProject->lineNumber());
        return false;
    }
    return true;
}

// Missing pictures leave their zones empty, not the client: an unattended
// client still connects and logs in, so nobody is asked to press a button.
// One report on the status bar and in the run log, once the link is made.
void MainWindow::reportMissingPictures()
{
    QStringList missing = m_pZoneView->missingPictures();
    if (missing.isEmpty())
        return;
    const int total = missing.size();
    // With 25 pictures missing, the report names the first 10 and adds an entry giving the total
    // of 25. The total is taken before the list is cut.
    if (total > MissingPicturesShown) {
        missing = missing.mid(0, MissingPicturesShown);
        missing.append(tr("……（共%1个）").arg(total));
    }
    reportStartupProblem(tr("以下底图文件不存在：%1").arg(missing.join(QStringLiteral("，"))));
}

// On the status bar and in the run log, asking nobody anything.
void MainWindow::reportStartupProblem(const QString &text)
{
    qWarning().noquote() << "client:" << text;
    // This signal and the record below reach the status bar and the run log only through
    // connectSignals, which is why createClientSocket runs before finishLayout.
    emit sendConnectStatus(text, true, 1);
    EventRecordStru record;
    record.m_strAction = CEventWords::kept(CEventWords::SystemEvent);
    record.m_strTimeText = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    record.m_strContent = text;
    record.m_strController = QStringLiteral("0");
    record.m_strUser = CSysConfig::instance().m_strLastUser;
    emit sendWriteEventRec(QVariant::fromValue(record));
}

// The server address is applied by the login.
void MainWindow::createClientSocket()
{
    m_pClientSocket = new CClientSocket(nullptr, QStringLiteral("127.0.0.1"), ServerPort);
    connectSignals();
}

// Every connection between the model, the server link, the run log and the
// panels, made once.
void MainWindow::connectSignals()
{
    // With this type a connection that exists already is not made a second time, so an event
    // cannot arrive twice. It works for member functions but not for lambdas.
    const auto unique = Qt::UniqueConnection;
    // Server data enters the project first, and the project's own signals carry it on to the
    // panels. Receivers connected directly are called in the order of connection, so moving these
    // lines changes who sees an event first.
    connect(m_pClientSocket, &CClientSocket::receiveServerData, m_pProject, &CProject::onServerEvent, unique);
    connect(m_pProject, &CProject::sendDeviceEvent, eventWidget, &QTabEventWidget::onDeviceEvent, unique);
    connect(m_pProject, &CProject::sendSystemEvent, eventWidget, &QTabEventWidget::onSystemEvent, unique);
    connect(m_pProject, &CProject::sendSystemEvent, m_pTopWidget, &QTopWidget::onSystemEvent, unique);
    connect(m_pProject, &CProject::sendSystemEvent, m_pBottomWidget, &QBottomWidget::onSystemEvent, unique);
    // The event list, the zone view and the top panel connect their locating signals to the same
    // slots, so finding a device works alike from each of them.
    connect(eventWidget, &QTabEventWidget::FindDevice, m_pProject, &CProject::onFindDevice, unique);
    connect(eventWidget, &QTabEventWidget::FindScene, m_pZoneView, &QZoneGraphicsView::onFindScene, unique);
    connect(eventWidget, &QTabEventWidget::locateCenter, m_pZoneView, &QZoneGraphicsView::slotLocateCenter, unique);
    connect(eventWidget, &QTabEventWidget::treeItemClicked, m_pProjectTree, &QProjectWidget::onItemClicked, unique);
    connect(eventWidget, &QTabEventWidget::FindTreeItem, m_pProjectTree, &QProjectWidget::OnFindTreeItem, unique);
    connect(m_pZoneView, &QZoneGraphicsView::FindDevice, m_pProject, &CProject::onFindDevice, unique);
    connect(m_pZoneView, &QZoneGraphicsView::treeItemClicked, m_pProjectTree, &QProjectWidget::onItemClicked, unique);
    connect(m_pZoneView, &QZoneGraphicsView::FindTreeItem, m_pProjectTree, &QProjectWidget::OnFindTreeItem, unique);
    connectTopWidget();
    connectLogin();
    // The window's own two signals are the shared way out: start-up problems, the exit record and
    // the login's messages all pass through them.
    connect(this, &MainWindow::sendWriteEventRec, m_pEventRecord, &EventRecord::onWriteEventRec, unique);
    connect(this, &MainWindow::sendConnectStatus, m_pStatusBar, &StatusBar::onConnectStatus, unique);
    connect(m_pZoneView, &QZoneGraphicsView::sendDataToServer, m_pClientSocket, &CClientSocket::OnSendDataToServer,
            unique);
    connect(m_pProjectTree, &QProjectWidget::sendZoneView, m_pZoneView, &QZoneGraphicsView::onZoneView, unique);
    connect(m_pProjectTree, &QProjectWidget::sendZoneView, m_pStatusBar, &StatusBar::onZoneView, unique);
    connect(m_pProjectTree, &QProjectWidget::sendAlarmZoneNumChanged, m_pStatusBar, &StatusBar::onAlamZoneNumChanged,
            unique);
    connect(m_pSystemTree, &QSystemWidget::sendSysChanged, m_pZoneView, &QZoneGraphicsView::onSysChanged, unique);
    connect(m_pTopWidget, &QTopWidget::sendBtnReset, m_pProject, &CProject::onBtnReset, unique);
    connect(m_pTopWidget, &QTopWidget::sendWriteEventRec, m_pEventRecord, &EventRecord::onWriteEventRec, unique);
    connect(m_pProject, &CProject::sendWriteEventRec, m_pEventRecord, &EventRecord::onWriteEventRec, unique);
    connectServerRecord();
}

// What the station missed in a gap comes from the server's record; while
// it cannot show events, the main screen says so.
void MainWindow::connectServerRecord()
{
    const auto unique = Qt::UniqueConnection;
    CClientSocket *socket = m_pClientSocket;
    connect(socket, &CClientSocket::receiveServerHistory, m_pProject, &CProject::onServerHistory, unique);
    connect(socket, &CClientSocket::serverHistoryEnded, m_pProject, &CProject::onServerHistoryEnded, unique);
    connect(m_pProject, &CProject::sendHistorySystemEvent, m_pTopWidget, &QTopWidget::onHistorySystemEvent, unique);
    connect(m_pProject, &CProject::powerFaultEndedUnseen, m_pTopWidget, &QTopWidget::onPowerFaultEndedUnseen, unique);
    connect(m_pProject, &CProject::powerFaultEndedUnseen, m_pBottomWidget, &QBottomWidget::onPowerFaultEndedUnseen,
            unique);
    connect(socket, &CClientSocket::liveChanged, m_pTopWidget, &QTopWidget::onLiveChanged, unique);
    connect(socket, &CClientSocket::liveChanged, m_pBlindBanner, &CBlindBanner::onLiveChanged, unique);
    connect(socket, &CClientSocket::serverHistoryEnded, m_pBlindBanner, &CBlindBanner::onServerHistoryEnded, unique);
    connect(m_pProject, &CProject::currentListClosed, m_pBlindBanner, &CBlindBanner::onCurrentListClosed, unique);
    connect(m_pBlindBanner, &CBlindBanner::sendConnectStatus, m_pStatusBar, &StatusBar::onConnectStatus, unique);
    connect(m_pBlindBanner, &CBlindBanner::holdMessage, m_pTopWidget, &QTopWidget::holdMessage, unique);
    connect(socket, &CClientSocket::receiveServerHistory, m_pBlindBanner, &CBlindBanner::onServerHistoryRow, unique);
    connect(socket, &CClientSocket::receiveServerData, m_pBlindBanner, &CBlindBanner::onLiveRow, unique);
    connect(socket, &CClientSocket::serverHistoryOfAnotherLog, m_pBlindBanner,
            &CBlindBanner::onServerHistoryOfAnotherLog, unique);
    // liveChanged tells of changes only, so the present state is handed over once by hand;
    // otherwise both would wait for the first change to learn it.
    m_pTopWidget->onLiveChanged(socket->isLive());
    m_pBlindBanner->onLiveChanged(socket->isLive());
    // A station switched off is filled from where its record stood.
    new CRecordPlaces(settings, m_pEventRecord, socket);
    connect(socket, &CClientSocket::serverHistoryOfAnotherLog, m_pTopWidget, &QTopWidget::onServerHistoryOfAnotherLog,
            unique);
}

// The top panel's locating and command roads; the zone view's device
// commands pass through it (automatic connection).
void MainWindow::connectTopWidget()
{
    const auto unique = Qt::UniqueConnection;
    QTopWidget *top = m_pTopWidget;
    connect(top, &QTopWidget::sendShowEventDefend, m_pEventRecord, &EventRecord::onShowEventDefend, unique);
    connect(top, &QTopWidget::sendShowEventRec, m_pEventRecord, &EventRecord::onShowEventRec, unique);
    connect(top, &QTopWidget::sendConnectStatus, m_pStatusBar, &StatusBar::onConnectStatus, unique);
    connect(top, &QTopWidget::sendSystemMessage, m_pStatusBar, &StatusBar::onSystemMessage, unique);
    // Commands leave by this signal, and the server's answers come back to the panel's
    // COperatorCommands through the next connection.
    connect(top, &QTopWidget::sendDataToServer, m_pClientSocket, &CClientSocket::OnSendDataToServer, unique);
    connect(m_pClientSocket, &CClientSocket::controlAnswered, top->commands(), &COperatorCommands::onControlAnswered,
            unique);
    connect(top, &QTopWidget::FindDevice, m_pProject, &CProject::onFindDevice, unique);
    connect(top, &QTopWidget::FindScene, m_pZoneView, &QZoneGraphicsView::onFindScene, unique);
    connect(top, &QTopWidget::treeItemClicked, m_pProjectTree, &QProjectWidget::onItemClicked, unique);
    connect(top, &QTopWidget::FindTreeItem, m_pProjectTree, &QProjectWidget::OnFindTreeItem, unique);
    connect(top, &QTopWidget::locateCenter, m_pZoneView, &QZoneGraphicsView::slotLocateCenter, unique);
    connect(m_pZoneView, &QZoneGraphicsView::sendCmdToTop, top, &QTopWidget::slotReceiveCmdFromSet);
    connect(m_pProject, &CProject::sendFirstFireAlarm, top, &QTopWidget::onFirstFireAlarm, unique);
    connect(m_pProject, &CProject::firstFireAlarmEnded, top, &QTopWidget::onFirstFireAlarmEnded, unique);
    connect(m_pProject, &CProject::sendLastFireAlarm, top, &QTopWidget::onLastFireAlarm, unique);
    connect(m_pProject, &CProject::currentListClosed, top, &QTopWidget::onCurrentListClosed, unique);
    connect(m_pClientSocket, &CClientSocket::serverStoringChanged, top, &QTopWidget::onServerStoring, unique);
    connect(m_pClientSocket, &CClientSocket::serverCatalogueChanged, top, &QTopWidget::onServerCatalogue, unique);
}

// The login's messages leave through the window; the top panel's guarded
// actions ask the window's rights checks.
void MainWindow::connectLogin()
{
    const auto unique = Qt::UniqueConnection;
    // The login was made in the constructor, before there was a socket, and gets it here ahead of
    // the first userLogin call.
    m_pLogin->setSocket(m_pClientSocket);
    // Signal to signal: the window passes the login's texts and records on to the receivers chosen
    // in connectSignals.
    connect(m_pLogin, &CUserLogin::sendConnectStatus, this, &MainWindow::sendConnectStatus, unique);
    connect(m_pLogin, &CUserLogin::sendWriteEventRec, this, &MainWindow::sendWriteEventRec, unique);
    connect(m_pLogin, &CUserLogin::monitorModeRequested, this, &MainWindow::onMonitorMode, unique);
    connect(m_pLogin, &CUserLogin::quitRequested, this, &MainWindow::quitWithoutConfirmation, unique);
    connect(m_pLogin, &CUserLogin::systemUserLoggedIn, this, &MainWindow::onSystemUserLoggedIn, unique);
    // Login and window live in the same thread, so this runs as a direct call, and the layout is
    // complete when the emit returns and the login goes out.
    connect(m_pLogin, &CUserLogin::loginAboutToBeSent, this, &MainWindow::finishLayout, unique);
    connect(m_pTopWidget, &QTopWidget::sendMonitorMode, this, &MainWindow::onMonitorMode, unique);
    // Both checks run anew at each guarded action; nothing is decided when they are set.
    m_pTopWidget->commands()->setRightsChecks([this] { return confirmUserRights(); },
                                              [this] { return checkUserRights(2); });
}

bool MainWindow::checkUserRights(int kind)
{
    return m_pRights->checkUserRights(kind);
}

bool MainWindow::confirmUserRights()
{
    return m_pRights->confirmUserRights();
}

void MainWindow::onMonitorMode(bool on)
{
    // The flag goes in by address, so the platform code can change it; closeEvent later reads it
    // to decide about shutting down the computer.
    CKioskPlatform::instance().switchMonitorMode(this, on, &m_bMonitorMode);
}

void MainWindow::quitWithoutConfirmation()
{
    // Set before close(), because closeEvent tests it to skip the question, and finishLayout tests
    // it to begin nothing more.
    m_bQuitWithoutConfirmation = true;
    close();
}

// A start-up login landed: the server the operator chose is kept, the trees
// are built and the window says whether it shows one system or several.
void MainWindow::onSystemUserLoggedIn()
{
    m_strServerIP = m_pLogin->serverAddress();
    showProjectTrees();
    if (CSysConfig::instance().m_bAutoChange)
        m_pProjectTree->switchTimer.start(SwitchIntervalMs);
    // No layout counts as no system and is treated like a single one. With one system and the
    // English interface neither branch is taken: the title stays and the tree remains hidden.
    const int systems = xmlProject ? xmlProject->systemsInUse().size() : 0;
    if (systems > 1 && m_pSystemTree) {
        setWindowTitle(tr(MultiSystemTitle));
        m_pSystemTree->show();
        m_pSystemTree->buildTree(xmlProject->systemsInUse());
    } else if (!CSysConfig::instance().m_bEnglishUi) {
        setWindowTitle(tr(SingleSystemTitle));
        removeSystemTree();
    }
}

// One system needs no system tree; later logins find none to remove.
void MainWindow::removeSystemTree()
{
    if (!m_pSystemTree)
        return;
    // The tree's signals are cut before it is deleted, so nothing it emits while going away
    // reaches the zone view.
    m_pSystemTree->disconnect();
    delete m_pSystemTree;
    // The null pointer is what a later login and the destructor rely on.
    m_pSystemTree = nullptr;
}

// The project tree is rebuilt from the project and its first zone with a
// picture shown instead of the project item.
// The tree opens on the project item: the operator first sees the overview.
void MainWindow::showProjectTrees()
{
    // Cleared first, so a second login does not list the project twice.
    m_pProjectTree->clear();
    m_pProjectTree->buildTree(m_pProject);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The way out after a cancelled start-up login: no question and no exit record, but the rows
    // gathered so far are still saved.
    if (m_bQuitWithoutConfirmation) {
        m_pEventRecord->releaseHeldRows();
        m_pEventRecord->saveAll();
        exitFunction()(0);
        return;
    }
    // Refused at once whatever the answer will be. The program ends through the exit function
    // below, not by an accepted close, so a declined question leaves the window as it was.
    event->ignore();
    if (!CClientExit::ask(*m_pRights, this))
        return;
    // The exit record is stored before the process ends.
    // Filed under 系统事件, where the run log's choices and a remote centre
    // look for the client's own rows.
    EventRecordStru record;
    record.m_strAction = CEventWords::kept(CEventWords::SystemEvent);
    // The text is made from the record's own time, so the two agree.
    record.m_strTimeText = record.m_time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    record.m_strContent = CEventWords::kept(QT_TRANSLATE_NOOP("CEventWords", "系统退出"));
    record.m_strUser = CSysConfig::instance().m_strLoginUser;
    // The run log is a child of the window and so in the same thread; it receives the row within
    // this call, before saveAll runs.
    emit sendWriteEventRec(QVariant::fromValue(record));
    m_pEventRecord->releaseHeldRows();
    m_pEventRecord->saveAll();
    // Asked while m_bMonitorMode still holds the mode the client ran in, since the next line may
    // change it. Kiosk mode is left before the computer is told to shut down.
    if (CClientExit::needsShutdown(m_bMonitorMode, *m_pRights)) {
        onMonitorMode(false);
        CKioskPlatform::instance().shutdownComputer();
    }
    exitFunction()(0);
}
