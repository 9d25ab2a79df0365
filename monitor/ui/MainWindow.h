#pragma once

#include <QFile>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>

class CClientSocket;
class CRightsConfirm;
class CUserLogin;
class QBottomWidget;
class CEnterLeaveSplitter;
class CProject;
class EventRecord;
class QCheckBox;
class QLabel;
class QProjectWidget;
class QSettings;
class QSplitter;
class QSystemWidget;
class QTabEventWidget;
class QTopWidget;
class QTcpServer;
class CBlindBanner;
class QToolButton;
class QZoneGraphicsView;
class StatusBar;
class XMLProject;

// The client's only top-level window and the owner of everything it shows.
// Its constructor refuses a second instance and reads config.ini; a 10 ms
// single shot then asks for the login and builds the published layout under
// the login dialog (the reader lets the event loop run as it goes, so the
// window paints and the dialog answers), sending the login once it is
// built; each zone renders its picture when it is shown.
class MainWindow : public QWidget
{
    Q_OBJECT

public:
    static constexpr quint16 InstancePort = 5678;
    static constexpr int StageDelayMs = 10;

    // How the process ends (the close handling and a refused second start).
    using ExitFunction = std::function<void(int code)>;
    static void setExitFunction(ExitFunction exit);

    // The application folder is the program's own unless one is given.
    explicit MainWindow(QWidget *parent = nullptr, const QString &appFolder = QString());
    ~MainWindow() override;

    bool loadProject();
    int startupStage() const { return m_nStartupStage; }
    // False when another client held the single-instance port.
    bool isRunningInstance() const { return m_pInstanceServer != nullptr; }
    QLabel *loadingLabel() const { return m_pLoadingLabel; }
    QZoneGraphicsView *zoneView() const { return m_pZoneView; }
    QProjectWidget *projectTree() const { return m_pProjectTree; }
    QSystemWidget *systemTree() const { return m_pSystemTree; }
    StatusBar *statusBar() const { return m_pStatusBar; }
    EventRecord *runLog() const { return m_pEventRecord; }
    QBottomWidget *bottomWidget() const { return m_pBottomWidget; }
    QTopWidget *topWidget() const { return m_pTopWidget; }
    CClientSocket *clientSocket() const { return m_pClientSocket; }
    CEnterLeaveSplitter *sidebar() const { return m_pSidebar; }
    QToolButton *sidebarButton() const { return m_pSidebarButton; }
    QToolButton *lockButton() const { return m_pLockButton; }
    QCheckBox *autoChangeBox() const { return m_pAutoChangeBox; }
    QCheckBox *showInfoBox() const { return m_pShowInfoBox; }
    bool isSidebarAutoHide() const { return m_bAutoHideSidebar; }
    CProject *project() const { return m_pProject; }
    QString serverAddress() const { return m_strServerIP; }
    QString dutyUser() const { return m_strDutyUser; }
    bool monitorMode() const { return m_bMonitorMode; }
    CUserLogin *login() const { return m_pLogin; }
    // Kind 2: the access code only; any other kind also the system user and
    // the duty users.  The confirmation holds for 180 s after the last use.
    bool checkUserRights(int kind);
    bool confirmUserRights();

    // Deletes the leftovers of interrupted settings writes: plain files whose
    // name contains "config.ini.".
    static void removeSettingsLeftovers(const QString &appFolder);
    // The duty user of a "/Users/lastuser" value "name!password".
    static QString dutyUserOf(const QString &lastUser);

    QSettings *settings = nullptr;
    XMLProject *xmlProject = nullptr;
    QTabEventWidget *eventWidget = nullptr;

signals:
    void sendMoveCenterSplitter(int, int);
    void sendReset();
    void sendCommand(QVariant data);
    void sendWriteEventRec(QVariant record);
    void sendConnectStatus(QString, bool, int);
    // The start-up has asked for the system user's login.
    void startupFinished();

public slots:
    void slotStartingUp();
    void slotAutoChangeClicked(bool checked);
    void slotShowInfoClicked(bool checked);
    void onSetAutoHideSidebar();
    void onShowHideSidebar();
    void onSidebarFocused(bool entered);
    void onMonitorMode(bool on);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool takeInstancePort();
    void readSettings();
    void buildLayout();
    QWidget *buildToggleBar();
    void updateSidebarLock();
    void placeSidebarButton();
    void createClientSocket();
    void connectSignals();
    void connectLogin();
    void connectServerRecord();
    void quitWithoutConfirmation();
    void connectTopWidget();
    void onSystemUserLoggedIn();
    void finishLayout();
    void removeSystemTree();
    void showProjectTrees();
    void reportMissingPictures();
    void reportStartupProblem(const QString &text);

    CProject *m_pProject = nullptr;
    QTcpServer *m_pInstanceServer = nullptr;
    CBlindBanner *m_pBlindBanner = nullptr;
    QZoneGraphicsView *m_pZoneView = nullptr;
    QProjectWidget *m_pProjectTree = nullptr;
    QSystemWidget *m_pSystemTree = nullptr;
    StatusBar *m_pStatusBar = nullptr;
    EventRecord *m_pEventRecord = nullptr;
    QBottomWidget *m_pBottomWidget = nullptr;
    QTopWidget *m_pTopWidget = nullptr;
    CUserLogin *m_pLogin = nullptr;
    std::unique_ptr<CRightsConfirm> m_pRights;
    CClientSocket *m_pClientSocket = nullptr;
    QSplitter *m_pMainSplitter = nullptr;
    QSplitter *m_pRightSplitter = nullptr;
    CEnterLeaveSplitter *m_pSidebar = nullptr;
    QCheckBox *m_pAutoChangeBox = nullptr;
    QCheckBox *m_pShowInfoBox = nullptr;
    QToolButton *m_pLockButton = nullptr;
    QToolButton *m_pSidebarButton = nullptr;
    bool m_bAutoHideSidebar = false;
    QLabel *m_pLoadingLabel = nullptr;
    QFile m_layoutFile;
    // Why the layout did not load; told once the server link exists.
    QString m_strLayoutProblem;
    QTimer m_heartTimer;
    QTimer m_connectTimer;
    int m_nStartupStage = 0;
    bool m_bMonitorMode = false;
    bool m_bQuitWithoutConfirmation = false;
    QString m_strServerIP;
    QString m_strUserName;
    QString m_strPassword;
    QString m_strDutyUser;
};
