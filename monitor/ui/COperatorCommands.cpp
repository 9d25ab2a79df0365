#include "COperatorCommands.h"

#include "CClientSocket.h"
#include "CEventConfig.h"
#include "CEventWords.h"
#include "CMessageSink.h"
#include "CSysConfig.h"
#include "ClientFunctions.h"

#include <QSettings>
#include <QtDebug>

#include <algorithm>

namespace {
const QString TimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
const QString RemoteKey = QStringLiteral("/Setting/bRemote");
const QString WholeController = QStringLiteral("00000000000");
constexpr int ModeSwitchDelayMs = 100;
constexpr int AnswerCheckMs = 250;
// What the run log files when a command did not go on to the controllers.
const char *const LateContent = QT_TRANSLATE_NOOP("CEventWords", "命令未执行：到达服务器时已过时，请重新操作");
const char *const UnansweredContent = QT_TRANSLATE_NOOP("CEventWords", "命令未得到服务器确认，可能未执行");
// The serial controllers: the server hands them the time with its answer to
// their next poll, not at once.
constexpr quint8 SerialControllerType = 250;

// Run-log contents earlier versions filed, still shown translated.
[[maybe_unused]] const char *const FormerContents[] = {QT_TRANSLATE_NOOP("CEventWords", "用户点击对时按钮")};

bool refuseAll()
{
    return false;
}
}

COperatorCommands::COperatorCommands(QSettings *settings, QObject *parent)
    : QObject(parent)
    , m_pSettings(settings)
    , m_confirm(&refuseAll)
    , m_accessCode(&refuseAll)
    , m_remoteQuestion([](bool) { return -1; })
{
    m_bRemoteAllowed = m_pSettings && m_pSettings->value(RemoteKey).toString() == QLatin1String("1");
    m_answerCheck.setInterval(AnswerCheckMs);
    connect(&m_answerCheck, &QTimer::timeout, this, &COperatorCommands::checkAnswers);
}

void COperatorCommands::setRightsChecks(RightsCheck confirm, RightsCheck accessCode)
{
    m_confirm = confirm ? std::move(confirm) : RightsCheck(&refuseAll);
    m_accessCode = accessCode ? std::move(accessCode) : RightsCheck(&refuseAll);
}

CEvent COperatorCommands::controlRecord(int controller, int code)
{
    CEvent record;
    record.m_nControllerId = controller;
    record.m_nEventCode = code;
    return record;
}

CEvent COperatorCommands::remoteControlRecord(int controller, int code, const QDateTime &now)
{
    CEvent record = controlRecord(controller, code);
    record.m_nValue = 1;
    record.m_strDeviceCode = WholeController;
    record.m_strSecondCode = WholeController;
    record.m_strDeviceText = tr("控制器远程控制");
    record.m_strEventTime = now.toString(TimeFormat);
    return record;
}

bool COperatorCommands::isSendable(const CEvent &record)
{
    return record.m_strDeviceCode.size() <= MaxCodeLength && record.m_strSecondCode.size() <= MaxCodeLength
        && record.m_strDeviceText.size() <= MaxTextLength && record.m_strEventTime.size() <= MaxTextLength;
}

// The action is the kind a remote centre asks the server for: isolating a
// device files under 屏蔽 and releasing it under 取消屏蔽, whatever word the
// menu shows for them, in either language.
QString COperatorCommands::commandAction(int eventType)
{
    switch (eventType) {
    case Start: return CEventWords::kept(CEventWords::Start);
    case Stop: return CEventWords::kept(CEventWords::Stop);
    case Disable: return CEventWords::kept(CEventWords::Disable);
    case Enable: return CEventWords::kept(CEventWords::Enable);
    default: return CSysConfig::instance().eventConfig().deviceEvent(eventType).m_strOccurredText;
    }
}

QString COperatorCommands::operatorName()
{
    const CSysConfig &config = CSysConfig::instance();
    return config.m_bEnglishUi ? config.m_strLoginUser : config.m_strLastUser;
}

void COperatorCommands::writeRecord(const QString &action, const QString &content, const QString &user)
{
    EventRecordStru record;
    record.m_strAction = action;
    record.m_strContent = content;
    record.m_strUser = user;
    record.m_strTimeText = QDateTime::currentDateTime().toString(TimeFormat);
    emit sendWriteEventRec(QVariant::fromValue(record));
}

// A text that would not fit what the server and the controller take is
// refused here instead of being cut somewhere on the way.  The server
// carries a command out only while it is fresh: the run log files it once
// the server says it passed it on, and the operator is told when it did
// not, or did not answer.
bool COperatorCommands::sendControl(CEvent record, const QString &action, const QString &content, const QString &user)
{
    if (!isSendable(record)) {
        qWarning().noquote() << "control command refused: a code or text is too long";
        CMessageSink::information(nullptr, tr("提示"), tr("命令的设备编码或文字过长，未发送！"), tr("确定"));
        return false;
    }
    record.m_nCommandNumber = ++m_nLastNumber;
    m_pending.insert(record.m_nCommandNumber,
                     PendingCommand{record.m_nEventCode, action.isEmpty() ? commandAction(record.m_nEventCode) : action,
                                    user, content, QDeadlineTimer(m_nAnswerWaitMs)});
    if (!m_answerCheck.isActive())
        m_answerCheck.start();
    emit sendDataToServer(QStringLiteral("SetControl"), QVariant::fromValue(record));
    return true;
}

void COperatorCommands::onControlAnswered(int number, bool done)
{
    const auto found = m_pending.constFind(number);
    if (found == m_pending.cend())
        return;
    const PendingCommand command = found.value();
    m_pending.erase(found);
    if (done)
        commandDone(command);
    else
        commandNotMade(command, LateContent);
}

void COperatorCommands::commandDone(const PendingCommand &command)
{
    if (command.code == Reset)
        emit resetPassedOn();
    // Without the control right the controller's reset event never comes:
    // the model resets itself, once the server has passed the reset on.
    if (command.code == Reset && !CSysConfig::instance().eventConfig().m_bControlAllowed) {
        emit sendBtnReset();
        // The model's own reset is no controller's: the request still waits
        // for the server's list or a controller's report.
        m_bResetRequested = true;
    }
    if (!command.content.isEmpty())
        writeRecord(command.action, command.content, command.user);
}

void COperatorCommands::commandNotMade(const PendingCommand &command, const char *content)
{
    if (command.code == Reset)
        m_bResetRequested = false;
    if (command.code == Silence)
        m_bSilenceRequested = false;
    const QString user = command.user.isEmpty() ? operatorName() : command.user;
    writeRecord(command.action, CEventWords::kept(content), user);
    emit told(tr("%1：%2").arg(CEventWords::shown(command.action), CEventWords::shown(CEventWords::kept(content))), true);
}

void COperatorCommands::checkAnswers()
{
    QList<PendingCommand> unanswered;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (it.value().answerBy.hasExpired()) {
            unanswered.append(it.value());
            it = m_pending.erase(it);
        } else {
            ++it;
        }
    }
    if (m_pending.isEmpty())
        m_answerCheck.stop();
    for (const PendingCommand &command : qAsConst(unanswered))
        commandNotMade(command, UnansweredContent);
}

// The panel keeps what it shows until a controller reports its reset: the
// request may not reach a controller (a serial one is reset only at its own
// keys in some server modes), and the screen must not tell "no fire" while
// the controller still holds one.
bool COperatorCommands::onBtnReset()
{
    if (!m_confirm())
        return false;
    const CSysConfig &config = CSysConfig::instance();
    // A station without its server, or not logged in (the server takes no
    // command from it), sends nothing: the reset never leaves, and the run
    // log and the operator are told so.
    if (m_bBlind) {
        const char *content = QT_TRANSLATE_NOOP("CEventWords", "复位命令未发送：本站未登录服务器");
        writeRecord(CEventWords::kept(CEventWords::Reset), CEventWords::kept(content), config.m_strRightsUser);
        emit told(CEventWords::shown(CEventWords::kept(content)), true);
        return false;
    }
    if (!sendControl(controlRecord(config.m_nSelectedController, Reset), CEventWords::kept(CEventWords::Reset),
                     CEventWords::kept(QT_TRANSLATE_NOOP("CEventWords", "用户点击复位按钮")), config.m_strRightsUser))
        return false;
    m_bResetRequested = true;
    return true;
}

void COperatorCommands::onBtnSilence()
{
    m_bSilenceRequested = true;
    sendControl(controlRecord(CSysConfig::instance().m_nSelectedController, Silence),
                CEventWords::kept(CEventWords::Silence),
                CEventWords::kept(QT_TRANSLATE_NOOP("CEventWords", "用户点击消音按钮")), operatorName());
}

bool COperatorCommands::hasSerialController()
{
    const auto &controllers = CSysConfig::instance().m_hashControllers;
    return std::any_of(controllers.cbegin(), controllers.cend(), [](const ControllerStatus *controller) {
        return controller && controller->m_uchControllerType == SerialControllerType;
    });
}

// The operator learns whether the time went out and when the controllers
// take it: the server takes no command from a station not logged in, and
// answers none.
bool COperatorCommands::onBtnCompare()
{
    if (!m_confirm())
        return false;
    const char *content = nullptr;
    if (loginState != 1) {
        content = QT_TRANSLATE_NOOP("CEventWords", "对时命令未发送：本站未登录服务器");
    } else {
        m_bTimeSyncRequested = true;
        emit sendDataToServer(QStringLiteral("SetTime"), QStringLiteral("OK"));
        content = hasSerialController()
                      ? QT_TRANSLATE_NOOP("CEventWords", "对时命令已发送，串口控制器在下一次巡检应答时取得服务器时间")
                      : QT_TRANSLATE_NOOP("CEventWords", "对时命令已发送");
    }
    writeRecord(CEventWords::kept(CEventWords::TimeSync), CEventWords::kept(content), operatorName());
    emit told(CEventWords::shown(CEventWords::kept(content)), loginState != 1);
    return true;
}

bool COperatorCommands::slotSetRemoteAllowed()
{
    if (CSysConfig::instance().m_bEnglishUi || !m_accessCode())
        return m_bRemoteAllowed;
    const int answer = m_remoteQuestion(m_bRemoteAllowed);
    if (answer < 0)
        return m_bRemoteAllowed;
    m_bRemoteAllowed = answer == 1;
    if (m_pSettings)
        m_pSettings->setValue(RemoteKey, m_bRemoteAllowed ? QStringLiteral("1") : QStringLiteral("0"));
    emit remoteSwitched(m_bRemoteAllowed);
    if (m_bRemoteAllowed)
        emit sendDataToServer(QStringLiteral("GetRemote"), QStringLiteral("OK"));
    return m_bRemoteAllowed;
}

bool COperatorCommands::onMonitorMode(bool inMonitorMode)
{
    if (inMonitorMode && !m_accessCode())
        return false;
    const QString content = CEventWords::kept(inMonitorMode ? QT_TRANSLATE_NOOP("CEventWords", "用户点击进入调试模式")
                                                            : QT_TRANSLATE_NOOP("CEventWords", "用户点击返回监控模式"));
    emit sendMonitorMode(!inMonitorMode);
    delayMsec(ModeSwitchDelayMs);
    writeRecord(CEventWords::kept(CEventWords::SystemEvent), content, CSysConfig::instance().m_strLastUser);
    return true;
}

void COperatorCommands::slotReceiveCmdFromSet(QString command, QVariant data)
{
    const CEvent record = CEvent::fromVariant(data);
    const QString content = CEventWords::kept(CEventWords::CommandContent).arg(record.m_strDeviceCode);
    if (command.compare(QLatin1String("SetControl"), Qt::CaseInsensitive) == 0) {
        sendControl(record, commandAction(record.m_nEventCode), content, operatorName());
        return;
    }
    if (!isSendable(record)) {
        sendControl(record);
        return;
    }
    emit sendDataToServer(command, data);
    writeRecord(commandAction(record.m_nEventCode), content, operatorName());
}

void COperatorCommands::sltResendWriteEventRec(QVariant record)
{
    emit sendWriteEventRec(record);
}

void COperatorCommands::sendRemoteControl(int controller, int code)
{
    sendControl(remoteControlRecord(controller, code, QDateTime::currentDateTime()));
}
