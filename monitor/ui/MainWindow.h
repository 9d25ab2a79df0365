#pragma once

#include <QFile>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>

class CProject;
class QLabel;
class QSettings;
class QTcpServer;
class QZoneGraphicsView;
class XMLProject;

// The client's only top-level window and the owner of everything it shows.
// Its constructor refuses a second instance and reads config.ini; a chain of
// 10 ms single shots then loads the published layout, prepares the zone
// pictures and shows the first zone, returning to the event loop between
// the stages so the window keeps painting.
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
    CProject *project() const { return m_pProject; }
    QString serverAddress() const { return m_strServerIP; }
    QString dutyUser() const { return m_strDutyUser; }
    bool monitorMode() const { return m_bMonitorMode; }

    // Deletes the leftovers of interrupted settings writes: plain files whose
    // name contains "config.ini.".
    static void removeSettingsLeftovers(const QString &appFolder);
    // The duty user of a "/Users/lastuser" value "name!password".
    static QString dutyUserOf(const QString &lastUser);

    QSettings *settings = nullptr;
    XMLProject *xmlProject = nullptr;

signals:
    void sendMoveCenterSplitter(int, int);
    void sendReset();
    void sendCommand(QVariant data);
    void sendWriteEventRec(QVariant record);
    void sendConnectStatus(QString, bool, int);
    // The start-up has shown its first zone.
    void startupFinished();

public slots:
    void slotStartingUp();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool takeInstancePort();
    void readSettings();
    void buildLayout();
    void reportMissingPictures();
    void showFirstZone();

    CProject *m_pProject = nullptr;
    QTcpServer *m_pInstanceServer = nullptr;
    QZoneGraphicsView *m_pZoneView = nullptr;
    QLabel *m_pLoadingLabel = nullptr;
    QFile m_layoutFile;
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
