#pragma once

#include "CEvent.h"
#include "CManagerController.h"
#include "CPanelView.h"
#include "QWidgetHandKeySetOrvx.h"

#include <QDockWidget>
#include <QHash>
#include <QMainWindow>
#include <QProgressDialog>
#include <QMap>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <memory>

class CIODevice;
class CLinkageManager;
class CManager;
class CManagerController;
class CPanelView;
class DialogDBPassWord;
class QAbstractItemModel;
class QDockWidget;
class QProgressDialog;
class QWidgetHandKeySetOrvx;
class HelpAssistant;
class QLabel;
class QMenu;
class QProject;
class QSplitter;
class QToolBar;
class TreeModel;
class TreeView;

// The configuration tool's main window: it owns the two controller
// transports, the open project with its tree and definition views, the
// tool bar, and the project commands.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // Asks for the name and description of a new project; false when the
    // operator left without OK.
    using NewProjectPrompt = std::function<bool(QWidget *parent, QString *name, QString *description)>;
    // Asks for a project file to open; empty when none was chosen.
    using ProjectFileChooser = std::function<QString(QWidget *parent)>;

    // Runs the event loop for the given time between paced records; tests
    // record the pauses instead of waiting them out.
    using Waiter = std::function<void(int milliseconds)>;

    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    QProject *project() const { return m_pProject; }
    int projectType() const { return m_nProjectType; }
    QString projectFolder() const { return m_strProjectFolder; }
    TreeView *treeView() const { return m_pTreeView; }
    TreeModel *treeModel() const { return m_pTreeModel; }
    CPanelView *definitionView(int nodeKind) const { return m_mapViews.value(nodeKind); }
    CManager *zoneManager() const { return m_pZoneManager; }
    HelpAssistant *helpAssistant() const { return m_pHelpAssistant; }
    DialogDBPassWord *passwordDialog() const;
    const QHash<int, CIODevice *> &transports() const { return m_hashTransports; }
    bool openedAtStart() const { return m_bOpenedAtStart; }
    // The action with that text; null when there is none.
    QAction *action(const QString &text) const;
    QMenu *projectMenu() const { return m_pProjectMenu; }
    QMenu *settingsMenu() const { return m_pSettingsMenu; }
    QToolBar *mainToolBar() const { return m_pToolBar; }

    CLinkageManager *linkageManager() const { return m_pLinkageManager.get(); }
    // Click state of the tree (the node last clicked).
    int currentKind() const { return m_nCurrentKind; }
    int currentBranch() const { return m_nCurrentBranch; }
    int selectedController() const { return m_nSelectedController; }
    bool isControllerView() const { return m_bControllerView; }
    bool isZoneView() const { return m_bZoneView; }
    bool isProjectView() const { return m_bProjectView; }
    CManager *currentManager() const { return m_pCurrentManager; }
    CManagerController *currentController() const { return m_pCurrentController; }
    QWidget *currentView() const { return m_pCurrentView; }
    CPanelView *boardsView() const { return m_pBoardsView; }
    QWidgetHandKeySetOrvx *handKeyWidget() const { return m_pHandKeyWidget; }
    QSplitter *rightSplitter() const { return m_pVSplitter; }
    QDockWidget *failureReport() const { return m_pInfoDock; }
    QStringList failureTexts() const { return m_listFailures; }
    QProgressDialog *dirtinessDialog() const { return m_pDirtyDialog; }
    void setWaiter(Waiter waiter) { m_waiter = std::move(waiter); }

    // The edits the engineer has not saved (those 撤销 would take back) are
    // asked about: 是 saves them, any other answer takes them back.
    void askSaveChanges();
    bool checkDuplicateCodes();
    void downloadController(int whole);
    void downloadSelection();
    void sendRowEvents(QAbstractItemModel *model, const QList<int> &rows, const QString &mode);
    void unwireController(int controllerId);
    // The bus control panel key text of the rows (all keys when empty).
    QString busPanelText(QAbstractItemModel *model, int controllerId, int panelNo, const QList<int> &rows) const;

    void setNewProjectPrompt(NewProjectPrompt prompt) { m_newProjectPrompt = std::move(prompt); }
    void setProjectFileChooser(ProjectFileChooser chooser) { m_projectFileChooser = std::move(chooser); }

    // Complete an opening the password prompt had to stop.
    void setupProject(QString name, const QString &description);
    void attachProject();

signals:
    void sendEvent(QVariant event);
    void sendData(QVariant device);
    void sendUpdate(QString text, int first, int count, int column);
    void prjUpdate(QString name);
    void prjDescript();

public slots:
    void slotHelp();
    void slotConnMode();
    void slotSave();
    void slotLoad();
    void slotReLoad();
    void slotExitSystem();
    void slotExportDateBase();
    void slotNewPrj();
    void slotOpenPrj();
    void slotClosePrj();
    void slotDescriptPrj();
    void slotSaveAsPrj();
    void slotSavePrj();
    void slotUndo();
    void slotRunPanel();
    void slotSetToolBar(bool enabled);
    void onTreeClick(int kind, int number, int controllerId);
    void slotDownLoad();
    void slotUpLoad();
    void slotCheckDevice();
    void slotFailInfo(QString text);
    void slotDownLoadControllerInfo();
    void slotDownLoadNetControllerInfo();
    void receivePjrInfo();
    void slotDetectorDirty();
    bool slotDevType(QVariant event);
    void receiveControllerEvent(QVariant event);
    void slotCurControllerRecord();
    void slotDevTypeSet();
    void slotHandKeySet();
    void slotGroupSet();
    void slotFormula();
    void slotComSet();
    void slotExport2Excel();
    void slotSync();
    // The start-up picture of the controller selected in the tree.
    void slotSetBackGroud();
    void receiveUnDoEvent(bool enabled);
    // A save or a download: 撤销 never reaches back past it.
    void startUndoAfresh();
    void sendWarning(QString text);
    void receiveEvent(QVariant event);
    // A stop the system asked for (SIGTERM, SIGINT): nobody is there to
    // answer a question, so what the quiet saves still hold back is stored,
    // as they would have stored it a moment later, and the program ends.
    void endOnSignal(int signalNumber);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QString applicationFolder() const;
    void readConfigIni();
    bool openLastProject();
    bool passwordGateStops();
    void makeProjectCurrent();
    void loadZoneMap(bool zeroMeansDefault);
    void createProjectTree();
    void wireProject();
    void wireController(CManagerController *controller, int position);
    void wireOnce();
    void createZoneManager();
    void fillZoneBranch();
    void createSplitters();
    void buildCentralWidgets();
    void createStatusBar();
    void createActions();
    void createToolBar();
    void setActionsEnabled(bool enabled);
    void enableActions(const QStringList &texts, bool enabled);
    QAction *makeAction(const QString &text, const QString &tip, const QString &icon, bool enabled);
    void unwireControllers();
    void closeCurrentProject();
    void forgetProjectObjects();
    void showPasswordDialog(int mode, const QString &name, const QString &description);
    void discardUnverifiedProject();
    int zoneLimit(bool zeroMeansDefault) const;
    void notice(const QString &text);
    bool askExit();
    void buildDefinitionViews();
    void showInSplitter(QWidget *view);
    void clickProjectRoot();
    void showProjectNode();
    void clickController(int controllerId);
    void clickControllerLevel(int kind, int controllerId);
    void clickBranch(int kind, int number, int controllerId);
    void offerUndo();
    bool leavesEditedNode(int kind, int number, int controllerId) const;
    // The manager whose edits 撤销 and the save question act on.
    CManager *editedManager() const;
    void takeBackEdits();
    // A value typed into the table's open cell editor becomes an edit.
    void finishCellEdit();
    // The edits of a project that closes go with it.
    void forgetEdits();
    // Stores what every quiet save of the project and the formula store
    // still hold back; false when a save failed (it has said so).
    bool storeHeldBackEdits();
    // The way out of the open project at exit: an open cell editor is
    // taken, the edits not saved are asked about and what is held back is
    // stored; false when something could not be stored.
    bool leaveProjectAtExit();
    void showHandKeyPanel(int number, int controllerId);
    void connectRefresh(CManager *manager);
    void selectionOf(QWidget *view, QList<int> *rows, int *lastRow) const;
    void uploadSelection();
    // The event of the rows from firstRow on, count of them, as one request names them.
    CEvent rangeEvent(CEvent event, const QAbstractItemModel *model, int firstRow, int count) const;
    void sendQueries(const QList<CEvent> &queries);
    void addControllers(const CEvent &event);
    void deleteController(const CEvent &event);
    void connectControllerLinks(CManagerController *controller);
    void wireAddedController(CManagerController *controller, bool inserted);
    void installProjectServices();
    void controllerListCommand(bool wholeNetwork);
    static void showTakingKeys(QWidget *dialog);
    void openModifyController(const QModelIndex &index, const QString &label);
    void openControllerBackground(const QString &projectFolder);
    bool sendDirect(const CEvent &event);
    // Whether a controller answers the heartbeat; when none does the operator
    // is told so, and what to check, before anything is prepared.
    bool controllerAnswers(int controllerId);
    // The same before a query of the selected controller: when none answers
    // the operator reads the failure so named and what to check.
    bool queryReachesController(const QString &failure);
    void pause(int milliseconds);
    void warning(const QString &text, const QString &button);
    int controllerCount() const;

    QHash<int, CIODevice *> m_hashTransports;
    std::unique_ptr<CIODevice> m_pSerial;
    std::unique_ptr<CIODevice> m_pUdp;
    HelpAssistant *m_pHelpAssistant = nullptr;
    QProject *m_pProject = nullptr;
    QString m_strProjectFolder;
    QString m_strProjectFile;
    int m_nProjectType = 250;
    bool m_bOpenedAtStart = false;
    bool m_bActionsBuilt = false;
    bool m_bExitConfirmed = false;
    // A stop signal came: whatever is asked from now on is answered by storing.
    bool m_bStopping = false;
    TreeView *m_pTreeView = nullptr;
    TreeModel *m_pTreeModel = nullptr;
    CManager *m_pZoneManager = nullptr;
    QPointer<CManagerController> m_pCurrentController;
    QPointer<CManager> m_pCurrentManager;
    QPointer<CManager> m_pFormulaRelay;
    int m_nSelectedController = 0;
    int m_nCurrentKind = 0;
    int m_nCurrentBranch = 0;
    quint8 m_uchCurrentBranch = 0;
    int m_nControllerNode = 0;
    bool m_bControllerView = false;
    bool m_bZoneView = false;
    bool m_bProjectView = false;
    // Edits a manager can take back are waiting, whatever view is shown.
    bool m_bUndoPending = false;
    // The manager whose edits those are, and the tree node they were made in.
    QPointer<CManager> m_pEditedManager;
    struct TreeNodeKey
    {
        int kind = -1;
        int number = -1;
        int controllerId = -1;
    };
    TreeNodeKey m_editedNode;
    QPointer<QWidget> m_pCurrentView;
    QPointer<CPanelView> m_pBoardsView;
    QPointer<QWidgetHandKeySetOrvx> m_pHandKeyWidget;
    std::unique_ptr<CLinkageManager> m_pLinkageManager;
    QStringList m_listFailures;
    QPointer<QDockWidget> m_pInfoDock;
    QPointer<QProgressDialog> m_pDirtyDialog;
    Waiter m_waiter;
    // What the serial-port dialog starts from; nothing takes up its choice.
    int m_nComPort = 0;
    bool m_bComOpen = false;
    QMap<int, QPointer<CPanelView>> m_mapViews;
    QSplitter *m_pVSplitter = nullptr;
    QSplitter *m_pHSplitter = nullptr;
    QLabel *m_pStatusLabel = nullptr;
    QToolBar *m_pToolBar = nullptr;
    QMenu *m_pProjectMenu = nullptr;
    QMenu *m_pSettingsMenu = nullptr;
    QMap<QString, QAction *> m_mapActions;
    QPointer<DialogDBPassWord> m_pPasswordDialog;
    NewProjectPrompt m_newProjectPrompt;
    ProjectFileChooser m_projectFileChooser;
};
