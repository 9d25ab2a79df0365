// The window's actions, its tool bar and the small commands it runs itself.
#include "MainWindow.h"

#include "CConfig.h"
#include "CManager.h"
#include "CPanelView.h"
#include "CRowUndo.h"
#include "DialogConnMode.h"
#include "HelpAssistant.h"
#include "TreeView.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QToolBar>
#include <QToolButton>

namespace {

struct ActionRow
{
    const char *text;
    const char *tip;
    const char *icon;
    const char *member;
    bool enabled;
};

} // namespace

QAction *MainWindow::action(const QString &text) const
{
    return m_mapActions.value(text);
}

QAction *MainWindow::makeAction(const QString &text, const QString &tip, const QString &icon, bool enabled)
{
    auto *created = new QAction(QIcon(QStringLiteral(":/ico/Ico/") + icon), text, this);
    if (!tip.isEmpty())
        created->setStatusTip(tip);
    created->setEnabled(enabled);
    m_mapActions.insert(text, created);
    return created;
}

void MainWindow::enableActions(const QStringList &texts, bool enabled)
{
    for (const QString &text : texts) {
        if (QAction *found = action(text))
            found->setEnabled(enabled);
    }
}

void MainWindow::setActionsEnabled(bool enabled)
{
    enableActions({tr("同步组态"), tr("探测器脏度")}, enabled);
}

void MainWindow::createActions()
{
    // The slots of the commands that other parts of the tool bring are
    // connected by signature once the window has them.
    static const ActionRow rows[] = {
        {"&串口设置", "选择串口/设置波特率", "com.png", SLOT(slotComSet()), true},
        {"&模式设置", "选择单点模式/网络模式", "com.png", SLOT(slotConnMode()), true},
        {"&控制器分组", "控制器分组", "product.png", SLOT(slotGroupSet()), false},
        {"&下载", "下载定义到控制器中", "down.png", SLOT(slotDownLoad()), true},
        {"&上传", "从控制器中上传定义", "up.png", SLOT(slotUpLoad()), true},
        {"&撤销", "撤销上一操作", "undo.png", nullptr, true},
        {"&联动公式", "查看配置联动公式", "equation.png", SLOT(slotFormula()), true},
        {"设备类型", "设置设备类型", "devDef.png", SLOT(slotDevTypeSet()), true},
        {"探测器脏度", "获取探测器脏度", "devDef.png", SLOT(slotDetectorDirty()), true},
        {"同步组态", "同步图形组态", "pic.png", SLOT(slotSync()), false},
        {"&检测重码", "检测是否存在重码", "CheckDevice.png", SLOT(slotCheckDevice()), false},
        {"模拟器", "模拟器", "muldevs.bmp", SLOT(slotRunPanel()), true},
        {"&帮助", "帮助", "help.png", SLOT(slotHelp()), true},
        {"&退出系统", "退出系统", "door_out.png", SLOT(slotExitSystem()), true},
        {"&保存", "将定义保存到数据库中", "save.png", SLOT(slotSave()), true},
        {"&导出", "导出至Excel", "export_to_file.png", SLOT(slotExport2Excel()), false},
        {"控制器记录", "查看控制器操作记录", "bigSearch.png", SLOT(slotCurControllerRecord()), false},
        {"控制器背景", "设置控制器背景", "pic.png", SLOT(slotSetBackGroud()), false},
        {"&手动盘显示设置", "设置手动盘显示样式", "muldevs.bmp", SLOT(slotHandKeySet()), true},
    };
    for (const ActionRow &row : rows) {
        QAction *created = makeAction(tr(row.text), tr(row.tip), QLatin1String(row.icon), row.enabled);
        if (row.member && metaObject()->indexOfMethod(QMetaObject::normalizedSignature(row.member + 1)) >= 0)
            connect(created, SIGNAL(triggered()), this, row.member);
    }
    action(tr("&串口设置"))->setShortcut(QKeySequence(tr("Ctrl+T")));
    action(tr("&模式设置"))->setShortcut(QKeySequence(tr("Ctrl+C")));
    action(tr("&控制器分组"))->setShortcut(QKeySequence(tr("Ctrl+G")));
    action(tr("设备类型"))->setShortcut(QKeySequence(tr("Ctrl+Y")));
    // Ctrl+Y is the device types'; a key shared by two commands starts neither.
    action(tr("探测器脏度"))->setShortcut(QKeySequence(tr("Ctrl+D")));
    action(tr("模拟器"))->setShortcut(QKeySequence(tr("Ctrl+M")));
    action(tr("&帮助"))->setShortcut(QKeySequence::HelpContents);
    action(tr("&退出系统"))->setShortcut(QKeySequence(tr("Ctrl+W")));
    action(tr("控制器记录"))->setShortcut(QKeySequence(tr("Ctrl+R")));
    action(tr("&手动盘显示设置"))->setShortcut(QKeySequence(tr("Ctrl+P")));
    m_bActionsBuilt = true;
}

void MainWindow::createToolBar()
{
    m_nProjectType = CConfig::instance()->m_nControllerType;
    struct ProjectRow
    {
        const char *text;
        const char *icon;
        QKeySequence key;
        void (MainWindow::*slot)();
    };
    // Every project command is in the menu, each with a key of its own: the
    // standard Save key saves the project, the data-program export has its own.
    static const ProjectRow projectRows[] = {
        {"新建工程", "newprj.ico", QKeySequence(QKeySequence::New), &MainWindow::slotNewPrj},
        {"打开工程", "open.png", QKeySequence(QKeySequence::Open), &MainWindow::slotOpenPrj},
        {"保存工程", "saveprj.ico", QKeySequence(QKeySequence::Save), &MainWindow::slotSavePrj},
        {"另存工程", "export.ico", QKeySequence(QKeySequence::SelectAll), &MainWindow::slotSaveAsPrj},
        {"发布工程", "export_to_file.png", QKeySequence(QKeySequence::Refresh), &MainWindow::slotDescriptPrj},
        {"发布控制器数据程序", "export_to_file.png", QKeySequence(Qt::CTRL + Qt::Key_E),
         &MainWindow::slotExportDateBase},
        // The standard Close key is Ctrl+W here, which leaves the program.
        {"关闭工程", "delprj.ico", QKeySequence(Qt::CTRL + Qt::Key_F4), &MainWindow::slotClosePrj},
    };
    m_pProjectMenu = new QMenu(this);
    for (const ProjectRow &row : projectRows) {
        QAction *created = makeAction(tr(row.text), QString(), QLatin1String(row.icon), true);
        created->setShortcut(row.key);
        connect(created, &QAction::triggered, this, row.slot);
        m_pProjectMenu->addAction(created);
    }
    m_pProjectMenu->addSeparator();
    m_pProjectMenu->addAction(action(tr("控制器记录")));
    // Shortcuts act only for actions the window holds; the menu is a tool
    // button's, so the window takes them too.
    addActions(m_pProjectMenu->actions());
    action(tr("&模式设置"))->setEnabled(false);

    m_pToolBar = addToolBar(QStringLiteral("Main"));
    m_pToolBar->setObjectName(QStringLiteral("Main"));
    m_pToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    auto addMenuButton = [this](const QString &text, const QString &icon, QMenu *menu) {
        auto *button = new QToolButton(this);
        button->setToolTip(text);
        button->setText(text);
        button->setIcon(QIcon(icon));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        // The button has no command of its own: a press anywhere on it opens
        // the menu, not only on its arrow.
        button->setPopupMode(QToolButton::InstantPopup);
        button->setMenu(menu);
        m_pToolBar->addWidget(button);
        m_pToolBar->addSeparator();
    };
    addMenuButton(tr("工程管理"), QStringLiteral(":/ico/Ico/Unit.png"), m_pProjectMenu);
    m_pToolBar->addAction(action(tr("发布工程")));
    m_pToolBar->addAction(action(tr("控制器记录")));
    m_pToolBar->addSeparator();
    m_pSettingsMenu = new QMenu(this);
    if (m_nProjectType == 250)
        m_pSettingsMenu->addAction(action(tr("&串口设置")));
    else if (m_nProjectType == 240)
        m_pSettingsMenu->addAction(action(tr("&模式设置")));
    addMenuButton(tr("系统设置"), QStringLiteral(":/ico/Ico/sconfig.png"), m_pSettingsMenu);
    if (m_nProjectType == 240) {
        m_pToolBar->addAction(action(tr("&控制器分组")));
        m_pToolBar->addSeparator();
    }
    m_pToolBar->addAction(action(tr("&下载")));
    m_pToolBar->addAction(action(tr("&上传")));
    // The start-up picture of the selected controller, of either family,
    // also where the project tree offers no entry for it.
    for (const char *text : {"&撤销", "&联动公式", "设备类型", "探测器脏度", "同步组态", "控制器背景", "&检测重码",
                             "模拟器", "&帮助", "&退出系统"}) {
        m_pToolBar->addSeparator();
        m_pToolBar->addAction(action(tr(text)));
    }
}

void MainWindow::slotSetToolBar(bool enabled)
{
    if (m_bOpenedAtStart)
        setActionsEnabled(enabled);
}

void MainWindow::slotConnMode()
{
    auto *dialog = new DialogConnMode(this);
    if (m_pTreeView)
        connect(dialog, &DialogConnMode::refreshView, m_pTreeView, &TreeView::refresshTopTree,
                Qt::UniqueConnection);
    connect(dialog, &DialogConnMode::setToolBar, this, &MainWindow::slotSetToolBar, Qt::UniqueConnection);
    dialog->exec();
}

void MainWindow::slotHelp()
{
    m_pHelpAssistant->showDocumentation(QStringLiteral("index.htm"));
}

void MainWindow::slotRunPanel()
{
    const QString program = CConfig::instance()->m_nControllerType == 240 ? QStringLiteral("AORVXPanel/KorPanel.exe")
                                                                          : QStringLiteral("KorSeriesPanel/KorPanel.exe");
    // Started by its path relative to the working folder, never searched for.
    if (QFileInfo(program).isExecutable())
        QProcess::startDetached(QFileInfo(program).absoluteFilePath(), {});
}

void MainWindow::slotSave()
{
    if (CManager *edited = m_pEditedManager)
        edited->saveEdits();
    if (m_pCurrentManager)
        m_pCurrentManager->submitModel();
    startUndoAfresh();
}

// Saved or downloaded work is never taken back by 撤销.
void MainWindow::startUndoAfresh()
{
    CRowUndo::startAfresh();
    receiveUnDoEvent(false);
}

void MainWindow::slotUndo()
{
    takeBackEdits();
}

void MainWindow::slotLoad()
{
}

void MainWindow::slotReLoad()
{
}
