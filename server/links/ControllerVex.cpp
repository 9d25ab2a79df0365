#include "ControllerVex.h"

#include "CEventCatalog.h"
#include "CLogCommitGate.h"
#include "CVexMessageDecoder.h"
#include "ControllerFrames.h"

#include <QSerialPort>
#include <QTimerEvent>

#include <sys/ioctl.h>

namespace {
const int kBlinkMs = 500;
// The controller sends a frame again 2 s after it, for as long as no
// acknowledgement comes; one frame is on its way at a time.
const int kRepeatWindowMs = 10000;
const int kFramesInFlight = 1;
// Frames carry no sequence: every frame is kept under one key.
const quint8 kFrameKey = 0;
} // namespace

ControllerVex::ControllerVex(const QString &portText, int id, int type)
    : Controller(portText, id, type, QString())
    , m_repeats(kRepeatWindowMs, kFramesInFlight)
    , m_clock([] { return QDateTime::currentDateTime(); })
{
    m_steadyClock.start();
    m_nType = 250;
    m_strModel = QStringLiteral("KorController");
    m_pPort = new QSerialPort;
}

// The operator reads why in the interface's language; the system's own
// words go to the log.
QString ControllerVex::openFailureText(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return tr("设备不存在");
    case QSerialPort::PermissionError:
        return tr("没有权限或已被其他程序占用");
    case QSerialPort::OpenError:
        return tr("已经打开");
    default:
        return tr("打开失败");
    }
}

bool ControllerVex::openPort()
{
    if (m_bClosed) {
        m_bClosed = false;
        settle();
    }
    // "COM3" stays a port name; a full path (a device or a pty) is used as it is.
    m_pPort->setPortName(m_strPortName);
    m_pPort->close();
    if (!m_pPort->open(QIODevice::ReadWrite)) {
        noteFailedOpen();
        return false;
    }
    releaseExclusiveMode();
    if (m_nFailedOpens > 0)
        qWarning("Controller %d: serial port %s opened after %d failed tries", m_nId, qPrintable(m_strPortName),
                 m_nFailedOpens);
    m_nFailedOpens = 0;
    m_strOpenError.clear();
    if (!m_bConnected) {
        connect(m_pPort, &QSerialPort::readyRead, this, &Controller::receiveData);
        connect(&m_timerPoll, &QTimer::timeout, this, &Controller::handleTimeout);
        m_bConnected = true;
    }
    m_pPort->setBaudRate(QSerialPort::Baud115200);
    m_pPort->setDataBits(QSerialPort::Data8);
    m_pPort->setParity(QSerialPort::NoParity);
    m_pPort->setStopBits(QSerialPort::OneStop);
    m_pPort->setFlowControl(QSerialPort::NoFlowControl);
    m_pPort->clear();
    if (!m_timerPoll.isActive())
        m_timerPoll.start(m_nPollInterval);
    return true;
}

// A port that stays shut is tried again every few seconds: the log gets its
// first failure and any change of reason, the tries in between are counted.
void ControllerVex::noteFailedOpen()
{
    const QString reason = m_pPort->errorString();
    if (m_nFailedOpens == 0 || reason != m_strLastFailure)
        qWarning("Controller %d: serial port %s cannot be opened: %s; it is tried again until it opens",
                 m_nId, qPrintable(m_strPortName), qPrintable(reason));
    m_strLastFailure = reason;
    ++m_nFailedOpens;
    m_strOpenError = tr("串口%1无法打开: %2").arg(m_strPortName, openFailureText(m_pPort->error()));
}

// The port's own exclusive mode is a flag of the terminal, not of this
// process: a server killed while holding it would leave the line shut to
// its successor for as long as the far end keeps the terminal (a pty's
// master, a driver's state).  The port's lock file, which names the
// holder's process, keeps two servers apart and dies with its holder.
void ControllerVex::releaseExclusiveMode()
{
#ifdef TIOCNXCL
    if (m_pPort->handle() >= 0 && ::ioctl(m_pPort->handle(), TIOCNXCL) != 0)
        qWarning("Controller %d: serial port %s keeps its exclusive mode", m_nId, qPrintable(m_strPortName));
#endif
}

bool ControllerVex::sendPoll()
{
    const QByteArray frame = ControllerFrames::serialPollFrame();
    return writeBytes(frame.constData(), frame.size());
}

void ControllerVex::pollTick()
{
    if (++m_nNoReplyCount > 10) {
        m_nLinkState = 2;
        m_nNoReplyCount = 0;
    }
    switch (m_nPendingRequest) {
    case 2:
        sendPoll();
        break;
    case 3:
        sendRequest3();
        break;
    case 5:
        sendRequest5();
        break;
    case 11:
        sendRequest11();
        break;
    default:
        return;
    }
    m_nPendingRequest = 0;
}

void ControllerVex::processReceived()
{
    --m_nNoReplyCount;
    QByteArray bytes;
    takeBytes(bytes, 0);
    m_scanner.append(bytes);
    if (m_scanner.pending().size() <= 2)
        return;
    // Only a frame that checks is the controller's: noise that merely
    // starts like a frame is not hearing it.
    // Copies the controller sent while the server did not read (a stall)
    // are one frame to it: it reads one acknowledgement per frame, and a
    // spare one would answer its next frame.
    const QList<QByteArray> frames = m_scanner.takeFrames();
    for (int i = 0; i < frames.size(); ++i) {
        if (i == 0 || frames.at(i) != frames.at(i - 1))
            parseFrame(frames.at(i));
    }
}

int ControllerVex::checkReply(int kind)
{
    if (kind != 5)
        return 0;
    if (m_baReceived.isEmpty() || m_baReceived.at(0) == 0)
        return 1;
    return m_baReceived.startsWith(QByteArray::fromHex("7e017f017e")) ? 4 : 0;
}

bool ControllerVex::sendAnswer(int kind)
{
    QByteArray frame;
    if (kind == 1) {
        frame = ControllerFrames::serialTimeAnswer(m_clock(), m_bTimeSync != 0);
        m_bTimeSync = 0;
    } else if (kind == 2) {
        frame = ControllerFrames::serialAckFrame();
    } else {
        return false;
    }
    writeBytes(frame.constData(), frame.size());
    return true;
}

void ControllerVex::parseFrame(const QByteArray &frame)
{
    if (frame.size() < 5)
        return;
    noteHeard();
    VexDecodeResult result = CVexMessageDecoder::decode(frame, eventCatalog, m_nType);
    result.event.com = sourceByte();
    if (result.answer == VexDecodeResult::TimeAnswer)
        sendAnswer(1);
    if (result.hasEvent) {
        // A copy is passed on marked as one: it has its row in the system
        // log, and changes nothing.
        CEvent event = result.event;
        event.copy = m_repeats.isRepeat(kFrameKey, frame, m_steadyClock.elapsed());
        emit sendEvent(event.toVariant());
    } else {
        noteUncatalogued(frame, -1);
    }
    // The controller forgets a frame once it is acknowledged: the event
    // passed on must be in the committed system log before that.
    if (result.answer == VexDecodeResult::Acknowledge)
        CLogCommitGate::instance().afterCommit(this, [this] { sendAnswer(2); });
}

bool ControllerVex::setRemoteLight(int mode)
{
    if (!m_pPort->isOpen())
        return false;
    m_nLightMode = mode;
    if (mode == 1) {
        setDtr(true);
    } else if (mode == 0) {
        setDtr(false);
    } else if (mode == 2) {
        if (m_nBlinkTimerId == 0)
            m_nBlinkTimerId = startTimer(kBlinkMs, Qt::CoarseTimer);
        else
            m_dtBlinkUntil = QDateTime::currentDateTime().addSecs(1);
    }
    return true;
}

void ControllerVex::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_nBlinkTimerId) {
        Controller::timerEvent(event);
        return;
    }
    if (m_nLightMode == 2) {
        m_bLightLevel = m_bLightLevel ? 0 : 1;
        setDtr(m_bLightLevel != 0);
        return;
    }
    // A deadline never set counts as no time passed: the steady level is
    // applied again each tick.
    const qint64 overdue = m_dtBlinkUntil.isValid() ? m_dtBlinkUntil.secsTo(QDateTime::currentDateTime()) : 0;
    if (overdue > 1) {
        killTimer(m_nBlinkTimerId);
        m_nBlinkTimerId = 0;
        return;
    }
    m_bLightLevel = m_nLightMode == 1 ? 1 : 0;
    setDtr(m_bLightLevel != 0);
}

void ControllerVex::setDtr(bool level)
{
    if (m_pPort->isOpen())
        m_pPort->setDataTerminalReady(level);
}
