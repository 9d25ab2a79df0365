#include "MainWindow.h"

#include "CAlignment.h"
#include "CCommandAddDevice.h"
#include "CCommandDelDevice.h"
#include "CCommandMoveDevice.h"
#include "CDevice.h"
#include "CDeviceCode.h"
#include "CDeviceContainer.h"
#include "CDeviceGraphicItem.h"
#include "CDeviceList.h"
#include "CDeviceTextItem.h"
#include "CDialogCheck.h"
#include "CDialogCustomSize.h"
#include "CDialogFields.h"
#include "CGlobal.h"
#include "CHelpViewer.h"
#include "CItemView.h"
#include "CLayoutFile.h"
#include "CMessageSink.h"
#include "CProject.h"
#include "CProjectFiles.h"
#include "CProjectWidget.h"
#include "CSceneBuilder.h"
#include "CUserChoices.h"
#include "CWidgetDevices.h"
#include "CZone.h"
#include "DialogMergeProject.h"
#include "QDeviceList.h"
#include "Folder.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QKeyEvent>
#include <QGraphicsScene>
#include <QMenu>
#include <QPainter>
#include <QPrinter>
#include <QSaveFile>
#include <QSplitter>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

MainWindow *theMainWindow = nullptr;

namespace {

const int kAllEntries = -10000;
const int kDirectPanels = 101;
const int kDisplayPanels = 102;
const int kDisplayPanelType = 40;

QString windowTitleOf(int projectKind)
{
    switch (projectKind) {
    case 1: case 2: return QStringLiteral("TavoMap 图形组态工具");
    case 3: return QStringLiteral("ZynLumo Graphic Designer");
    case 4: return QStringLiteral("Malvo图形组态工具");
    default: return QStringLiteral("Graphic Designer");
    }
}

QGraphicsScene *blueScene(QObject *parent)
{
    auto *scene = new QGraphicsScene(parent);
    scene->setBackgroundBrush(CSceneBuilder::canvasColor());
    return scene;
}

} // namespace

void MainWindow::registerResources()
{
    // Compiled into this static library: found only once registered.
    Q_INIT_RESOURCE(designer);
}

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    registerResources();
    buildForm();
    m_pHelp.reset(new CHelpViewer(CGlobal::instance()->m_strApplicationDir, QStringLiteral("help/ZynTavoMaphelp.qhc"),
                                  QStringLiteral("qthelp://Zyn.ZynTavoMap.help/doc/"), tr("ZynTavoMap图形组态工具")));
    m_pCurrentTreeItem = nullptr;
    theMainWindow = this;
    setCurrent(this);
    buildPanes();
    connectActions();
    action(QStringLiteral("actionRedo"))->setEnabled(false);
    action(QStringLiteral("actionUndo"))->setEnabled(false);
    for (const char *name : {"actionZoneZOUT", "actionZoneZIN", "actionZoneDrag"})
        action(QLatin1String(name))->setChecked(false);
    QTimer::singleShot(0, this, SLOT(SingleTimerOut()));
}

MainWindow::~MainWindow()
{
    if (CLayoutShell::current() == this)
        setCurrent(nullptr);
    // The palette's records go with the list; the canvas must not keep
    // showing a scene of a project that is freed with the window.
    m_pView->setScene(nullptr);
}

QAction *MainWindow::action(const QString &objectName) const
{
    return findChild<QAction *>(objectName);
}

QAction *MainWindow::formAction(const char *name, const QString &text, const char *icon)
{
    auto *created = new QAction(QIcon(QLatin1String(icon)), text, this);
    created->setObjectName(QLatin1String(name));
    created->setToolTip(text);
    return created;
}

QToolBar *MainWindow::formToolBar(const char *name, const QString &title)
{
    auto *bar = new QToolBar(title, this);
    bar->setObjectName(QLatin1String(name));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    addToolBar(Qt::TopToolBarArea, bar);
    return bar;
}

QToolButton *MainWindow::dropDownButton(const QString &text, const char *icon, const QList<QAction *> &entries)
{
    auto *button = new QToolButton(this);
    button->setText(text);
    button->setToolTip(text);
    button->setIcon(QIcon(QLatin1String(icon)));
    auto *menu = new QMenu(this);
    menu->addActions(entries);
    button->setMenu(menu);
    button->setPopupMode(QToolButton::MenuButtonPopup);
    return button;
}

void MainWindow::buildForm()
{
    resize(944, 642);
    QFont formFont = font();
    formFont.setPointSize(10);
    setFont(formFont);
    setContextMenuPolicy(Qt::NoContextMenu);
    setWindowTitle(QStringLiteral("MainWindow"));

    QAction *alignTop = formAction("actionAlignTop", tr("顶部对齐"), ":/toolbar/align_top.svg");
    QAction *alignLeft = formAction("actionAlignLeft", tr("左边对齐"), ":/toolbar/align_left.svg");
    QAction *alignBottom = formAction("actionAlignBottom", tr("底部对齐"), ":/toolbar/align_bottom.svg");
    QAction *alignRight = formAction("actionAlignRight", tr("右边对齐"), ":/toolbar/align_right.svg");
    QAction *middleV = formAction("actionAlignMiddleV", tr("纵向中间对齐"), ":/toolbar/align_middle_v.svg");
    QAction *middleH = formAction("actionAlignMiddleH", tr("横向中间对齐"), ":/toolbar/align_middle_h.svg");
    QAction *eqWidth = formAction("actionEqWidth", tr("等宽"), ":/toolbar/equal_width.svg");
    QAction *eqHeight = formAction("actionEqHeight", tr("等高"), ":/toolbar/equal_height.svg");
    QAction *eqWH = formAction("actionEqWH", tr("等宽等高"), ":/toolbar/equal_size.svg");
    formAction("actionProjectNew", tr("新建工程"), ":/toolbar/project_new.svg");
    QAction *open = formAction("actionProjectOpen", tr("打开工程"), ":/toolbar/project_open.svg");
    QAction *save = formAction("actionProjectSave", tr("保存工程"), ":/toolbar/project_save.svg");
    QAction *publish = formAction("actionProjectPublish", tr("发布工程"), ":/toolbar/project_publish.svg");
    QAction *close = formAction("actionProjectDelete", tr("关闭工程"), ":/toolbar/project_close.svg");
    QAction *zoneNew = formAction("actionZoneNew", tr("新建分区"), ":/toolbar/zone_new.svg");
    QAction *zoneDelete = formAction("actionZoneDelete", tr("删除分区"), ":/toolbar/zone_delete.svg");
    QAction *zonePrint = formAction("actionZonePrint", tr("打印分区"), ":/toolbar/zone_print.svg");
    QAction *find = formAction("actionDeviceFind", tr("查找设备"), ":/toolbar/device_find.svg");
    QAction *undo = formAction("actionUndo", tr("撤销"), ":/toolbar/undo.svg");
    QAction *redo = formAction("actionRedo", tr("恢复"), ":/toolbar/redo.svg");
    QAction *saveAs = formAction("actionProjectSaveAs", tr("另存工程"), ":/toolbar/project_save_as.svg");
    QAction *drag = formAction("actionZoneDrag", tr("拖动"), ":/toolbar/hand.svg");
    QAction *zoomIn = formAction("actionZoneZIN", tr("放大"), ":/toolbar/zoom_in.svg");
    QAction *zoomOut = formAction("actionZoneZOUT", tr("缩小"), ":/toolbar/zoom_out.svg");
    QAction *text = formAction("actionZoneText", tr("插入文字"), ":/toolbar/insert_text.svg");
    QAction *deleteDevice = formAction("actionDeleteDevice", tr("删除设备"), ":/toolbar/device_delete.svg");
    QAction *realSize = formAction("actionRealSize", tr("实际大小"), ":/toolbar/real_size.svg");
    QAction *about = formAction("actionAbout", tr("关于"), ":/toolbar/about.svg");
    QAction *merge = formAction("actionProjectMerge", tr("合并工程"), ":/toolbar/project_merge.svg");
    merge->setToolTip(QString());
    QAction *line = formAction("actionAddLine", tr("插入直线"), ":/toolbar/insert_line.svg");
    QAction *folder = formAction("actionAddFolder", tr("添加文件夹"), ":/toolbar/folder_new.svg");
    undo->setShortcut(QKeySequence(tr("Ctrl+Z")));
    redo->setShortcut(QKeySequence(tr("Ctrl+Y")));
    for (QAction *checkable : {drag, zoomIn, zoomOut, text, line, folder})
        checkable->setCheckable(true);
    about->setVisible(false);
    folder->setVisible(false);

    QToolBar *projectBar = formToolBar("projectToolBar", tr("工程"));
    projectBar->addAction(save);
    projectBar->addSeparator();
    QToolBar *mainBar = formToolBar("mainToolBar", tr("系统"));
    mainBar->setIconSize(QSize(24, 24));
    mainBar->addActions({folder, zoneNew, zoneDelete, zonePrint});
    mainBar->addSeparator();
    mainBar->addActions({find, undo, redo});
    QToolBar *zoneBar = formToolBar("zoneToolBar", tr("分区"));
    zoneBar->addActions({drag, zoomIn, zoomOut, realSize});
    zoneBar->addSeparator();
    zoneBar->addAction(text);
    zoneBar->addAction(about);
    // The alignment tools take a row of their own: in one row with the rest
    // the last tools went behind the overflow button at the default size.
    QToolBar *editBar = formToolBar("editToolBar", tr("编辑"));
    insertToolBarBreak(editBar);
    editBar->addActions({alignTop, alignLeft, alignRight, alignBottom, middleV, middleH});
    editBar->addSeparator();
    editBar->addActions({eqWidth, eqHeight, eqWH});
    editBar->addSeparator();
    editBar->addAction(deleteDevice);
    editBar->addSeparator();
    for (QToolBar *bar : {mainBar, editBar, zoneBar})
        bar->setContextMenuPolicy(Qt::NoContextMenu);

    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralWidget"));
    setCentralWidget(central);
    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("statusBar"));
    setStatusBar(status);

    const QList<QAction *> sizes = {new QAction(tr("小(8 Pixel)"), this), new QAction(tr("中(16 Pixel)"), this),
                                    new QAction(tr("大(32 Pixel)"), this), new QAction(tr("定制大小..."), this)};
    const char *const sizeSlots[] = {SLOT(actionSlotISSmall()), SLOT(actionSlotISMiddle()), SLOT(actionSlotISLarge()),
                                     SLOT(actionSlotISCustom())};
    for (int index = 0; index < sizes.size(); ++index)
        connect(sizes.at(index), SIGNAL(triggered()), this, sizeSlots[index]);
    editBar->addWidget(dropDownButton(tr("设备图标大小"), ":/toolbar/symbol_size.svg", sizes));
    projectBar->addWidget(dropDownButton(tr("工程管理"), ":/toolbar/project_manage.svg",
                                         {open, save, merge, saveAs, publish, close}));
}

QAction *MainWindow::contextAction(const QString &text, const char *slot)
{
    auto *created = new QAction(text, this);
    connect(created, SIGNAL(triggered()), this, slot);
    return created;
}

void MainWindow::buildPanes()
{
    auto *box = new QVBoxLayout(centralWidget());
    box->setContentsMargins(0, 0, 0, 0);
    auto *splitter = new QSplitter(Qt::Horizontal, centralWidget());
    splitter->setMinimumWidth(300);
    box->addWidget(splitter);

    auto *left = new QWidget(splitter);
    auto *leftBox = new QVBoxLayout(left);
    leftBox->setContentsMargins(0, 0, 0, 0);
    auto *leftSplitter = new QSplitter(Qt::Vertical, left);
    leftBox->addWidget(leftSplitter);
    m_pTreeWidget = new CProjectWidget;
    leftSplitter->addWidget(m_pTreeWidget);
    auto *devices = new CWidgetDevices;
    leftSplitter->addWidget(devices);
    m_pView = new CDeviceContainer(splitter);
    splitter->addWidget(left);
    splitter->addWidget(m_pView);
    splitter->setSizes({250, 650});

    m_pDefaultScene = blueScene(this);
    m_pView->setDragMode(QGraphicsView::NoDrag);
    m_pView->setOptimizationFlag(QGraphicsView::DontSavePainterState);
    m_pView->setViewportUpdateMode(QGraphicsView::SmartViewportUpdate);
    m_pView->setRenderHint(QPainter::Antialiasing);
    m_pView->setScene(m_pDefaultScene);
    connect(m_pView, SIGNAL(myMousePressEvent(QMouseEvent*)), this, SLOT(zoneViewMousePress(QMouseEvent*)));

    m_pCtrlCombo = devices->controllerCombo();
    m_pLoopCombo = devices->loopCombo();
    m_pZoneCombo = devices->zoneCombo();
    m_pTypeCombo = devices->typeCombo();
    m_pDeviceList = devices->deviceList();
    m_pTreeWidget->setHeaderHidden(true);
    m_pTreeWidget->setSelectionBehavior(QAbstractItemView::SelectItems);
    connect(m_pTreeWidget, SIGNAL(myContextMenuEvent(QTreeWidgetItem*,QContextMenuEvent*)), this,
            SLOT(rightClicked(QTreeWidgetItem*,QContextMenuEvent*)));
    connect(m_pTreeWidget, SIGNAL(itemClicked(QTreeWidgetItem*,int)), this, SLOT(treeClicked(QTreeWidgetItem*,int)));
    m_pTreeWidget->installEventFilter(this);
    connect(m_pView, SIGNAL(myDeleteDeive()), this, SLOT(actionSlotDeviceDelete()));

    m_projectMenuActions = {contextAction(tr("编辑工程"), SLOT(editProject())),
                            contextAction(tr("添加分区"), SLOT(addZone())),
                            contextAction(tr("批量添加分区"), SLOT(batchAddZone()))};
    m_zoneMenuActions = {contextAction(tr("编辑分区"), SLOT(editZone())), contextAction(tr("删除分区"), SLOT(deleteTreeItem()))};
    m_folderMenuActions = {contextAction(tr("添加分区"), SLOT(FolderAddZone())),
                           contextAction(tr("编辑文件夹"), SLOT(editFolder()))};
    m_pActionContinuous = new QAction(tr("鼠标单击连续布点模式"), this);
    m_pActionContinuous->setCheckable(true);
    m_pActionShowTip = contextAction(tr("显示设备信息"), SLOT(actionSlotShowTip()));
    m_pCanvasMenu = new QMenu(this);
    m_pCanvasMenu->addAction(m_pActionContinuous);
    m_pCanvasMenu->addAction(m_pActionShowTip);
    QMenu *zoomMenu = m_pCanvasMenu->addMenu(tr("缩放"));
    for (auto zoom : {std::make_pair("X1", SLOT(actionSlotZoneZoom1())), std::make_pair("X1.5", SLOT(actionSlotZoneZoom15())),
                      std::make_pair("X2", SLOT(actionSlotZoneZoom2())), std::make_pair("X2.5", SLOT(actionSlotZoneZoom25())),
                      std::make_pair("X3", SLOT(actionSlotZoneZoom3()))})
        zoomMenu->addAction(contextAction(QLatin1String(zoom.first), zoom.second));
}

QMenu *MainWindow::treeMenu(int kind)
{
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (kind == CItemView::ProjectKind)
        menu->addActions(m_projectMenuActions);
    else if (kind == CItemView::FolderKind)
        menu->addActions(m_folderMenuActions);
    else if (kind == CItemView::ZoneKind)
        menu->addActions(m_zoneMenuActions);
    return menu;
}

void MainWindow::connectActions()
{
    static const std::pair<const char *, const char *> wiring[] = {
        {"actionProjectOpen", SLOT(actionSlotProjectOpen())},   {"actionProjectSave", SLOT(actionSlotProjectSave())},
        {"actionProjectDelete", SLOT(actionSlotProjectClose())}, {"actionUndo", SLOT(actionSlotProjectUndo())},
        {"actionRedo", SLOT(actionSlotProjectRedo())},           {"actionZoneDrag", SLOT(actionSlotZoneDrag())},
        {"actionZoneZIN", SLOT(actionSlotZoneZoomIn())},         {"actionZoneZOUT", SLOT(actionSlotZoneZoomOut())},
        {"actionRealSize", SLOT(actionSlotRealSize())},         {"actionZoneText", SLOT(actionSlotZoneText())},
        {"actionDeleteDevice", SLOT(actionSlotDeviceDelete())}, {"actionZoneNew", SLOT(actionSlotZoneNew())},
        {"actionZoneDelete", SLOT(actionSlotZoneDelete())},     {"actionAddFolder", SLOT(actionSlotNewFolder())},
        {"actionAlignLeft", SLOT(actionSlotEditAlignLeft())},   {"actionAlignTop", SLOT(actionSlotEditAlignTop())},
        {"actionAlignBottom", SLOT(actionSlotEditAlignBottom())}, {"actionAlignRight", SLOT(actionSlotEditAlignRight())},
        {"actionAlignMiddleV", SLOT(actionSlotEditMiddleV())},  {"actionAlignMiddleH", SLOT(actionSlotEditMiddleH())},
        {"actionEqWidth", SLOT(actionSlotEditEQW())},           {"actionEqHeight", SLOT(actionSlotEditEQH())},
        {"actionEqWH", SLOT(actionSlotEditEQWH())},             {"actionProjectPublish", SLOT(actionSlotProjectPublish())},
        {"actionProjectSaveAs", SLOT(actionSlotProjectExport())}, {"actionProjectMerge", SLOT(actionSlotProjectMerge())},
        {"actionDeviceFind", SLOT(actionSlotDeviceFind())},     {"actionZonePrint", SLOT(actionSlotZonePrint())},
        {"actionAbout", SLOT(actionSlotAbout())}};
    for (const auto &entry : wiring)
        connect(action(QLatin1String(entry.first)), SIGNAL(triggered()), this, entry.second);
}

int MainWindow::controllerTypeOf(int controllerNumber)
{
    return CGlobal::instance()->m_hashControllerType.value(controllerNumber, 0);
}

// ---- the canvas shell ----

void MainWindow::prepareCanvas(QTreeWidgetItem *pageNode)
{
    m_pView->resetTransform();
    m_pView->setDragMode(QGraphicsView::RubberBandDrag);
    m_pView->m_pCurrentTreeItem = pageNode;
    uncheckTools(nullptr);
}

void MainWindow::showScene(QGraphicsScene *scene)
{
    m_pView->setScene(scene);
}

void MainWindow::setUndoActions(bool canUndo, bool canRedo)
{
    action(QStringLiteral("actionUndo"))->setEnabled(canUndo);
    action(QStringLiteral("actionRedo"))->setEnabled(canRedo);
}

CDevice *MainWindow::paletteRecord(const QString &deviceNumber)
{
    return m_pDeviceList->record(deviceNumber);
}

CDevice *MainWindow::takePaletteRecord()
{
    return m_pDeviceList->takeCurrentRecord();
}

void MainWindow::refreshPalette()
{
    SelectDevices(-1, -1, -1, -1);
}

bool MainWindow::continuousPlacement() const
{
    if (!m_pActionContinuous->isChecked())
        return false;
    for (const char *name : {"actionZoneDrag", "actionZoneZIN", "actionZoneZOUT"}) {
        if (action(QLatin1String(name))->isChecked())
            return false;
    }
    return true;
}

void MainWindow::showItem(CItemView *item)
{
    showItem(item, nullptr);
}

void MainWindow::showItem(CItemView *item, CDevice *device)
{
    if (!item)
        return;
    action(QStringLiteral("actionZoneDrag"))->setChecked(false);
    setUndoActions(item->m_undoStack.canUndo(), item->m_undoStack.canRedo());
    item->buildScene(device);
}

void MainWindow::setCurrentNode(QTreeWidgetItem *node)
{
    m_pCurrentTreeItem = node;
    m_pView->m_pCurrentTreeItem = node;
}

CItemView *MainWindow::currentItem() const
{
    return CItemView::fromTreeItem(m_pCurrentTreeItem);
}

// ---- the tree ----

void MainWindow::treeClicked(QTreeWidgetItem *item, int column)
{
    Q_UNUSED(column)
    if (!item)
        return;
    setCurrentNode(item);
    qDebug() << "treeClicked itemType" << CItemView::kindOfTreeItem(item);
    showItem(CItemView::fromTreeItem(item), nullptr);
}

void MainWindow::rightClicked(QTreeWidgetItem *item, QContextMenuEvent *event)
{
    if (!item)
        return;
    m_pCurrentTreeItem = item;
    treeMenu(CItemView::kindOfTreeItem(item))->popup(event->globalPos());
}

void MainWindow::editProject()
{
    CItemView *item = currentItem();
    if (!item || CItemView::kindOfTreeItem(m_pCurrentTreeItem) != CItemView::ProjectKind) {
        inform(tr("请选择要编辑的工程"));
        return;
    }
    item->editItem();
    showItem(item, nullptr);
}

void MainWindow::editZone()
{
    CItemView *item = currentItem();
    if (!item || CItemView::kindOfTreeItem(m_pCurrentTreeItem) != CItemView::ZoneKind) {
        inform(tr("请选择要编辑的分区"));
        return;
    }
    static_cast<CZone *>(item)->editZone(nullptr);
}

void MainWindow::editFolder()
{
    CItemView *item = currentItem();
    if (!item || CItemView::kindOfTreeItem(m_pCurrentTreeItem) != CItemView::FolderKind) {
        inform(tr("请选择要编辑的文件夹"));
        return;
    }
    item->editItem();
}

void MainWindow::addFolder()
{
    if (CGlobal::instance()->m_listProjects.isEmpty()) {
        inform(tr("请创建工程"));
        return;
    }
    auto *folder = new Folder(QString());
    folder->editItem();
    if (folder->name().isEmpty())
        delete folder;
}

void MainWindow::addZone()
{
    if (CGlobal::instance()->m_listProjects.isEmpty()) {
        inform(tr("请创建工程"));
        return;
    }
    CItemView *current = currentItem();
    CItemView *folder = current && current->m_nType == CItemView::FolderKind ? current : nullptr;
    auto *zone = new CZone(QString());
    zone->editZone(folder);
    if (zone->name().isEmpty()) {
        delete zone;
        return;
    }
    m_pTreeWidget->setCurrentItem(zone->m_pTreeItem);
    treeClicked(zone->m_pTreeItem, 0);
}

void MainWindow::FolderAddZone()
{
    addZone();
}

void MainWindow::actionSlotZoneNew() { addZone(); }
void MainWindow::actionSlotNewFolder() { addFolder(); }
void MainWindow::actionSlotZoneDelete() { deleteTreeItem(); }

QString MainWindow::batchZoneName(const QString &picture)
{
    // A picture name the dialogs would refuse is refused here too: the
    // layout file and the published copies name the picture.
    if (CDialogFields::pictureNameForbidden(picture)) {
        inform(tr("文件名不能包含:") + CDialogFields::forbiddenCharacters());
        return QString();
    }
    const QString zoneName = picture.left(picture.size() - 4);
    for (const CZone *zone : CGlobal::instance()->m_listProjects.first()->m_listZones) {
        if (zone->name() == zoneName) {
            inform(tr("此分区名已经存在"));
            return QString();
        }
    }
    return zoneName;
}

void MainWindow::batchAddZone()
{
    CGlobal *global = CGlobal::instance();
    if (global->m_listProjects.isEmpty()) {
        inform(tr("请创建工程"));
        return;
    }
    const QStringList files = CUserChoices::current()->chooseFiles(tr("选择背景图片"), global->m_strApplicationDir, QString());
    CProject *project = global->m_listProjects.first();
    for (const QString &file : files) {
        const QString picture = QFileInfo(file).fileName();
        const QString zoneName = batchZoneName(picture);
        if (zoneName.isEmpty())
            return;
        auto *zone = new CZone(zoneName);
        zone->m_strPicPath = picture;
        const QString copy = global->m_strProjectDir + QLatin1Char('/') + picture;
        if (!QFileInfo::exists(copy) && !QFile::copy(file, copy))
            qWarning().noquote() << "picture not copied into the project:" << file;
        zone->m_nWidth = project->m_nProjectWidth;
        zone->m_nHeight = project->m_nProjectHeight;
        project->addItem(zone);
        if (project->m_pTreeItem->treeWidget())
            project->m_pTreeItem->setExpanded(true);
        global->m_bModified = true;
        m_pTreeWidget->setCurrentItem(zone->m_pTreeItem);
        treeClicked(zone->m_pTreeItem, 0);
    }
}

void MainWindow::deleteTreeItem()
{
    QTreeWidgetItem *node = m_pCurrentTreeItem;
    CItemView *item = currentItem();
    if (!node || !item || node->data(2, Qt::UserRole).toInt() != 0) {
        inform(tr("请选择要删除的分区或目录"));
        return;
    }
    CMessageSink::Message message;
    message.icon = CMessageSink::Information;
    message.title = tr("提示");
    message.text = tr("确认删除吗?");
    message.buttons = QStringList{tr("是"), tr("否")};
    message.defaultButton = 1;
    if (CMessageSink::show(this, message) != 0)
        return;
    m_pView->m_pCurrentTreeItem = nullptr;
    QTreeWidgetItem *parent = node->parent();
    item->removeFromProject();
    m_pCurrentTreeItem = nullptr;
    m_pTreeWidget->setCurrentItem(parent);
    treeClicked(parent, 0);
    CGlobal::instance()->m_bModified = true;
    SelectDevices(-1, -1, -1, -1);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_pTreeWidget || event->type() != QEvent::KeyRelease)
        return QMainWindow::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->modifiers() != Qt::ControlModifier || (key->key() != Qt::Key_Q && key->key() != Qt::Key_W))
        return QMainWindow::eventFilter(watched, event);
    QTreeWidgetItem *current = m_pTreeWidget->currentItem();
    QTreeWidgetItem *next = nullptr;
    if (current)
        next = key->key() == Qt::Key_Q ? m_pTreeWidget->itemBelow(current) : m_pTreeWidget->itemAbove(current);
    if (!next)
        return false;
    m_pTreeWidget->setCurrentItem(next);
    setCurrentNode(next);
    showItem(CItemView::fromTreeItem(next), nullptr);
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::attachMergedItems()
{
    resetPlaceholderScene();
    m_pCurrentScene = nullptr;
    m_pView->setDragMode(QGraphicsView::NoDrag);
    action(QStringLiteral("actionZoneDrag"))->setChecked(false);
    if (m_pDeviceList->topLevelItemCount() > 0)
        SelectCtrolller(0);
    setCurrentNode(nullptr);
    for (CProject *project : CGlobal::instance()->m_listProjects) {
        for (Folder *folder : qAsConst(project->m_listFolders)) {
            if (folder->m_pTreeItem)
                continue;
            folder->makeTreeItem();
            project->m_pTreeItem->addChild(folder->m_pTreeItem);
            project->m_pTreeItem->setExpanded(true);
            folder->buildChildren();
            folder->m_pTreeItem->setExpanded(true);
        }
        for (CItemView *zone : qAsConst(project->m_listItems)) {
            if (zone->m_pTreeItem)
                continue;
            zone->m_pProject = project;
            if (!project->m_listZones.contains(static_cast<CZone *>(zone)))
                project->m_listZones.append(static_cast<CZone *>(zone));
            zone->makeTreeItem();
            project->m_pTreeItem->addChild(zone->m_pTreeItem);
            project->m_pTreeItem->setExpanded(true);
        }
    }
}

// ---- canvas tools ----

void MainWindow::uncheckTools(QAction *except)
{
    for (const char *name : {"actionZoneDrag", "actionZoneZIN", "actionZoneZOUT"}) {
        QAction *tool = action(QLatin1String(name));
        if (tool != except)
            tool->setChecked(false);
    }
}

bool MainWindow::requireCurrentItem()
{
    if (!m_pCurrentTreeItem) {
        inform(tr("请选择要操作的分区"));
        return false;
    }
    if (!currentItem()) {
        inform(tr("请选择要操作的树形节点！"));
        return false;
    }
    return true;
}

void MainWindow::actionSlotProjectUndo()
{
    if (!requireCurrentItem())
        return;
    CItemView *item = currentItem();
    if (item->m_undoStack.canUndo())
        item->m_undoStack.undo();
    setUndoActions(item->m_undoStack.canUndo(), item->m_undoStack.canRedo());
}

void MainWindow::actionSlotProjectRedo()
{
    if (!requireCurrentItem())
        return;
    CItemView *item = currentItem();
    if (item->m_undoStack.canRedo())
        item->m_undoStack.redo();
    setUndoActions(item->m_undoStack.canUndo(), item->m_undoStack.canRedo());
}

void MainWindow::setZoom(double factor)
{
    m_pView->resetTransform();
    m_pView->scale(factor, factor);
}

void MainWindow::zoomStep(double factor)
{
    m_pView->scaleView(factor);
}

void MainWindow::actionSlotRealSize()
{
    if (!requireCurrentItem())
        return;
    uncheckTools(nullptr);
    m_pView->setDragMode(QGraphicsView::RubberBandDrag);
    m_pView->viewport()->setCursor(Qt::ArrowCursor);
    m_pView->resetTransform();
}

void MainWindow::actionSlotZoneZoom1() { setZoom(1.0); }
void MainWindow::actionSlotZoneZoom15() { setZoom(1.5); }
void MainWindow::actionSlotZoneZoom2() { setZoom(2.0); }
void MainWindow::actionSlotZoneZoom25() { setZoom(2.5); }
void MainWindow::actionSlotZoneZoom3() { setZoom(3.0); }

void MainWindow::actionSlotShowTip()
{
    CGlobal *global = CGlobal::instance();
    global->m_bShowDeviceInfo = !global->m_bShowDeviceInfo;
}

void MainWindow::setToolItemsMovable(bool movable)
{
    if (!m_pCurrentScene)
        return;
    const QGraphicsItem::GraphicsItemFlags tools =
        QGraphicsItem::ItemIsMovable | QGraphicsItem::ItemIsSelectable | QGraphicsItem::ItemSendsGeometryChanges;
    const QList<QGraphicsItem *> items = m_pCurrentScene->items();
    for (QGraphicsItem *item : items) {
        // The background picture and colour never move.
        if (item->zValue() == -1 || item->zValue() == -2)
            continue;
        item->setFlags(movable ? item->flags() | tools : item->flags() & ~tools);
    }
}

void MainWindow::actionSlotZoneDrag()
{
    QAction *drag = action(QStringLiteral("actionZoneDrag"));
    if (!requireCurrentItem()) {
        uncheckTools(nullptr);
        return;
    }
    m_pView->viewport()->setCursor(Qt::ArrowCursor);
    if (drag->isChecked()) {
        uncheckTools(drag);
        m_pView->setDragMode(QGraphicsView::ScrollHandDrag);
        setToolItemsMovable(false);
    } else {
        m_pView->setDragMode(QGraphicsView::RubberBandDrag);
        setToolItemsMovable(true);
    }
}

void MainWindow::actionSlotZoneZoomIn()
{
    QAction *zoom = action(QStringLiteral("actionZoneZIN"));
    if (!requireCurrentItem()) {
        uncheckTools(nullptr);
        return;
    }
    m_pView->setDragMode(QGraphicsView::RubberBandDrag);
    if (zoom->isChecked()) {
        uncheckTools(zoom);
        m_pView->viewport()->setCursor(QCursor(m_pView->m_pixZoomIn));
    } else {
        m_pView->viewport()->setCursor(Qt::ArrowCursor);
    }
}

void MainWindow::actionSlotZoneZoomOut()
{
    QAction *zoom = action(QStringLiteral("actionZoneZOUT"));
    if (!requireCurrentItem()) {
        uncheckTools(nullptr);
        return;
    }
    m_pView->setDragMode(QGraphicsView::RubberBandDrag);
    if (zoom->isChecked()) {
        uncheckTools(zoom);
        m_pView->viewport()->setCursor(QCursor(m_pView->m_pixZoomOut));
    } else {
        m_pView->viewport()->setCursor(Qt::ArrowCursor);
    }
}

void MainWindow::actionSlotZoneText()
{
    if (requireCurrentItem())
        return;
    uncheckTools(nullptr);
    action(QStringLiteral("actionZoneText"))->setChecked(false);
}

CDevice *MainWindow::newTextDevice()
{
    CGlobal *global = CGlobal::instance();
    auto *device = new CDevice;
    device->m_nControllerType = kTextControllerType;
    device->m_nControllerId = 99;
    device->m_nOneCode = 99;
    device->m_strDeviceNumber = QStringLiteral("%1").arg(++global->m_nLastTextNo, 6, 10, QLatin1Char('0'));
    device->m_nLoopNumber = 99;
    device->m_nZoneNo = 99;
    device->m_nDeviceTypeId = 99;
    device->m_nDevProp = 99;
    device->m_strMark = QStringLiteral("Text:") + device->m_strDeviceNumber;
    device->m_nLoopId = 99;
    device->m_nPanelNo = 99;
    device->m_nKeyNo = 99;
    device->m_nImageId = 0;
    return device;
}

void MainWindow::insertTextLabel(const QPointF &at)
{
    CItemView *zone = currentItem();
    if (!zone || !m_pCurrentScene)
        return;
    CDevice *device = newTextDevice();
    auto *label = new CDeviceTextItem(false);
    label->bindRecord(device);
    label->setFlags(label->flags() | QGraphicsItem::ItemIsMovable | QGraphicsItem::ItemIsSelectable
                    | QGraphicsItem::ItemIsFocusable | QGraphicsItem::ItemAcceptsInputMethod);
    label->setPos(at);
    m_pCurrentScene->addItem(label);
    device->m_pProject = zone->m_pProject;
    zone->addDevice(device);
    CGlobal::instance()->m_bModified = true;
    action(QStringLiteral("actionZoneText"))->setChecked(false);
    new CCommandAddDevice(device);
    setUndoActions(zone->m_undoStack.canUndo(), zone->m_undoStack.canRedo());
}

void MainWindow::actionSlotDeviceDelete()
{
    if (!requireCurrentItem() || !m_pCurrentScene)
        return;
    const QList<QGraphicsItem *> selected = m_pCurrentScene->selectedItems();
    QList<CDevice *> devices;
    for (QGraphicsItem *item : selected) {
        // Delete pressed while a label is being typed into belongs to the label.
        if (item->type() == CDeviceTextItem::Type && item->hasFocus()
            && (static_cast<CDeviceTextItem *>(item)->textInteractionFlags() & Qt::TextEditorInteraction))
            return;
        CDevice *device = CAlignment::deviceOf(item);
        if (device && !devices.contains(device))
            devices.append(device);
    }
    for (CDevice *device : qAsConst(devices)) {
        CItemView *owner = device->m_pItemView;
        if (!owner)
            continue;
        new CCommandDelDevice(device);
        setUndoActions(owner->m_undoStack.canUndo(), owner->m_undoStack.canRedo());
        CPlacementCommand::takeAway(owner, device);
    }
    SelectDevices(-1, -1, -1, -1);
}

bool MainWindow::recordGeometry(const QList<ItemMoveRecord> &before, const QList<ItemMoveRecord> &after)
{
    // A change of one item is applied without an undo step.
    CItemView *item = currentItem();
    if (after.size() < 2 || !item)
        return false;
    item->m_undoStack.push(new CCommandMoveDevice(before, after));
    setUndoActions(item->m_undoStack.canUndo(), item->m_undoStack.canRedo());
    return true;
}

void MainWindow::alignItems(int mode)
{
    if (!requireCurrentItem() || !m_pCurrentScene)
        return;
    const CAlignment::Change change = CAlignment::align(mode, m_pCurrentScene->selectedItems(), currentItem());
    if (recordGeometry(change.before, change.after))
        CGlobal::instance()->m_bModified = true;
}

void MainWindow::actionSlotEditAlignLeft() { alignItems(CAlignment::AlignLeft); }
void MainWindow::actionSlotEditAlignTop() { alignItems(CAlignment::AlignTop); }
void MainWindow::actionSlotEditAlignBottom() { alignItems(CAlignment::AlignBottom); }
void MainWindow::actionSlotEditAlignRight() { alignItems(CAlignment::AlignRight); }
void MainWindow::actionSlotEditMiddleV() { alignItems(CAlignment::MiddleVertical); }
void MainWindow::actionSlotEditMiddleH() { alignItems(CAlignment::MiddleHorizontal); }
void MainWindow::actionSlotEditEQW() { alignItems(CAlignment::EqualWidth); }
void MainWindow::actionSlotEditEQH() { alignItems(CAlignment::EqualHeight); }
void MainWindow::actionSlotEditEQWH() { alignItems(CAlignment::EqualSize); }

void MainWindow::SetItemSize(int width, int height)
{
    if (!m_pCurrentScene)
        return;
    const QList<QGraphicsItem *> selected = m_pCurrentScene->selectedItems();
    if (selected.isEmpty())
        return;
    const CAlignment::Change change = CAlignment::resize(selected, width, height, currentItem());
    recordGeometry(change.before, change.after);
    CGlobal::instance()->m_bModified = true;
}

void MainWindow::applySymbolSize(int width, int height)
{
    if (!requireCurrentItem())
        return;
    CGlobal *global = CGlobal::instance();
    global->m_nIconWidth = width;
    global->m_nIconHeight = height;
    SetItemSize(width, height);
}

void MainWindow::actionSlotISSmall() { applySymbolSize(8, 8); }
void MainWindow::actionSlotISMiddle() { applySymbolSize(16, 16); }
void MainWindow::actionSlotISLarge() { applySymbolSize(32, 32); }

void MainWindow::actionSlotISCustom()
{
    if (!requireCurrentItem())
        return;
    CDialogCustomSize dialog(this);
    dialog.exec();
    CGlobal *global = CGlobal::instance();
    SetItemSize(global->m_nIconWidth, global->m_nIconHeight);
}

void MainWindow::showCanvasMenu(const QPoint &globalPos)
{
    m_pActionShowTip->setText(CGlobal::instance()->m_bShowDeviceInfo ? tr("隐藏设备信息") : tr("显示设备信息"));
    m_pCanvasMenu->popup(globalPos);
}

QMenu *MainWindow::canvasMenu() const
{
    return m_pCanvasMenu;
}

// ---- messages ----

void MainWindow::inform(const QString &text)
{
    CMessageSink::information(this, tr("提示"), text, tr("确定"));
}

bool MainWindow::ask(const QString &text)
{
    CMessageSink::Message message;
    message.icon = CMessageSink::Information;
    message.title = tr("提示");
    message.text = text;
    message.buttons = QStringList{tr("是"), tr("否")};
    message.defaultButton = -1;
    return CMessageSink::show(this, message) == 0;
}

void MainWindow::zoneViewMousePress(QMouseEvent *event)
{
    QTreeWidgetItem *node = m_pCurrentTreeItem;
    if (!node || CItemView::kindOfTreeItem(node) != CItemView::ZoneKind || node->data(2, Qt::UserRole).toInt() != 0)
        return;
    if (event->button() == Qt::RightButton) {
        const QGraphicsItem *under = m_pView->itemAt(event->pos());
        if (!under || under->zValue() < 0 || under->type() == CDeviceGraphicItem::Type)
            showCanvasMenu(event->globalPos());
    }
    const QPointF at = m_pView->mapToScene(event->pos());
    if (action(QStringLiteral("actionZoneZIN"))->isChecked()) {
        m_pView->centerOn(at);
        zoomStep(static_cast<double>(1.2f));
    } else if (action(QStringLiteral("actionZoneZOUT"))->isChecked()) {
        m_pView->centerOn(at);
        zoomStep(static_cast<double>(0.8333333f));
    }
    if (action(QStringLiteral("actionZoneText"))->isChecked())
        insertTextLabel(at);
}

// ---- project lifecycle ----

void MainWindow::SingleTimerOut()
{
    const QDir folder(CGlobal::instance()->m_strProjectDir);
    const QFileInfoList entries =
        folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &entry : entries) {
        if (entry.suffix().toLower() == QLatin1String("prj")) {
            CGlobal::instance()->openProject(entry);
            loadProject();
            return;
        }
    }
}

void MainWindow::resetPlaceholderScene()
{
    QGraphicsScene *old = m_pDefaultScene;
    m_pDefaultScene = blueScene(this);
    m_pView->setScene(m_pDefaultScene);
    delete old;
}

void MainWindow::clearFilters()
{
    m_pCtrlCombo->clear();
    m_pLoopCombo->clear();
    m_pZoneCombo->clear();
}

void MainWindow::connectControllerFilter(bool connected)
{
    if (connected)
        connect(m_pCtrlCombo, SIGNAL(currentIndexChanged(int)), this, SLOT(SelectCtrolller(int)), Qt::UniqueConnection);
    else
        disconnect(m_pCtrlCombo, SIGNAL(currentIndexChanged(int)), this, SLOT(SelectCtrolller(int)));
}

void MainWindow::loadProject()
{
    CGlobal *global = CGlobal::instance();
    setWindowTitle(windowTitleOf(global->m_nProjectKind));
    // Nothing on screen changes when the project's layout cannot even be made.
    if (!CLayoutFile::createMissing()) {
        inform(tr("无法创建保存文件:") + CLayoutFile::layoutPath());
        return;
    }
    connectControllerFilter(false);
    global->m_hashDevicePicture = CDevicePictureTable();
    global->m_hashDeviceTypeName.clear();
    global->m_hashControllerType.clear();
    m_pDeviceList->clear();
    clearFilters();

    // The reader creates a missing layout file and reports what it could not show.
    const QStringList messages = CLayoutFile::load();
    if (QFile::exists(global->m_strProjectDir + tr("/ZynFireSystem.db")) && m_dbLoad.openDatabase(global->m_strProjectDir)) {
        global->loadSysSet();
        fillControllers();
    }
    statusBar()->showMessage(tr("当前工程路径：") + global->m_strProjectDir);

    m_pTreeWidget->clear();
    resetPlaceholderScene();
    m_pView->setDragMode(QGraphicsView::NoDrag);
    action(QStringLiteral("actionZoneDrag"))->setChecked(false);
    m_pCurrentTreeItem = nullptr;
    m_pView->m_pCurrentTreeItem = nullptr;
    for (CProject *project : global->m_listProjects) {
        project->m_pTreeWidget = m_pTreeWidget;
        project->makeTreeItem();
        project->buildTree();
    }
    if (!messages.isEmpty())
        inform(CLayoutFile::messageText(messages));
}

void MainWindow::fillControllers()
{
    CGlobal *global = CGlobal::instance();
    m_pCtrlCombo->clear();
    global->m_hashControllerType.clear();
    global->m_hashControllerDesc.clear();
    QSqlQuery rows;
    if (!QDatabaseLoad::run(m_dbLoad.controllerQuery(), &rows)) {
        // A file that opens but cannot be read (damaged, locked, not a
        // database) leaves the palette empty; the operator learns why.
        inform(tr("外部数据库导入失败！"));
        return;
    }
    connectControllerFilter(true);
    while (rows.next()) {
        const int number = rows.value(QStringLiteral("controllerId")).toInt();
        const int type = rows.value(QStringLiteral("controllertype")).toInt();
        // Still listed: its devices get the plain device code and no type names.
        if (CGlobal::familyName(type) == QLatin1String("Controller"))
            qWarning() << "controller" << number << "has the unknown controller type" << type;
        global->m_hashControllerType.insert(number, type);
        global->m_hashControllerDesc.insert(number, rows.value(QStringLiteral("Description")).toString());
        m_pCtrlCombo->addItem(rows.value(QStringLiteral("controllerName")).toString(), number);
    }
    if (m_pCtrlCombo->count() > 0)
        m_pCtrlCombo->setCurrentIndex(0);
}

bool MainWindow::saveProject()
{
    CGlobal *global = CGlobal::instance();
    if (global->m_bNewProject || global->m_bModified) {
        // With no project open there is nothing of ours to write, and the
        // folder's layout file may belong to a project that is not open.
        if (global->m_listProjects.isEmpty())
            return true;
        return CLayoutFile::save(this);
    }
    statusBar()->showMessage(tr("当前工程路径：") + global->m_strProjectDir);
    global->m_bModified = false;
    return true;
}

void MainWindow::actionSlotProjectSave()
{
    if (saveProject())
        inform(tr("保存成功"));
    else
        CMessageSink::information(this, tr("提示"), tr("无法保存工程"), tr("确定"));
}

void MainWindow::actionSlotProjectClose()
{
    CGlobal *global = CGlobal::instance();
    if (global->m_listProjects.isEmpty())
        return;
    CProject *project = global->m_listProjects.first();
    treeClicked(project->m_pTreeItem, 0);
    if (global->m_bNewProject) {
        if (ask(tr("是否保存新建工程?")))
            actionSlotProjectSave();
    } else if (global->m_bModified && ask(tr("工程被修改，是否保存?"))) {
        actionSlotProjectSave();
    }
    m_pCurrentTreeItem = nullptr;
    global->m_bModified = false;
    m_pView->m_pCurrentTreeItem = nullptr;
    // The canvas shows a page of the project about to go.
    m_pView->setScene(m_pDefaultScene);
    m_pCurrentScene = nullptr;
    // The project frees what it owns before the tree lets go of its nodes,
    // which the project still points to.
    global->m_listProjects.clear();
    delete project;
    m_pTreeWidget->clear();
    m_pDeviceList->clear();
    global->m_hashDevicePicture = CDevicePictureTable();
    global->m_hashDeviceTypeName.clear();
    global->m_hashControllerType.clear();
    connectControllerFilter(false);
    clearFilters();
    resetPlaceholderScene();
}

void MainWindow::actionSlotProjectOpen()
{
    CGlobal *global = CGlobal::instance();
    if (global->m_bModified && !global->m_listProjects.isEmpty()
        && ask(tr("当前工程已经修改，在打开新工程前是否保存?")) && !saveProject()) {
        CMessageSink::information(this, tr("提示"), tr("无法保存工程"), tr("确定"));
        return;
    }
    const QString file = CUserChoices::current()->chooseFile(
        tr("选择工程文件"), global->m_strApplicationDir + QStringLiteral("/Projects"), tr("工程文件 (*.prj)"));
    if (file.isEmpty())
        return;
    actionSlotProjectClose();
    global->openProject(QFileInfo(file));
    loadProject();
    statusBar()->showMessage(tr("当前工程路径：") + global->m_strProjectDir);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!ask(tr("是否退出系统?"))) {
        event->ignore();
        return;
    }
    CGlobal *global = CGlobal::instance();
    QSaveFile last(global->m_strApplicationDir + QStringLiteral("/lastProject.prj"));
    if (last.open(QIODevice::WriteOnly)) {
        last.write(global->m_strProjectDir.toUtf8());
        last.commit();
    }
    if (global->m_bNewProject) {
        if (!global->m_listProjects.isEmpty() && ask(tr("是否保存新建工程?")))
            actionSlotProjectSave();
    } else if (global->m_bModified && ask(tr("工程被修改，是否保存?"))) {
        actionSlotProjectSave();
    }
    event->accept();
}

// ---- publish, export and merge ----

void MainWindow::actionSlotProjectPublish()
{
    // A save that failed has said so; publishing would hand the server and
    // the clients a layout other than the one on screen.
    if (!saveProject())
        return;
    if (!ask(tr("此操作会覆盖以前发布的工程，是否继续?")))
        return;
    CGlobal *global = CGlobal::instance();
    QStringList failed;
    for (const QString &target : CProjectFiles::publishTargets()) {
        const QString folder = CProjectFiles::publishedFolder(global->m_strApplicationDir, target);
        const QString reason = CProjectFiles::publishInto(global->m_strProjectDir, folder);
        if (!reason.isEmpty()) {
            qWarning().noquote() << "publishing failed:" << reason;
            failed.append(folder + QLatin1Char('\n') + tr("原因：") + reason);
        }
    }
    if (failed.isEmpty())
        inform(tr("发布成功"));
    else
        inform(tr("发布失败，以下目录保持原样：") + QLatin1Char('\n') + failed.join(QLatin1Char('\n')));
}

void MainWindow::actionSlotProjectExport()
{
    if (!saveProject())
        return;
    CGlobal *global = CGlobal::instance();
    const QString proposed = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation).value(0)
                             + QLatin1Char('/') + global->m_strProjectFile;
    const QString chosen = CUserChoices::current()->chooseSaveFile(tr("请选择另存路径"), proposed, tr("工程文件 (*.prj)"));
    if (chosen.isEmpty())
        return;
    const QFileInfo info(chosen);
    const QString targetDir = info.absolutePath();
    QString newFile = info.fileName();
    // The copy's project is named after the file less its ".prj".
    if (!newFile.endsWith(QLatin1String(".prj"), Qt::CaseInsensitive))
        newFile += QStringLiteral(".prj");
    if (CProjectFiles::isInsideProject(targetDir, global->m_strProjectDir)) {
        inform(tr("选择的是已在路径，请选择其他路径！"));
        return;
    }
    if (!CProject::forbiddenNameCharacter(newFile.left(newFile.size() - 4)).isNull()) {
        inform(tr("工程名中不能包括") + CProject::forbiddenNameCharacters());
        return;
    }
    const QString reason = CProjectFiles::exportInto(global->m_strProjectDir, global->m_strProjectFile, targetDir, newFile);
    statusBar()->showMessage(tr("当前工程路径：") + global->m_strProjectDir);
    if (reason.isEmpty()) {
        inform(tr("另存成功"));
        return;
    }
    qWarning().noquote() << "export failed:" << reason;
    inform(tr("另存失败：") + targetDir);
}

void MainWindow::actionSlotProjectMerge()
{
    // Stays a hidden child of the window once closed, as each merge makes its own.
    auto *dialog = new DialogMergeProject(this);
    dialog->exec();
}

void MainWindow::mergeInto(CProject *current, CProject *merged, const QString &folder)
{
    QList<Folder *> takenFolders;
    for (Folder *item : qAsConst(merged->m_listFolders)) {
        if (current->addFolder(item))
            takenFolders.append(item);
    }
    QList<CItemView *> takenZones;
    for (CItemView *zone : qAsConst(merged->m_listItems)) {
        if (current->addZone(static_cast<CZone *>(zone)))
            takenZones.append(zone);
    }
    CGlobal *global = CGlobal::instance();
    const QStringList failed = CProjectFiles::copyMergedFiles(folder, global->m_strProjectDir);
    if (!failed.isEmpty())
        inform(tr("以下文件未能复制：") + QLatin1Char('\n') + failed.join(QLatin1Char('\n')));
    global->m_bModified = true;
    global->removeLastProject();
    // What the current project took is its own now; the rest goes with the
    // merged project, which nothing refers to any more.
    for (Folder *item : qAsConst(takenFolders)) {
        merged->m_listFolders.removeAll(item);
        for (CItemView *zone : qAsConst(item->m_listItems))
            merged->m_listZones.removeAll(static_cast<CZone *>(zone));
    }
    for (CItemView *zone : qAsConst(takenZones)) {
        merged->m_listItems.removeAll(zone);
        merged->m_listZones.removeAll(static_cast<CZone *>(zone));
    }
    merged->deleteItems();
    delete merged;
}

void MainWindow::slotMergeProject(const QString &folder)
{
    const QList<CProject *> projects = CGlobal::instance()->m_listProjects;
    if (projects.size() == 2)
        mergeInto(projects.first(), projects.last(), folder);
    attachMergedItems();
}

// ---- device find ----

bool MainWindow::showFoundDevice(const QString &key)
{
    for (CProject *project : CGlobal::instance()->m_listProjects) {
        for (CZone *zone : qAsConst(project->m_listZones)) {
            for (CDevice *device : qAsConst(zone->m_hashDevices)) {
                if (QDeviceList::findKey(device, project->m_nProjectKind) != key)
                    continue;
                if (zone->m_pTreeItem) {
                    m_pTreeWidget->setCurrentItem(zone->m_pTreeItem);
                    setCurrentNode(zone->m_pTreeItem);
                    showItem(zone, device);
                }
                return true;
            }
        }
    }
    return false;
}

void MainWindow::slotDeviceNoExsit()
{
    QList<std::pair<CZone *, CDevice *>> missing;
    CDialogCheck check(this);
    for (CProject *project : CGlobal::instance()->m_listProjects) {
        for (CZone *zone : qAsConst(project->m_listZones)) {
            for (CDevice *device : qAsConst(zone->m_hashDevices)) {
                if (device->m_bExist)
                    continue;
                check.addDevice(device);
                missing.append({zone, device});
            }
        }
    }
    if (check.exec() != QDialog::Accepted || !check.deleteChosen() || missing.isEmpty())
        return;
    for (const auto &entry : qAsConst(missing)) {
        CDevice *device = entry.second;
        entry.first->m_hashDevices.remove(QStringLiteral("%1%2").arg(device->m_nControllerId).arg(device->m_strDeviceNumber));
        if (CProject *project = entry.first->m_pProject)
            project->m_hashAllDevices.remove(device->m_strDeviceNumber);
        // Its symbol must not outlive the record it shows.
        delete device->m_pGraphicsItem;
        delete device;
    }
    CGlobal::instance()->m_bModified = true;
    if (QTreeWidgetItem *current = m_pCurrentTreeItem) {
        m_pTreeWidget->setCurrentItem(current);
        treeClicked(current, 0);
    }
}

void MainWindow::actionSlotDeviceFind()
{
    const QList<CProject *> &projects = CGlobal::instance()->m_listProjects;
    if (projects.isEmpty()) {
        inform(tr("没有建立工程!"));
        return;
    }
    // Until a device is shown or the operator closes the search without a pick.
    forever {
        if (projects.isEmpty())
            return;
        QDeviceList search(projects.first(), this);
        if (search.exec() != QDialog::Accepted)
            return;
        if (showFoundDevice(search.pickedKey()))
            return;
        inform(tr("没找到此设备"));
    }
}

// ---- printing ----

void MainWindow::printCanvas(QPrinter *printer)
{
    // A null target is the whole printable area of the page.
    QPainter painter(printer);
    m_pView->render(&painter, QRectF(), m_pView->viewport()->rect(), Qt::KeepAspectRatio);
}

void MainWindow::actionSlotAbout()
{
    m_pHelp->showDocumentation(QStringLiteral("index.html"));
}

void MainWindow::actionSlotZonePrint()
{
    if (!requireCurrentItem())
        return;
    QPrinter printer(QPrinter::ScreenResolution);
    if (!printer.isValid() || !CUserChoices::current()->printerConfigured()) {
        inform(tr("本机中没有打印机相关配置，请添加打印机后再试!"));
        return;
    }
    if (CUserChoices::current()->setUpPage(&printer, this))
        printCanvas(&printer);
}

// ---- device selection ----

void MainWindow::connectFilters(bool connected)
{
    const std::pair<QComboBox *, const char *> filters[] = {
        {m_pLoopCombo, SLOT(SelectLoop(int))}, {m_pZoneCombo, SLOT(SelectZone(int))}, {m_pTypeCombo, SLOT(SelectType(int))}};
    for (const auto &filter : filters) {
        if (connected)
            connect(filter.first, SIGNAL(currentIndexChanged(int)), this, filter.second, Qt::UniqueConnection);
        else
            disconnect(filter.first, SIGNAL(currentIndexChanged(int)), this, filter.second);
    }
}

void MainWindow::fillLoopFilter(int controller)
{
    const int projectKind = CGlobal::instance()->m_nProjectKind;
    const bool panels = projectKind == 3 || projectKind == 4;
    m_pLoopCombo->clear();
    m_pLoopCombo->addItem(tr("全部回路"), kAllEntries);
    QSqlQuery rows;
    if (QDatabaseLoad::run(m_dbLoad.loopQuery(controller), &rows)) {
        while (rows.next()) {
            if (panels) {
                const QVariant panel = rows.value(QStringLiteral("panelNo"));
                m_pLoopCombo->addItem(panel.toString(), panel.toInt());
            } else {
                m_pLoopCombo->addItem(rows.value(2).toString() + QLatin1Char('-') + rows.value(1).toString(),
                                      rows.value(2).toInt());
            }
        }
    }
    if (projectKind == 4)
        m_pLoopCombo->addItem(tr("直控盘"), kDirectPanels);
}

void MainWindow::fillZoneFilter()
{
    m_pZoneCombo->clear();
    m_pZoneCombo->addItem(tr("全部分区"), kAllEntries);
    QSqlQuery rows;
    if (!QDatabaseLoad::run(m_dbLoad.zoneQuery(0), &rows))
        return;
    while (rows.next())
        m_pZoneCombo->addItem(rows.value(0).toString() + QLatin1Char('-') + rows.value(1).toString(), rows.value(0).toInt());
}

void MainWindow::fillTypeFilter(int controllerType)
{
    m_pTypeCombo->clear();
    m_pTypeCombo->addItem(tr("全部设备类型"), kAllEntries);
    // Every named type of the catalogue, gaps in its numbering or not; the
    // entry carries its type number, which the device query filters by.
    const QHash<int, QString> names = CGlobal::instance()->deviceTypeNames(controllerType);
    QList<int> types = names.keys();
    std::sort(types.begin(), types.end());
    for (int type : qAsConst(types)) {
        const QString name = names.value(type);
        if (type > 0 && !name.isEmpty())
            m_pTypeCombo->addItem(CDeviceCode::typeLabel(type, name, controllerType), type);
    }
}

void MainWindow::SelectCtrolller(int index)
{
    const int controller = m_pCtrlCombo->itemData(index).toString().toInt();
    connectFilters(false);
    fillLoopFilter(controller);
    fillZoneFilter();
    fillTypeFilter(controllerTypeOf(controller));
    connectFilters(true);
    SelectDevices(index, 0, 0, 0);
}

void MainWindow::SelectLoop(int index)
{
    SelectDevices(m_pCtrlCombo->currentIndex(), index, m_pZoneCombo->currentIndex(), m_pTypeCombo->currentIndex());
}

void MainWindow::SelectZone(int index)
{
    SelectDevices(m_pCtrlCombo->currentIndex(), m_pLoopCombo->currentIndex(), index, m_pTypeCombo->currentIndex());
}

void MainWindow::SelectType(int index)
{
    SelectDevices(m_pCtrlCombo->currentIndex(), m_pLoopCombo->currentIndex(), m_pZoneCombo->currentIndex(), index);
}

void MainWindow::SelectDevices(int controller, int loop, int zone, int type)
{
    if (controller == -1) controller = m_pCtrlCombo->currentIndex();
    if (loop == -1) loop = m_pLoopCombo->currentIndex();
    if (zone == -1) zone = m_pZoneCombo->currentIndex();
    if (type == -1) type = m_pTypeCombo->currentIndex();
    const int controllerNumber = m_pCtrlCombo->itemData(controller).toString().toInt();
    const QString loopCode = m_pLoopCombo->itemData(loop).toString();
    const int zoneValue = m_pZoneCombo->itemData(zone).toInt();
    const QString zoneText = zoneValue == kAllEntries ? QString::number(kAllEntries)
                                                      : QStringLiteral("%1").arg(zoneValue, 6, 10, QLatin1Char('0'));
    const int deviceType = m_pTypeCombo->itemData(type).toInt();
    QDatabaseLoad::Query query = m_dbLoad.deviceQuery(controllerNumber, loopCode.toInt(), zoneText, deviceType);
    qDebug() << "strQuery------" << query.text;
    if (loopCode.toInt() == kDirectPanels) {
        m_pTypeCombo->setCurrentIndex(0);
        query = m_dbLoad.panelDeviceQuery(controllerNumber);
    }
    if (loopCode.toInt() == kDisplayPanels) {
        selectDisplayPanels(controller);
        m_pTypeCombo->setCurrentIndex(m_pTypeCombo->findData(kDisplayPanelType));
        m_pTypeCombo->setEnabled(false);
        return;
    }
    m_pTypeCombo->setEnabled(true);
    m_pDeviceList->clear();
    QSqlQuery rows;
    qDebug() << "MainWindow::SelectDevices() Query String:" << query.text;
    if (QDatabaseLoad::run(query, &rows)) {
        while (rows.next()) {
            const QSqlRecord row = rows.record();
            const int controllerType = controllerTypeOf(row.value(QStringLiteral("ControllerID")).toInt());
            const bool grayOffline = CDeviceCode::zoneBased(controllerType)
                                     && !(controllerType == 250 && loopCode.toInt() == kDirectPanels);
            addPaletteEntry(row, controllerType, grayOffline);
        }
    }
    m_pDeviceList->resizeColumnToContents(CDeviceList::TypeName);
}

void MainWindow::addPaletteEntry(const QSqlRecord &row, int controllerType, bool grayOffline)
{
    CGlobal *global = CGlobal::instance();
    if (global->m_listProjects.isEmpty())
        return;
    // The open project; a project being merged is never the palette's.
    CProject *project = global->m_listProjects.first();
    const int controllerNumber = row.value(QStringLiteral("ControllerID")).toInt();
    qDebug() << "ctrType" << controllerType << controllerNumber;
    if (CDeviceCode::zoneBased(controllerType))
        project->m_nCodeLength = controllerType == 240 ? 10 : 12;
    if (CDeviceCode::skipped(row, controllerType))
        return;
    const QString code = CDeviceCode::deviceCode(row, controllerType);
    const int deviceType = row.value(QStringLiteral("DeviceType")).toInt();
    const QString description = row.value(QStringLiteral("Description")).toString();
    const QString label = CDeviceCode::typeLabel(deviceType, global->deviceTypeNames(controllerType).value(deviceType),
                                                 controllerType);
    if (CDevice *placed = project->m_hashAllDevices.value(code)) {
        // A placed device follows the database's current wording.
        placed->m_strMark = description;
        placed->m_strDeviceTypeName = label;
        return;
    }
    auto *record = new CDevice;
    record->m_nControllerId = controllerNumber;
    record->m_nControllerType = controllerType;
    record->m_nOneCode = row.value(QStringLiteral("DevOneCode")).toInt();
    record->m_nLoopNumber = row.value(QStringLiteral("LoopId")).toInt();
    qDebug() << "---------m_nZoneNo-------------" << row.value(QStringLiteral("ZoneNo")).toString();
    record->m_nZoneNo = CDeviceCode::zoneNumber(row, controllerType);
    record->m_nDeviceTypeId = deviceType;
    record->m_strDeviceTypeName = label;
    record->m_nDevProp = row.value(QStringLiteral("DeviceTypeName")).toInt();
    record->m_strMark = description;
    record->m_nLoopId = row.value(QStringLiteral("LoopId")).toInt();
    record->m_nPanelNo = row.value(QStringLiteral("panelNo")).toInt();
    record->m_nKeyNo = row.value(QStringLiteral("KeyNo")).toInt();
    record->m_nType = row.value(QStringLiteral("type")).toInt();
    record->m_strDeviceNumber = code;
    record->m_nImageId = global->deviceImageId(deviceType, controllerType);
    record->m_strText = description;
    QTreeWidgetItem *entry = m_pDeviceList->addDevice(record, global->cachedDeviceImageId(deviceType, controllerType));
    entry->setText(CDeviceList::Code, CDeviceCode::zoneCode(row, controllerType));
    entry->setText(CDeviceList::OneCode, row.value(QStringLiteral("DevOneCode")).toString());
    entry->setText(CDeviceList::Loop, row.value(QStringLiteral("LoopId")).toString());
    entry->setText(CDeviceList::Zone, row.value(QStringLiteral("ZoneNo")).toString());
    if (grayOffline && row.value(QStringLiteral("IsOnline")).toInt() != 1) {
        for (int column = 0; column < CDeviceList::ColumnCount; ++column)
            entry->setForeground(column, QBrush(Qt::gray, Qt::SolidPattern));
    }
}

void MainWindow::selectDisplayPanels(int controller)
{
    if (controller == -1)
        controller = m_pCtrlCombo->currentIndex();
    const QString controllerText = m_pCtrlCombo->itemData(controller).toString();
    const int controllerNumber = controllerText.toInt();
    const int controllerType = controllerTypeOf(controllerNumber);
    CGlobal *global = CGlobal::instance();
    QSqlQuery rows;
    const bool ran = QDatabaseLoad::run(m_dbLoad.repeaterQuery(controllerNumber), &rows);
    m_pDeviceList->clear();
    if (!ran)
        return;
    const QString label = QStringLiteral("40-显示盘");
    while (rows.next()) {
        const QString number = rows.value(QStringLiteral("Number")).toString();
        const QString key = controllerText + number + QStringLiteral("40");
        bool placed = false;
        for (const CProject *project : global->m_listProjects)
            placed = placed || project->m_hashAllDevices.contains(key);
        if (placed)
            continue;
        auto *record = new CDevice;
        record->m_nControllerId = controllerNumber;
        record->m_nOneCode = rows.value(QStringLiteral("KeyNo")).toInt();
        record->m_strDeviceNumber = number;
        record->m_nDeviceTypeId = kDisplayPanelType;
        record->m_strDeviceTypeName = label;
        record->m_strMark = rows.value(QStringLiteral("Description")).toString();
        record->m_strText = record->m_strMark;
        record->m_nControllerType = controllerType;
        record->m_nImageId = global->deviceImageId(kDisplayPanelType, controllerType);
        record->m_nType = 2;
        record->m_nLoopNumber = rows.value(QStringLiteral("panelNo")).toInt();
        QTreeWidgetItem *entry = m_pDeviceList->addDevice(record, global->cachedDeviceImageId(kDisplayPanelType, 240));
        entry->setText(CDeviceList::OneCode, QString::number(record->m_nOneCode));
        entry->setText(CDeviceList::Controller, rows.value(QStringLiteral("KeyNo")).toString());
        entry->setText(CDeviceList::Loop, QStringLiteral("R") + rows.value(QStringLiteral("panelNo")).toString());
        entry->setText(CDeviceList::Zone, QStringLiteral("0"));
    }
    m_pDeviceList->resizeColumnToContents(CDeviceList::TypeName);
}
