#include "CClientSocket.h"

#include "CClientMessages.h"
#include "CSysConfig.h"
#include "ClientRecords.h"
#include "MonotonicClock.h"
#include "ProtocolKeys.h"

#include <QDateTime>
#include <QHostAddress>
#include <QTimer>
#include <QTimerEvent>
#include <QtDebug>

#include <limits>

quint8 loginState = 0;

namespace {
const QString LocalServer = QStringLiteral("127.0.0.1");
constexpr int ConnectWaitMs = 300;
constexpr quint8 SilentTicksTolerated = 3;
constexpr int NetworkLinkEvent = 20;
constexpr int RemoteLinkEvent = 21;
} // namespace

CClientSocket::CClientSocket(QObject *parent, const QString &host, quint16 port)
    : QTcpSocket(parent)
    , m_strHost(host)
    , m_nPort(port)
    , m_pHeartbeat(new QBasicTimer)
{
    // No connection before the login asks for one: the server closes a
    // connection that has not logged in within seconds.
    connect(this, &QTcpSocket::readyRead, this, &CClientSocket::onReadyRead, Qt::QueuedConnection);
    connect(this, &QTcpSocket::connected, this, &CClientSocket::onConnected);
    connect(this, &QTcpSocket::disconnected, this, &CClientSocket::onDisConnected);
}

CClientSocket::~CClientSocket()
{
    // The socket's own destructor may still report a disconnection; this
    // object's slots are gone by then.
    disconnect(this, nullptr, this, nullptr);
    if (m_nReconnectTimerId != 0)
        killTimer(m_nReconnectTimerId);
    m_pHeartbeat->stop();
    delete m_pHeartbeat;
    m_pHeartbeat = nullptr;
    emit onClose();
}

void CClientSocket::setIntervals(int reconnectMs, int heartbeatMs)
{
    m_nReconnectMs = reconnectMs;
    m_nHeartbeatMs = heartbeatMs;
    if (m_nReconnectTimerId != 0)
        startReconnectTimer();
    if (m_pHeartbeat->isActive())
        m_pHeartbeat->start(m_nHeartbeatMs, this);
}

void CClientSocket::startReconnectTimer()
{
    if (m_nReconnectTimerId != 0)
        killTimer(m_nReconnectTimerId);
    m_nReconnectTimerId = startTimer(m_nReconnectMs, Qt::CoarseTimer);
}

void CClientSocket::connectToServer(const QString &host, quint16 port)
{
    const QString target = host.contains(QLatin1String("localhost")) ? LocalServer : host;
    if (state() == ConnectedState) {
        if (target == m_strHost)
            return;
        disconnectFromHost();
        m_pHeartbeat->stop();
    }
    if (state() != UnconnectedState)
        return;
    m_strHost = target;
    m_nPort = port;
    // A numeric address only: a name would block the window on a lookup.
    connectToHost(QHostAddress(target), port, ReadWrite);
    if (!waitForConnected(ConnectWaitMs)) {
        abort();
        if (m_nReconnectTimerId == 0)
            startReconnectTimer();
        return;
    }
    // A server on this machine hangs like any other: silence is watched
    // whatever the address.
    if (state() == ConnectedState) {
        m_uchSilence = 0;
        m_pHeartbeat->start(m_nHeartbeatMs, this);
    }
}

qint64 CClientSocket::stationClockMs()
{
    return monotonicMs();
}

qint64 CClientSocket::sendMessage(const QString &command, const QVariant &data)
{
    if (state() != ConnectedState)
        return 0;
    return write(CClientMessages::build(command, data, stationClockMs()));
}

void CClientSocket::OnSendDataToServer(QString command, QVariant data)
{
    qDebug() << "void CClientSocket::OnSendDataToServer" << command;
    sendMessage(command, data);
}

void CClientSocket::close()
{
    emit onClose();
    disconnectFromHost();
    QTcpSocket::close();
}

void CClientSocket::onConnected()
{
    if (m_nReconnectTimerId != 0) {
        killTimer(m_nReconnectTimerId);
        m_nReconnectTimerId = 0;
    }
    m_framer.reset();
    ++m_nConnectionNumber;
    // The kernel accepts a connection for a server that is stopped or hung:
    // the link is back only once the server answers on it.
    m_bAnswered = false;
    m_bReloginPending = loginState == 1;
    if (!m_bReloginPending)
        return;
    // Refused once already: tried once more when the grace has passed, as
    // the server has seen the old connection go by then.  Every try it
    // refuses counts as a failed password there.
    if (m_refusedSince.isValid() && m_refusedSince.elapsed() < m_nRefusalGraceMs) {
        const int connection = m_nConnectionNumber;
        QTimer::singleShot(int(m_nRefusalGraceMs - m_refusedSince.elapsed()), this, [this, connection] {
            if (connection == m_nConnectionNumber && m_bReloginPending && isConnected())
                sendSessionLogin();
        });
        return;
    }
    sendSessionLogin();
}

void CClientSocket::sendSessionLogin()
{
    UserInfo user;
    user.m_strUserName = CSysConfig::instance().m_strLoginUser;
    user.m_strPassword = CSysConfig::instance().m_strLoginPassword;
    user.m_strClientAddress.clear();
    sendMessage(QStringLiteral("Login"), QVariant::fromValue(user));
}

// The server closes a connection that has not logged in (a login dialog left
// open, a refused login): no network fault.  The link is lost for the
// operator only once a login has landed.
void CClientSocket::onDisConnected()
{
    linkLost(loginState == 1);
}

void CClientSocket::linkLost(bool fault)
{
    setLive(false);
    m_pHeartbeat->stop();
    m_bAnswered = false;
    m_bReloginPending = false;
    startReconnectTimer();
    m_framer.reset();
    if (fault)
        emitLinkEvents(1);
}

void CClientSocket::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_pHeartbeat->timerId()) {
        ++m_uchSilence;
        write(CClientMessages::heartbeat(stationClockMs()));
        if (m_uchSilence > SilentTicksTolerated) {
            qWarning() << "server link: nothing received for" << m_uchSilence << "heartbeats, dropping" << m_strHost;
            // Dropped before any login landed, it is no fault of the operator's link.
            linkLost(loginState == 1);
            abort();
        }
    } else if (event->timerId() == m_nReconnectTimerId) {
        connectToServer(m_strHost, m_nPort);
    }
}

void CClientSocket::onReadyRead()
{
    const QByteArray bytes = readAll();
    m_uchSilence = 0;
    const QList<QByteArray> messages = m_framer.feed(bytes);
    for (const QString &line : m_framer.takeDropped())
        qWarning().noquote() << "server link:" << line;
    for (const QByteArray &raw : messages) {
        // A message may end the connection (a refused re-login).
        if (state() != ConnectedState)
            return;
        handleMessage(raw);
    }
}

// The first answer on a connection brings the link back; while the
// operator's session is logged in, that answer is the re-login's.
void CClientSocket::noteAnswer(const QString &command)
{
    if (m_bAnswered)
        return;
    if (m_bReloginPending && command != QLatin1String("LogOK"))
        return;
    m_bAnswered = true;
    m_bReloginPending = false;
    emitLinkEvents(0);
    emit onServerConnected();
}

void CClientSocket::handleMessage(const QByteArray &raw)
{
    QJsonObject object;
    QString error;
    if (!CClientMessages::parse(raw, &object, &error)) {
        qWarning().noquote() << "server link: message dropped, not JSON (" + error + "):" << raw.left(80);
        return;
    }
    if (!object.contains(QStringLiteral("b"))) {
        qWarning().noquote() << "server link: message without a command dropped:" << raw.left(80);
        return;
    }
    const QString command = CClientMessages::command(object);
    if (m_bReloginPending && command == QLatin1String("LogFailed")) {
        onSessionLoginRefused(CClientMessages::refusedAsInUse(object));
        return;
    }
    const bool ownLogin = m_bReloginPending && command == QLatin1String("LogOK");
    noteAnswer(command);
    if (m_bLive && m_bRecordCurrent)
        m_places[m_strHost].currentAt = QDateTime::currentSecsSinceEpoch();
    if (command == QLatin1String("NewEvent"))
        handleEvent(object);
    else if (command == QLatin1String("HistoryEvent"))
        emit receiveServerHistory(QVariant::fromValue(CClientMessages::toEvent(object)));
    else if (command == QLatin1String("HistoryEnd"))
        handleHistoryEnd(object);
    else
        handleReply(object, ownLogin);
}

// Every login asks the server what it logged since the last one; a server
// that keeps no such record does not answer, and nothing waits for it.
void CClientSocket::askForHistory()
{
    const HistoryPlace place = m_places.value(m_strHost);
    CEvent request;
    request.m_strDeviceText = place.cursor;
    request.m_strDeviceCode = place.mark;
    // A clock set back since is away no time: the server's margin covers it.
    request.m_nEventCode = place.currentAt > 0
                               ? int(qBound<qint64>(0, QDateTime::currentSecsSinceEpoch() - place.currentAt,
                                                    std::numeric_limits<int>::max()))
                               : -1;
    m_bRecordCurrent = false;
    sendMessage(QStringLiteral("GetHistory"), QVariant::fromValue(request));
    if (!place.cursor.isEmpty())
        emit serverRecordAwaited();
}

void CClientSocket::handleHistoryEnd(const QJsonObject &object)
{
    const CEvent end = CClientMessages::toEvent(object);
    // Without a cursor the server keeps no record it can tell from.
    if (end.m_strDeviceText.isEmpty())
        return;
    if (object.value(ProtocolKeys::KeyN).toInt() == 1)
        emit serverHistoryOfAnotherLog();
    const HistoryPlace held = m_places.value(m_strHost);
    const bool moved = end.m_strDeviceText != held.cursor || end.m_strDeviceCode != held.mark;
    // More is asked for only from a place further on: never the same again.
    const bool more = end.m_nOccurred == 1 && moved;
    // Until the last part the gap is not filed: its start stands.
    const HistoryPlace place{end.m_strDeviceText, end.m_strDeviceCode,
                             more ? held.currentAt : QDateTime::currentSecsSinceEpoch()};
    m_bRecordCurrent = !more;
    m_places.insert(m_strHost, place);
    if (moved || !more)
        emit historyPlaceMoved(m_strHost, place.cursor, place.mark);
    emit serverHistoryEnded(end.m_nValue, more);
    if (more)
        askForHistory();
}

void CClientSocket::setLive(bool live, bool tellAgain)
{
    if (live == m_bLive && !tellAgain)
        return;
    m_bLive = live;
    emit liveChanged(live);
}

// The session's own login refused at a reconnection.  The server tells this
// station an account is in use while it has not yet seen the last
// connection go (it drops a silent peer after four of its heartbeats), so
// that refusal is tried again at the next reconnection, until the grace has
// passed.  Any other refusal is a wrong password (changed, or the account
// deleted): the stored one is never right again, and every try would count
// as a failed password at the server, so the session ends at once and the
// operator is asked.
void CClientSocket::onSessionLoginRefused(bool inUse)
{
    if (!m_refusedSince.isValid())
        m_refusedSince.start();
    if (inUse && m_refusedSince.elapsed() < m_nRefusalGraceMs) {
        qWarning().noquote() << "server link: the session's login was refused, trying again later";
        abort();
        return;
    }
    qWarning().noquote() << "server link: the server refuses the session's login for good, logged out";
    m_refusedSince.invalidate();
    m_bReloginPending = false;
    loginState = 2;
    // Told again: the station is now also logged out.
    setLive(false, true);
    // The server answers: the network is not at fault.
    noteAnswer(QStringLiteral("LogFailed"));
    emit sessionLoginRefused();
}

// The acknowledgement goes out before the event is handed on, so a slow
// handler never delays it.
void CClientSocket::handleEvent(const QJsonObject &object)
{
    const CEvent event = CClientMessages::toEvent(object);
    sendMessage(QStringLiteral("DataReceived"), QVariant());
    emit receiveServerData(QVariant::fromValue(event));
}

// The answer to the session's own login at a reconnection is not the
// answer to a login the operator is waiting for.
void CClientSocket::handleReply(const QJsonObject &object, bool ownLogin)
{
    const QString command = CClientMessages::command(object);
    if (command == QLatin1String("LogOK")) {
        loginState = 1;
        m_refusedSince.invalidate();
        emit serverStoringChanged(true);
        emit serverCatalogueChanged(true);
        askForHistory();
        if (!ownLogin)
            emit loginAnswered(true);
        setLive(loginState == 1);
    } else if (command == QLatin1String("CatalogueFailed")) {
        emit serverCatalogueChanged(false);
    } else if (command == QLatin1String("StoreOK") || command == QLatin1String("StoreFailed")) {
        emit serverStoringChanged(command == QLatin1String("StoreOK"));
    } else if (command == QLatin1String("LogOutOK")) {
        loginState = 0;
        setLive(false);
    } else if (command == QLatin1String("LogFailed")) {
        // A refused switch leaves the connection with the user it had.
        if (loginState != 1)
            loginState = 2;
        emit loginAnswered(false, CClientMessages::refusedAsInUse(object));
    } else if (command == ProtocolKeys::ControlDone || command == ProtocolKeys::ControlLate) {
        emit controlAnswered(CClientMessages::answeredCommand(object), command == ProtocolKeys::ControlDone);
    } else if (const int remote = CClientMessages::remoteLinkState(command); remote >= 0) {
        emitEvent(RemoteLinkEvent, remote);
    } else if (command != QLatin1String("DataReceived") && command != QLatin1String("BEAT")) {
        qWarning().noquote() << "server link: unknown message dropped:" << command;
    }
}

// Only the link to the server: the controllers' links are the server's to
// tell, with the current events after the login.
void CClientSocket::emitLinkEvents(int occurred)
{
    // Only a change is news: a silent reconnection files nothing.
    if (occurred == m_nLinkState)
        return;
    m_nLinkState = occurred;
    emitEvent(NetworkLinkEvent, occurred);
}

void CClientSocket::emitEvent(int eventCode, int occurred)
{
    CEvent event;
    event.m_nEventCode = eventCode;
    event.m_nOccurred = occurred;
    event.m_strEventTime = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    emit receiveServerData(QVariant::fromValue(event));
}
