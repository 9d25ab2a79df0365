#pragma once

#include <QHash>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <memory>

class CIODevice;
class CManager;
class CManagerController;
class CPanelView;
class DialogDBPassWord;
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

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QString applicationFolder() const;
    void readConfigIni();
    bool openLastProject();
    bool passwordGateStops();
    void makeProjectCurrent(int zoneLimit);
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
    TreeView *m_pTreeView = nullptr;
    TreeModel *m_pTreeModel = nullptr;
    CManager *m_pZoneManager = nullptr;
    CManagerController *m_pCurrentController = nullptr;
    CManager *m_pCurrentManager = nullptr;
    int m_nSelectedController = 0;
    QMap<int, CPanelView *> m_mapViews;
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
