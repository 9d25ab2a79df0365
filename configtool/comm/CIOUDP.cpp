#include "CIOUDP.h"

#include "CConfig.h"
#include "CGlobal.h"
#include "CMessageSink.h"
#include "CUdpCommandText.h"

#include <QCoreApplication>
#include <QNetworkDatagram>

namespace {

constexpr int staleCheckMs = 10000;
constexpr int defaultQueryTimeoutMs = 60000;
// A controller on the direct link answers a query within seconds, whatever
// it holds: one that has said nothing by then will not, and the person
// waiting is told so.
constexpr int directAnswerWaitMs = 30000;

} // namespace

CIOUDP::CIOUDP()
    : CIOUDP(CUdpLinkSettings::load(CConfig::instance()->applicationFolder()),
             CConfig::instance()->applicationFolder())
{
}

CIOUDP::CIOUDP(const CUdpLinkSettings &settings, const QString &dataFolder)
    : m_link(settings)
    , m_files(m_link, dataFolder)
{
    QUdpSocket &replySocket = m_link.socket();
    qCDebug(lcUdp) << "=========================" << replySocket.localAddress() << replySocket.localPort();
    connect(&replySocket, &QAbstractSocket::errorOccurred, this, &CIOUDP::erro);
    connect(&replySocket, &QUdpSocket::readyRead, this, &CIOUDP::readyRead);
    connect(&m_staleTimer, &QTimer::timeout, this, &CIOUDP::timerUpDate);
    m_staleTimer.start(staleCheckMs);

    connect(&m_files, &CUdpFileTransfer::socketError, this, &CIOUDP::erro);
    connect(&m_files, &CUdpFileTransfer::pictureProgress, this, &CIOUDP::sendPictureProgress);
    connect(&m_files, &CUdpFileTransfer::pictureFailed, this, &CIOUDP::sendPictureFailed);

    connect(&m_replyTimer, &QTimer::timeout, this, &CIOUDP::timeOut);
    connect(&m_aliveTimer, &QTimer::timeout, this, &CIOUDP::checkControllerAlive);
    connect(&m_window, &CUdpDownloadWindow::cancelled, this, &CIOUDP::Canceled);
}

CIOUDP::~CIOUDP() = default;

void CIOUDP::setTimeScale(double scale)
{
    m_link.setTimeScale(scale);
}

void CIOUDP::setAnswerWaitFloor(int ms)
{
    m_link.setAnswerWaitFloor(ms);
}

bool CIOUDP::findController(int controller)
{
    // An address found earlier says nothing of whether the controller is
    // still there; a running job's own address must stay.
    if (m_jobState == Job::Idle)
        m_link.forgetController();
    return ensureControllerAddress(controller);
}

QString CIOUDP::noControllerText()
{
    return tr("没有找到控制器，未下载任何数据。\n"
              "请检查：控制器已上电并接入本机所在的网络；"
              "Config.ini 中的心跳地址 Network/HeartbeatAddress 能到达控制器（控制器的地址或其网段的广播地址）。");
}

QString CIOUDP::controllerNotFoundText(int controller) const
{
    const QHostAddress refused = m_link.refusedBy();
    if (refused.isNull())
        return noControllerText();
    // A controller did answer: the box says who refused, never that nobody answered.
    return tr("未下载任何数据：地址%2的控制器拒绝了控制器%1的心跳，它不是控制器%1。\n"
              "请让控制器%1接入网络后重新下载。")
        .arg(controller)
        .arg(refused.toString());
}

int CIOUDP::heartbeatController(int controller) const
{
    return controller > 0 ? controller : m_currentEvent.m_uchControllerId;
}

// Read at every decision: the connection-mode dialog may change it mid-job.
int CIOUDP::connectionMode()
{
    return CConfig::instance()->m_uchMode;
}

// A report of the link itself to the managers: 6 error answer, 7 time-out.
CEvent CIOUDP::linkReport(int command)
{
    CEvent event;
    event.m_nCommand = command;
    event.m_uchKind = 4;
    event.m_nCount = 1;
    event.m_nJobPart = 8;
    return event;
}

// ---------------------------------------------------------------- replies

void CIOUDP::readyRead()
{
    readReplies();
    if (!m_processScheduled && !m_incoming.isEmpty()) {
        // Handled outside the socket's signal, so datagrams keep arriving
        // while a handler waits with the event loop running.
        m_processScheduled = true;
        QMetaObject::invokeMethod(this, &CIOUDP::processIncoming, Qt::QueuedConnection);
    }
}

void CIOUDP::readReplies()
{
    QUdpSocket &socket = m_link.socket();
    while (socket.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket.receiveDatagram();
        qCDebug(lcUdp) << "readSize--------:" << datagram.data().size() << "Message from:" << datagram.senderAddress()
                       << "Message port:" << datagram.senderPort() << "Message:" << datagram.data();
        m_incoming.append({datagram.data(), datagram.senderAddress(), static_cast<quint16>(datagram.senderPort()),
                           m_generation});
    }
}

void CIOUDP::processIncoming()
{
    m_processScheduled = false;
    QPointer<CIOUDP> self(this);
    while (self && !m_incoming.isEmpty())
        handleReply(m_incoming.takeFirst());
}

void CIOUDP::handleReply(const Incoming &incoming)
{
    const CUdpReplyParser::Reply reply = CUdpReplyParser::parse(CUdpReplyParser::decodeDatagram(incoming.data));
    const bool heartbeatAnswer = reply.type == CUdpReplyParser::HeartOk || reply.type == CUdpReplyParser::HeartFail;
    const quint16 commandPort = m_link.settings().controllerCommandPort;
    const bool fromController = m_link.fromController(incoming.sender, incoming.port, commandPort);
    const bool accepted =
        fromController || (heartbeatAnswer && m_link.isHeartbeatPending() && incoming.port == commandPort);
    if (!accepted) {
        // A flood of foreign datagrams must not fill the disk through the
        // log: one line per interval, with the sender and the size only.
        if (m_foreignReplyLog.admit()) {
            qCWarning(lcUdp).nospace() << "reply dropped, not from the controller of this job: "
                                       << incoming.sender.toString() << ":" << incoming.port << ", "
                                       << incoming.data.size() << " bytes ("
                                       << m_foreignReplyLog.takeSuppressed()
                                       << " more dropped since the last note)";
        }
        return;
    }
    // Any word of the controller answers the heartbeat's question.
    if (fromController)
        m_aliveAsked = false;
    const bool fresh = m_inFlight && incoming.generation == m_generation;
    switch (reply.type) {
    case CUdpReplyParser::Ok: handleOk(fresh); break;
    case CUdpReplyParser::NetOk: handleNetOk(fresh); break;
    case CUdpReplyParser::NetFail: handleNetFail(fresh); break;
    case CUdpReplyParser::HeartOk:
        m_link.takeHeartbeatAnswer(incoming.sender, true);
        m_replyList.append(QStringLiteral("OK"));
        break;
    case CUdpReplyParser::HeartFail:
        m_link.takeHeartbeatAnswer(incoming.sender, false);
        m_replyList.append(QStringLiteral("Fail"));
        break;
    case CUdpReplyParser::LoopIdError: {
        m_replyList.append(QStringLiteral("LoopIdError"));
        CEvent event = linkReport(6);
        event.m_strText2 = QStringLiteral("LoopIdError");
        emit sendEvent(QVariant::fromValue(event));
        break;
    }
    case CUdpReplyParser::IsDefineFail: m_replyList.append(QStringLiteral("IsDefineFail")); break;
    case CUdpReplyParser::Upload: handleUpload(reply); break;
    case CUdpReplyParser::Unknown: qCDebug(lcUdp) << "reply ignored:" << incoming.data; break;
    }
}

void CIOUDP::handleOk(bool fresh)
{
    if (!fresh) {
        qCDebug(lcUdp) << "OK ignored: no packet waits for it";
        return;
    }
    m_bIsSendNetInfoOK = true;
    if (connectionMode() != 0 && !packetIsForConnectedController())
        return;
    if (stoppedByCancel())
        return;
    acknowledge();
    // The connected controller's own "OK" ends the job in either mode: no
    // "NetOK" follows for it, so waiting would leave the job open for good.
    if (!m_job.hasPackets())
        finishDownload();
    else
        sendNextPacket();
}

bool CIOUDP::stoppedByCancel()
{
    if (!m_bCancel)
        return false;
    stopTimers();
    m_window.close();
    return true;
}

void CIOUDP::handleNetOk(bool fresh)
{
    if (connectionMode() != 1 || !fresh || stoppedByCancel())
        return;
    acknowledge();
    if (m_job.hasPackets()) {
        sendNextPacket();
        return;
    }
    if (m_window.dialog() && (m_finishQuietly == 0 || m_operatorJob != OperatorJob::None)) {
        // The addressed controller still stores what it took.
        m_aliveTimer.stop();
        m_window.showStoring();
        QPointer<CIOUDP> self(this);
        m_link.wait(m_job.packetsSent() == 1 ? 12000 : 15000);
        if (!self || m_bCancel)
            return;
    }
    finishDownload();
}

void CIOUDP::handleNetFail(bool fresh)
{
    if (connectionMode() != 1 || !fresh || stoppedByCancel())
        return;
    m_replyTimer.stop();
    if (!m_job.hasPackets())
        return;
    transmitPacket(false);
    ++m_retryCount;
    startPacketReplyTimer();
    if (m_retryCount > 4)
        endByTimeout(tr("通讯超时"));
}

void CIOUDP::handleUpload(const CUdpReplyParser::Reply &reply)
{
    if (stoppedByCancel())
        return;
    const CUdpReplyParser::UploadResult upload =
        CUdpReplyParser::upload(reply.fields, reply.uploadCount, m_currentEvent.m_nNumber1);
    if (!upload.accepted) {
        qCDebug(lcUdp) << "upload record ignored:" << reply.fields;
        return;
    }
    // A query ends with its records; a download's packet is answered only
    // by "OK", so an upload arriving meanwhile leaves its timer running.
    if (m_jobState == Job::Query) {
        m_replyTimer.stop();
        m_retryCount = 0;
        m_jobState = Job::Idle;
    }
    // A refused database leaves the old file in place.  The operation records
    // of a 216 travel in the reply itself and still go out; board information
    // would make the managers import the stale file, so it does not.
    const bool databaseKept = upload.closesFile && !m_files.finishReceivedFile();
    if (databaseKept && upload.code != 216)
        return;
    QPointer<CIOUDP> self(this);
    for (const CEvent &event : upload.events) {
        if (upload.code == 211)
            qCDebug(lcUdp) << "------------------bran_Equation---------" << event.m_strText3;
        emit sendEvent(QVariant::fromValue(event));
        if (!self)
            return;
    }
    for (const CEvent &event : upload.dirtyValues)
        emit sendDirtyValue(QVariant::fromValue(event));
    if (upload.code == 216)
        emit sendRecordInfo(upload.recordInfo);
}

void CIOUDP::timerUpDate()
{
    readyRead();
}

void CIOUDP::timerFileUpDate()
{
    readyReadFile();
}

void CIOUDP::hasnotconnected()
{
    qCDebug(lcUdp) << "hasnotconnected-----------:" << "has not connected";
}

void CIOUDP::erro()
{
    qCWarning(lcUdp) << "AN erro" << m_link.socket().errorString();
}

// ---------------------------------------------------------------- queries and commands

bool CIOUDP::ensureControllerAddress(int controller)
{
    return m_link.ensureControllerAddress(heartbeatController(controller));
}

void CIOUDP::sendQuery()
{
    QString text = CUdpCommandText::query(m_currentEvent);
    if (m_currentEvent.m_nCommand != 1)
        text.clear();
    if (m_currentEvent.m_uchKind == 15 && !text.isEmpty() && !m_files.openReceivedFile())
        text.clear();
    QPointer<CIOUDP> self(this);
    ensureControllerAddress(m_currentEvent.m_uchControllerId);
    if (!self)
        return;
    // No empty datagram: a query that cannot be built ends at the time-out.
    if (!text.isEmpty())
        m_link.sendText(text);
    // A query must not end the moment it starts: no time-out yet means the
    // single-point one.
    startQueryTimer(m_baseTimeout > 0 ? m_baseTimeout : defaultQueryTimeoutMs);
}

void CIOUDP::startQueryTimer(int ms)
{
    startReplyTimer(connectionMode() == 1 ? ms : qMin(ms, directAnswerWaitMs));
}

void CIOUDP::abandonQuery()
{
    if (m_jobState != Job::Query)
        return;
    m_replyTimer.stop();
    m_jobState = Job::Idle;
}

bool CIOUDP::sendCommand(const QVariant &value)
{
    CEvent event = value.value<CEvent>();
    switch (event.m_uchKind) {
    case 8:
        beginJobIfIdle();
        if (event.m_strText2.isEmpty())
            m_job.reject({CUdpDownloadText::emptyTextError()});
        else
            m_job.file({event.m_strText2, 0, event.m_uchControllerId});
        event.m_nIoKey = 4;
        event.m_uchJobMode = 5;
        receiveEvent(QVariant::fromValue(event));
        return true;
    case 18:
        clearJobState();
        m_link.forgetController();
        m_link.sendHeartbeat(event.m_uchControllerId);
        return true;
    case 19:
        return sendDirect(CUdpCommandText::preparedDownload(event.m_nCount, event.m_strText2),
                          event.m_uchControllerId);
    case 20:
        // The answer must not be taken for one of a cancelled or timed-out job.
        clearEndedJob();
        return m_files.openReceivedFile()
            && sendDirect(CUdpCommandText::recordQuery(event.m_uchControllerId), event.m_uchControllerId);
    case 21: {
        // Waited for as an upload is: its first record ends the wait, its
        // bound tells a controller that never answers.
        clearEndedJob();
        if (!sendDirect(CUdpCommandText::dirtinessQuery(event.m_uchControllerId, event.m_uchAddress),
                        event.m_uchControllerId))
            return false;
        m_currentEvent = event;
        m_jobState = Job::Query;
        startQueryTimer(defaultQueryTimeoutMs);
        return true;
    }
    case 22:
        return sendProjectInfo(event.m_uchControllerId);
    case 24:
        return sendDirect(
            CUdpCommandText::fileAnnouncement(event.m_strText2, event.m_strText1, event.m_uchControllerId),
            event.m_uchControllerId);
    case 25:
        m_files.sendPicture(event.m_strText2, event.m_uchControllerId, heartbeatController(event.m_uchControllerId));
        return true;
    default:
        return false;
    }
}

bool CIOUDP::sendDirect(const QString &text, int controller)
{
    return m_link.sendDirect(text, heartbeatController(controller));
}

bool CIOUDP::sendProjectInfo(int controller)
{
    const QString name = CConfig::instance()->m_strProjectName;
    const QString note = CConfig::instance()->m_strProjectNote;
    QString error = CUdpDownloadText::separatorError(QStringLiteral("工程名称"), name);
    if (error.isEmpty())
        error = CUdpDownloadText::separatorError(QStringLiteral("工程描述"), note);
    if (!error.isEmpty()) {
        CUdpControllerLink::notify(error);
        return false;
    }
    return sendDirect(CUdpCommandText::projectInfo(name, note), controller);
}

// ---------------------------------------------------------------- file transfer

void CIOUDP::FileDataReceived()
{
    m_files.chunkAcknowledged();
}

void CIOUDP::readyReadFile()
{
    m_files.readyReadFile();
}
