#include "CIOUDP.h"

#include "CConfig.h"
#include "CGlobal.h"
#include "CMessageSink.h"
#include "CUdpCommandText.h"

#include <QCoreApplication>
#include <QNetworkDatagram>

namespace {

const QString netMarker = QStringLiteral("@@Net@@");
constexpr int staleCheckMs = 10000;
constexpr int defaultQueryTimeoutMs = 60000;

QString kindName(int kind)
{
    switch (kind) {
    case 2: return CIOUDP::tr("直控盘");
    case 3: return CIOUDP::tr("手动盘");
    case 4: return CIOUDP::tr("回路");
    case 5:
    case 17: return CIOUDP::tr("联动公式");  // 17 clears them before they go out
    case 7: return CIOUDP::tr("显示盘");
    case 8: return CIOUDP::tr("网络节点");
    case 10: return CIOUDP::tr("分区");
    case 15: return CIOUDP::tr("板块信息");
    case 23: return CIOUDP::tr("火灾显示盘");
    default: return QString();
    }
}

// "@Download$<count>$..." names how many records it carries; any other
// command is one.
int recordsIn(const CUdpPacket &packet)
{
    if (packet.text.startsWith(QLatin1String("@Download$"))) {
        const int count = packet.text.section(QLatin1Char('$'), 1, 1).toInt();
        if (count > 0)
            return count;
    }
    return 1;
}

void warn(const QString &text)
{
    CMessageSink::show(nullptr, {CMessageSink::Warning, CIOUDP::tr("提示"), text, {CIOUDP::tr("Yes")}, 0});
}

int queryTimeout(int kind, int mode, int controllerType, int previous)
{
    const bool network = mode == 1;
    switch (kind) {
    case 2:
    case 8: return network ? 240000 : 60000;
    case 3: return network ? 120000 : 60000;
    case 4:
        if (network)
            return 240000;
        return controllerType == 250 ? 180000 : controllerType == 240 ? 60000 : 0;
    case 5: return network ? 900000 : 60000;
    default: return previous;
    }
}

// Read at every decision: the connection-mode dialog may change it mid-job.
int connectionMode()
{
    return CConfig::instance()->m_uchMode;
}

// A report of the link itself to the managers: 6 error answer, 7 time-out.
CEvent linkReport(int command)
{
    CEvent event;
    event.m_nCommand = command;
    event.m_uchKind = 4;
    event.m_nCount = 1;
    event.m_nJobPart = 8;
    return event;
}

int thirdField(const QString &packet)
{
    return CUdpReplyParser::number(packet.section(QLatin1Char('&'), 2, 2));
}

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
}

CIOUDP::~CIOUDP()
{
    closeProgressDialog();
}

void CIOUDP::setTimeScale(double scale)
{
    m_link.setTimeScale(scale);
}

bool CIOUDP::findController(int controller)
{
    // An address found earlier says nothing of whether the controller is
    // still there; a running job's own address must stay.
    if (m_job == Job::Idle)
        m_link.forgetController();
    return ensureControllerAddress(controller);
}

QString CIOUDP::noControllerText()
{
    return tr("没有找到控制器，未下载任何数据。\n"
              "请检查：控制器已上电并接入本机所在的网络；"
              "Config.ini 中的心跳地址 Network/HeartbeatAddress 能到达控制器（控制器的地址或其网段的广播地址）。");
}

int CIOUDP::heartbeatController(int controller) const
{
    return controller > 0 ? controller : m_currentEvent.m_uchControllerId;
}

// ---------------------------------------------------------------- job state

void CIOUDP::clearJobState()
{
    m_bCancel = false;
    m_packets.clear();
    m_netPackets.clear();
    m_netControllerList.clear();
    m_rejected.clear();
    m_zoneController = 0;
    m_zoneLabel = false;
    m_replyList.clear();
    m_retryCount = 0;
    m_inFlight = false;
    m_replyTimer.stop();
    m_job = Job::Idle;
    closeProgressDialog();
}

void CIOUDP::clearEndedJob()
{
    if (m_job != Job::Idle)
        return;
    const QStringList answers = m_replyList;
    clearJobState();
    m_replyList = answers;  // the caller may still read the heartbeat it just sent
}

void CIOUDP::beginJobIfIdle()
{
    if (m_job != Job::Idle)
        return;
    clearEndedJob();
    m_job = Job::Filing;
}

void CIOUDP::receiveData(QVariant device)
{
    beginJobIfIdle();
    m_lastRecord = device.value<CDevice>();
    m_recordQueue.append(m_lastRecord);
}

void CIOUDP::receiveEvent(QVariant event)
{
    m_currentEvent = event.value<CEvent>();
    if (m_currentEvent.m_nIoKey != 4)
        return;
    const int kind = m_currentEvent.m_uchKind;
    if (m_currentEvent.m_nCommand == 1) {
        beginJobIfIdle();
        m_job = Job::Query;
        m_baseTimeout = queryTimeout(kind, connectionMode(), CConfig::instance()->controllerType(), m_baseTimeout);
        sendQuery();
        return;
    }
    if (m_currentEvent.m_nCommand != 0)
        return;
    m_packWait = m_currentEvent.m_nWaitMs;
    if (connectionMode() == 1 && kind == 10)
        m_netControllerList = m_currentEvent.m_strText1.split(QLatin1Char(','));
    m_kindName = kindName(kind);
    switch (m_currentEvent.m_uchJobMode) {
    case 5:
        startDownload();
        break;
    case 8:
        cancelJob();
        m_link.sendText(CUdpCommandText::cancel());
        break;
    default:
        sendDownLoad();
        break;
    }
}

void CIOUDP::sendDownLoad()
{
    if (m_recordQueue.isEmpty())
        return;
    beginJobIfIdle();
    const CUdpDownloadText::Result result =
        CUdpDownloadText::pack(m_recordQueue, CConfig::instance()->controllerType(), connectionMode());
    m_recordQueue.clear();
    for (const QString &reason : result.rejected)
        qCWarning(lcUdp) << "record dropped:" << reason;
    m_rejected += result.rejected;
    for (CUdpPacket packet : result.packets) {
        packet.waitMs = m_packWait;
        packet.step = m_kindName;
        qCDebug(lcUdp) << "packDevice2Query----------" << packet.text;
        (packet.text.contains(netMarker) ? m_netPackets : m_packets).append(packet);
    }
    qCDebug(lcUdp) << "m_strList.count------" << m_packets.size();
}

// ---------------------------------------------------------------- download job

void CIOUDP::openProgressDialog()
{
    if (!m_progressDialog) {
        m_progressDialog = new QProgressDialog;
        m_progressDialog->setLabelText(tr("下载中..."));
        m_progressDialog->setAutoClose(false);
        m_progressDialog->setAutoReset(false);
    }
}

void CIOUDP::closeProgressDialog()
{
    if (!m_progressDialog)
        return;
    // Closing a progress dialog emits canceled(); that must not cancel the job.
    disconnect(m_progressDialog, nullptr, this, nullptr);
    m_progressDialog->close();
    m_progressDialog->deleteLater();
    m_progressDialog = nullptr;
}

void CIOUDP::appendNetworkCopies()
{
    for (const QString &controller : qAsConst(m_netControllerList)) {
        if (controller.trimmed() == QLatin1String("1"))
            continue;
        for (CUdpPacket copy : qAsConst(m_netPackets)) {
            copy.text.replace(netMarker, controller.trimmed());
            copy.controller = CUdpReplyParser::number(controller);
            m_packets.append(copy);
        }
    }
    m_netPackets.clear();
}

void CIOUDP::startDownload()
{
    m_finishQuietly = m_currentEvent.m_nJobPart;
    for (CUdpPacket &packet : m_packets) {
        if (packet.step.isEmpty())
            packet.step = m_kindName;
    }
    if (m_job == Job::Sending) {
        // A later step of the same job: its packets follow the ones in flight.
        m_nStrListCount = m_ackedCount + m_packets.size();
        showStepProgress();
        return;
    }
    openProgressDialog();
    if (connectionMode() == 1 && m_currentEvent.m_uchKind == 10) {
        appendNetworkCopies();
        for (CUdpPacket &packet : m_packets) {
            if (packet.text.contains(QLatin1Char('&')))
                packet.step = tr("%1号控制器分区").arg(thirdField(packet.text));
        }
        if (!m_packets.isEmpty() && m_packets.first().text.contains(QLatin1Char('&'))) {
            m_zoneController = thirdField(m_packets.first().text);
            m_zoneLabel = true;
        }
    }
    connect(m_progressDialog, &QProgressDialog::canceled, this, &CIOUDP::Canceled, Qt::UniqueConnection);
    m_progressDialog->setWindowModality(Qt::ApplicationModal);
    m_ackedCount = 0;
    m_recordsSent = 0;
    m_lastStep.clear();
    m_nStrListCount = m_packets.size();
    showStepProgress();
    m_progressDialog->show();
    QPointer<CIOUDP> self(this);
    QCoreApplication::processEvents();
    if (!self)
        return;
    if (m_bCancel) {
        closeProgressDialog();
        return;
    }
    m_currentKind = m_currentEvent.m_uchKind;
    if (m_packets.isEmpty()) {
        finishDownload();
        return;
    }
    m_job = Job::Sending;
    m_currentWait = m_packets.first().waitMs;
    m_retryCount = 0;
    m_baseTimeout = connectionMode() == 1 ? 150000 : 50000;
    const bool found = ensureControllerAddress(m_packets.first().controller);
    if (!self || m_bCancel || m_packets.isEmpty())
        return;
    if (!found) {
        // Nothing would leave this machine: waiting out the resends of a
        // packet never sent would only keep the operator in front of a bar.
        abandonDownload(noControllerText());
        return;
    }
    sendFirstPacket();
}

QString CIOUDP::currentStep() const
{
    if (!m_packets.isEmpty())
        return m_packets.first().step;
    return m_lastStep.isEmpty() ? m_kindName : m_lastStep;
}

int CIOUDP::recordsLeft() const
{
    int count = 0;
    for (const CUdpPacket &packet : m_packets)
        count += recordsIn(packet);
    return count;
}

QString CIOUDP::sentSummary() const
{
    return tr("已下载%1条记录，未下载%2条。").arg(m_recordsSent).arg(recordsLeft());
}

// The label names the step of the packet under way; the bar counts the
// records the controller has taken.
void CIOUDP::showStepProgress()
{
    if (!m_progressDialog)
        return;
    const int total = m_recordsSent + recordsLeft();
    m_progressDialog->setLabelText(tr("正在下载%1\n已下载%2条记录，共%3条").arg(currentStep()).arg(m_recordsSent).arg(total));
    m_progressDialog->setRange(0, qMax(total, 1));
    m_progressDialog->setValue(qMin(m_recordsSent, qMax(total, 1)));
}

void CIOUDP::abandonDownload(const QString &text)
{
    m_replyTimer.stop();
    m_retryCount = 0;
    m_inFlight = false;
    m_bCancel = true;
    m_job = Job::Idle;
    m_packets.clear();
    m_netPackets.clear();
    m_recordQueue.clear();
    closeProgressDialog();
    // The managers' later steps of this download stop here too.
    CGlobal::instance()->m_bTransferStopped = true;
    warn(text);
}

void CIOUDP::sendFirstPacket()
{
    m_bIsSendNetInfoOK = false;
    startReplyTimer(m_baseTimeout + m_currentWait);
    transmitPacket(true);
}

void CIOUDP::sendNextPacket()
{
    if (m_bCancel) {
        closeProgressDialog();
        return;
    }
    if (m_packets.isEmpty())
        return;
    const QString text = m_packets.first().text;
    if (m_zoneLabel && text.contains(QLatin1Char('&')))
        m_zoneController = thirdField(text);
    showStepProgress();
    m_currentWait = m_packets.first().waitMs;
    QPointer<CIOUDP> self(this);
    m_link.wait(m_currentWait);
    if (!self || m_bCancel || m_packets.isEmpty() || m_inFlight || m_job != Job::Sending)
        return;
    startReplyTimer(m_currentWait + m_baseTimeout);
    m_bIsSendNetInfoOK = false;
    transmitPacket(true);
}

void CIOUDP::transmitPacket(bool newPacket)
{
    if (newPacket) {
        // Answers already here were meant for an earlier packet; they are
        // still handled, as stale ones.
        readyRead();
        ++m_generation;
    }
    m_inFlight = true;
    m_link.sendText(m_packets.first().text);
}

void CIOUDP::startReplyTimer(int ms)
{
    m_replyTimer.start(m_link.scaled(ms));
}

bool CIOUDP::packetIsForConnectedController() const
{
    if (m_zoneLabel)
        return m_zoneController == 1;
    return !m_packets.isEmpty() && m_packets.first().controller == 1;
}

void CIOUDP::acknowledge()
{
    m_replyTimer.stop();
    m_retryCount = 0;
    m_inFlight = false;
    if (!m_packets.isEmpty()) {
        const CUdpPacket packet = m_packets.takeFirst();
        m_recordsSent += recordsIn(packet);
        m_lastStep = packet.step;
        ++m_ackedCount;
    }
    showStepProgress();
}

void CIOUDP::finishDownload()
{
    m_replyTimer.stop();
    m_retryCount = 0;
    m_inFlight = false;
    m_job = Job::Idle;
    const QStringList rejected = m_rejected;
    m_rejected.clear();
    closeProgressDialog();
    if (!rejected.isEmpty())
        warn(tr("下载未完成：%1条记录无法下载\n").arg(rejected.size()) + rejected.join(QLatin1Char('\n')));
    else if (m_finishQuietly == 0)
        CUdpControllerLink::notify(tr("下载完成"));
}

void CIOUDP::emitTimeoutEvent()
{
    CEvent event = linkReport(7);
    event.m_uchControllerId = 253;
    emit sendEvent(QVariant::fromValue(event));
}

void CIOUDP::endByTimeout(const QString &notice)
{
    // Read before the job's packets are dropped.
    const QString text = notice + QLatin1Char('\n')
        + tr("控制器在下载“%1”时不再应答：").arg(currentStep()) + sentSummary() + QLatin1Char('\n')
        + tr("控制器上的定义不完整。请检查控制器的网络连接，然后重新下载。");
    emitTimeoutEvent();
    abandonDownload(text);
}

void CIOUDP::cancelJob()
{
    m_bCancel = true;
    // Records filed for the cancelled job would otherwise go out with the next one.
    m_recordQueue.clear();
    m_inFlight = false;
    m_replyTimer.stop();
    m_job = Job::Idle;
    closeProgressDialog();
}

void CIOUDP::Canceled()
{
    const bool running = m_job == Job::Sending;
    const QString text = tr("下载已取消，停在“%1”：").arg(currentStep()) + sentSummary() + QLatin1Char('\n')
        + tr("控制器上的定义不完整，请重新下载。");
    cancelJob();
    // The managers' later steps of this download stop here too.
    CGlobal::instance()->m_bTransferStopped = true;
    if (running)
        CMessageSink::information(nullptr, tr("提示"), text, tr("Yes"));
}

void CIOUDP::timeOut()
{
    if (m_bCancel) {
        m_replyTimer.stop();
        m_retryCount = 0;
        return;
    }
    if (m_job == Job::Query) {
        m_replyTimer.stop();
        m_retryCount = 0;
        m_job = Job::Idle;
        emitTimeoutEvent();
        return;
    }
    const int mode = connectionMode();
    if (mode == 0) {
        if (!m_packets.isEmpty() && m_packets.first().text.isEmpty())
            m_packets.removeFirst();
        if (m_packets.isEmpty()) {
            m_replyTimer.stop();
            m_retryCount = 0;
            m_inFlight = false;
            m_job = Job::Idle;
            closeProgressDialog();
            return;
        }
        transmitPacket(false);
        ++m_retryCount;
        if (m_retryCount > 4)
            endByTimeout(tr("通讯超时"));
    } else if (mode == 1) {
        if (m_bIsSendNetInfoOK) {
            endByTimeout(tr("网络通讯超时"));
            return;
        }
        if (!m_packets.isEmpty()) {
            transmitPacket(false);
            ++m_retryCount;
        }
        if (m_retryCount > 1)
            endByTimeout(tr("通讯超时"));
    }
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
    const bool accepted = m_link.fromController(incoming.sender, incoming.port, commandPort)
        || (heartbeatAnswer && m_link.isHeartbeatPending() && incoming.port == commandPort);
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
    if (m_packets.isEmpty())
        finishDownload();
    else
        sendNextPacket();
}

bool CIOUDP::stoppedByCancel()
{
    if (!m_bCancel)
        return false;
    m_replyTimer.stop();
    closeProgressDialog();
    return true;
}

void CIOUDP::handleNetOk(bool fresh)
{
    if (connectionMode() != 1 || !fresh || stoppedByCancel())
        return;
    acknowledge();
    if (!m_packets.isEmpty()) {
        sendNextPacket();
        return;
    }
    if (m_progressDialog && m_finishQuietly == 0) {
        // The addressed controller still stores what it took.
        showStepProgress();
        m_progressDialog->setLabelText(tr("等待控制器完成，请稍候"));
        m_progressDialog->show();
        QPointer<CIOUDP> self(this);
        m_link.wait(m_nStrListCount == 1 ? 12000 : 15000);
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
    if (m_packets.isEmpty())
        return;
    transmitPacket(false);
    ++m_retryCount;
    startReplyTimer(m_currentWait + m_baseTimeout);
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
    if (m_job == Job::Query) {
        m_replyTimer.stop();
        m_retryCount = 0;
        m_job = Job::Idle;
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
    startReplyTimer(m_baseTimeout > 0 ? m_baseTimeout : defaultQueryTimeoutMs);
}

bool CIOUDP::sendCommand(const QVariant &value)
{
    CEvent event = value.value<CEvent>();
    switch (event.m_uchKind) {
    case 8:
        beginJobIfIdle();
        if (event.m_strText2.isEmpty())
            m_rejected.append(CUdpDownloadText::emptyTextError());
        else
            m_packets.append({event.m_strText2, 0, event.m_uchControllerId});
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
    case 21:
        clearEndedJob();
        return sendDirect(CUdpCommandText::dirtinessQuery(event.m_uchControllerId, event.m_uchAddress),
                          event.m_uchControllerId);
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
