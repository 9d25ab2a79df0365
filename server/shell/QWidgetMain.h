#pragma once

#include "CCentreAddresses.h"
#include "CPanelManager.h"
#include "OrvxLinkSettings.h"

#include <QColor>
#include <QPair>
#include <QPointer>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QVariant>
#include <QVector>
#include <QWidget>

#include <functional>

namespace Ui {
class QWidgetMain;
}

struct ControllerLinkInfo;
class CClient;
class QLabel;
class CClientListener;
class CEventCatalog;
class CEventProcess;
class CLogViewFeed;
class QDialog;
class QPushButton;
class QStandardItemModel;
class QTabWidget;
class QTableView;
class QTableWidget;
class QTableWidgetItem;
class QTcpServer;
class RemoteSearch;
class RemoteServer;
class QTcpSocket;
class QTimer;

// Where the window runs: its application folder and the ports it listens
// on.  The program takes the defaults; tests give a temporary folder and
// free ports.
struct ServerWindowSetup
{
    // How often the controller links are judged: 5 s.  Taken when a setup
    // is made; the program's test build shortens it.
    static void setDefaultSupervisionMs(int milliseconds);
    static int defaultSupervisionMs();

    QString folder;  // empty: the program's folder
    quint16 remotePort = 2009;
    quint16 searchPort = 2000;
    quint16 clientPort = 5999;
    int supervisionMs = defaultSupervisionMs();
    int passwordGraceMs = 3000;
    // Ports and beacon of the UDP controller links, and the links' settling pause.
    OrvxLinkSettings orvx;
    int linkSettleMs = 1000;
};

// The server's window and the owner of everything the server runs: event
// routing, controller links, client server and remote services.  The tabs
// list the controllers, the client accounts and the logs.
class QWidgetMain : public QWidget
{
    Q_OBJECT

public:
    // Runs a modal dialog and returns its result; tests answer instead.
    using DialogRunner = std::function<int(QDialog *dialog)>;

    explicit QWidgetMain(QWidget *parent = nullptr);
    explicit QWidgetMain(const ServerWindowSetup &setup, QWidget *parent = nullptr);
    ~QWidgetMain() override;

    // False when the remote-centre port was taken: the window was told so
    // and the program ends without saving anything.
    bool isRunning() const { return m_running; }

    void setDialogRunner(DialogRunner runner) { m_dialogRunner = std::move(runner); }

    int verifyOperatorPassword(const QString &caption);
    bool saveSettingsFile();
    bool InitControlListNow() { return InitControlList(); }
    void refreshControlList();
    static void setRowBackground(QTableWidget *table, const QColor &color, int row, int column);
    bool checkNewAccount(const QString &name, const QString &type);
    void appendLogLine(const QString &text);
    void showTrafficLines(const QList<QStringList> &lines);
    void showReceivedRows(const QList<QStringList> &rows);
    void passwordGraceTick();
    // One accepted monitoring client (not named for the form's by-name connection).
    void wireClient(CClient *client);

    CEventProcess *eventProcess() const { return m_eventProcess; }
    CPanelManager *panelManager() const { return m_panelManager; }
    QTcpServer *clientServer() const;
    QString operatorPassword() const { return m_operatorPassword; }
    int passwordGrace() const { return m_passwordGrace; }
    bool passwordVerified() const { return m_passwordVerified; }
    QString folder() const { return m_folder; }

public slots:
    // Ends the server as closing the window does, without the operator's
    // password: the system asked (SIGTERM, SIGINT).
    void endOnSignal(int signalNumber);
    void slotHandleMsg(const QString &) {}
    void slotRefreshUserView();
    void slotShowViewInTable(const QString &text);
    void showGuessedAccount(const QString &account, int failures, bool ongoing);
    void slotShowEventLog(const QVariant &data);
    void onSystemTrayIconClicked(QSystemTrayIcon::ActivationReason) {}
    void quit() {}
    void changePassWord() {}
    void showControlCommand(const QVariant &) {}
    void showSentDataToClient(const QVariant &data, const QString &logText);
    void showEventSentToClients(const QVariant &data, const QString &logText, int clients);
    // Messages of a login list's page, each with the window's text of it.
    void showListSentToClient(const QVector<QPair<QVariant, QString>> &messages);
    void slotShowLogFromClient(const QVariant &data);
    void setControlListItemState(const QVariant &data);
    void on_btnAddClient_clicked();
    void on_btnStartClient_clicked() {}
    void on_btnDeleteClient_clicked();
    void on_btnModifyClient_clicked();
    void on_btnStartControl_clicked();
    void on_btnModifyControl_clicked();
    void on_btnAddControl_clicked();
    void on_btnDeleteControl_clicked();
    void on_tbControlList_itemSelectionChanged();
    bool InitControlList();
    void on_pbClear_clicked();
    void slotSetUserState(const QString &userName, int state);
    void slotTimControlState();
    void on_pbShowHeart_clicked() {}
    void on_btnTestControl_clicked();
    void on_tabMain_currentChanged(int index);
    void on_tbClientList_currentItemChanged(QTableWidgetItem *current, QTableWidgetItem *previous);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void construct();
    void buildForm();
    void init();
    void loadSettings();
    void startClientServer();
    void connectServices();
    // The remote centre's addresses of the settings; what is not an
    // address is told in the log.
    CCentreAddresses remoteCentreAddresses() const;
    int runDialog(QDialog *dialog);
    void setAddDeleteButtons();
    ControllerLinkInfo *currentControllerRecord() const;
    void chooseControllerRow(int id);
    // The chosen row's record; with none chosen the person is told.
    ControllerLinkInfo *selectedControllerRecord();
    ControllerLinkInfo *controllerRecord(int id) const;
    void addControllerRecord(ControllerLinkInfo *info);
    void addNewControllerRecord(ControllerLinkInfo *info);
    void removeControllerRecord(int id);
    bool startControllerOf(const ControllerLinkInfo &record);
    void setStateCell(int row, const QString &text);
    void noteOpenControllers();
    static QString stateText(CPanelManager::LinkState state);
    static QColor stateColour(CPanelManager::LinkState state);
    void refreshWhenLinksChanged();
    void showCatalogueState();
    void addAccount(const QString &name, const QString &password, const QString &type);
    bool warn(const QString &title, const QString &text, int icon);

    Ui::QWidgetMain *ui = nullptr;
    QString m_folder;
    ServerWindowSetup m_setup;
    bool m_running = false;
    bool m_accountFileUnreadable = false;
    bool m_openingAllLinks = false;
    DialogRunner m_dialogRunner;

    CEventCatalog *m_catalog = nullptr;
    CEventProcess *m_eventProcess = nullptr;
    RemoteServer *m_remoteServer = nullptr;
    RemoteSearch *m_remoteSearch = nullptr;
    CPanelManager *m_panelManager = nullptr;
    // Listed rows whose ID lies outside 1-255: no 8-bit key of the manager
    // can hold them.
    QList<ControllerLinkInfo *> m_unkeyedControllers;
    // The link states the controller rows show, by controller ID.
    QHash<uchar, int> m_shownLinkStates;
    CClientListener *m_clientServer = nullptr;
    QTimer *m_supervisionTimer = nullptr;
    QTimer *m_passwordGraceTimer = nullptr;
    // The latest notice of a guessed account; made at the first.
    QLabel *m_guessNotice = nullptr;
    QStandardItemModel *logModel = nullptr;
    // The traffic and event views take their rows in batches.
    CLogViewFeed *m_trafficFeed = nullptr;
    CLogViewFeed *m_receivedFeed = nullptr;
    QString m_operatorPassword;
    quint8 m_passwordGrace = 0;
    bool m_passwordVerified = false;
    bool m_clientConnect = false;
    qint32 m_accountCounter = 0;

    // Widgets of the form used here, named as in the form.
    QTabWidget *tabMain = nullptr;
    QTableWidget *tbControlList = nullptr;
    QTableWidget *tbClientList = nullptr;
    QTableWidget *tvLogReceiveList = nullptr;
    QTableView *tvLogList = nullptr;
    QPushButton *btnStartControl = nullptr;
    QPushButton *btnModifyControl = nullptr;
    QPushButton *btnAddControl = nullptr;
    QPushButton *btnDeleteControl = nullptr;
    QPushButton *btnTestControl = nullptr;
    QPushButton *btnStartClient = nullptr;
    QPushButton *btnModifyClient = nullptr;
    QPushButton *btnAddClient = nullptr;
    QPushButton *btnDeleteClient = nullptr;
    QPushButton *pbClear = nullptr;
    QPushButton *pbShowHeart = nullptr;
};
