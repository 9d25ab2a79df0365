#pragma once

#include "CLayoutShell.h"
#include "QDatabaseLoad.h"

#include <QMainWindow>

class CDeviceContainer;
class CDeviceList;
class CItemView;
class CProjectWidget;
class QAction;
class QComboBox;
class QGraphicsScene;
class QMenu;
class QMouseEvent;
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

    // CLayoutShell
    QWidget *window() override { return this; }
    QGraphicsScene *currentScene() const override { return m_pCurrentScene; }
    void setCurrentScene(QGraphicsScene *scene) override { m_pCurrentScene = scene; }
    void prepareCanvas(QTreeWidgetItem *pageNode) override;
    void showScene(QGraphicsScene *scene) override;
    void setUndoActions(bool canUndo, bool canRedo) override;
    CDevice *paletteRecord(const QString &deviceNumber) override;
    CDevice *takePaletteRecord() override;
    void refreshPalette() override;
    bool continuousPlacement() const override;
    void showItem(CItemView *item) override;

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
    CItemView *currentItem() const;
    void inform(const QString &text);
    bool ask(const QString &text);

    QDatabaseLoad m_dbLoad;
    CDeviceContainer *m_pView = nullptr;
    CProjectWidget *m_pTreeWidget = nullptr;
    QGraphicsScene *m_pDefaultScene = nullptr;
    QGraphicsScene *m_pCurrentScene = nullptr;
    QComboBox *m_pCtrlCombo = nullptr;
    QComboBox *m_pLoopCombo = nullptr;
    QComboBox *m_pZoneCombo = nullptr;
    QComboBox *m_pTypeCombo = nullptr;
    CDeviceList *m_pDeviceList = nullptr;
    QAction *m_pActionShowTip = nullptr;
    QAction *m_pActionContinuous = nullptr;
    QList<QAction *> m_projectMenuActions;
    QList<QAction *> m_zoneMenuActions;
    QList<QAction *> m_folderMenuActions;
    QTreeWidgetItem *m_pCurrentTreeItem = nullptr;
};

// The one designer window of the process; set once it is built.
extern MainWindow *theMainWindow;
