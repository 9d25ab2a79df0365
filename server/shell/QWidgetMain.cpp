#include "QWidgetMain.h"

#include "CDailyLog.h"
#include "COperationLog.h"
#include "ServerLog.h"
#include "ServerTiming.h"

#include "CAccountFile.h"
#include "CAccountFileWriter.h"
#include "CClient.h"
#include "CClientFanOut.h"
#include "CClientListener.h"
#include "CClientProtocol.h"
#include "ProtocolKeys.h"
#include "CControllerTable.h"
#include "CEvent.h"
#include "CEventCatalog.h"
#include "CEventProcess.h"
#include "CLogCommitGate.h"
#include "CLogViewFeed.h"
#include "CMessageSink.h"
#include "CPanelManager.h"
#include "CServerContext.h"
#include "CServerSettings.h"
#include "QDialogControllerSetting.h"
#include "QDialogGetPassWord.h"
#include "QDialogSetClient.h"
#include "RemoteSearch.h"
#include "RemoteServer.h"
#include "ServerWindowColours.h"
#include "ui_QWidgetMain.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMutex>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {
const int kMaxViewRows = 1000;
const int kPasswordGraceTicks = 10;
int s_defaultSupervisionMs = 5000;

// The last 14 characters of "yyyy-MM-dd hh:mm:ss": month, day and time.
QString timePrefix(const QString &time)
{
    return time.right(14);
}

QString rowCountTip(int rows)
{
    return QWidgetMain::tr("总行数:") + QString::number(rows);
}

// A link's state carries the words the clients are told ("通讯正常",
// "通讯超时", "通讯故障"); the catalogue has one name for all of them.
bool isNamedLinkState(const CEvent &event)
{
    return !event.eventName.isEmpty() && eventCatalog
           && eventCatalog->entry(event.eventCode).group == CEventCatalog::LinkStateGroup;
}

// The traffic view's line of a message sent to a client.  The clients'
// heartbeat is no event and never comes here: an event's number is the
// catalogue's, where 1 is a fire, and every event sent is shown.
QString sentLine(const QVariant &data, const QString &logText, qint64 sentAt)
{
    const CEvent event = CEvent::fromVariant(data);
    // Login answers and the markers around the list of current events are no
    // events: they have no name to show.  A marker's own fields are empty;
    // the line says which end of the list it is.
    if (event.eventCode <= 0) {
        const QString sent =
            timePrefix(QDateTime::fromMSecsSinceEpoch(sentAt).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))
            + QStringLiteral(" Send--> ");
        if (event.eventCode == ProtocolKeys::CurrentListMarker)
            return sent + (event.eventProperty == ProtocolKeys::CurrentListOpens ? QWidgetMain::tr("当前事件列表开始")
                                                                                 : QWidgetMain::tr("当前事件列表结束"));
        return sent + logText;
    }
    QString name = eventCatalog ? eventCatalog->nameOfEvent(event.eventCode) : QString();
    if (isNamedLinkState(event))
        name = event.eventName;
    else if (event.eventProperty == 0)
        name += QWidgetMain::tr("恢复");
    return timePrefix(event.time) + QStringLiteral(" Send-->") + QStringLiteral("EventType:") + name
           + QLatin1Char(' ') + logText;
}
} // namespace

void ServerWindowSetup::setDefaultSupervisionMs(int milliseconds)
{
    s_defaultSupervisionMs = milliseconds;
}

int ServerWindowSetup::defaultSupervisionMs()
{
    return s_defaultSupervisionMs;
}

QWidgetMain::QWidgetMain(QWidget *parent)
    : QWidgetMain(ServerWindowSetup(), parent)
{
}

QWidgetMain::QWidgetMain(const ServerWindowSetup &setup, QWidget *parent)
    : QWidget(parent)
    , m_folder(setup.folder.isEmpty() ? QCoreApplication::applicationDirPath() : setup.folder)
    , m_setup(setup)
{
    construct();
}

void QWidgetMain::construct()
{
    buildForm();
    // A daily log at its cap is told in the window as well as on the terminal.
    QPointer<QWidgetMain> window(this);
    serverLog().setCapListener([window](const QString &note) {
        QMetaObject::invokeMethod(qApp, [window, note] {
            if (window)
                window->slotShowViewInTable(note);
        }, Qt::QueuedConnection);
    });
    m_catalog = new CEventCatalog(m_folder);
    eventCatalog = m_catalog;
    CEventProcessTiming timing;
    timing.folder = m_folder;
    qCDebug(lcServerTiming, "%lld ms: start: window built, catalogue read", ServerTiming::sinceStartMs());
    m_eventProcess = new CEventProcess(timing);
    connect(CClientFanOut::of(m_eventProcess), &CClientFanOut::eEventSent, this, &QWidgetMain::showEventSentToClients);
    qCDebug(lcServerTiming, "%lld ms: start: current state restored", ServerTiming::sinceStartMs());
    m_accountCounter = 0;
    m_passwordGrace = 0;
    CServerContext &context = CServerContext::instance();
    context.remoteServicesEnabled = true;

    // The remote-centre port doubles as a guard against a second server that
    // the single-instance port does not catch.
    const CCentreAddresses centre = remoteCentreAddresses();
    m_remoteServer = new RemoteServer(this);
    m_remoteServer->setCentreAddresses(centre);
    connect(m_remoteServer, &RemoteServer::sigStrOutput, this, &QWidgetMain::slotShowViewInTable);
    if (!m_remoteServer->listen(QHostAddress::Any, m_setup.remotePort)) {
        CMessageSink::show(this, {CMessageSink::Critical, tr("提示"),
                                  tr("不能同时运行两个实例，可能系统已经运行."), {tr("确定")}, 0});
        return;
    }
    context.remoteLinkUp = false;
    m_remoteSearch = new RemoteSearch(this, m_folder);
    m_remoteSearch->setCentreAddresses(centre);
    m_remoteSearch->setMaxThreads(CServerSettings(m_folder).maxQueryThreads(RemoteSearch::kDefaultMaxThreads));
    if (!m_remoteSearch->listen(QHostAddress::Any, m_setup.searchPort))
        qWarning("Remote query port %u cannot be opened", unsigned(m_setup.searchPort));
    m_panelManager = new CPanelManager;
    m_setup.orvx.beaconTarget = CServerSettings(m_folder).beaconTarget(m_setup.orvx.beaconTarget);
    m_panelManager->setOrvxSettings(m_setup.orvx);
    m_panelManager->setSettleMs(m_setup.linkSettleMs);
    m_running = true;
    // Before the links open: what they report at once (a port that will
    // not open) must reach the routing and the clients.
    connectServices();
    init();
    qCDebug(lcServerTiming, "%lld ms: start: links opened", ServerTiming::sinceStartMs());
    showCatalogueState();

    // A title the site configured in ServerConfig.cfg stays; otherwise the mode names the window.
    const QString configuredTitle = CServerSettings(m_folder).configuredTitle();
    if (!configuredTitle.isEmpty())
        setWindowTitle(configuredTitle);
    else if (context.mode == 2)
        setWindowTitle(QStringLiteral("ZynLumo Server"));
    else if (context.mode == 1)
        setWindowTitle(tr("QR2270K消防控制室图形显示装置服务器"));
    else
        setWindowTitle(tr("消防控制室图形显示装置服务器"));
    startClientServer();
    qCDebug(lcServerTiming, "%lld ms: start: client port listening", ServerTiming::sinceStartMs());
    m_passwordVerified = false;
    btnTestControl->hide();
    btnStartClient->hide();
    btnStartControl->show();
    tabMain->removeTab(3);

    m_supervisionTimer = new QTimer(this);
    connect(m_supervisionTimer, &QTimer::timeout, this, &QWidgetMain::slotTimControlState);
    m_supervisionTimer->start(m_setup.supervisionMs);
    m_passwordGraceTimer = new QTimer(this);
    connect(m_passwordGraceTimer, &QTimer::timeout, this, &QWidgetMain::passwordGraceTick);
    m_passwordGraceTimer->start(m_setup.passwordGraceMs);
    qCDebug(lcOperation, "Server started in %s, mode %d: client port %u, remote centre port %u, query port %u",
            qPrintable(QDir::toNativeSeparators(m_folder)), int(context.mode), unsigned(m_setup.clientPort),
            unsigned(m_setup.remotePort), unsigned(m_setup.searchPort));
}

CCentreAddresses QWidgetMain::remoteCentreAddresses() const
{
    QStringList rejected;
    const CCentreAddresses centre = CCentreAddresses::parse(CServerSettings(m_folder).remoteCentre(), &rejected);
    if (!rejected.isEmpty())
        qWarning("Remote centre setting: \"%s\" is not an address, left out", qPrintable(rejected.join(' ')));
    if (centre.isNamed() && centre.addresses().isEmpty())
        qWarning("Remote centre setting names no valid address: no remote centre is served");
    // A site of mode 2 stands on a network where others may be: say what
    // an empty setting lets them do.
    if (!centre.isNamed() && CServerContext::instance().mode == 2)
        qWarning("Remote centre setting [Network] RemoteCentre is empty: anyone who connects to port %u is sent "
                 "every alarm and is shown as the remote centre, and anyone may read the run log through port %u; "
                 "set it in config.ini to the centre's address",
                 unsigned(m_setup.remotePort), unsigned(m_setup.searchPort));
    return centre;
}

// A server that cannot name its events still takes and tells every message,
// as of an unknown kind; the operator must see, for as long as it lasts,
// that it does, not find out from a list of nameless events.
void QWidgetMain::showCatalogueState()
{
    if (!m_catalog->warning().isEmpty())
        slotShowViewInTable(m_catalog->warning());
    if (m_catalog->isRead())
        return;
    const QString text = tr("系统故障: 事件目录无法读取，事件无法按类型显示，控制器的每条信息按未知类型事件显示。")
                         + QLatin1Char('\n') + m_catalog->problem();
    auto *banner = new QLabel(text, this);
    banner->setObjectName(QStringLiteral("lblCatalogueFault"));
    banner->setWordWrap(true);
    banner->setStyleSheet(QStringLiteral("QLabel { color: white; background: #c00000; padding: 6px; }"));
    if (auto *box = qobject_cast<QBoxLayout *>(layout()))
        box->insertWidget(0, banner);
    slotShowViewInTable(text);
}

void QWidgetMain::connectServices()
{
    connect(m_panelManager, &CPanelManager::sendEvent, m_eventProcess, &CEventProcess::handleEvent);
    connect(m_panelManager, &CPanelManager::sendEvent, this, &QWidgetMain::setControlListItemState);
    connect(m_eventProcess, &CEventProcess::sendRequestToPanel, m_panelManager, &CPanelManager::slotReceiveCommand);
    // The centre hears what the routing takes as news: a copy a controller
    // resends after a newer message is history, not the latest state.
    connect(m_eventProcess, &CEventProcess::eventTakenAsNews, m_remoteServer, &RemoteServer::newDataToSend);
    connect(m_remoteServer, &RemoteServer::indicateRemoteLight, m_panelManager, &CPanelManager::slotIndicateRemoteLight);
    connect(m_remoteSearch, &RemoteSearch::indicateRemoteLight, m_panelManager, &CPanelManager::slotIndicateRemoteLight);
    connect(m_panelManager, &CPanelManager::sendEvent, this, &QWidgetMain::slotShowEventLog, Qt::UniqueConnection);
    connect(m_panelManager, &CPanelManager::unknownControllerHeard, this, [this](const QString &address) {
        slotShowViewInTable(tr("地址%1发来的控制器报文已丢弃：没有控制器行登记这个地址").arg(address));
    });
    // The operator learns that the system log refuses its rows, and when it takes them again.
    connect(&CLogCommitGate::instance(), &CLogCommitGate::storingChanged, this, [this](bool storing) {
        slotShowViewInTable(storing ? tr("系统日志恢复写入,事件已存储") : tr("系统日志无法写入,事件未被存储!"));
    });
}

QWidgetMain::~QWidgetMain()
{
    serverLog().setCapListener(nullptr);
    if (m_running)
        qCDebug(lcOperation, "Server stopped");
    // An account file that could not be read is kept for the operator unless
    // the accounts were changed since.
    if (m_running && !m_accountFileUnreadable)
        saveSettingsFile();
    // Closing the client sockets makes the clients report; the window's
    // views are going, so nothing of theirs may reach it any more.
    for (CClient *client : findChildren<CClient *>())
        disconnect(client, nullptr, this, nullptr);
    delete m_clientServer;
    m_clientServer = nullptr;
    delete m_supervisionTimer;
    delete m_passwordGraceTimer;
    delete m_panelManager;
    qDeleteAll(m_unkeyedControllers);
    if (eventCatalog == m_catalog)
        eventCatalog = nullptr;
    delete m_eventProcess;
    delete m_catalog;
    delete logModel;
    delete ui;
    // The clients are children of the window and go with it.
    clientSessions.clear();
    // The accounts were the window's to load; a client that goes after it
    // finds none.
    CAccountFile::install({});
}

void QWidgetMain::buildForm()
{
    ui = new Ui::QWidgetMain;
    ui->setupUi(this);
    setWindowIcon(QIcon(QStringLiteral(":/images/ZynServer.png")));
    tabMain = ui->tabMain;
    tbControlList = ui->tbControlList;
    tbClientList = ui->tbClientList;
    tvLogReceiveList = ui->tvLogReceiveList;
    tvLogList = ui->tvLogList;
    btnStartControl = ui->btnStartControl;
    btnModifyControl = ui->btnModifyControl;
    btnAddControl = ui->btnAddControl;
    btnDeleteControl = ui->btnDeleteControl;
    btnTestControl = ui->btnTestControl;
    btnStartClient = ui->btnStartClient;
    btnModifyClient = ui->btnModifyClient;
    btnAddClient = ui->btnAddClient;
    btnDeleteClient = ui->btnDeleteClient;
    pbClear = ui->pbClear;
    pbShowHeart = ui->pbShowHeart;
}

void QWidgetMain::init()
{
    setMinimumSize(800, 600);
    CServerContext::instance().openDatabase(m_folder);
    m_operatorPassword = CServerSettings(m_folder).defaultOperatorPassword();
    logModel = new QStandardItemModel;
    tvLogList->setModel(logModel);
    tvLogList->verticalHeader()->setDefaultSectionSize(30);
    m_trafficFeed = new CLogViewFeed(kMaxViewRows, [this](const QList<QStringList> &lines) { showTrafficLines(lines); },
                                     this);
    m_receivedFeed = new CLogViewFeed(kMaxViewRows, [this](const QList<QStringList> &rows) { showReceivedRows(rows); },
                                      this);
    m_trafficFeed->watch(tvLogList);
    m_receivedFeed->watch(tvLogReceiveList);
    tbControlList->horizontalHeader()->setHighlightSections(false);
    tbControlList->horizontalHeader()->setSortIndicatorShown(true);
    connect(tbControlList->horizontalHeader(), &QHeaderView::sectionClicked, tbControlList,
            [this](int column) { tbControlList->sortByColumn(column, tbControlList->horizontalHeader()->sortIndicatorOrder()); });
    tbClientList->horizontalHeader()->setHighlightSections(false);
    tvLogReceiveList->horizontalHeader()->setHighlightSections(false);
    tvLogReceiveList->setColumnWidth(6, 180);
    // Device codes, event names, times and the traffic lines are read whole.
    tvLogReceiveList->horizontalHeader()->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    tvLogReceiveList->horizontalHeader()->setSectionResizeMode(4, QHeaderView::ResizeToContents);
    tvLogReceiveList->horizontalHeader()->setSectionResizeMode(5, QHeaderView::ResizeToContents);
    tvLogList->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Measured by the rows in sight: each batch of a storm would otherwise
    // lay out the text of all thousand rows again.
    tvLogReceiveList->horizontalHeader()->setResizeContentsPrecision(0);
    tvLogList->horizontalHeader()->setResizeContentsPrecision(0);
    pbShowHeart->hide();
    loadSettings();
    if (CServerContext::instance().mode != 0)
        setAddDeleteButtons();
}

void QWidgetMain::setAddDeleteButtons()
{
    const bool any = !m_panelManager->m_hashLinkInfo.isEmpty() || !m_unkeyedControllers.isEmpty();
    btnAddControl->setEnabled(!any);
    btnDeleteControl->setEnabled(any);
}

void QWidgetMain::loadSettings()
{
    const CServerSettings settings(m_folder);
    CServerContext &context = CServerContext::instance();
    context.mode = settings.mode();
    context.netName = settings.netName();
    context.netAddress = CServerContext::networkAddress(context.netName);

    CAccountFile::install({});
    const QString path = m_folder + QLatin1Char('/') + CAccountFile::fileName();
    const QFileInfo stored(path);
    if (stored.exists() || stored.isSymLink()) {
        QByteArray bytes;
        m_accountFileUnreadable = true;
        if (!CAccountFile::readEncoded(path, bytes))
            qWarning("Account file %s is a symbolic link, too large or unreadable: no account is read, the file is "
                     "kept",
                     qPrintable(path));
        else if (!CAccountFileWriter::isEncodedForm(bytes))
            qWarning("Account file %s is not in its encoded form: no account is read, the file is kept",
                     qPrintable(path));
        else
            m_accountFileUnreadable = false;
        const CAccountFile::Contents contents = CAccountFile::parse(bytes);
        QList<ClientAccount> accounts;
        for (const ClientAccount &account : contents.accounts) {
            // A line cut short gives no usable account.
            if (account.m_strUserName.isEmpty() || account.m_strUserType.isEmpty())
                qWarning("Account file: an account line without name, password and type is skipped");
            else
                accounts.append(account);
        }
        CAccountFile::install(accounts);
        m_accountCounter = int(accounts.size());
        m_clientConnect = contents.clientConnect;
        btnStartClient->setText(m_clientConnect ? tr("停止") : tr("启动"));
        if (contents.hasPassword)
            m_operatorPassword = contents.operatorPassword;
        InitControlList();
        slotRefreshUserView();
    }
}

bool QWidgetMain::saveSettingsFile()
{
    m_accountFileUnreadable = false;
    QList<ClientAccount> accounts;
    for (const ClientAccount *account : qAsConst(clientAccounts))
        accounts.append(*account);
    return CAccountFileWriter::write(m_folder + QLatin1Char('/') + CAccountFile::fileName(), accounts, m_clientConnect,
                                     m_operatorPassword);
}

QTcpServer *QWidgetMain::clientServer() const
{
    return m_clientServer;
}

void QWidgetMain::startClientServer()
{
    messageCounter = 0;
    m_clientServer = new CClientListener(m_eventProcess, this);
    m_clientServer->setMaxClients(CServerSettings(m_folder).maxClients(CClientListener::kDefaultMaxClients));
    m_clientServer->loginGuard()->keepTrustedStationsIn(m_folder + QStringLiteral("/TrustedStations.dat"));
    if (!m_clientServer->listen(QHostAddress::Any, m_setup.clientPort))
        qWarning("Client port %u cannot be opened: no monitoring client can connect", unsigned(m_setup.clientPort));
    connect(m_clientServer, &CClientListener::clientAccepted, this, &QWidgetMain::wireClient);
    connect(m_clientServer->loginGuard(), &CLoginGuard::accountGuessed, this, &QWidgetMain::showGuessedAccount);
}

// Whoever is on duty learns that someone is guessing an account's password,
// and when it stopped: on a line of the window that needs no password, in
// the log view and in the daily log.  A run of failures tells it twice at
// most, so the notice is as throttled as the runs.
void QWidgetMain::showGuessedAccount(const QString &account, int failures, bool ongoing)
{
    const QString text = ongoing ? tr("账户 %1 的密码正被猜测:已有 %2 次登录失败").arg(account).arg(failures)
                                 : tr("账户 %1 的密码猜测已停止:共 %2 次登录失败").arg(account).arg(failures);
    qCDebug(lcOperation, "Account \"%s\": %s, %d failed logins", qPrintable(account.left(64)),
            ongoing ? "its password is being guessed" : "the guessing of its password stopped", failures);
    if (!m_guessNotice) {
        m_guessNotice = new QLabel(this);
        m_guessNotice->setObjectName(QStringLiteral("lblGuessNotice"));
        m_guessNotice->setWordWrap(true);
        m_guessNotice->setStyleSheet(QStringLiteral("QLabel { color: black; background: #ffc000; padding: 4px; }"));
        if (auto *box = qobject_cast<QBoxLayout *>(layout()))
            box->insertWidget(0, m_guessNotice);
    }
    m_guessNotice->setText(QDateTime::currentDateTime().toString(QStringLiteral("hh:mm:ss ")) + text);
    m_guessNotice->show();
    slotShowViewInTable(text);
}

void QWidgetMain::wireClient(CClient *client)
{
    connect(client, &CClient::eSetUserConnState, this, &QWidgetMain::slotSetUserState);
    connect(client, &CClient::eEventSent2Client, this, &QWidgetMain::showSentDataToClient);
    connect(client, &CClient::eListSent2Client, this, &QWidgetMain::showListSentToClient);
    connect(client, &CClient::eLog, this, &QWidgetMain::slotShowLogFromClient);
    connect(client, &CClient::eSendCommandDataToPanel, m_panelManager, &CPanelManager::slotHandleCommandData);
    connect(client, &CClient::eSendClientReset, m_eventProcess, &CEventProcess::slotHandleClientReset);
    clientSessions.insert(client->sessionKey(), client);
}

int QWidgetMain::runDialog(QDialog *dialog)
{
    dialog->setModal(true);
    return m_dialogRunner ? m_dialogRunner(dialog) : dialog->exec();
}

bool QWidgetMain::warn(const QString &title, const QString &text, int icon)
{
    CMessageSink::show(this, {CMessageSink::Icon(icon), title, text, {tr("确定")}, 0});
    return false;
}

// ---- operator password ----

int QWidgetMain::verifyOperatorPassword(const QString &caption)
{
    if (m_passwordGrace > 0) {
        m_passwordGrace = kPasswordGraceTicks;
        m_passwordVerified = true;
        return 1;
    }
    QDialogGetPassWord dialog;
    dialog.setWindowTitle(tr("密码验证"));
    if (!caption.isEmpty())
        dialog.setCaption(caption);
    dialog.setWindowIcon(windowIcon());
    dialog.move(x() + (width() - dialog.width()) / 2, y() + (height() - dialog.height()) / 2);
    if (runDialog(&dialog) != QDialog::Accepted) {
        m_passwordVerified = false;
        return -1;
    }
    if (dialog.m_password != m_operatorPassword) {
        warn(tr("错误"), tr("请输入正确的密码!"), CMessageSink::Critical);
        m_passwordVerified = false;
        return -1;
    }
    m_passwordGrace = kPasswordGraceTicks;
    m_passwordVerified = true;
    return 1;
}

void QWidgetMain::passwordGraceTick()
{
    if (m_passwordGrace == 0)
        return;
    // The log tab is spared the question only while the grace lasts, as
    // every other guarded change is.
    if (--m_passwordGrace == 0)
        m_passwordVerified = false;
}

void QWidgetMain::closeEvent(QCloseEvent *event)
{
    if (verifyOperatorPassword(tr("退出权限验证")) != 1)
        event->ignore();
    noteOpenControllers();
}

void QWidgetMain::noteOpenControllers()
{
    if (!m_panelManager)
        return;
    const CControllerTable table;
    for (const ControllerLinkInfo *info : qAsConst(m_panelManager->m_hashLinkInfo))
        table.setOpenBefore(info->m_nControllerId, m_panelManager->isControllerOpen(uchar(info->m_nControllerId)));
}

// The rest of the ending (links closed, the log written out, the accounts
// saved, the stop line) follows when the event loop has ended and the
// window goes, as after a close.
void QWidgetMain::endOnSignal(int signalNumber)
{
    qCDebug(lcOperation, "Signal %d: the server ends", signalNumber);
    noteOpenControllers();
    QCoreApplication::exit(0);
}

// ---- client accounts ----

void QWidgetMain::slotRefreshUserView()
{
    tbClientList->clearContents();
    tbClientList->setRowCount(clientAccounts.size());
    int row = 0;
    bool anyLoggedIn = false;
    for (const ClientAccount *account : qAsConst(clientAccounts)) {
        const QStringList cells = {account->m_strUserName, account->m_strUserType,
                                   account->m_bOnline ? tr("已登录") : tr("未登录")};
        for (int column = 0; column < cells.size(); ++column)
            tbClientList->setItem(row, column, new QTableWidgetItem(cells.at(column)));
        setRowBackground(tbClientList, account->m_bOnline ? ServerWindowColours::green : ServerWindowColours::white,
                         row, -1);
        anyLoggedIn = anyLoggedIn || account->m_bOnline;
        ++row;
    }
    // Mode 2 accounts have no type to show.
    tbClientList->setColumnHidden(1, CServerContext::instance().mode == 2);
    btnStartClient->setText(m_clientConnect ? tr("停止") : tr("启动"));
    btnDeleteClient->setEnabled(!anyLoggedIn);
    btnModifyClient->setEnabled(!anyLoggedIn);
}

void QWidgetMain::slotSetUserState(const QString &userName, int state)
{
    ClientAccount *account = clientAccounts.value(userName);
    if (!account)
        return;
    account->m_bLoggedIn = state == 1;
    account->m_bOnline = state == 1;
    slotRefreshUserView();
}

bool QWidgetMain::checkNewAccount(const QString &name, const QString &type)
{
    for (const ClientAccount *account : qAsConst(clientAccounts)) {
        if (account->m_strUserName == name)
            return warn(tr("错误"), tr("该用户名占用，请选择其他用户！"), CMessageSink::Warning);
        if (CServerContext::instance().mode == 2)
            continue;
        if (type != QLatin1String("Remote") && account->m_strUserType == type)
            return warn(tr("错误"), tr("超过最大用户数量！"), CMessageSink::Warning);
    }
    return true;
}

void QWidgetMain::addAccount(const QString &name, const QString &password, const QString &type)
{
    auto *account = new ClientAccount;
    account->m_strUserName = name;
    account->m_strPassword = password;
    account->m_strUserType = type;
    account->m_strMark = QString(QChar(uchar(++m_accountCounter & 0xFF)));
    delete clientAccounts.take(name);
    clientAccounts.insert(name, account);
}

void QWidgetMain::on_btnAddClient_clicked()
{
    if (verifyOperatorPassword(QString()) != 1)
        return;
    if (CServerContext::instance().mode != 0 && tbClientList->rowCount() >= 10) {
        warn(tr("错误"), tr("超过最大用户数量！"), CMessageSink::Warning);
        return;
    }
    QDialogSetClient dialog(this);
    if (runDialog(&dialog) != QDialog::Accepted)
        return;
    if (!checkNewAccount(dialog.m_userName, dialog.m_userType))
        return;
    addAccount(dialog.m_userName, dialog.m_password, dialog.m_userType);
    slotRefreshUserView();
    saveSettingsFile();
}

void QWidgetMain::on_btnModifyClient_clicked()
{
    if (verifyOperatorPassword(QString()) != 1)
        return;
    if (tbClientList->selectedItems().isEmpty())
        return;
    const QTableWidgetItem *nameItem = tbClientList->item(tbClientList->currentRow(), 0);
    QDialogSetClient dialog(this);
    dialog.setAccount(nameItem ? clientAccounts.value(nameItem->text()) : nullptr);
    if (runDialog(&dialog) == QDialog::Accepted) {
        if (ClientAccount *account = clientAccounts.value(dialog.m_userName)) {
            account->m_strPassword = dialog.m_password;
            account->m_strUserType = dialog.m_userType;
            account->m_bOnline = false;
            account->m_bLoggedIn = false;
        }
        slotRefreshUserView();
        saveSettingsFile();
    }
    tbClientList->clearSelection();
}

void QWidgetMain::on_btnDeleteClient_clicked()
{
    if (verifyOperatorPassword(QString()) != 1)
        return;
    if (tbClientList->selectedItems().isEmpty())
        return;
    if (!CMessageSink::question(this, tr("警告"), tr("确实要删除该客户端？"), tr("确定"), tr("取消")))
        return;
    const QTableWidgetItem *nameItem = tbClientList->item(tbClientList->currentRow(), 0);
    m_clientConnect = false;
    if (nameItem)
        delete clientAccounts.take(nameItem->text());
    slotRefreshUserView();
    saveSettingsFile();
}

void QWidgetMain::on_tbClientList_currentItemChanged(QTableWidgetItem *current, QTableWidgetItem *previous)
{
    if (!current) {
        btnModifyClient->setEnabled(false);
        btnDeleteClient->setEnabled(false);
        return;
    }
    if (previous && previous->row() == current->row())
        return;
    const QTableWidgetItem *state = tbClientList->item(tbClientList->currentRow(), 2);
    const bool loggedIn = state && state->text() == tr("已登录");
    btnModifyClient->setEnabled(!loggedIn);
    btnDeleteClient->setEnabled(!loggedIn);
}

void QWidgetMain::on_tabMain_currentChanged(int index)
{
    m_trafficFeed->wake();
    m_receivedFeed->wake();
    tbControlList->clearSelection();
    tbClientList->clearSelection();
    if (index == 2 && CServerContext::instance().mode == 2 && !m_passwordVerified) {
        const QSignalBlocker blocker(tabMain);
        tabMain->setCurrentIndex(0);
        if (verifyOperatorPassword(QString()) == 1)
            tabMain->setCurrentIndex(2);
    }
}

// ---- log views ----

void QWidgetMain::appendLogLine(const QString &text)
{
    m_trafficFeed->add({text});
}

// The newest line on top, as each line came.
void QWidgetMain::showTrafficLines(const QList<QStringList> &lines)
{
    const int count = int(lines.size());
    logModel->insertRows(0, count);
    for (int row = 0; row < count; ++row) {
        auto *item = new QStandardItem(lines.at(count - 1 - row).first());
        item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        logModel->setItem(row, 0, item);
    }
    if (logModel->rowCount() > kMaxViewRows)
        logModel->removeRows(kMaxViewRows, logModel->rowCount() - kMaxViewRows);
    tvLogList->setToolTip(rowCountTip(logModel->rowCount()));
}

void QWidgetMain::slotShowViewInTable(const QString &text)
{
    appendLogLine(tr("系统提示信息:") + text);
}

void QWidgetMain::slotShowLogFromClient(const QVariant &data)
{
    const CEvent event = CEvent::fromVariant(data);
    if (event.eventName.isEmpty() && event.eventProperty == 0)
        return;
    appendLogLine(timePrefix(event.time) + event.eventName);
    m_panelManager->onClientLog(data);
}

// The line is made only when it goes into the view: a storm sends each
// event to every client, and the lines nobody sees cost nothing.
void QWidgetMain::showSentDataToClient(const QVariant &data, const QString &logText)
{
    // The moment is kept as a count: the local time's text asks the system
    // for its time zone, a file read per line in a storm.
    const qint64 sentAt = QDateTime::currentMSecsSinceEpoch();
    m_trafficFeed->addMade([data, logText, sentAt] {
        const QString line = sentLine(data, logText, sentAt);
        return line.isEmpty() ? QStringList() : QStringList{line};
    });
}

// An event every client took is one item of the feed, its line made once:
// fifty clients cost the window an item an event, not one a client.
void QWidgetMain::showEventSentToClients(const QVariant &data, const QString &logText, int clients)
{
    const qint64 sentAt = QDateTime::currentMSecsSinceEpoch();
    m_trafficFeed->addMadeRows(clients, [data, logText, sentAt, clients] {
        const QString line = sentLine(data, logText, sentAt);
        QList<QStringList> lines;
        if (!line.isEmpty())
            lines = QList<QStringList>::fromVector(QVector<QStringList>(clients, QStringList{line}));
        return lines;
    });
}

// A page of a login list is one item of the feed: fifty clients taking
// their lists at once cost the window an item a page, not one a message.
void QWidgetMain::showListSentToClient(const QVector<QPair<QVariant, QString>> &messages)
{
    const qint64 sentAt = QDateTime::currentMSecsSinceEpoch();
    m_trafficFeed->addMadeRows(int(messages.size()), [messages, sentAt] {
        QList<QStringList> lines;
        lines.reserve(int(messages.size()));
        for (const auto &message : messages) {
            const QString line = sentLine(message.first, message.second, sentAt);
            if (!line.isEmpty())
                lines.append(QStringList{line});
        }
        return lines;
    });
}

// A message the catalogue lacks (a heartbeat) only moves its link's count:
// it is no event to show.
void QWidgetMain::slotShowEventLog(const QVariant &data)
{
    const CEvent event = CEvent::fromVariant(data);
    if (eventCatalog && !eventCatalog->contains(event))
        return;
    const QString name = isNamedLinkState(event) ? event.eventName
                         : eventCatalog                 ? eventCatalog->entry(event.eventCode).name
                                                        : QString();
    const QStringList cells = {event.eventGroup != 0 ? tr("设备事件") : tr("系统事件"),
                               CServerContext::controllerModelName(quint8(event.panelType & 0xFF)),
                               QString::number(event.panelId),
                               event.code,
                               name,
                               event.time,
                               QString::number(event.eventProperty)};
    m_receivedFeed->add(cells);
}

void QWidgetMain::showReceivedRows(const QList<QStringList> &rows)
{
    // Sorting is held while the cells go in, or each cell would be sorted
    // into a row of its own.
    tvLogReceiveList->setSortingEnabled(false);
    const int count = int(rows.size());
    tvLogReceiveList->model()->insertRows(0, count);
    for (int row = 0; row < count; ++row) {
        const QStringList &cells = rows.at(count - 1 - row);
        for (int column = 0; column < cells.size(); ++column)
            tvLogReceiveList->setItem(row, column, new QTableWidgetItem(cells.at(column)));
    }
    tvLogReceiveList->setSortingEnabled(true);
    if (tvLogReceiveList->rowCount() > kMaxViewRows)
        tvLogReceiveList->setRowCount(kMaxViewRows);
    tvLogReceiveList->setToolTip(rowCountTip(tvLogReceiveList->rowCount()));
}

void QWidgetMain::on_pbClear_clicked()
{
    m_trafficFeed->clear();
    m_receivedFeed->clear();
    logModel->clear();
    tvLogList->setToolTip(rowCountTip(0));
    tvLogReceiveList->setRowCount(0);
    tvLogReceiveList->setToolTip(rowCountTip(0));
}
