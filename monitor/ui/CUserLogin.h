#pragma once

#include "QLogin.h"

#include <QObject>
#include <QTimer>
#include <QVariant>

class CClientSocket;
class QSettings;
class QWidget;

// The main window's login: the system user's login at the server and its
// switch, the duty user's local switch, and the liveness files while logged
// in.  A login is judged by the server's answer, whenever it comes: "LogOK"
// lands it at once (before any event that follows it is shown), "LogFailed"
// refuses it, and after a few seconds without an answer the operator is told
// and asked again while the login sent stays open for a late answer.  The
// session it keeps (server address, system user, duty user) changes only
// when a login lands, and is what the rights confirmation checks against.
class CUserLogin : public QObject
{
    Q_OBJECT

public:
    static constexpr quint16 ServerPort = 5999;
    // How long a login waits for the server's answer before the operator is
    // told: a server busy with a storm or behind a slow link takes seconds.
    static constexpr int AnswerWaitMs = 10000;
    static constexpr int HeartIntervalMs = 3000;

    // The window parents the dialogs and boxes; the settings are config.ini.
    CUserLogin(QWidget *window, QSettings *settings, const QString &appFolder);

    void setSocket(CClientSocket *socket);
    void setPrompt(LoginPrompt prompt);
    // The prompt of logins made from now on (tests answer the dialogs).
    static void setDefaultPrompt(LoginPrompt prompt);
    // Tests use their own server port and their own wait for the answer.
    void setServerPort(quint16 port) { m_nServerPort = port; }
    void setAnswerWaitMs(int answerWaitMs) { m_nAnswerWaitMs = answerWaitMs; }

    void setServerAddress(const QString &address) { m_strServerIP = address; }
    void setDutyUser(const QString &name);

    QString serverAddress() const { return m_strServerIP; }
    QString userName() const { return m_strUserName; }
    QString password() const { return m_strPassword; }
    QString dutyUser() const { return m_strDutyUser; }
    int loginMode() const { return m_nLoginMode; }
    // A login was sent and its answer is still awaited.
    bool isAwaitingAnswer() const { return !m_sent.isEmpty(); }
    QTimer &answerTimer() { return m_answerTimer; }
    QTimer &heartTimer() { return m_heartTimer; }

    // Modes 1 to 3; any other does nothing and gives true.
    bool userLogin(int mode);
    // The login dialog of that mode over the window, with the server address.
    LoginAnswer ask(int mode, const QString &userName, const QString &password) const;

signals:
    void sendConnectStatus(QString text, bool connected, int type);
    void sendWriteEventRec(QVariant record);
    // A login is about to go to the server: what it will show must be ready.
    void loginAboutToBeSent();
    // A mode-1 login landed: the window builds its trees and title first.
    void systemUserLoggedIn();
    // The maintenance account asks to leave kiosk mode.
    void monitorModeRequested(bool on);
    // The start-up login was cancelled: the program ends without a question.
    void quitRequested();

public slots:
    void handleTimeoutHeart();

private:
    // What the operator typed for a login not landed yet.
    struct Candidate
    {
        QString userName;
        QString password;
        QString serverAddress;
        // The login's mode: 1 the start-up login, 2 a switch.
        int mode = 1;
        bool operator==(const Candidate &other) const
        {
            return userName == other.userName && password == other.password && serverAddress == other.serverAddress
                   && mode == other.mode;
        }
    };

    bool loginSystemUser();
    void onConnected();
    void onSessionRefused();
    void tellAndAskOnce(const QString &text);
    // Shows the box; false when a login landed while it was open.
    bool tell(const QString &text);
    bool switchSystemUser();
    bool switchDutyUser();
    LoginAnswer askOnce(int mode, const QString &userName, const QString &password);
    void sendLogin(const Candidate &candidate, bool reconnect);
    void sendUser(const QString &command, const QString &name, const QString &password, const QString &address);
    bool isMaintenanceAccount(const Candidate &candidate) const;
    void onLoginAnswered(bool accepted, bool accountInUse = false);
    void onAnswerTimeout();
    void land(const Candidate &landed);
    void tellAndAskAgain(const QString &text, int mode);
    void closeOpenQuestion();
    void succeedSystemLogin();
    void succeedSystemSwitch();
    void announceUsers();
    void storeSystemUser();
    // The stored start-up password, when the server refused it as wrong: no
    // later start sends it again.
    void forgetRefusedPassword(const QString &userName, const QString &password);
    // A restated record is not filed when the run log holds it already.
    void writeRecord(const QString &content, const QString &timeText, const QString &controller,
                     const QString &user, bool restated = false);

    QWidget *m_pWindow = nullptr;
    QSettings *m_pSettings = nullptr;
    QString m_strAppFolder;
    CClientSocket *m_pSocket = nullptr;
    LoginPrompt m_prompt;
    quint16 m_nServerPort = ServerPort;
    int m_nAnswerWaitMs = AnswerWaitMs;
    QTimer m_answerTimer;
    QTimer m_heartTimer;
    int m_nLoginMode = 0;
    // The login the operator asked for while the station is not logged in:
    // sent again on every new connection until the server answers it.
    Candidate m_wanted;
    bool m_bWanted = false;
    // The logins sent on the connection of that number and still awaiting
    // their answers, oldest first.
    QList<Candidate> m_sent;
    int m_nSentOnConnection = -1;
    // Dialogs and boxes of the login open now, and logins landed so far: an
    // answer that lands while one is open ends what it asked.
    int m_nOpenQuestions = 0;
    // The text of the box the login shows now, empty when none is shown.
    QString m_strTold;
    int m_nLandings = 0;
    QString m_strServerIP;
    QString m_strUserName;
    QString m_strPassword;
    QString m_strDutyUser;
};
