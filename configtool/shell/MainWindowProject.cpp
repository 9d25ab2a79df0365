// The project commands: new, open, close, save as, publish, exit, and the
// two steps through which the password prompt completes an opening.
#include "MainWindow.h"

#include "CConfig.h"
#include "CGlobal.h"
#include "CIODevice.h"
#include "CLinkageManager.h"
#include "CManagerController.h"
#include "COperationLog.h"
#include "CMessageSink.h"
#include "CPanelView.h"
#include "CProjectFile.h"
#include "DialogDBPassWord.h"
#include "DialogProject.h"
#include "QProject.h"
#include "TreeModel.h"
#include "TreeView.h"

#include <QCloseEvent>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSplitter>
#include <QStatusBar>

namespace {

bool runProjectDialog(QWidget *parent, QString *name, QString *description)
{
    DialogProject dialog(parent, nullptr);
    dialog.setWindowTitle(QObject::tr("新建工程"));
    dialog.exec();
    *name = dialog.projectName();
    *description = dialog.projectDescription();
    return !name->isEmpty();
}

QString chooseProjectFile(QWidget *parent)
{
    return QFileDialog::getOpenFileName(parent, QObject::tr("选择工程文件"),
                                        CConfig::instance()->applicationFolder() + QStringLiteral("/Projects"),
                                        QObject::tr("工程文件 (*.prj)"));
}

} // namespace

void MainWindow::notice(const QString &text)
{
    CMessageSink::information(this, tr("提示"), text, tr("OK"));
}

void MainWindow::unwireControllers()
{
    if (!m_pProject)
        return;
    for (CManagerController *controller : m_pProject->controllerManagers()) {
        for (CIODevice *transport : qAsConst(m_hashTransports)) {
            disconnect(transport, nullptr, controller, nullptr);
            disconnect(controller, nullptr, transport, nullptr);
        }
        disconnect(this, nullptr, controller, nullptr);
        disconnect(controller, nullptr, this, nullptr);
    }
}

void MainWindow::closeCurrentProject()
{
    storeHeldBackEdits();
    // The closed project's duplicate codes are no report of the next one,
    // and no command is left to act on a project that is gone.
    delete m_pInfoDock.data();
    m_listFailures.clear();
    enableActions({tr("&下载"), tr("&上传"), tr("&保存"), tr("&撤销"), tr("&联动公式"), tr("设备类型"),
                   tr("探测器脏度"), tr("同步组态"), tr("&导出"), tr("控制器记录"), tr("控制器背景"),
                   tr("发布控制器数据程序"), tr("&控制器分组"), tr("&检测重码")},
                  false);
    delete m_pTreeModel;
    m_pTreeModel = nullptr;
    if (m_pTreeView) {
        m_pTreeView->reset();
        m_pTreeView->setModel(nullptr);
    }
    if (m_pProject) {
        // The views, the hand-key picture and the formula store show or read
        // this project; those not placed in the splitter would stay behind.
        for (const QPointer<CPanelView> &view : qAsConst(m_mapViews))
            delete view.data();
        delete m_pBoardsView.data();
        delete m_pHandKeyWidget.data();
        m_pLinkageManager.reset();
        m_pCurrentView = nullptr;
        CGlobal::instance()->setProject(nullptr);
        delete m_pProject;
        m_pProject = nullptr;
        m_pZoneManager = nullptr;
        delete m_pVSplitter;
        m_pVSplitter = nullptr;
        m_mapViews.clear();
    }
}

void MainWindow::forgetProjectObjects()
{
    m_pZoneManager = nullptr;
    m_pCurrentController = nullptr;
    m_pCurrentManager = nullptr;
    m_mapViews.clear();
}

void MainWindow::showPasswordDialog(int mode, const QString &name, const QString &description)
{
    auto *dialog = new DialogDBPassWord(this, mode);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setArgs(name, description);
    // A prompt left without the right password opens nothing: the project
    // it guarded is dropped instead of staying open behind an empty window.
    if (mode != 2)
        connect(dialog, &QDialog::rejected, this, &MainWindow::discardUnverifiedProject);
    m_pPasswordDialog = dialog;
    dialog->show();
}

void MainWindow::discardUnverifiedProject()
{
    if (!m_pProject || m_pTreeModel)
        return;
    qDebug() << "project left without its password is closed";
    CGlobal::instance()->setProject(nullptr);
    delete m_pProject;
    m_pProject = nullptr;
    m_strProjectFile.clear();
}

void MainWindow::slotClosePrj()
{
    // What was edited and not saved is asked about while the project is open;
    // a value still in its cell editor is one of those edits.
    finishCellEdit();
    askSaveChanges();
    unwireControllers();
    closeCurrentProject();
    forgetEdits();
}

void MainWindow::slotNewPrj()
{
    QString name;
    QString description;
    const NewProjectPrompt prompt = m_newProjectPrompt ? m_newProjectPrompt : runProjectDialog;
    if (!prompt(this, &name, &description) || name.isEmpty())
        return;
    const QString projects = applicationFolder() + QStringLiteral("/Projects");
    QDir().mkpath(projects);
    if (!QProject::isProjectName(name)) {
        qWarning().noquote() << "new project name refused:" << name;
        return;
    }
    if (QFileInfo::exists(projects + QLatin1Char('/') + name)) {
        notice(tr("当前工程已经存在！"));
        return;
    }
    QDir(projects).mkdir(name);
    if (m_pProject) {
        finishCellEdit();
        askSaveChanges();
        forgetEdits();
        unwireControllers();
        closeCurrentProject();
        forgetProjectObjects();
    }
    const QString folder = projects + QLatin1Char('/') + name;
    m_pProject = new QProject(folder + QLatin1Char('/') + name, this);
    // A password prompt that completes by attaching reads the project from here.
    m_strProjectFile = folder + QLatin1Char('/') + name + QStringLiteral(".prj");
    m_nProjectType = CConfig::instance()->m_nControllerType;
    const CGlobal *global = CGlobal::instance();
    if (m_nProjectType == 240 && !global->passwordMatches) {
        showPasswordDialog(1, name, description);
        return;
    }
    if (m_nProjectType == 240 && global->configPassword.isEmpty()) {
        showPasswordDialog(3, name, description);
        return;
    }
    connect(this, &MainWindow::prjUpdate, m_pProject, &QProject::slotUpdate, Qt::UniqueConnection);
    emit prjUpdate(name);
    m_strProjectFolder = folder;
    CConfig *config = CConfig::instance();
    config->m_strProjectName = name;
    config->m_strProjectNote = description;
    config->saveProjectInfo(folder);
    config->reload(folder);
    CGlobal::instance()->setProject(m_pProject);
    createProjectTree();
    wireProject();
    loadZoneMap(false);
    createSplitters();
    buildCentralWidgets();
}

void MainWindow::slotOpenPrj()
{
    qDebug() << "MainWindow::slotOpenPrj()";
    const QString file = m_projectFileChooser ? m_projectFileChooser(this) : chooseProjectFile(this);
    if (file.isEmpty())
        return;
    if (!CProjectFile::isProjectFile(file, CConfig::instance()->m_nControllerType)) {
        CMessageSink::information(this, tr("提示"), tr("本软件无法打开该工程，请尝试用ZynCfg配置管理工具打开！"),
                                  tr("确定"));
        return;
    }
    if (m_pProject) {
        finishCellEdit();
        askSaveChanges();
        forgetEdits();
        unwireControllers();
        closeCurrentProject();
        forgetProjectObjects();
    }
    // The tree view and what is left of the right-hand side go with it.
    delete m_pHSplitter;
    m_pHSplitter = nullptr;
    m_pVSplitter = nullptr;
    m_pTreeView = nullptr;
    m_pProject = new QProject(file, this);
    m_strProjectFile = file;
    m_nProjectType = CConfig::instance()->m_nControllerType;
    if (m_nProjectType == 240) {
        const CGlobal *global = CGlobal::instance();
        if (!global->passwordMatches) {
            showPasswordDialog(1, m_pProject->projectBaseName(), QString());
            return;
        }
        if (global->configPassword.isEmpty()) {
            showPasswordDialog(3, m_pProject->projectBaseName(), QString());
            return;
        }
    }
    attachProject();
}

void MainWindow::attachProject()
{
    if (!m_pProject)
        return;
    connect(this, &MainWindow::prjUpdate, m_pProject, &QProject::slotUpdate, Qt::UniqueConnection);
    const QStringList parts = m_strProjectFile.split(QLatin1Char('/'));
    const QString fileName = parts.value(parts.size() - 1);
    const QString folderName = parts.value(parts.size() - 2);
    emit prjUpdate(folderName.left(fileName.section(QLatin1Char('.'), 0, 0).size()));
    m_strProjectFolder = m_strProjectFile.left(m_strProjectFile.lastIndexOf(QLatin1Char('/')));
    CConfig::instance()->reload(m_strProjectFolder);
    CGlobal::instance()->setProject(m_pProject);
    createProjectTree();
    wireProject();
    loadZoneMap(true);
    createSplitters();
    buildCentralWidgets();
    setEnabled(true);
    statusBar()->showMessage(tr("当前工程路径：") + m_pProject->projectPath());
}

void MainWindow::setupProject(QString name, const QString &description)
{
    if (!m_pProject)
        return;
    if (name.isEmpty())
        name = tr("新工程1");
    m_strProjectFolder = m_pProject->projectPath();
    m_nProjectType = CConfig::instance()->m_nControllerType;
    CProjectFile::writeMarker(m_strProjectFolder, name, m_nProjectType);
    if (!m_strProjectFolder.isEmpty())
        CProjectFile::writeLastProject(applicationFolder(), name);
    CConfig *config = CConfig::instance();
    config->reload(m_strProjectFolder);
    config->writeProjectInfo(name, description, m_strProjectFolder);
    CGlobal::instance()->setProject(m_pProject);
    createProjectTree();
    wireProject();
    loadZoneMap(false);
    createSplitters();
    if (!m_bActionsBuilt) {
        createActions();
        createToolBar();
        createStatusBar();
    }
    buildCentralWidgets();
}

void MainWindow::slotSavePrj()
{
    if (!m_pProject) {
        notice(tr("没有选中的工程！"));
        return;
    }
    // The definitions are stored as they are edited; saving the project
    // stores what the quiet save still holds back and checks them for
    // duplicate codes.
    if (CManager *edited = m_pEditedManager)
        edited->saveEdits();
    slotCheckDevice();
    startUndoAfresh();
}

void MainWindow::slotSaveAsPrj()
{
    if (!m_pProject) {
        notice(tr("没有选中的工程！"));
        return;
    }
    // The copy holds every edit made so far, and a copy saved is a save:
    // 撤销 never takes back what it holds.
    if (CManager *edited = m_pEditedManager)
        edited->saveEdits();
    connect(m_pProject, &QProject::savedAs, this, &MainWindow::startUndoAfresh, Qt::UniqueConnection);
    if (m_nProjectType != 240) {
        m_pProject->saveProjectAs();
        return;
    }
    if (CMessageSink::question(this, tr("提示"), tr("是否使用默认密码"), tr("Yes"), tr("No"), false)) {
        CGlobal::instance()->saveAsPassword = CGlobal::instance()->configPassword;
        m_pProject->saveProjectAs();
        return;
    }
    showPasswordDialog(2, m_pProject->projectBaseName(), QString());
}

void MainWindow::slotDescriptPrj()
{
    if (!m_pProject) {
        notice(tr("没有选中的工程！"));
        return;
    }
    connect(this, &MainWindow::prjDescript, m_pProject, &QProject::slotRelease, Qt::UniqueConnection);
    emit prjDescript();
}

void MainWindow::slotExportDateBase()
{
    if (m_pProject)
        m_pProject->exportDatabase(quint8(m_nSelectedController));
}

bool MainWindow::askExit()
{
    return CMessageSink::question(this, tr("提示"),
                                  tr("是否退出") + CConfig::instance()->m_strProgramName + QStringLiteral("?"),
                                  tr("Yes"), tr("No"), false);
}

void MainWindow::slotExitSystem()
{
    m_bExitConfirmed = askExit();
    if (m_bExitConfirmed)
        close();
}

// However the program is left, the edits of the open project are settled
// first, as closing the project settles them: a window that closed on an
// edit the quiet save still held back would lose it.
void MainWindow::closeEvent(QCloseEvent *event)
{
    const bool confirmed = m_bExitConfirmed || askExit();
    m_bExitConfirmed = false;
    if (confirmed && leaveProjectAtExit())
        event->accept();
    else
        event->ignore();
}

void MainWindow::endOnSignal(int signalNumber)
{
    qCDebug(lcOperation, "Signal %d: the configuration tool ends", signalNumber);
    // A save question on screen ends with the program's event loops, unanswered:
    // it stores, as the stop does.
    m_bStopping = true;
    finishCellEdit();
    storeHeldBackEdits();
    QCoreApplication::exit(0);
}

bool MainWindow::leaveProjectAtExit()
{
    if (!m_pProject)
        return true;
    finishCellEdit();
    askSaveChanges();
    return storeHeldBackEdits();
}
