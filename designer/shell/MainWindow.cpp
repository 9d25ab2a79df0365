/*
 * Builds the designer's main window and acts as the shell through which pages reach the canvas,
 * the palette and the message boxes. The constructor creates named actions and bars, fills the
 * central widget with tree, palette and view, and then wires the actions by name, so each step
 * relies on the one before. When a page is shown, its undo state is carried over to the toolbar
 * and the drag tool is switched off. The current tree node is held twice, in the window and in the
 * view, and a placeholder scene fills the canvas until a page replaces it.
 */
#include "MainWindow.h"

#include "CDevice.h"
#include "CDeviceContainer.h"
#include "CDeviceList.h"
#include "CGlobal.h"
#include "CHelpViewer.h"
#include "CItemView.h"
#include "CMessageSink.h"
#include "CProjectWidget.h"
#include "CSceneBuilder.h"
#include "CWidgetDevices.h"

#include <QAction>
#include <QGraphicsScene>
#include <QMenu>
#include <QPainter>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

MainWindow *theMainWindow = nullptr;

namespace {

// Each call makes a new scene owned by parent; a view that shows it does not own it.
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
    // Comes before buildForm, whose icons are looked up in these resources.
    registerResources();
    buildForm();
    m_pHelp.reset(new CHelpViewer(CGlobal::instance()->m_strApplicationDir, QStringLiteral("help/ZynTavoMaphelp.qhc"),
                                  QStringLiteral("qthelp://Zyn.ZynTavoMap.help/doc/"), tr("ZynTavoMap图形组态工具")));
    m_pCurrentTreeItem = nullptr;
    theMainWindow = this;
    setCurrent(this);
    // Needs the central widget made by buildForm, just as the action lookups below need the object
    // names given there.
    buildPanes();
    connectActions();
    // No page is shown yet, so there is nothing to undo; showItem later sets both from the item's
    // own stack.
    action(QStringLiteral("actionRedo"))->setEnabled(false);
    action(QStringLiteral("actionUndo"))->setEnabled(false);
    for (const char *name : {"actionZoneZOUT", "actionZoneZIN", "actionZoneDrag"})
        action(QLatin1String(name))->setChecked(false);
    // A zero timer fires from the event loop, so SingleTimerOut runs after the constructor has
    // finished.
    QTimer::singleShot(0, this, SLOT(SingleTimerOut()));
}

MainWindow::~MainWindow()
{
    // Another window may have registered itself since, and its registration must not be cleared.
    if (CLayoutShell::current() == this)
        setCurrent(nullptr);
    // The palette's records go with the list; the canvas must not keep
    // showing a scene of a project that is freed with the window.
    m_pView->setScene(nullptr);
}

// Searches the window's descendants by object name. An unknown name gives null, so renaming an
// action means changing each lookup of it too.
QAction *MainWindow::action(const QString &objectName) const
{
    return findChild<QAction *>(objectName);
}

// The object name is the key by which action() and the table in connectActions find the action
// later. The window owns the action.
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

// The menu is a child of the window, since setMenu does not take ownership. The entries are shared
// objects, so disabling an action shows here as well as on a bar.
QToolButton *MainWindow::dropDownButton(const QString &text, const char *icon, const QList<QAction *> &entries)
{
    auto *button = new QToolButton(this);
    button->setText(text);
    button->setToolTip(text);
    button->setIcon(QIcon(QLatin1String(icon)));
    auto *menu = new QMenu(this);
    menu->addActions(entries);
    button->setMenu(menu);
    // No command of its own: a press anywhere on it opens the menu.
    button->setPopupMode(QToolButton::InstantPopup);
    return button;
}

// Creates the actions, the bars and an empty central widget. Commands are wired later in
// connectActions, except the icon sizes, which get no object name and are connected here.
void MainWindow::buildForm()
{
    resize(944, 642);
    QFont formFont = font();
    formFont.setPointSize(10);
    setFont(formFont);
    // Suppresses the menu QMainWindow would otherwise offer for showing and hiding its toolbars.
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
    // The sequence passes through tr, so a translation may choose other keys.
    undo->setShortcut(QKeySequence(tr("Ctrl+Z")));
    redo->setShortcut(QKeySequence(tr("Ctrl+Y")));
    for (QAction *checkable : {drag, zoomIn, zoomOut, text, line, folder})
        checkable->setCheckable(true);
    // Hidden actions keep their place on the bars and their wiring, so setVisible(true) is enough
    // to bring them back.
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
    // The break goes in front of editBar, so a new row starts with it.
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
    // Runs parallel to sizes: index 2, the 32 pixel entry, gets actionSlotISLarge. A new size
    // needs an entry at the same position in both lists.
    const char *const sizeSlots[] = {SLOT(actionSlotISSmall()), SLOT(actionSlotISMiddle()), SLOT(actionSlotISLarge()),
                                     SLOT(actionSlotISCustom())};
    for (int index = 0; index < sizes.size(); ++index)
        connect(sizes.at(index), SIGNAL(triggered()), this, sizeSlots[index]);
    editBar->addWidget(dropDownButton(tr("设备图标大小"), ":/toolbar/symbol_size.svg", sizes));
    // These are the same action objects as above, so save appears both directly on this bar and
    // inside this menu.
    projectBar->addWidget(dropDownButton(tr("工程管理"), ":/toolbar/project_manage.svg",
                                         {open, save, merge, saveAs, publish, close}));
}

// slot has to be a string made with SLOT(). It is matched at run time, so a misspelt name gives a
// warning there and no compile error.
QAction *MainWindow::contextAction(const QString &text, const char *slot)
{
    auto *created = new QAction(text, this);
    connect(created, SIGNAL(triggered()), this, slot);
    return created;
}

// Fills the central widget with a splitter: the tree above the palette on the left, the canvas on
// the right. It also keeps pointers to the palette's combos and list for later use and prepares
// the context menus.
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
    // Made without a parent; adding it to the splitter hands over ownership.
    m_pTreeWidget = new CProjectWidget;
    leftSplitter->addWidget(m_pTreeWidget);
    auto *devices = new CWidgetDevices;
    leftSplitter->addWidget(devices);
    m_pView = new CDeviceContainer(splitter);
    // Both panes are already children of the splitter. Adding one again moves it to the end, so
    // this order puts the tree side first and the canvas second, matching the sizes below.
    splitter->addWidget(left);
    splitter->addWidget(m_pView);
    // The numbers act as proportions: the real width is shared out roughly as 250 to 650.
    splitter->setSizes({250, 650});

    m_pDefaultScene = blueScene(this);
    m_pView->setDragMode(QGraphicsView::NoDrag);
    // With this flag the view does not save the painter around each item, so an item's paint has
    // to restore the pen, brush or transform it changes, or the next item drawn inherits them.
    m_pView->setOptimizationFlag(QGraphicsView::DontSavePainterState);
    m_pView->setViewportUpdateMode(QGraphicsView::SmartViewportUpdate);
    m_pView->setRenderHint(QPainter::Antialiasing);
    // setScene does not take ownership; the placeholder stays with the window, which is why
    // resetPlaceholderScene deletes the old one itself.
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
    // Events for the tree pass through this window's eventFilter before the tree handles them.
    m_pTreeWidget->installEventFilter(this);
    connect(m_pView, SIGNAL(myDeleteDeive()), this, SLOT(actionSlotDeviceDelete()));

    // Created once and shared by the menus that treeMenu builds. The window owns these actions, so
    // they outlive each menu.
    m_projectMenuActions = {contextAction(tr("编辑工程"), SLOT(editProject())),
                            contextAction(tr("添加分区"), SLOT(addZone())),
                            contextAction(tr("批量添加分区"), SLOT(batchAddZone()))};
    m_zoneMenuActions = {contextAction(tr("编辑分区"), SLOT(editZone())), contextAction(tr("删除分区"), SLOT(deleteTreeItem()))};
    m_folderMenuActions = {contextAction(tr("添加分区"), SLOT(FolderAddZone())),
                           contextAction(tr("编辑文件夹"), SLOT(editFolder()))};
    // Has no slot: continuousPlacement reads its checked state when it is asked.
    m_pActionContinuous = new QAction(tr("鼠标单击连续布点模式"), this);
    m_pActionContinuous->setCheckable(true);
    m_pActionShowTip = contextAction(tr("显示设备信息"), SLOT(actionSlotShowTip()));
    m_pCanvasMenu = new QMenu(this);
    m_pCanvasMenu->addAction(m_pActionContinuous);
    m_pCanvasMenu->addAction(m_pActionShowTip);
    QMenu *zoomMenu = m_pCanvasMenu->addMenu(tr("缩放"));
    // Each pair joins a label with its slot, so another zoom step takes one more pair here and a
    // slot to go with it.
    for (auto zoom : {std::make_pair("X1", SLOT(actionSlotZoneZoom1())), std::make_pair("X1.5", SLOT(actionSlotZoneZoom15())),
                      std::make_pair("X2", SLOT(actionSlotZoneZoom2())), std::make_pair("X2.5", SLOT(actionSlotZoneZoom25())),
                      std::make_pair("X3", SLOT(actionSlotZoneZoom3()))})
        zoomMenu->addAction(contextAction(QLatin1String(zoom.first), zoom.second));
}

// Builds a fresh menu per request that deletes itself on closing, so a caller must not keep the
// pointer. A kind that matches no branch gives an empty menu.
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
    // Left is the object name given in buildForm, right the slot. A name without an action makes
    // connect fail with a warning at run time, and the command then does nothing.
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
    // A controller number that is not in the hash yields type 0.
    return CGlobal::instance()->m_hashControllerType.value(controllerNumber, 0);
}

// ---- the canvas shell ----

void MainWindow::prepareCanvas(QTreeWidgetItem *pageNode)
{
    // Drops the zoom left from the page before, so the next one starts at scale 1.
    m_pView->resetTransform();
    // Replaces the NoDrag set in buildPanes: from here on, dragging over empty canvas draws a
    // selection band.
    m_pView->setDragMode(QGraphicsView::RubberBandDrag);
    // Changes the view's node alone; setCurrentNode is the method that writes both the window's
    // and the view's.
    m_pView->m_pCurrentTreeItem = pageNode;
    uncheckTools(nullptr);
}

void MainWindow::showScene(QGraphicsScene *scene)
{
    // The scene shown before is not deleted by this and stays with its owner.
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
    // The menu tick is a standing choice that a drag or zoom tool suspends. With actionZoneZIN
    // checked the result is false; once that is unchecked, placement counts as continuous again
    // without a new tick.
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
    // A null item leaves the canvas and the actions as they are.
    if (!item)
        return;
    // setChecked does not emit triggered, so actionSlotZoneDrag does not run from here.
    action(QStringLiteral("actionZoneDrag"))->setChecked(false);
    // The undo stack belongs to the item, so both actions have to be set again for each item
    // shown.
    setUndoActions(item->m_undoStack.canUndo(), item->m_undoStack.canRedo());
    item->buildScene(device);
}

void MainWindow::setCurrentNode(QTreeWidgetItem *node)
{
    // Both copies are written together so that currentItem and the canvas refer to the same node.
    m_pCurrentTreeItem = node;
    m_pView->m_pCurrentTreeItem = node;
}

CItemView *MainWindow::currentItem() const
{
    // Derived from the tree node on each call, so it follows setCurrentNode with no cached item to
    // refresh.
    return CItemView::fromTreeItem(m_pCurrentTreeItem);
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
    // The result is compared with 0, the position of the yes text, and any other result counts as
    // no. Swapping the two texts would therefore reverse the answer.
    message.buttons = QStringList{tr("是"), tr("否")};
    message.defaultButton = -1;
    return CMessageSink::show(this, message) == 0;
}

void MainWindow::resetPlaceholderScene()
{
    // The old scene is kept until the view has its replacement, so the view does not pass through
    // a deleted scene. If the view was showing a page's scene, that one is replaced on the canvas
    // but not deleted.
    QGraphicsScene *old = m_pDefaultScene;
    m_pDefaultScene = blueScene(this);
    m_pView->setScene(m_pDefaultScene);
    // Frees the items still in the old scene with it, so pointers to them must not be used
    // afterwards.
    delete old;
}
