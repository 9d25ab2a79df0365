#include "CUserLogin.h"

#include "CEventWords.h"
#include "CPasswordHash.h"
#include "CPrivateFile.h"

#include "CClientSocket.h"
#include "CDutyUserList.h"
#include "CLivenessFiles.h"
#include "CMessageSink.h"
#include "CSysConfig.h"
#include "ClientFunctions.h"
#include "ClientRecords.h"

#include <QDateTime>
#include <QFile>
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
}

CUserLogin::CUserLogin(QWidget *window, QSettings *settings, const QString &appFolder)
    : QObject(window)
    , m_pWindow(window)
    , m_pSettings(settings)
    , m_strAppFolder(appFolder)
    , m_prompt(defaultPrompt())
{
    m_connectTimer.setSingleShot(true);
    connect(&m_connectTimer, &QTimer::timeout, this, &CUserLogin::handleTimeoutConnect);
    connect(&m_heartTimer, &QTimer::timeout, this, &CUserLogin::handleTimeoutHeart);
}

void CUserLogin::setPrompt(LoginPrompt prompt)
{
    m_prompt = prompt ? std::move(prompt) : LoginPrompt(&QLogin::ask);
}

void CUserLogin::setDefaultPrompt(LoginPrompt prompt)
{
    defaultPrompt() = prompt ? std::move(prompt) : LoginPrompt(&QLogin::ask);
}

void CUserLogin::setTimings(int connectDelayMs, int logoutWaitMs)
{
    m_nConnectDelayMs = connectDelayMs;
    m_nLogoutWaitMs = logoutWaitMs;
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
    m_nLoginMode = mode;
    switch (mode) {
    case 1:
        return loginSystemUser();
    case 2:
        return switchSystemUser();
    case 3:
        return switchDutyUser();
    default:
        return true;
    }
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
    const LoginAnswer answer = ask(1, storedUser, storedPassword);
    if (!answer.accepted) {
        emit quitRequested();
        return false;
    }
    // A start-up dialog nobody answered logs in with the stored account: the
    // server still checks it, and an unattended restart must come back.
    m_strUserName = answer.userName;
    m_strPassword = answer.password;
    m_strServerIP = answer.serverAddress;
    CSysConfig::instance().m_strLoginUser = m_strUserName;
    if (m_pSocket)
        m_pSocket->connectToServer(m_strServerIP, m_nServerPort);
    sendUser(QStringLiteral("Login"), m_strUserName, m_strPassword, m_strServerIP);
    m_connectTimer.start(m_nConnectDelayMs);
    return true;
}

bool CUserLogin::switchSystemUser()
{
    LoginAnswer answer = ask(2, QString(), QString());
    // Without a logged-in user the operator can only leave by logging in.
    while (!answer.accepted) {
        if (loginState == 1)
            return false;
        answer = ask(2, QString(), QString());
    }
    const CSysConfig &config = CSysConfig::instance();
    sendUser(QStringLiteral("LogOut"), config.m_strLoginUser, config.m_strLoginPassword, QString());
    delayMsec(unsigned(m_nLogoutWaitMs));
    m_strUserName = answer.userName;
    m_strPassword = answer.password;
    sendUser(QStringLiteral("Login"), answer.userName, answer.password, answer.serverAddress);
    m_connectTimer.start(m_nConnectDelayMs);
    return true;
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
bool CUserLogin::isMaintenanceAccount() const
{
    if (m_strUserName != m_pSettings->value(MaintenanceUserKey, DefaultMaintenanceUser).toString())
        return false;
    QString stored = m_pSettings->value(MaintenancePasswordKey, DefaultMaintenancePassword).toString();
    if (!stored.isEmpty() && !CPasswordHash::isHashed(stored)) {
        stored = CPasswordHash::make(stored);
        m_pSettings->setValue(MaintenancePasswordKey, stored);
        m_pSettings->sync();
    }
    return CPasswordHash::matches(stored, m_strPassword);
}

void CUserLogin::handleTimeoutConnect()
{
    m_connectTimer.stop();
    if (m_nLoginMode == 1 && isMaintenanceAccount()) {
        emit monitorModeRequested(false);
        return;
    }
    if (loginState == 1 && m_nLoginMode == 1) {
        succeedSystemLogin();
        return;
    }
    if (loginState == 1 && m_nLoginMode == 2) {
        succeedSystemSwitch();
        return;
    }
    failLogin();
}

void CUserLogin::failLogin()
{
    if (loginState == 0)
        CMessageSink::information(m_pWindow, tr("提示"), tr("登录超时"), tr("确定"));
    else if (loginState == 2)
        CMessageSink::information(m_pWindow, tr("提示"), tr("用户名或密码错误"), tr("确定"));
    userLogin(m_nLoginMode);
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

void CUserLogin::succeedSystemLogin()
{
    emit systemUserLoggedIn();
    announceUsers();
    // When the client was last alive before this start; a first run of the
    // folder has no earlier run to have ended.
    const QString lastAlive = CLivenessFiles::lastAlive(m_strAppFolder);
    if (!lastAlive.isEmpty())
        writeRecord(CEventWords::kept(QT_TRANSLATE_NOOP("CEventWords", "系统关机")), lastAlive, QStringLiteral("1"),
                    m_strDutyUser);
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
                             const QString &user)
{
    EventRecordStru record;
    record.m_strAction = CEventWords::kept(CEventWords::SystemEvent);
    record.m_strTimeText = timeText;
    record.m_strContent = content;
    record.m_strController = controller;
    record.m_strUser = user;
    emit sendWriteEventRec(QVariant::fromValue(record));
}
