#include "CRightsConfirm.h"

#include "CDutyUserList.h"
#include "CEventWords.h"
#include "CMessageSink.h"
#include "CSysConfig.h"
#include "CPasswordHash.h"
#include "CUserLogin.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QtDebug>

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
    return QCoreApplication::translate("CRightsConfirm", text);
}
}

CRightsConfirm::CRightsConfirm(QWidget *window, QSettings *settings, const CUserLogin *session)
    : m_pWindow(window)
    , m_pSettings(settings)
    , m_pSession(session)
    , m_clock(&monotonicMs)
{
}

QString CRightsConfirm::storedAccessCode()
{
    const QString stored = m_pSettings->value(AccessCodeKey, DefaultAccessCode).toString();
    if (stored.isEmpty() || CPasswordHash::isHashed(stored))
        return stored;
    const QString hashed = CPasswordHash::make(stored);
    m_pSettings->setValue(AccessCodeKey, hashed);
    m_pSettings->sync();
    return hashed;
}

// The code typed into both fields, or into the password field alone.
bool CRightsConfirm::isAccessCode(const QString &name, const QString &password)
{
    return !password.isEmpty() && (name.isEmpty() || name == password)
           && CPasswordHash::matches(storedAccessCode(), password);
}

qint64 CRightsConfirm::waitMs() const
{
    const qint64 left = m_nNextAttemptMs - m_clock();
    return m_nRefusals >= FreeAttempts && left > 0 ? left : 0;
}

// Who was refused is logged, never what was typed: the access code is typed
// as the name, and a name nobody bears may be a mistyped code or password.
void CRightsConfirm::noteRefusal(int kind, const QString &name)
{
    ++m_nRefusals;
    const QString who = kind == 2          ? QStringLiteral("the access code")
                        : isKnownUser(name) ? QStringLiteral("user ") + name
                                            : QStringLiteral("a name of no user");
    qWarning().noquote() << "rights: confirmation refused for" << who << "- refusal" << m_nRefusals << "in a row";
    if (m_nRefusals >= FreeAttempts)
        m_nNextAttemptMs = m_clock() + (FirstWaitMs << qMin(m_nRefusals - FreeAttempts, 10));
}

bool CRightsConfirm::isKnownUser(const QString &name) const
{
    if (name.isEmpty())
        return false;
    if (name == m_pSession->userName())
        return true;
    return CDutyUserList(m_pSettings->value(QStringLiteral("/Users/userall")).toString()).indexOf(name) >= 0;
}

void CRightsConfirm::refuse(const QString &text) const
{
    CMessageSink::information(m_pWindow, tr("提示"), text, tr("确定"));
}

bool CRightsConfirm::acceptsKind1(const QString &name, const QString &password)
{
    if (name == m_pSession->userName() && password == m_pSession->password())
        return true;
    if (isAccessCode(name, password)) {
        m_bLastByAccessCode = true;
        return true;
    }
    if (CSysConfig::instance().m_bEnglishUi)
        return false;
    return CDutyUserList(m_pSettings->value(QStringLiteral("/Users/userall")).toString()).checkPassword(name, password);
}

bool CRightsConfirm::checkUserRights(int kind)
{
    CSysConfig &config = CSysConfig::instance();
    const QString proposed = config.m_bEnglishUi ? config.m_strLoginUser : config.m_strLastUser;
    config.m_strRightsUser.clear();
    m_bLastByAccessCode = false;
    if (const qint64 wait = waitMs(); wait > 0) {
        refuse(tr("尝试次数过多，请%1秒后再试").arg((wait + 999) / 1000));
        return false;
    }
    // The access code is nobody's name: its dialog comes empty.
    const LoginAnswer answer = m_pSession->ask(4, kind == 2 ? QString() : proposed, QString());
    if (!answer.accepted || answer.timedOut)
        return false;
    if (kind == 2) {
        if (answer.password.isEmpty())
            return false;
        if (!isAccessCode(answer.userName, answer.password)) {
            noteRefusal(kind, answer.userName);
            refuse(tr("权限不够"));
            return false;
        }
        m_bLastByAccessCode = true;
    } else if (!acceptsKind1(answer.userName, answer.password)) {
        noteRefusal(kind, answer.userName);
        refuse(tr("用户名密码错误"));
        return false;
    }
    m_nRefusals = 0;
    // The access code is typed as the name: the run log names the way in,
    // never the code, which also ends the client and opens debug mode.
    // It is kept in one language, so a remote query finds it whatever the
    // interface's, and shown in the interface's.
    config.m_strRightsUser = m_bLastByAccessCode ? CEventWords::kept(CEventWords::AccessCode) : answer.userName;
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
