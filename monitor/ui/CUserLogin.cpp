#include "CUserLogin.h"

#include "CEventWords.h"
#include "CPasswordHash.h"
#include "CPrivateFile.h"

#include "CClientSocket.h"
#include "CDutyUserList.h"
#include "CLivenessFiles.h"
#include "CMessageSink.h"
#include "CSysConfig.h"
#include "ClientRecords.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QMessageBox>
#include <QSettings>
#include <QWidget>

namespace {
const QString TimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
const QString AdminUserKey = QStringLiteral("/Admin/user");
const QString AdminPasswordKey = QStringLiteral("/Admin/pwd");
const QString ServerIpKey = QStringLiteral("/Setting/ServerIP");
const QString DutyUsersKey = QStringLiteral("/Users/userall");
const QString LastDutyUserKey = QStringLiteral("/Users/lastuser");
// The maintenance account leaves kiosk mode without the server; its name and
// password are settings so a site can change them.
const QString MaintenanceUserKey = QStringLiteral("/Security/MaintenanceUser");
const QString MaintenancePasswordKey = QStringLiteral("/Security/MaintenancePassword");
const QString DefaultMaintenanceUser = QStringLiteral("wardenaccount");
const QString DefaultMaintenancePassword = QStringLiteral("@qk.wvb.ryn");

LoginPrompt &defaultPrompt()
{
    static LoginPrompt prompt(&QLogin::ask);
    return prompt;
}

QString now()
{
    return QDateTime::currentDateTime().toString(TimeFormat);
}

// What the operator gave: a dialog left alone until its time ran out gave nothing.
bool isGiven(const LoginAnswer &answer)
{
    return answer.accepted && !answer.timedOut;
}
}

CUserLogin::CUserLogin(QWidget *window, QSettings *settings, const QString &appFolder)
    : QObject(window)
    , m_pWindow(window)
    , m_pSettings(settings)
    , m_strAppFolder(appFolder)
    , m_prompt(defaultPrompt())
{
    m_answerTimer.setSingleShot(true);
    connect(&m_answerTimer, &QTimer::timeout, this, &CUserLogin::onAnswerTimeout);
    connect(&m_heartTimer, &QTimer::timeout, this, &CUserLogin::handleTimeoutHeart);
}

// The answer is taken as it is read: a landed login builds the window's
// trees before the events that follow it in the same read are shown.
void CUserLogin::setSocket(CClientSocket *socket)
{
    if (m_pSocket)
        disconnect(m_pSocket, nullptr, this, nullptr);
    m_pSocket = socket;
    if (!m_pSocket)
        return;
    connect(m_pSocket, &CClientSocket::loginAnswered, this, &CUserLogin::onLoginAnswered);
    connect(m_pSocket, &CClientSocket::sessionLoginRefused, this, &CUserLogin::onSessionRefused);
    // After the socket's own handling of the connection, which numbers it.
    connect(m_pSocket, &QTcpSocket::connected, this, &CUserLogin::onConnected);
}

void CUserLogin::setPrompt(LoginPrompt prompt)
{
    m_prompt = prompt ? std::move(prompt) : LoginPrompt(&QLogin::ask);
}

void CUserLogin::setDefaultPrompt(LoginPrompt prompt)
{
    defaultPrompt() = prompt ? std::move(prompt) : LoginPrompt(&QLogin::ask);
}

void CUserLogin::setDutyUser(const QString &name)
{
    m_strDutyUser = name;
    CSysConfig::instance().m_strLastUser = name;
}

LoginAnswer CUserLogin::ask(int mode, const QString &userName, const QString &password) const
{
    return m_prompt(mode, m_strServerIP, userName, password, m_pWindow);
}

bool CUserLogin::userLogin(int mode)
{
    switch (mode) {
    case 1:
    case 2:
        m_nLoginMode = mode;
        return mode == 1 ? loginSystemUser() : switchSystemUser();
    case 3:
        m_nLoginMode = mode;
        return switchDutyUser();
    default:
        return true;
    }
}

// A question of the login; an answer from the server that lands the login
// meanwhile closes it.
LoginAnswer CUserLogin::askOnce(int mode, const QString &userName, const QString &password)
{
    ++m_nOpenQuestions;
    const LoginAnswer answer = ask(mode, userName, password);
    --m_nOpenQuestions;
    return answer;
}

void CUserLogin::sendUser(const QString &command, const QString &name, const QString &password,
                          const QString &address)
{
    UserInfo user;
    user.m_strUserName = name;
    user.m_strPassword = password;
    user.m_strClientAddress = address;
    if (m_pSocket)
        m_pSocket->sendMessage(command, QVariant::fromValue(user));
}

bool CUserLogin::loginSystemUser()
{
    const QString storedUser = m_pSettings->value(AdminUserKey).toString();
    const QString storedPassword = m_pSettings->value(AdminPasswordKey).toString();
    const int landings = m_nLandings;
    const LoginAnswer answer = askOnce(1, storedUser, storedPassword);
    if (m_nLandings != landings)
        return true;
    if (!answer.accepted) {
        emit quitRequested();
        return false;
    }
    // A start-up dialog nobody answered logs in with the stored account: the
    // server still checks it, and an unattended restart must come back.
    const Candidate candidate{answer.userName, answer.password, answer.serverAddress, 1};
    // The maintenance account never reaches the server: its password is
    // the site's own, not the server's.
    if (isMaintenanceAccount(candidate)) {
        emit monitorModeRequested(false);
        return true;
    }
    sendLogin(candidate, true);
    return true;
}

// The switch sends the new login on the logged-in connection, without a
// logout first: the server lets the connection's user go only when the new
// one is accepted, so a refused switch leaves the station as it was.
bool CUserLogin::switchSystemUser()
{
    const int landings = m_nLandings;
    LoginAnswer answer = askOnce(2, QString(), QString());
    // A switch left alone closes as cancelled.  Without a logged-in user the
    // operator can only leave by logging in.
    while (!isGiven(answer) && m_nLandings == landings) {
        if (loginState == 1)
            return false;
        answer = askOnce(2, QString(), QString());
    }
    if (m_nLandings != landings)
        return true;
    const Candidate candidate{answer.userName, answer.password, answer.serverAddress, 2};
    const CSysConfig &config = CSysConfig::instance();
    // The connection already holds this user: the server would refuse it
    // as logged in elsewhere, which is no wrong password.
    if (loginState == 1 && candidate.userName == config.m_strLoginUser) {
        if (candidate.password != config.m_strLoginPassword) {
            tellAndAskAgain(tr("用户名或密码错误"), 2);
            return true;
        }
        Candidate same = candidate;
        same.mode = 2;
        land(same);
        return true;
    }
    sendLogin(candidate, false);
    return true;
}

// The server answers the logins of a connection in the order they were
// sent: each answer is taken as the answer to the oldest one still open, so
// a late answer lands the login it answers.  The same login still open on
// the same connection is not sent twice.
void CUserLogin::sendLogin(const Candidate &candidate, bool reconnect)
{
    emit loginAboutToBeSent();
    // Kept before the connection is made: the connection sends it.
    m_bWanted = loginState != 1;
    m_wanted = candidate;
    if (reconnect && m_pSocket)
        m_pSocket->connectToServer(candidate.serverAddress, m_nServerPort);
    if (!m_pSocket || !m_pSocket->isConnected()) {
        m_sent.clear();
        m_answerTimer.stop();
        const int mode = candidate.mode;
        QTimer::singleShot(0, this, [this, mode] { tellAndAskAgain(tr("登录超时"), mode); });
        return;
    }
    if (m_nSentOnConnection != m_pSocket->connectionNumber()) {
        m_sent.clear();
        m_nSentOnConnection = m_pSocket->connectionNumber();
    }
    if (!m_sent.contains(candidate)) {
        sendUser(QStringLiteral("Login"), candidate.userName, candidate.password, candidate.serverAddress);
        m_sent.append(candidate);
    }
    m_answerTimer.start(m_nAnswerWaitMs);
}

// The server closes a connection that has not logged in within seconds, and
// a stopped or restarted server forgets what it had not answered: the login
// the operator asked for goes out again on every new connection, so it lands
// by itself when the server is back.
void CUserLogin::onConnected()
{
    if (!m_bWanted || loginState == 1 || !m_pSocket)
        return;
    m_sent.clear();
    m_nSentOnConnection = m_pSocket->connectionNumber();
    sendUser(QStringLiteral("Login"), m_wanted.userName, m_wanted.password, m_wanted.serverAddress);
    m_sent.append(m_wanted);
}

void CUserLogin::onLoginAnswered(bool accepted, bool accountInUse)
{
    // The socket's own login after a reconnection, or logins given up with
    // their connection.
    if (m_sent.isEmpty() || !m_pSocket || m_nSentOnConnection != m_pSocket->connectionNumber())
        return;
    const Candidate answered = m_sent.takeFirst();
    if (m_sent.isEmpty())
        m_answerTimer.stop();
    if (m_bWanted && answered == m_wanted)
        m_bWanted = false;
    if (accepted) {
        land(answered);
        return;
    }
    // A newer login is still open, or the connection already holds this
    // user (the server refuses it as logged in elsewhere): no wrong password.
    if (!m_sent.isEmpty() || (loginState == 1 && answered.userName == m_strUserName))
        return;
    if (!accountInUse)
        forgetRefusedPassword(answered.userName, answered.password);
    // A question already open asks again anyway.
    if (m_nOpenQuestions == 0) {
        const QString text = accountInUse ? tr("该账户已在另一台客户端登录，每台客户端需使用自己的账户")
                                          : tr("用户名或密码错误");
        QTimer::singleShot(0, this, [this, answered, text] { tellAndAskAgain(text, answered.mode); });
    }
}

void CUserLogin::onAnswerTimeout()
{
    if (!m_sent.isEmpty() && m_nOpenQuestions == 0)
        tellAndAskAgain(tr("登录超时"), m_sent.last().mode);
}

// The login awaited stays open while the operator reads the box and types
// again: an answer that lands it meanwhile ends the asking.
void CUserLogin::tellAndAskAgain(const QString &text, int mode)
{
    if (tell(text))
        userLogin(mode);
}

bool CUserLogin::tell(const QString &text)
{
    const int landings = m_nLandings;
    const QString outer = m_strTold;
    m_strTold = text;
    ++m_nOpenQuestions;
    CMessageSink::information(m_pWindow, tr("提示"), text, tr("确定"));
    --m_nOpenQuestions;
    m_strTold = outer;
    return m_nLandings == landings;
}

// The server refused the session's stored login for good (its password was
// changed or its account deleted): the station is logged out, says so, and
// asks once; only what a person types goes to the server.
void CUserLogin::onSessionRefused()
{
    m_bWanted = false;
    m_sent.clear();
    m_answerTimer.stop();
    forgetRefusedPassword(m_strUserName, m_strPassword);
    m_strPassword.clear();
    CSysConfig::instance().m_strLoginPassword.clear();
    const QString text = tr("服务器拒绝了本站的登录（密码已更改或账户已删除），请重新登录");
    emit sendConnectStatus(QCoreApplication::translate("StatusBar", "未登录"), false, 3);
    emit sendConnectStatus(text, true, 1);
    writeRecord(CEventWords::kept(QT_TRANSLATE_NOOP("CEventWords", "服务器拒绝本站登录")), now(), QStringLiteral("1"),
                m_strUserName);
    QTimer::singleShot(0, this, [this, text] { tellAndAskOnce(text); });
}

void CUserLogin::tellAndAskOnce(const QString &text)
{
    const int landings = m_nLandings;
    if (!tell(text))
        return;
    const LoginAnswer answer = askOnce(2, QString(), QString());
    if (m_nLandings != landings || !isGiven(answer))
        return;
    sendLogin(Candidate{answer.userName, answer.password, answer.serverAddress, 2}, true);
}

void CUserLogin::land(const Candidate &landed)
{
    m_strUserName = landed.userName;
    m_strPassword = landed.password;
    if (landed.mode == 1)
        m_strServerIP = landed.serverAddress;
    m_bWanted = false;
    ++m_nLandings;
    if (landed.mode == 1)
        succeedSystemLogin();
    else
        succeedSystemSwitch();
    closeOpenQuestion();
}

// A login dialog still open over the window asks for what has landed, and
// the box telling why the login was asked again no longer holds.
void CUserLogin::closeOpenQuestion()
{
    if (m_nOpenQuestions == 0 || !m_pWindow)
        return;
    const QList<QLogin *> dialogs = m_pWindow->findChildren<QLogin *>();
    for (QLogin *dialog : dialogs) {
        if (dialog->isVisible())
            dialog->reject();
    }
    const QList<QMessageBox *> boxes = m_pWindow->findChildren<QMessageBox *>();
    for (QMessageBox *box : boxes) {
        if (box->isVisible() && !m_strTold.isEmpty() && box->text() == m_strTold)
            box->reject();
    }
}

bool CUserLogin::switchDutyUser()
{
    const LoginAnswer answer = ask(3, QString(), QString());
    if (!answer.accepted || answer.timedOut)
        return false;
    const CDutyUserList users(m_pSettings->value(DutyUsersKey).toString());
    if (!users.checkPassword(answer.userName, answer.password)) {
        CMessageSink::information(m_pWindow, tr("提示"), tr("用户名或密码错误"), tr("确定"));
        return false;
    }
    emit sendConnectStatus(answer.userName, true, 2);
    setDutyUser(answer.userName);
    // Nothing reads the password part, so it is not written.
    m_pSettings->setValue(LastDutyUserKey, answer.userName + QLatin1Char('!'));
    writeRecord(CEventWords::kept(QT_TRANSLATE_NOOP("CEventWords", "用户切换")), now(), QString(), answer.userName);
    return true;
}

// The maintenance password is kept as a salted hash, the built-in default
// too; a clear value found in config.ini is replaced by its hash.
bool CUserLogin::isMaintenanceAccount(const Candidate &candidate) const
{
    if (candidate.userName != m_pSettings->value(MaintenanceUserKey, DefaultMaintenanceUser).toString())
        return false;
    QString stored = m_pSettings->value(MaintenancePasswordKey, DefaultMaintenancePassword).toString();
    if (!stored.isEmpty() && !CPasswordHash::isHashed(stored)) {
        stored = CPasswordHash::make(stored);
        m_pSettings->setValue(MaintenancePasswordKey, stored);
        m_pSettings->sync();
    }
    return CPasswordHash::matches(stored, candidate.password);
}

void CUserLogin::announceUsers()
{
    emit sendConnectStatus(m_strUserName, true, 3);
    emit sendConnectStatus(m_strDutyUser, true, 2);
}

void CUserLogin::storeSystemUser()
{
    // The unattended start-up login needs the password back, so it stays as
    // the operator typed it; it is never logged or shown.
    m_pSettings->setValue(AdminUserKey, m_strUserName);
    m_pSettings->setValue(AdminPasswordKey, m_strPassword);
    m_pSettings->setValue(ServerIpKey, m_strServerIP);
    // The file holds a password the start-up needs back: its owner alone reads it.
    m_pSettings->sync();
    if (m_pSettings->format() == QSettings::IniFormat)
        CPrivateFile::keepToOwner(m_pSettings->fileName());
    CSysConfig &config = CSysConfig::instance();
    config.m_strLoginUser = m_strUserName;
    config.m_strLoginPassword = m_strPassword;
}

// Only the stored pair is forgotten: a mistyped password refused while the
// stored one is still right leaves the next start its unattended login.
// The account and the server stay, so the operator types the password alone.
void CUserLogin::forgetRefusedPassword(const QString &userName, const QString &password)
{
    if (password.isEmpty() || m_pSettings->value(AdminUserKey).toString() != userName
        || m_pSettings->value(AdminPasswordKey).toString() != password)
        return;
    m_pSettings->remove(AdminPasswordKey);
    m_pSettings->sync();
    if (m_pSettings->status() != QSettings::NoError)
        qWarning().noquote() << "the refused start-up password could not be removed from" << m_pSettings->fileName();
}

void CUserLogin::succeedSystemLogin()
{
    emit systemUserLoggedIn();
    announceUsers();
    // When the client was last alive before this start; a first run of the
    // folder has no earlier run to have ended.
    // A later login of the same run, or a next start before the liveness
    // was written again, finds the same time: the same stop, filed once.
    const QString lastAlive = CLivenessFiles::lastAlive(m_strAppFolder);
    if (!lastAlive.isEmpty())
        writeRecord(CEventWords::kept(QT_TRANSLATE_NOOP("CEventWords", "系统关机")), lastAlive, QStringLiteral("1"),
                    m_strDutyUser, true);
    storeSystemUser();
    writeRecord(CEventWords::kept(QT_TRANSLATE_NOOP("CEventWords", "系统用户登录")), now(), QStringLiteral("1"),
                m_strUserName);
    m_heartTimer.start(HeartIntervalMs);
}

void CUserLogin::succeedSystemSwitch()
{
    announceUsers();
    storeSystemUser();
    writeRecord(CEventWords::kept(QT_TRANSLATE_NOOP("CEventWords", "切换系统用户")), now(), QStringLiteral("1"),
                m_strUserName);
}

void CUserLogin::handleTimeoutHeart()
{
    CLivenessFiles::write(m_strAppFolder, QDateTime::currentDateTime());
}

void CUserLogin::writeRecord(const QString &content, const QString &timeText, const QString &controller,
                             const QString &user, bool restated)
{
    EventRecordStru record;
    record.m_bRestated = restated;
    record.m_strAction = CEventWords::kept(CEventWords::SystemEvent);
    record.m_strTimeText = timeText;
    record.m_strContent = content;
    record.m_strController = controller;
    record.m_strUser = user;
    emit sendWriteEventRec(QVariant::fromValue(record));
}
