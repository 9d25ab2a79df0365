#include "CRightsConfirm.h"

#include "CDutyUserList.h"
#include "CMessageSink.h"
#include "CSysConfig.h"
#include "CUserLogin.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>

namespace {
const QString AccessCodeKey = QStringLiteral("/Security/AccessCode");
const QString DefaultAccessCode = QStringLiteral("119");

qint64 monotonicMs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

QString tr(const char *text)
{
    return QCoreApplication::translate("MainWindow", text);
}
}

CRightsConfirm::CRightsConfirm(QWidget *window, QSettings *settings, const CUserLogin *session)
    : m_pWindow(window)
    , m_pSettings(settings)
    , m_pSession(session)
    , m_clock(&monotonicMs)
{
}

QString CRightsConfirm::accessCode() const
{
    return m_pSettings->value(AccessCodeKey, DefaultAccessCode).toString();
}

void CRightsConfirm::refuse(const QString &text) const
{
    CMessageSink::information(m_pWindow, tr("提示"), text, tr("确定"));
}

bool CRightsConfirm::acceptsKind1(const QString &name, const QString &password) const
{
    if (name == m_pSession->userName() && password == m_pSession->password())
        return true;
    if (name == accessCode() && password == accessCode())
        return true;
    if (CSysConfig::instance().m_bEnglishUi)
        return false;
    return CDutyUserList(m_pSettings->value(QStringLiteral("/Users/userall")).toString()).checkPassword(name, password);
}

bool CRightsConfirm::checkUserRights(int kind)
{
    CSysConfig &config = CSysConfig::instance();
    const QString proposed = config.m_bEnglishUi ? config.m_strLoginUser : config.m_strLastUser;
    config.m_strRightsUser.clear();
    const LoginAnswer answer = m_pSession->ask(4, proposed, QString());
    if (!answer.accepted || answer.timedOut)
        return false;
    if (kind == 2) {
        if (answer.password.isEmpty())
            return false;
        if (answer.userName != accessCode() || answer.password != accessCode()) {
            refuse(tr("权限不够"));
            return false;
        }
    } else if (!acceptsKind1(answer.userName, answer.password)) {
        refuse(tr("用户名密码错误"));
        return false;
    }
    config.m_strRightsUser = answer.userName;
    return true;
}

bool CRightsConfirm::confirmUserRights()
{
    if (!(m_bConfirmed && m_clock() < m_nDeadlineMs)) {
        if (!checkUserRights(1)) {
            m_bConfirmed = false;
            return false;
        }
    }
    m_nDeadlineMs = m_clock() + ConfirmWindowMs;
    m_bConfirmed = true;
    return true;
}
