#pragma once

#include "CLayoutShell.h"
#include "ItemMoveRecord.h"
#include "QDatabaseLoad.h"

#include <QGraphicsScene>
#include <QHash>
#include <QMainWindow>
#include <QPointer>

#include <memory>

class CDeviceContainer;
class CHelpViewer;
class CDeviceList;
class CItemView;
class Folder;
class CProject;
class CProjectWidget;
class QAction;
class QComboBox;
class QMenu;
class QMouseEvent;
class QPrinter;
class QSqlRecord;
class QToolBar;
class QToolButton;
class QTreeWidgetItem;

// The layout designer's one window: the project tree and the device palette
// beside the canvas, four tool bars, the tree's and the canvas's context
// actions.  It is the shell the project items and canvas items reach back to.
class MainWindow : public QMainWindow, public CLayoutShell
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // The program's icons and pictures (window icon, tool bars).
    static void registerResources();
    // Controller type of a controller number of the loaded database, 0 when unknown.
    static int controllerTypeOf(int controllerNumber);

    // Loads the project the settings name as current.
    void loadProject();
    bool saveProject();
    // -1 stands for the filter's current position.
    void SelectDevices(int controller, int loop, int zone, int type);
    void selectDisplayPanels(int controller);

    QAction *action(const QString &objectName) const;
    CDeviceContainer *canvas() const { return m_pView; }
    CProjectWidget *projectTree() const { return m_pTreeWidget; }
    CDeviceList *palette() const { return m_pDeviceList; }
    QComboBox *controllerFilter() const { return m_pCtrlCombo; }
    QComboBox *loopFilter() const { return m_pLoopCombo; }
    QComboBox *zoneFilter() const { return m_pZoneCombo; }
    QComboBox *typeFilter() const { return m_pTypeCombo; }
    QGraphicsScene *placeholderScene() const { return m_pDefaultScene; }
    QTreeWidgetItem *currentTreeItem() const { return m_pCurrentTreeItem; }
    QMenu *treeMenu(int kind);
    QMenu *canvasMenu() const;

    // CLayoutShell
    QWidget *window() override { return this; }
    QGraphicsScene *currentScene() const override { return m_pCurrentScene.data(); }
    void setCurrentScene(QGraphicsScene *scene) override { m_pCurrentScene = scene; }
    void prepareCanvas(QTreeWidgetItem *pageNode) override;
    void showScene(QGraphicsScene *scene) override;
    void setUndoActions(bool canUndo, bool canRedo) override;
    CDevice *paletteRecord(const QString &deviceNumber) override;
    CDevice *takePaletteRecord() override;
    void refreshPalette() override;
    bool continuousPlacement() const override;
    void showItem(CItemView *item) override;
    // Shows an item's page with a placed record of it selected (or none).
    void showItem(CItemView *item, CDevice *device);

    // A current tree item bound to an object, else a message and false.
    bool requireCurrentItem();
    // One zoom step by a factor, kept between 0.07 and 100.
    void zoomStep(double factor);
    // The record of a free text label, numbered by the label counter.
    static CDevice *newTextDevice();
    // Aligns or equalises the selection of the canvas (modes 0 to 8).
    void alignItems(int mode);
    // Gives the merged folders and zones their tree nodes.
    void attachMergedItems();

public slots:
    void SelectCtrolller(int index);
    void SelectLoop(int index);
    void SelectZone(int index);
    void SelectType(int index);
    void SingleTimerOut();
    void rightClicked(QTreeWidgetItem *item, QContextMenuEvent *event);
    void editProject();
    void editZone();
    void editFolder();
    void actionSlotProjectOpen();
    void actionSlotProjectClose();
    void actionSlotProjectSave();
    void actionSlotProjectUndo();
    void actionSlotProjectRedo();
    void actionSlotRealSize();
    void actionSlotShowTip();
    void actionSlotZoneZoom1();
    void actionSlotZoneZoom15();
    void actionSlotZoneZoom2();
    void actionSlotZoneZoom25();
    void actionSlotZoneZoom3();
    void actionSlotZoneDrag();
    void actionSlotZoneZoomIn();
    void actionSlotZoneZoomOut();
    void zoneViewMousePress(QMouseEvent *event);
    void closeEvent(QCloseEvent *event) override;
    void treeClicked(QTreeWidgetItem *item, int column);
    void addZone();
    void addFolder();
    void FolderAddZone();
    void batchAddZone();
    void deleteTreeItem();
    void actionSlotZoneNew();
    void actionSlotNewFolder();
    void actionSlotZoneDelete();
    void actionSlotZoneText();
    void actionSlotDeviceDelete();
    void actionSlotEditAlignLeft();
    void actionSlotEditAlignTop();
    void actionSlotEditAlignBottom();
    void actionSlotEditAlignRight();
    void actionSlotEditMiddleV();
    void actionSlotEditMiddleH();
    void actionSlotEditEQW();
    void actionSlotEditEQH();
    void actionSlotEditEQWH();
    void SetItemSize(int width, int height);
    void actionSlotISSmall();
    void actionSlotISMiddle();
    void actionSlotISLarge();
    void actionSlotISCustom();
    void actionSlotProjectPublish();
    void actionSlotProjectExport();
    void actionSlotProjectMerge();
    void slotMergeProject(const QString &folder);
    void actionSlotDeviceFind();
    void actionSlotZonePrint();
    void actionSlotAbout();
    // Offers to delete the placed devices the database no longer holds.
    void slotDeviceNoExsit();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildForm();
    QAction *formAction(const char *name, const QString &text, const char *icon);
    QToolBar *formToolBar(const char *name, const QString &title);
    QToolButton *dropDownButton(const QString &text, const char *icon, const QList<QAction *> &entries);
    QAction *contextAction(const QString &text, const char *slot);
    void buildPanes();
    void connectActions();
    void connectFilters(bool connected);
    void connectControllerFilter(bool connected);
    void fillLoopFilter(int controller);
    void fillZoneFilter();
    void fillTypeFilter(int controllerType);
    void fillControllers();
    void addPaletteEntry(const QSqlRecord &row, int controllerType, bool grayOffline);
    void resetPlaceholderScene();
    void clearFilters();
    void setZoom(double factor);
    void uncheckTools(QAction *except);
    void takeZoomTool(QAction *zoom, const QPixmap &cursor);
    CItemView *currentItem() const;
    // Makes a tree node current for the window and the canvas.
    void setCurrentNode(QTreeWidgetItem *node);
    void setToolItemsMovable(bool movable);
    void insertTextLabel(const QPointF &at);
    void showCanvasMenu(const QPoint &globalPos);
    // Pushes a geometry change as one undo step when it touched two items or more.
    bool recordGeometry(const QList<ItemMoveRecord> &before, const QList<ItemMoveRecord> &after);
    void applySymbolSize(int width, int height);
    // The zone of a batch picture, or an empty name after a refusal.
    QString batchZoneName(const QString &picture);
    void mergeInto(CProject *current, CProject *merged, const QString &folder);
    static void renameMergedPictures(const QList<Folder *> &folders, const QList<CItemView *> &zones,
                                     const QHash<QString, QString> &renamed);
    // Shows the zone holding the placed device of a search key; false when none does.
    bool showFoundDevice(const QString &key);
    // Paints what the canvas shows onto the printer's page, aspect kept.
    void printCanvas(QPrinter *printer);
    void inform(const QString &text);
    bool ask(const QString &text);

    QDatabaseLoad m_dbLoad;
    // Kept for the whole run; the viewer it starts outlives the window.
    std::unique_ptr<CHelpViewer> m_pHelp;
    CDeviceContainer *m_pView = nullptr;
    CProjectWidget *m_pTreeWidget = nullptr;
    QGraphicsScene *m_pDefaultScene = nullptr;
    // Guarded: the page item that built it frees it when the page is rebuilt.
    QPointer<QGraphicsScene> m_pCurrentScene;
    QComboBox *m_pCtrlCombo = nullptr;
    QComboBox *m_pLoopCombo = nullptr;
    QComboBox *m_pZoneCombo = nullptr;
    QComboBox *m_pTypeCombo = nullptr;
    CDeviceList *m_pDeviceList = nullptr;
    QAction *m_pActionShowTip = nullptr;
    QAction *m_pActionContinuous = nullptr;
    QMenu *m_pCanvasMenu = nullptr;
    QList<QAction *> m_projectMenuActions;
    QList<QAction *> m_zoneMenuActions;
    QList<QAction *> m_folderMenuActions;
    QTreeWidgetItem *m_pCurrentTreeItem = nullptr;
};

// The one designer window of the process; set once it is built.
extern MainWindow *theMainWindow;
