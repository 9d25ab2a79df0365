#pragma once

#include "QLogin.h"

#include <QObject>
#include <QTimer>
#include <QVariant>

class CClientSocket;
class QSettings;
class QWidget;

// The main window's login: the system user's login at the server and its
// switch, the duty user's local switch, the judgement of the server's answer
// a moment after "Login" was sent, and the liveness files while logged in.
// The session it keeps (server address, system user, duty user) is what the
// rights confirmation checks against.
class CUserLogin : public QObject
{
    Q_OBJECT

public:
    static constexpr quint16 ServerPort = 5999;
    static constexpr int ConnectDelayMs = 300;
    static constexpr int LogoutWaitMs = 1000;
    static constexpr int HeartIntervalMs = 3000;

    // The window parents the dialogs and boxes; the settings are config.ini.
    CUserLogin(QWidget *window, QSettings *settings, const QString &appFolder);

    void setSocket(CClientSocket *socket) { m_pSocket = socket; }
    void setPrompt(LoginPrompt prompt);
    // The prompt of logins made from now on (tests answer the dialogs).
    static void setDefaultPrompt(LoginPrompt prompt);
    // Tests use their own server port and shorter waits.
    void setServerPort(quint16 port) { m_nServerPort = port; }
    void setTimings(int connectDelayMs, int logoutWaitMs);

    void setServerAddress(const QString &address) { m_strServerIP = address; }
    void setDutyUser(const QString &name);

    QString serverAddress() const { return m_strServerIP; }
    QString userName() const { return m_strUserName; }
    QString password() const { return m_strPassword; }
    QString dutyUser() const { return m_strDutyUser; }
    int loginMode() const { return m_nLoginMode; }
    QTimer &connectTimer() { return m_connectTimer; }
    QTimer &heartTimer() { return m_heartTimer; }

    // Modes 1 to 3; any other does nothing and gives true.
    bool userLogin(int mode);
    // The login dialog of that mode over the window, with the server address.
    LoginAnswer ask(int mode, const QString &userName, const QString &password) const;

signals:
    void sendConnectStatus(QString text, bool connected, int type);
    void sendWriteEventRec(QVariant record);
    // A mode-1 login landed: the window builds its trees and title first.
    void systemUserLoggedIn();
    // The maintenance account asks to leave kiosk mode.
    void monitorModeRequested(bool on);
    // The start-up login was cancelled: the program ends without a question.
    void quitRequested();

public slots:
    void handleTimeoutConnect();
    void handleTimeoutHeart();

private:
    bool loginSystemUser();
    bool switchSystemUser();
    bool switchDutyUser();
    void sendUser(const QString &command, const QString &name, const QString &password, const QString &address);
    bool isMaintenanceAccount() const;
    void succeedSystemLogin();
    void succeedSystemSwitch();
    void announceUsers();
    void storeSystemUser();
    void failLogin();
    void writeRecord(const QString &content, const QString &timeText, const QString &controller,
                     const QString &user);

    QWidget *m_pWindow = nullptr;
    QSettings *m_pSettings = nullptr;
    QString m_strAppFolder;
    CClientSocket *m_pSocket = nullptr;
    LoginPrompt m_prompt;
    quint16 m_nServerPort = ServerPort;
    int m_nConnectDelayMs = ConnectDelayMs;
    int m_nLogoutWaitMs = LogoutWaitMs;
    QTimer m_connectTimer;
    QTimer m_heartTimer;
    int m_nLoginMode = 0;
    QString m_strServerIP;
    QString m_strUserName;
    QString m_strPassword;
    QString m_strDutyUser;
};
