/*
 * Finds the controller by heartbeat, remembers its address and sends command texts to it. A
 * heartbeat goes out, the event loop runs while its answer is awaited, and takeHeartbeatAnswer
 * stores the sender; from then on sendText has a destination and fromController can match
 * datagrams. The waits pass through one time scale. Callers that wait here must expect the link to
 * be destroyed meanwhile.
 */
#include "CUdpControllerLink.h"

#include "CGlobal.h"
#include "CMessageSink.h"
#include "CUdpCommandText.h"

#include <QElapsedTimer>
#include <QPointer>

// Traces (every datagram) only when asked for: a flood would fill the log.
Q_LOGGING_CATEGORY(lcUdp, "zyn.udp", QtInfoMsg)

namespace {

const QString noticeTitle = QStringLiteral("提示");
constexpr int heartbeatPollMs = 10;

} // namespace

CUdpControllerLink::CUdpControllerLink(const CUdpLinkSettings &settings)
    : m_settings(settings)
{
    bindSocket(m_socket, m_settings.localReplyPort, "reply");
}

void CUdpControllerLink::bindSocket(QUdpSocket &socket, quint16 port, const char *name)
{
    // Any free port (tests) must not be shared: a reused one would take
    // another socket's datagrams.
    const QUdpSocket::BindMode mode = port == 0 ? QUdpSocket::DontShareAddress
                                                : QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint;
    // A failed bind is only logged, so the constructor still completes and the caller gets no
    // error.
    if (!socket.bind(QHostAddress::AnyIPv4, port, mode))
        qCWarning(lcUdp) << "UDP error---" << name << port << socket.errorString();
}

void CUdpControllerLink::notify(const QString &text)
{
    CMessageSink::information(nullptr, noticeTitle, text, QStringLiteral("OK"));
}

void CUdpControllerLink::setTimeScale(double scale)
{
    m_timeScale = scale;
}

void CUdpControllerLink::setAnswerWaitFloor(int ms)
{
    m_answerWaitFloorMs = ms;
}

int CUdpControllerLink::scaled(int ms) const
{
    if (ms <= 0)
        return 0;
    // A positive wait never rounds down to nothing: 40 ms at scale 0.01 is 0.4, which becomes 1.
    return qMax(1, qRound(ms * m_timeScale));
}

int CUdpControllerLink::scaledAnswerWait(int ms) const
{
    // With a floor of 250 and scale 0.01, a wait of 3000 gives 250 rather than 30, and a wait of
    // 100 stays 100.
    return qMax(scaled(ms), qMin(ms, m_answerWaitFloorMs));
}

void CUdpControllerLink::wait(int ms) const
{
    CGlobal::waitMs(static_cast<unsigned>(scaled(ms)));
}

bool CUdpControllerLink::sendText(const QString &text)
{
    if (m_controllerAddress.isNull()) {
        qCWarning(lcUdp) << "no controller address yet, not sent:" << text;
        return false;
    }
    const QByteArray bytes = text.toUtf8();
    // True means the whole datagram was handed to the socket, not that the controller received it.
    return m_socket.writeDatagram(bytes, m_controllerAddress, m_settings.controllerCommandPort) == bytes.size();
}

void CUdpControllerLink::sendHeartbeat(int controller)
{
    m_heartbeatPending = true;
    m_refusedBy.clear();
    m_socket.writeDatagram(CUdpCommandText::heartbeat(controller).toUtf8(), m_settings.heartbeatAddress,
                           m_settings.controllerCommandPort);
}

void CUdpControllerLink::takeHeartbeatAnswer(const QHostAddress &sender, bool found)
{
    // With no heartbeat outstanding, a late or repeated answer must not replace the address
    // already in use.
    if (!m_heartbeatPending)
        return;
    if (!found) {
        m_refusedBy = QHostAddress(sender.toIPv4Address());
        return;
    }
    m_controllerAddress = QHostAddress(sender.toIPv4Address());
    m_heartbeatPending = false;
}

bool CUdpControllerLink::ensureControllerAddress(int controller)
{
    if (!m_controllerAddress.isNull())
        return true;
    sendHeartbeat(controller);
    // The wait runs the event loop, where this object may be deleted. The guard is tested before
    // each use of a member, and the time limit is kept in a local.
    QPointer<CUdpControllerLink> self(this);
    QElapsedTimer elapsed;
    elapsed.start();
    const int limit = scaledAnswerWait(m_settings.heartbeatWaitMs);
    while (self && m_controllerAddress.isNull() && elapsed.elapsed() < limit)
        CGlobal::waitMs(static_cast<unsigned>(qMin(heartbeatPollMs, limit)));
    // After a timeout the heartbeat stays pending, so a late answer can still set the address.
    return self && !m_controllerAddress.isNull();
}

bool CUdpControllerLink::sendDirect(const QString &text, int controller)
{
    QPointer<CUdpControllerLink> self(this);
    // The result can be ignored because sendText itself refuses to send without an address.
    ensureControllerAddress(controller);
    return self && sendText(text);
}

bool CUdpControllerLink::fromController(const QHostAddress &sender, quint16 port, quint16 expectedPort) const
{
    return !m_controllerAddress.isNull() && port == expectedPort
        && sender.isEqual(m_controllerAddress, QHostAddress::ConvertV4MappedToIPv4);
}
