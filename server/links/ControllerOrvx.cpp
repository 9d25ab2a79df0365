#include "ControllerOrvx.h"

#include "CEventCatalog.h"
#include "CLogCommitGate.h"
#include "COperationLog.h"
#include "COrvxMessageDecoder.h"
#include "CServerContext.h"
#include "CUdpControllerPort.h"
#include "ControllerFrames.h"

#include <QTimer>
#include <QUdpSocket>

namespace {
const quint8 kTimeCommand = 0x95;
const quint8 kBeatCode = 1;
const int kCodeIndex = 5;
const int kPanelIndex = 6;
const int kSequenceIndex = 7;
const QString kModel = QStringLiteral("ORVXController");
} // namespace

ControllerOrvx::ControllerOrvx(const QString &commValue, int id, int type, CUdpControllerPort *port)
    : Controller(commValue, id, type, QString())
    , m_pControllerPort(port)
{
    m_nType = 240;
    m_strModel = kModel;
    m_strHost = ControllerFrames::hostFromCommValue(commValue);
    m_addrController = CUdpControllerPort::normalised(QHostAddress(m_strHost));
    if (m_pControllerPort)
        m_pControllerPort->addLink(m_addrController, this);
    qDebug("UDP From LUMO--- ControllerOrvx %d \"%s\"", id, qPrintable(m_strHost));
    m_nCommState = -1;
    m_dtCreated = QDateTime::currentDateTime();
    m_dtLastComm = m_dtCreated;
    m_pBeaconTimer = new QTimer(this);
    m_bActive = 1;
    startBeacon();
}

ControllerOrvx::~ControllerOrvx()
{
    if (m_pControllerPort)
        m_pControllerPort->removeLink(this);
}

bool ControllerOrvx::close()
{
    m_bActive = 0;
    return true;
}

bool ControllerOrvx::activate()
{
    m_bActive = 1;
    return true;
}

// Only a message that checks is a sign of the controller: anyone can send
// noise from its address.  A stopped row hears nothing: its link is not
// supervised, so its controller's words must not make it look normal.
void ControllerOrvx::receiveDatagram(const QByteArray &datagram)
{
    m_scanner.append(datagram);
    const QList<QByteArray> messages = m_scanner.takeFrames();
    if (!messages.isEmpty() && m_bActive)
        noteHeard();
    for (const QByteArray &message : messages)
        parseDatagram(message);
}

// Neither taken nor acknowledged (the controller keeps it and sends it again
// once the row is started), but an installer must be able to see that the
// controller speaks to a row nobody started: its words are logged, bounded.
void ControllerOrvx::noteStoppedMessage(const QByteArray &message)
{
    const OrvxDecodeResult result = COrvxMessageDecoder::decode(message, eventCatalog);
    const bool isEvent = result.hasEvent && !result.immediate;
    CLogThrottle &throttle = isEvent ? m_stoppedEventLog : m_stoppedOtherLog;
    if (!throttle.admit())
        return;
    const int code = message.size() > 5 ? int(qint8(message.at(5))) : 0;
    if (isEvent)
        qCDebug(lcOperation,
                "Controller %d (%s) row is stopped: its message %d, code %d of loop %d, address %d (device %s), is "
                "not taken; start the row to take it (%d more since the last note)",
                m_nId, qPrintable(m_strHost), int(result.sequence), code, result.event.loop, result.event.address,
                qPrintable(result.event.code), throttle.takeSuppressed());
    else
        qCDebug(lcOperation,
                "Controller %d (%s) row is stopped: its message %d, code %d, is not taken; start the row to take "
                "it (%d more since the last note)",
                m_nId, qPrintable(m_strHost), int(result.sequence), code, throttle.takeSuppressed());
}

// Every message that carries the sequence byte goes to the order of this
// link's count, heartbeats and codes the catalogue lacks too: the
// controller numbers them all from one count.  Whether a message is a copy
// is for that order to say; here each is acknowledged once its row is in
// the log, copies too.  The link was noted heard as the datagram came: a
// message does not read the clock again.
void ControllerOrvx::parseDatagram(const QByteArray &message)
{
    if (!m_bActive) {
        noteStoppedMessage(message);
        return;
    }
    const OrvxDecodeResult result = COrvxMessageDecoder::decode(message, eventCatalog);
    m_nLastSeq = result.sequence;
    const QVariant event = routedEvent(message, result, sourceByte());
    int kind = result.ackKind;
    int delay = 0;
    if (!result.hasEvent) {
        noteUncatalogued(message, result.sequence);
        kind = 2;
    } else {
        // Each event is acknowledged with its own sequence byte after the
        // pause, also when further messages (or copies) arrive meanwhile.
        if (!result.immediate)
            delay = m_pControllerPort ? m_pControllerPort->settings().ackDelayMs : 100;
    }
    // Judged at once, in the order they came: the pause is the controller's
    // wait for its acknowledgement, not a wait of the alarm.  The
    // acknowledgement is queued only once the message has its row, and
    // leaves after its pause, in the order the messages came, once what
    // the message moved is committed.
    const quint8 sequence = result.sequence;
    m_arrivals.add(0, [this, kind, sequence, event, delay] {
        if (event.isValid())
            emit sendEvent(event);
        m_acknowledgements.add(delay, [this, kind, sequence] { acknowledgeWhenLogged(kind, sequence); });
    });
}

QVariant ControllerOrvx::routedEvent(const QByteArray &message, OrvxDecodeResult result, quint8 com)
{
    if (!result.hasEvent)
        return message.size() > kSequenceIndex ? countedOnly(message, com).toVariant() : QVariant();
    result.event.com = com;
    result.event.beat = quint8(message.at(kCodeIndex)) == kBeatCode;
    return result.event.toVariant();
}

// A message no event comes of: only its place in the count, and its bytes,
// which a copy repeats.
CEvent ControllerOrvx::countedOnly(const QByteArray &message, quint8 com)
{
    CEvent event;
    event.panelType = 240;
    event.source = kModel;
    event.eventCode = qint8(message.at(kCodeIndex));
    event.panelId = quint8(message.at(kPanelIndex));
    event.sequence = quint8(message.at(kSequenceIndex));
    event.note = QString::fromLatin1(message.toHex());
    event.com = com;
    event.beat = quint8(message.at(kCodeIndex)) == kBeatCode;
    return event;
}

// The controller forgets a message once it is acknowledged: the event passed
// on must be in the committed system log before that.
void ControllerOrvx::acknowledgeWhenLogged(int kind, quint8 sequence)
{
    CLogCommitGate::instance().afterCommit(this, [this, kind, sequence] { sendAck(kind, sequence); });
}

void ControllerOrvx::sendAck(int kind, quint8 sequence)
{
    if (m_pControllerPort)
        m_pControllerPort->send(ControllerFrames::orvxAck(kind, sequence), m_addrController);
}

bool ControllerOrvx::sendCommand(const QByteArray &command)
{
    if (!m_bActive)
        return false;
    const QByteArray datagram = ControllerFrames::orvxCommand(command, QDateTime::currentDateTime());
    if (datagram.isEmpty())
        return false;
    if (m_pControllerPort)
        m_pControllerPort->send(datagram, m_addrController);
    return true;
}

QByteArray ControllerOrvx::buildBeacon() const
{
    return ControllerFrames::orvxBeacon(CServerContext::instance().netAddress);
}

bool ControllerOrvx::startBeacon()
{
    if (m_bBeaconStarted)
        return true;
    m_pBeaconSocket = new QUdpSocket(this);
    const QHostAddress address = CServerContext::instance().netAddress;
    // Bound to the interface's address the beacon leaves through that interface.
    if (!address.isNull() && address != QHostAddress(QHostAddress::LocalHost))
        m_pBeaconSocket->bind(address, 0);
    connect(m_pBeaconTimer, &QTimer::timeout, this, &ControllerOrvx::sltSendServerIP);
    sltSendServerIP();
    m_pBeaconTimer->start(m_pControllerPort ? m_pControllerPort->settings().beaconIntervalMs : 5000);
    m_bBeaconStarted = true;
    return true;
}

void ControllerOrvx::sltSendServerIP()
{
    sendBeaconAt(m_pControllerPort ? m_pControllerPort->settings().clock() : QDateTime::currentDateTime());
}

void ControllerOrvx::sendBeaconAt(const QDateTime &now)
{
    if (m_pControllerPort) {
        const OrvxLinkSettings &settings = m_pControllerPort->settings();
        m_pBeaconSocket->writeDatagram(buildBeacon(), settings.beaconTarget, settings.beaconPort);
    }
    const int hour = now.time().hour();
    if (now.time().minute() == 0 && hour != m_nLastSyncHour) {
        sendCommand(QByteArray(1, char(kTimeCommand)) + QByteArray(2, '\0'));
        m_nLastSyncHour = hour;
    }
}
