#include "CClient.h"
#include "ServerTiming.h"

#include "CClientHistory.h"

#include "CAcceptTurns.h"
#include "CClientFanOut.h"
#include "CClientFrame.h"
#include "CClientProtocol.h"
#include "CEventCatalog.h"
#include "CEventProcess.h"
#include "CLocalAddresses.h"
#include "CLogCommitGate.h"
#include "CLoginListTurns.h"
#include "ClientRecords.h"
#include "COperationLog.h"
#include "CServerContext.h"
#include "CUdpControllerPort.h"
#include "ProtocolKeys.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QTimer>
#include <QTimerEvent>

QHash<QString, CClient *> clientSessions;

namespace {
const char *const kTimeFormat = "yyyy-MM-dd hh:mm:ss";
const int kSilentTicks = 3;

CClientTiming &defaultTiming()
{
    static CClientTiming timing;
    return timing;
}
} // namespace

CClient::CClient(QObject *parent, CEventProcess *router)
    : QObject(parent)
    , m_pEventProcess(router)
    , m_loginList(router)
    , m_reader([this](const QByteArray &text) { handleObject(text); },
               [this] { return m_bLoginHeld || leavesAnswersUnread(); }, [this]() -> CClientLogThrottles & {
                   return logThrottles();
               })
    , m_timing(defaultTiming())
    , m_control(m_timing.commandFreshMs)
{
    qRegisterMetaType<QVariant>("QVariant");
    CEvent::registerType();
    // The router's messages come through the one fan-out of all its
    // clients, each made once for all of them.
    if (router) {
        m_pFanOut = CClientFanOut::of(router);
        m_pFanOut->add(this);
    }
    connect(&CLogCommitGate::instance(), &CLogCommitGate::storingChanged, this, &CClient::tellStoring);
    connect(&m_reader, &CClientReader::heard, this, [this] {
        m_bOffline = false;
        m_uchIdleTicks = 0;
    });
    connect(&m_reader, &CClientReader::closedUnwanted, this, &CClient::eClosedUnwanted);
}

CClient::~CClient()
{
    if (m_pFanOut)
        m_pFanOut->remove(this);
}

void CClient::setDefaultTiming(const CClientTiming &timing)
{
    defaultTiming() = timing;
}

QString CClient::peerText() const
{
    return m_pSocket ? CUdpControllerPort::normalised(m_pSocket->peerAddress()).toString() : QString();
}

CClientLogThrottles &CClient::logThrottles()
{
    if (!m_pLogThrottles)
        m_pLogThrottles.reset(new CClientLogThrottles);
    return *m_pLogThrottles;
}

CLoginGuard &CClient::loginGuard()
{
    if (!m_pLoginGuard)
        m_pLoginGuard.reset(new CLoginGuard);
    return *m_pLoginGuard;
}

void CClient::setSocket(QTcpSocket *socket)
{
    m_pSocket = socket;
    m_strSessionKey = QStringLiteral("%1:%2").arg(peerText()).arg(socket->peerPort());
    connect(socket, &QTcpSocket::disconnected, this, &CClient::clientDisconnected);
    connect(socket, &QTcpSocket::readyRead, this, &CClient::onReadyRead);
    m_reader.setSocket(socket, {m_timing.bytesPerRead, m_timing.objectsPerTurn, m_timing.shareUs,
                                m_timing.messagesBeforeLogin});
    m_writer.setSocket(socket, {m_timing.socketShareBytes, m_timing.systemBufferBytes, m_timing.maxUnsentBytes});
    m_listHold.setLimits(m_timing.listHold);
    // A list still telling fire alarms goes ahead of the faults and
    // isolations that came live meanwhile: they wait for its fires, however
    // the station's reads and the turns of the lists interleave.
    m_writer.setHoldsOtherEvents([this] { return !m_strUser.isEmpty() && m_loginList.tellsFires(); });
    // The client took what its list had sent: its next page need not wait
    // for the turns' interval.
    connect(socket, &QTcpSocket::bytesWritten, this, [this] {
        if (m_loginList.hasPending() && listPageMayGo())
            CLoginListTurns::instance().wake();
    });
    // No heartbeat before a login: a stranger has its deadline, and costs no
    // timer of its own.
}

void CClient::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_heartbeatTimer.timerId()) {
        if (m_bSendIdle)
            sendHeartbeat();
        else
            m_bSendIdle = true;
        if (++m_uchIdleTicks > kSilentTicks) {
            m_bOffline = true;
            m_heartbeatTimer.stop();
            qWarning("Client %s silent for %d heartbeats: disconnected", qPrintable(peerText()), int(m_uchIdleTicks));
            if (m_pSocket)
                m_pSocket->disconnectFromHost();
        }
    }
}

void CClient::sendHeartbeat()
{
    if (!m_pSocket)
        return;
    QJsonObject beat;
    beat.insert(ProtocolKeys::KeyB, QStringLiteral("BEAT"));
    queueOut(CClientProtocol::documentText(beat), CClientOutbox::Lane::Other);
}

qint64 CClient::unsentBytes() const
{
    return m_writer.unsentBytes();
}

bool CClient::queueOut(const QByteArray &bytes, CClientOutbox::Lane lane)
{
    if (m_writer.queue(bytes, lane))
        return true;
    qWarning("Client %s of user \"%s\" closed: %lld bytes unread, more than %lld", qPrintable(peerText()),
             qPrintable(m_strUser), static_cast<long long>(m_writer.unsentBytes()),
             static_cast<long long>(m_timing.maxUnsentBytes));
    m_bOffline = true;
    m_writer.clear();
    m_pSocket->abort();
    return false;
}

bool CClient::sendMessage(const QString &number, const QString &command, const QVariant &data)
{
    CClientFrame frame(command, data, number);
    return sendFrame(frame);
}

bool CClient::sendFrame(CClientFrame &frame)
{
    if (m_bOffline)
        return false;
    if (!frame.text().isEmpty())
        emit eEventSent2Client(frame.data(), frame.text());
    if (m_pSocket && !queueOut(frame.bytes(), frame.lane()))
        return false;
    m_bSendIdle = false;
    return true;
}

// Only a logged-in operator is told: a login tells the state of that moment.
void CClient::tellStoring(bool storing)
{
    if (m_strUser.isEmpty())
        return;
    sendMessage(CClientProtocol::nextMessageNumber(),
                storing ? QStringLiteral("StoreOK") : QStringLiteral("StoreFailed"), QVariant(QString()));
}

bool CClient::slotSendDataToClient(int kind, const QVariant &data)
{
    return slotSendDataToClient(kind, data, QStringLiteral("ALL"));
}

QString CClient::commandOfKind(int kind)
{
    switch (kind) {
    case 1:
        return QStringLiteral("NewEvent");
    case 2:
        return QStringLiteral("RemoteOK");
    case 3:
        return QStringLiteral("RemoteFailed");
    default:
        return QString();
    }
}

bool CClient::admits(int kind, const QString &user)
{
    if (user != QLatin1String("ALL") && user != m_strUser)
        return false;
    if (commandOfKind(kind).isEmpty())
        return false;
    // Events are for connections with a logged-in user only, and each goes
    // out once across the login list and the live traffic.
    if (kind == 1 && (m_strUser.isEmpty() || !m_loginList.admitLive()))
        return false;
    return !m_bOffline;
}

bool CClient::slotSendDataToClient(int kind, const QVariant &data, const QString &user)
{
    if (!admits(kind, user))
        return false;
    CClientFrame frame(commandOfKind(kind), data);
    return sendFrame(frame);
}

bool CClient::takeShared(int kind, bool toEveryUser, const QString &user, CClientFrame &frame)
{
    if (m_bOffline || (!toEveryUser && user != m_strUser))
        return false;
    if (kind == 1 && (m_strUser.isEmpty() || !m_loginList.admitLive()))
        return false;
    if (m_pSocket && !queueOut(frame.bytes(), frame.lane()))
        return false;
    m_bSendIdle = false;
    return true;
}

// The opening of the list and the links' states go out at once, like live
// verdicts; the entries follow a page at a time, fire alarms first, each
// page once everything before it went to the system, so a live fire never
// waits behind the list.  The pages take their turns with the other
// clients' lists (CLoginListTurns).
void CClient::queueCurrentEvents()
{
    CLoginListTurns::instance().leave(this);
    if (!sendListEvents(m_loginList.open()))
        return;
    // The list's first page is queued with its opening, whatever waits for
    // the client: its oldest fire is the first fire the client is told, and
    // so the one its first-alarm line names.  A fire coming live before the
    // page would take that place.
    if (m_loginList.hasPending() && !sendListPage(m_loginList.takeBatch(m_timing.eventsPerReplayTick)))
        return;
    if (m_loginList.hasPending())
        CLoginListTurns::instance().enlist(this, m_timing.replayMs, [this] { return sendListBatch(); });
}

CLoginListTurns::Step CClient::sendListBatch()
{
    if (m_strUser.isEmpty()) {
        m_loginList.stop();
        return CLoginListTurns::Step::Done;
    }
    if (!listPageMayGo())
        return CLoginListTurns::Step::Waited;
    // The list's fires are not held: the other events wait for them.
    if (m_pSocket && !m_loginList.tellsFires() && m_listHold.holds(*m_pSocket))
        return CLoginListTurns::Step::Held;
    if (!sendListPage(m_loginList.takeBatch(m_timing.eventsPerReplayTick)))
        return CLoginListTurns::Step::Done;
    m_writer.writeNow();
    if (!m_loginList.hasPending())
        return CLoginListTurns::Step::Done;
    return m_loginList.tellsFires() ? CLoginListTurns::Step::SentFires : CLoginListTurns::Step::Sent;
}

// The next page waits until everything before it went to the system: a
// live event queued meanwhile leaves first, and the page is made of the
// state as it is when it goes.  A page of fire alarms waits only for what
// it would not overtake (a fire, a frame that holds its place, Qt's
// buffer): the other events are told after the fires as they are live, and
// a saturated server does not keep the listed fires behind every fault
// and isolation coming live meanwhile.
bool CClient::listPageMayGo() const
{
    return m_writer.isIdle() || (m_loginList.tellsFires() && m_writer.isIdleForFires());
}

// The same event in every client's list is made once.
bool CClient::sendListEvents(const QList<CEvent> &events)
{
    if (m_bOffline)
        return false;
    SentMessages shown;
    bool queued = true;
    for (int i = 0; queued && i < events.size(); ++i) {
        if (m_pFanOut) {
            queued = queueListFrame(m_pFanOut->listFrame(events.at(i)), shown);
        } else {
            CClientFrame frame(QStringLiteral("NewEvent"), events.at(i).toVariant());
            queued = queueListFrame(frame, shown);
        }
    }
    return endListPage(shown) && queued;
}

// The page is made of the entries as the router holds them now, once for
// every client whose page holds the same entries.
bool CClient::sendListPage(const CLoginList::Batch &batch)
{
    if (m_bOffline || !m_pFanOut)
        return false;
    const CListPage page = m_pFanOut->listPage(batch.entries);
    for (const CListPage::Run &run : page.runs()) {
        if (m_pSocket && !queueOut(run.bytes, run.lane))
            return false;
        m_bSendIdle = false;
    }
    SentMessages shown = page.lines();
    if (batch.closes && !queueListFrame(m_pFanOut->listFrame(CEventProcess::currentListMarker(false)), shown))
        return false;
    return endListPage(shown);
}

bool CClient::queueListFrame(CClientFrame &frame, SentMessages &shown)
{
    if (!frame.text().isEmpty())
        shown.append(qMakePair(frame.data(), frame.text()));
    if (m_pSocket && !queueOut(frame.bytes(), frame.lane()))
        return false;
    m_bSendIdle = false;
    return true;
}

bool CClient::endListPage(const SentMessages &shown)
{
    QPointer<CClient> self(this);
    if (!shown.isEmpty())
        emit eListSent2Client(shown);
    return self && !m_bOffline;
}

// A logged-in client is read on a turn of its own: every connection gets
// one share a turn, and the controllers' datagrams and the events going out
// are not kept behind what one client streams.  A stranger sends no more
// than a login needs: it is read at once, before a crowd of newer
// connections takes its place.
void CClient::onReadyRead()
{
    // Bytes arriving prove the client alive, even while its input waits for
    // it to read its answers: the silence the heartbeat watches is the
    // client's, not the server's.
    m_uchIdleTicks = 0;
    if (m_reader.isLoggedIn())
        m_reader.schedule();
    else
        m_reader.readShare();
}

// Half the bound at which the client is closed: its heartbeats and
// commands are read while the list goes out, and a client asking faster
// than it reads waits for its answers instead of being closed for them.
bool CClient::leavesAnswersUnread() const
{
    return unsentBytes() > m_timing.maxUnsentBytes / 2;
}

void CClient::handleObject(const QByteArray &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (!document.isObject()) {
        CPeerLogThrottle &invalidLog = logThrottles().invalidMessage;
        if (invalidLog.admit(peerText()))
            qCWarning(lcOutsider, "Client %s: message of %d bytes dropped: %s (%d more dropped since the last note)",
                     qPrintable(peerText()), text.size(), qPrintable(error.errorString()),
                     invalidLog.takeSuppressed(peerText()));
        return;
    }
    const QJsonObject object = document.object();
    m_control.noteArrival(object);
    if (!object.contains(ProtocolKeys::KeyB))
        return;
    const QString command = CClientProtocol::jsonString(object, ProtocolKeys::KeyB);
    dispatchMessage(m_pSocket, QString(), command, CClientProtocol::decodeMessage(command, object));
}

void CClient::emitLog(CEvent record)
{
    record.time = QDateTime::currentDateTime().toString(QLatin1String(kTimeFormat));
    emit eLog(record.toVariant());
}

void CClient::dispatchMessage(QTcpSocket *socket, const QString &number, const QString &command,
                              const QVariant &data)
{
    const QString cmd = command.trimmed().toUpper();
    CEvent record;
    if (cmd == QLatin1String("DATARECEIVED"))
        return;
    if (cmd == QLatin1String("LOGIN")) {
        handleLogin(socket, number, data);
        return;
    }
    const bool history = cmd == CClientHistory::RequestCommand.toUpper();
    const bool needsLogin = cmd == QLatin1String("SETCONTROL") || cmd == QLatin1String("SETTIME")
                            || cmd == QLatin1String("GETREMOTE") || history;
    if (needsLogin && m_strUser.isEmpty()) {
        CPeerLogThrottle &refusedLog = logThrottles().refusedCommand;
        if (refusedLog.admit(peerText()))
            qCWarning(lcOutsider, "Client %s: command \"%s\" before a login refused (%d more refused since the last note)",
                     qPrintable(peerText()), qPrintable(cmd.left(64)), refusedLog.takeSuppressed(peerText()));
        record.eventName = tr("客户端未登录,命令被拒绝:") + command.trimmed();
    } else if (cmd == QLatin1String("SETCONTROL")) {
        handleControl(data, record);
    } else if (cmd == QLatin1String("SETTIME")) {
        handleSetTime(record);
    } else if (cmd == QLatin1String("LOGOUT")) {
        handleLogout(data, record);
    } else if (cmd == QLatin1String("GETREMOTE")) {
        const bool up = CServerContext::instance().remoteLinkUp;
        slotSendDataToClient(up ? 2 : 3, QVariant(QString()), QStringLiteral("ALL"));
        record.eventName = tr("通知客户端:") + (up ? tr("远程连接正常") : tr("远程连接断开"));
    } else if (history) {
        sendHistory(data.toStringList(), record);
    } else if (cmd.contains(QLatin1String("READVALUE"))) {
        const CEvent request = CEvent::fromVariant(data);
        record.loop = request.loop;
        record.auxValue = request.auxValue;
        record.deviceType = request.deviceType;
        record.note = request.note;
    } else {
        // A heartbeat, or a command the server does not know: nothing to
        // record, and a client streaming them costs no record each.
        return;
    }
    emitLog(record);
}

// A command held too long on its way may act on a state the operator never
// saw: it is refused, and the station told either way.
bool CClient::admitControl(int code, CEvent &record)
{
    const CCommandFreshness &freshness = m_control.freshness();
    const bool fresh = freshness.lastIsFresh();
    if (m_control.commandNumber() > 0)
        sendMessage(CClientProtocol::nextMessageNumber(), fresh ? ProtocolKeys::ControlDone : ProtocolKeys::ControlLate,
                    m_control.commandNumber());
    if (fresh)
        return true;
    qCWarning(lcOperation, "Client %s of user \"%s\": command %s refused, %lld ms late (at most %d)",
              qPrintable(peerText()), qPrintable(m_strUser), qPrintable(m_control.loggedName(code)),
              static_cast<long long>(freshness.lastHeldMs()), freshness.freshMs());
    record.eventName = m_control.refusedText(code, record.panelId);
    return false;
}

// A command beyond a person's pace is neither answered nor carried out nor
// shown: the station that streams them costs the controllers, the window
// and the log nothing each.
void CClient::handleControl(const QVariant &data, CEvent &record)
{
    const CEvent request = CEvent::fromVariant(data);
    const CCommandPace::Verdict pace = paceCommand(request.eventCode);
    if (pace == CCommandPace::Verdict::Refused)
        return;
    record.panelId = request.panelId;
    record.eventCode = request.eventCode;
    if (!admitControl(request.eventCode, record))
        return;
    const CClientControl::Action action = m_control.act(request, record);
    if (!action.bytes.isEmpty() || action.clientReset)
        carryOut(action.bytes, record, pace);
}

void CClient::handleSetTime(CEvent &record)
{
    const int code = 149;
    const CCommandPace::Verdict pace = paceCommand(code);
    if (pace == CCommandPace::Verdict::Refused)
        return;
    record.eventCode = code;
    record.eventName = QStringLiteral(" ") + tr("发送客户端命令:") + m_control.commandName(code);
    carryOut(QByteArray(1, char(0x95)), record, pace);
}

CCommandPace::Verdict CClient::paceCommand(int code)
{
    const CCommandPace::Verdict verdict =
        m_control.pace().take(m_control.loggedName(code), CCommandFreshness::serverNowMs());
    if (verdict != CCommandPace::Verdict::CarriedNamed && !m_bCommandSummaryDue) {
        m_bCommandSummaryDue = true;
        QTimer::singleShot(CCommandPace::kSummaryMs, this, &CClient::logCommandSummary);
    }
    return verdict;
}

void CClient::carryOut(const QByteArray &bytes, const CEvent &record, CCommandPace::Verdict pace)
{
    if (pace == CCommandPace::Verdict::CarriedNamed) {
        QString what = m_control.loggedName(record.eventCode);
        if (!record.code.isEmpty())
            what += QStringLiteral(" of device ") + record.code
                    + (record.code2 != record.code ? QLatin1Char('-') + record.code2 : QString());
        const QString controllers =
            record.panelId > 0 ? QStringLiteral("controller %1").arg(int(record.panelId)) : QStringLiteral("every controller");
        qCDebug(lcOperation, "Client %s of user \"%s\": command %s (%s) for %s %s", qPrintable(peerText()),
                qPrintable(m_strUser), qPrintable(what),
                bytes.isEmpty() ? "the server's own reset" : bytes.toHex(' ').constData(), qPrintable(controllers),
                bytes.isEmpty() ? "carried out" : "sent to the controllers");
    }
    if (bytes.isEmpty())
        emit eSendClientReset();
    else
        emit eSendCommandDataToPanel(bytes);
}

void CClient::logCommandSummary()
{
    m_bCommandSummaryDue = false;
    const QString summary = m_control.pace().takeSummary(CCommandFreshness::serverNowMs());
    if (!summary.isEmpty())
        qCDebug(lcOperation, "Client %s of user \"%s\": %s", qPrintable(peerText()), qPrintable(m_strUser),
                qPrintable(summary));
}

// What the client missed while it was away, a page per request.
void CClient::sendHistory(const QStringList &place, CEvent &record)
{
    if (!m_pEventProcess || place.size() != 3)
        return;
    const CClientHistory::Request request{place.at(0), place.at(1), place.at(2).toLongLong()};
    const CClientHistory::Answer answer = CClientHistory::answer(m_pEventProcess->systemLog(), request);
    for (const CEvent &event : answer.events)
        if (!sendMessage(CClientProtocol::nextMessageNumber(), CClientHistory::EventCommand, event.toVariant()))
            return;
    sendMessage(CClientProtocol::nextMessageNumber(), CClientHistory::EndCommand, CClientHistory::endMembers(answer));
    record.eventName = tr("补发客户端断线期间的事件:") + QString::number(answer.events.size());
}

void CClient::handleLogout(const QVariant &data, CEvent &record)
{
    const UserInfo user = UserInfo::fromVariant(data);
    ClientAccount *account = clientAccounts.value(user.m_strUserName);
    if (!account)
        return;
    // A connection logs out only the user it logged in itself.
    if (user.m_strUserName != m_strUser) {
        CPeerLogThrottle &refusedLog = logThrottles().refusedLogout;
        if (refusedLog.admit(peerText()))
            qCWarning(lcOutsider, "Client %s: logout of user \"%s\" refused: not logged in on this connection "
                     "(%d more refused since the last note)",
                     qPrintable(peerText()), qPrintable(user.m_strUserName.left(64)),
                     refusedLog.takeSuppressed(peerText()));
        record.eventName = tr("客户端登出被拒绝!");
        return;
    }
    releaseUser();
    record.eventName = tr("客户端登出成功!");
    sendMessage(CClientProtocol::nextMessageNumber(), QStringLiteral("LogOutOK"), QStringLiteral("OK"));
}

void CClient::handleLogin(QTcpSocket *socket, const QString &number, const QVariant &data)
{
    Q_UNUSED(number)
    const UserInfo user = UserInfo::fromVariant(data);
    const ClientAccount *account = clientAccounts.value(user.m_strUserName);
    const CLoginGuard::Attempt attempt{user.m_strUserName, peerText(), account != nullptr,
                                       CLoginGuard::triedDigest(user.m_strUserName, user.m_strPassword)};
    if (loginGuard().waitMs(this, attempt) > 0) {
        holdLogin(data, attempt);
        return;
    }
    loginGuard().testing(this, attempt);
    const bool modeTwo = CServerContext::instance().mode == 2;
    CEvent record;
    QString refusal;
    const char *reason = "no such account";
    bool inUse = false;
    if (!account) {
        refusal = tr("客户端登录失败,用户名错误!");
    } else if (!modeTwo && !checkUserAddress(account->m_strUserType, peerText())) {
        // The address rule refuses without a reply.
        record.eventName = tr("用户类型不匹配!");
        noteRefusedLogin(user.m_strUserName, "the account may not log in from this machine");
        emitLog(record);
        return;
    } else if (user.m_strPassword != account->m_strPassword) {
        refusal = tr("客户端登录失败,密码错误!");
        reason = "wrong password";
    } else if (account->m_bLoggedIn && user.m_strUserName != m_strUser
               && !freeAccountOfClosedConnections(user.m_strUserName)) {
        refusal = tr("客户端已经登录,请选择登录其他的客户端!");
        reason = "the account is logged in elsewhere";
        // "In use" tells that the password was right: only a station that
        // logged in with it before is told so; to any other the answer is a
        // wrong password's, and it counts as one.
        inUse = loginGuard().isTrusted(attempt);
    }
    if (!refusal.isEmpty()) {
        sendMessage(CClientProtocol::nextMessageNumber(), QStringLiteral("LogFailed"),
                    inUse ? QVariant(ProtocolKeys::LoginRefusedInUse) : data);
        record.eventName = refusal;
        noteRefusedLogin(user.m_strUserName, reason);
        if (!inUse)
            loginGuard().failed(attempt);
        emitLog(record);
        return;
    }
    // The login is recorded before "LogOK" tells the client so.
    if (!confirmLogin(socket, number, user.m_strUserName, user.m_strPassword, QString()))
        return;
    loginGuard().succeeded(attempt);
    if (m_loginLog.admit())
        qCDebug(lcOperation, "Client %s logged in as \"%s\" (%d more logins on this connection since the last note)",
                qPrintable(peerText()), qPrintable(m_strUser), m_loginLog.takeSuppressed());
    m_loginList.awaitOpening();
    sendMessage(CClientProtocol::nextMessageNumber(), QStringLiteral("LogOK"), QStringLiteral("OK"));
    qCDebug(lcServerTiming, "%lld ms: login of \"%s\" answered", ServerTiming::sinceStartMs(), qPrintable(m_strUser));
    QTimer::singleShot(m_timing.loginSettleMs, this, &CClient::finishLogin);
}

// A station that closed its connection and logs in again at once may be
// read before its old connection's close is: a connection of the account
// whose peer has closed is ended now, so its account is free for the login.
bool CClient::freeAccountOfClosedConnections(const QString &user)
{
    const QList<CClient *> clients = clientSessions.values();
    for (CClient *other : clients) {
        if (other == this || other->m_strUser != user || !other->m_pSocket)
            continue;
        QTcpSocket *socket = other->m_pSocket;
        const bool closed = socket->state() != QAbstractSocket::ConnectedState
                            || (socket->bytesAvailable() == 0 && CAcceptTurns::peerIsGone(socket->socketDescriptor()));
        if (!closed)
            continue;
        qCDebug(lcOperation, "Client %s of user \"%s\" had closed: its account is free for a login from %s",
                qPrintable(other->peerText()), qPrintable(user), qPrintable(peerText()));
        socket->abort();
    }
    const ClientAccount *account = clientAccounts.value(user);
    return account && !account->m_bLoggedIn;
}

void CClient::holdLogin(const QVariant &data, const CLoginGuard::Attempt &attempt)
{
    m_bLoginHeld = true;
    m_heldLogin = data;
    loginGuard().hold(this, attempt, [this] { resumeLogin(); });
}

void CClient::resumeLogin()
{
    m_bLoginHeld = false;
    const QVariant data = m_heldLogin;
    m_heldLogin.clear();
    QPointer<CClient> self(this);
    handleLogin(m_pSocket, QString(), data);
    if (self && !m_bLoginHeld)
        m_reader.schedule();
}

void CClient::finishLogin()
{
    // Logged out again before the pause was over: nothing to replay.
    if (m_strUser.isEmpty())
        return;
    // A reset under way changes the state within moments: the list waits
    // for the state it leaves.
    if (m_pEventProcess && !m_pEventProcess->isPacing()) {
        QTimer::singleShot(m_timing.loginSettleMs, this, &CClient::finishLogin);
        return;
    }
    if (CServerContext::instance().mode != 2)
        slotSendDataToClient(CServerContext::instance().remoteLinkUp ? 2 : 3, QVariant(QString()),
                             QStringLiteral("ALL"));
    // The client clears the notice at its login: it is told again while
    // the log still refuses.
    if (!CLogCommitGate::instance().isStoring())
        tellStoring(false);
    // So is a server that cannot name its controllers' events: it lasts
    // until a catalogue is read, which only a start does.
    if (eventCatalog && !eventCatalog->isRead())
        sendMessage(CClientProtocol::nextMessageNumber(), QStringLiteral("CatalogueFailed"), QVariant(QString()));
    CEvent record;
    record.eventName = tr("客户端登录成功!");
    emitLog(record);
    queueCurrentEvents();
}

bool CClient::confirmLogin(QTcpSocket *, const QString &, const QString &user, const QString &password,
                           const QString &)
{
    const ClientAccount *account = clientAccounts.value(user);
    const bool again = !m_strUser.isEmpty() && user == m_strUser;
    if (!account || account->m_strPassword != password || (account->m_bLoggedIn && !again))
        return false;
    // A client that gave up waiting for its answer logs in again on the same
    // connection: the login it sends is answered as one, the list with it.
    if (again) {
        stopReplay();
        return true;
    }
    // A connection holds one user: the one it had is free for other connections.
    releaseUser();
    emit eSetUserConnState(user, 1);
    m_strUser = user;
    m_reader.admitLoggedIn();
    // Every logged-in client is supervised alike, on the server's machine or
    // not: the client expects the heartbeat whatever its server's address.
    if (!m_heartbeatTimer.isActive()) {
        m_uchIdleTicks = 0;
        m_heartbeatTimer.start(m_timing.heartbeatMs, this);
    }
    return true;
}

void CClient::releaseUser()
{
    stopReplay();
    if (m_strUser.isEmpty())
        return;
    logCommandSummary();
    const QString user = m_strUser;
    m_strUser.clear();
    // The heartbeat is a logged-in client's.
    m_heartbeatTimer.stop();
    if (ClientAccount *account = clientAccounts.value(user))
        account->m_bOnline = false;
    emit eSetUserConnState(user, 0);
}

void CClient::stopReplay()
{
    CLoginListTurns::instance().leave(this);
    m_loginList.stop();
    m_listHold.end();
}

bool CClient::checkUserAddress(const QString &userType, const QString &peer)
{
    const bool remote = userType == tr("Remote");
    const bool local = peer == QLatin1String("127.0.0.1") || CLocalAddresses::instance().contains(QHostAddress(peer));
    return remote ? !local : local;
}

// Anyone can try a login: the lines are throttled by the peer's address.
void CClient::noteRefusedLogin(const QString &user, const char *reason)
{
    CPeerLogThrottle &refusedLog = logThrottles().refusedLogin;
    if (refusedLog.admit(peerText()))
        qCDebug(lcOutsider, "Client %s: login as \"%s\" refused: %s (%d more refused since the last note)",
                qPrintable(peerText()), qPrintable(user.left(64)), reason, refusedLog.takeSuppressed(peerText()));
}

void CClient::clientDisconnected()
{
    if (!m_strUser.isEmpty()) {
        logCommandSummary();
        qCDebug(lcOperation, "Client %s of user \"%s\" disconnected", qPrintable(peerText()), qPrintable(m_strUser));
    }
    m_bOffline = true;
    m_writer.clear();
    m_heartbeatTimer.stop();
    CLoginListTurns::instance().leave(this);
    // A stranger's close is no news for the operator, and a crowd of them
    // would cost the window a line each.
    if (m_reader.isLoggedIn()) {
        CEvent record;
        record.eventName = tr("客户端退出!");
        record.note = record.eventName;
        emitLog(record);
    }
    if (!m_strUser.isEmpty()) {
        if (ClientAccount *account = clientAccounts.value(m_strUser))
            account->m_bOnline = false;
        emit eSetUserConnState(m_strUser, 0);
    }
    if (clientSessions.value(m_strSessionKey) == this)
        clientSessions.remove(m_strSessionKey);
    if (m_pSocket)
        m_pSocket->deleteLater();
    deleteLater();
}
