// The download jobs of the UDP link: records filed by the managers' steps,
// packed, sent one packet at a time with acknowledgement, resend and
// time-out, cancelled by the operator or ended by a silent controller.
#include "CIOUDP.h"

#include "CConfig.h"
#include "CGlobal.h"
#include "CUdpCommandText.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

const QString netMarker = QStringLiteral("@@Net@@");
// How often the heartbeat asks a controller whether it is still there while
// a packet waits: a controller gone is told within twice this.
constexpr int aliveCheckMs = 3000;
// The detector dirtiness query, waited for as an upload is.
constexpr int dirtinessKind = 21;

QString kindName(int kind)
{
    switch (kind) {
    case 2:
    case 6: return CIOUDP::tr("直控盘");
    // The KorSeries tree names its key panels so.
    case 3: return CConfig::instance()->controllerType() == 250 ? CIOUDP::tr("总线控制盘") : CIOUDP::tr("手动盘");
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

int thirdField(const QString &packet)
{
    return CUdpReplyParser::number(packet.section(QLatin1Char('&'), 2, 2));
}

} // namespace

// ---------------------------------------------------------------- job state

void CIOUDP::clearJobState()
{
    m_bCancel = false;
    m_job.clear();
    m_netPackets.clear();
    m_netControllerList.clear();
    m_replyList.clear();
    m_retryCount = 0;
    m_inFlight = false;
    stopTimers();
    m_jobState = Job::Idle;
    m_operatorJob = OperatorJob::None;
    m_filedRecords = 0;
    m_window.close();
}

void CIOUDP::clearEndedJob()
{
    if (m_jobState != Job::Idle || m_operatorJob != OperatorJob::None)
        return;
    const QStringList answers = m_replyList;
    clearJobState();
    m_replyList = answers;  // the caller may still read the heartbeat it just sent
}

void CIOUDP::beginJobIfIdle()
{
    if (m_jobState != Job::Idle)
        return;
    clearEndedJob();
    m_jobState = Job::Filing;
}

void CIOUDP::beginOperatorJob()
{
    if (m_jobState == Job::Sending || m_jobState == Job::Query)
        qCWarning(lcUdp) << "a download starts while the previous job runs; the previous job is dropped";
    clearJobState();
    // Records of a step left over from before belong to no job.
    m_recordQueue.clear();
    m_jobState = Job::Filing;
    m_operatorJob = OperatorJob::Filing;
    m_window.showPreparing(0);
}

void CIOUDP::endOperatorFiling()
{
    const OperatorJob state = m_operatorJob;
    if (state == OperatorJob::None || state == OperatorJob::Filed)
        return;
    if (state == OperatorJob::Stopped) {
        // Whatever the stopped job's steps filed after the stop goes with it.
        m_recordQueue.clear();
        m_job.clear();
        m_netPackets.clear();
        m_operatorJob = OperatorJob::None;
        return;
    }
    m_operatorJob = OperatorJob::Filed;
    sendDownLoad();
    if (!m_job.hasPackets() && m_job.rejected().isEmpty()) {
        // No step filed anything: the steps said why (no controller, nothing defined).
        m_window.close();
        m_jobState = Job::Idle;
        m_operatorJob = OperatorJob::None;
        return;
    }
    startSending();
}

void CIOUDP::receiveData(QVariant device)
{
    if (!takesFilings())
        return;
    beginJobIfIdle();
    m_recordQueue.append(device.value<CDevice>());
}

void CIOUDP::receiveEvent(QVariant event)
{
    m_currentEvent = event.value<CEvent>();
    if (m_currentEvent.m_nIoKey != 4)
        return;
    const int kind = m_currentEvent.m_uchKind;
    if (m_currentEvent.m_nCommand == 1) {
        beginJobIfIdle();
        m_jobState = Job::Query;
        m_baseTimeout = queryTimeout(kind, connectionMode(), CConfig::instance()->controllerType(), m_baseTimeout);
        sendQuery();
        return;
    }
    if (m_currentEvent.m_nCommand != 0)
        return;
    if (m_currentEvent.m_uchJobMode == 8) {
        cancelJob();
        m_link.sendText(CUdpCommandText::cancel());
        return;
    }
    if (!takesFilings())
        return;
    m_packWait = m_currentEvent.m_nWaitMs;
    if (connectionMode() == 1 && kind == 10)
        m_netControllerList = m_currentEvent.m_strText1.split(QLatin1Char(','));
    m_kindName = kindName(kind);
    if (m_currentEvent.m_uchJobMode == 5)
        startDownload();
    else
        sendDownLoad();
}

void CIOUDP::sendDownLoad()
{
    if (m_recordQueue.isEmpty() || !takesFilings())
        return;
    beginJobIfIdle();
    const CUdpDownloadText::Result result =
        CUdpDownloadText::pack(m_recordQueue, CConfig::instance()->controllerType(), connectionMode());
    m_filedRecords += m_recordQueue.size();
    m_recordQueue.clear();
    for (const QString &reason : result.rejected)
        qCWarning(lcUdp) << "record dropped:" << reason;
    m_job.reject(result.rejected);
    for (CUdpPacket packet : result.packets) {
        packet.waitMs = m_packWait;
        packet.step = m_kindName;
        qCDebug(lcUdp) << "packDevice2Query----------" << packet.text;
        if (packet.text.contains(netMarker))
            m_netPackets.append(packet);
        else
            m_job.file(packet);
    }
    if (m_operatorJob == OperatorJob::Filing)
        m_window.showPreparing(m_filedRecords);
}

// ---------------------------------------------------------------- download job

void CIOUDP::appendNetworkCopies()
{
    for (const QString &controller : qAsConst(m_netControllerList)) {
        if (controller.trimmed() == QLatin1String("1"))
            continue;
        for (CUdpPacket copy : qAsConst(m_netPackets)) {
            copy.text.replace(netMarker, controller.trimmed());
            copy.controller = CUdpReplyParser::number(controller);
            m_job.file(copy);
        }
    }
    m_netPackets.clear();
}

// The packets filed since the last step get its name; in a whole network a
// zone packet names the controller it is for, and the ones without a zone
// text go with the controller before them.
void CIOUDP::tagStep()
{
    const bool networkZones = connectionMode() == 1 && m_currentEvent.m_uchKind == 10;
    if (networkZones)
        appendNetworkCopies();
    const QString zones = kindName(10);
    int zoneController = 0;
    for (CUdpPacket &packet : m_job.packets()) {
        if (packet.step.isEmpty())
            packet.step = m_kindName;
        if (!networkZones || packet.step != zones)
            continue;
        if (packet.text.contains(QLatin1Char('&')))
            zoneController = thirdField(packet.text);
        packet.step = tr("%1号控制器分区").arg(zoneController);
        if (packet.controller == 0)
            packet.controller = zoneController;
    }
}

void CIOUDP::startDownload()
{
    sendDownLoad();
    m_finishQuietly = m_currentEvent.m_nJobPart;
    tagStep();
    if (m_operatorJob == OperatorJob::Filing)
        return;  // sent once the operator's job has filed its last step
    if (m_jobState == Job::Sending) {
        // A later step of the same job: its packets follow the ones in flight.
        showStepProgress();
        return;
    }
    startSending();
}

void CIOUDP::startSending()
{
    showStepProgress();
    QPointer<CIOUDP> self(this);
    QCoreApplication::processEvents();
    if (!self || m_bCancel)
        return;
    if (!m_job.hasPackets()) {
        finishDownload();
        return;
    }
    m_jobState = Job::Sending;
    m_currentWait = m_job.current().waitMs;
    m_retryCount = 0;
    m_baseTimeout = connectionMode() == 1 ? 150000 : 50000;
    m_aliveController = heartbeatController(m_job.current().controller);
    const bool found = ensureControllerAddress(m_aliveController);
    if (!self || m_bCancel || !m_job.hasPackets())
        return;
    if (!found) {
        // Nothing would leave this machine: waiting out the resends of a
        // packet never sent would only keep the operator in front of a bar.
        abandonDownload(controllerNotFoundText(m_aliveController));
        return;
    }
    sendFirstPacket();
}

// The label names the step of the packet under way; the bar counts the
// records the controller has taken of all the job's records.
void CIOUDP::showStepProgress()
{
    m_window.showProgress(currentStep(), m_job);
}

void CIOUDP::abandonDownload(const QString &text)
{
    stopTimers();
    m_retryCount = 0;
    m_inFlight = false;
    m_bCancel = true;
    m_jobState = Job::Idle;
    m_job.dropUnsent();
    m_netPackets.clear();
    m_recordQueue.clear();
    if (m_operatorJob != OperatorJob::None)
        m_operatorJob = m_operatorJob == OperatorJob::Filed ? OperatorJob::None : OperatorJob::Stopped;
    m_window.close();
    // The managers' later steps of this download stop here too.
    CGlobal::instance()->m_bTransferStopped = true;
    CUdpDownloadWindow::warn(text);
}

void CIOUDP::sendFirstPacket()
{
    m_bIsSendNetInfoOK = false;
    startPacketReplyTimer();
    m_aliveAsked = false;
    m_aliveTimer.start(m_link.scaledAnswerWait(aliveCheckMs));
    transmitPacket(true);
}

void CIOUDP::sendNextPacket()
{
    if (m_bCancel) {
        m_window.close();
        return;
    }
    if (!m_job.hasPackets())
        return;
    showStepProgress();
    m_currentWait = m_job.current().waitMs;
    QPointer<CIOUDP> self(this);
    m_link.wait(m_currentWait);
    if (!self || m_bCancel || !m_job.hasPackets() || m_inFlight || m_jobState != Job::Sending)
        return;
    if (!reachPacketController())
        return;
    startPacketReplyTimer();
    m_bIsSendNetInfoOK = false;
    transmitPacket(true);
}

bool CIOUDP::reachPacketController()
{
    const int controller = m_job.current().controller;
    // A packet without a controller goes where the one before it went.
    if (connectionMode() != 0 || controller <= 0 || controller == m_aliveController)
        return true;
    m_aliveController = controller;
    m_link.forgetController();
    QPointer<CIOUDP> self(this);
    const bool found = ensureControllerAddress(controller);
    if (!self || m_bCancel || !m_job.hasPackets() || m_jobState != Job::Sending)
        return false;
    if (!found) {
        abandonDownload(controllerNotFoundText(controller));
        return false;
    }
    return true;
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
    m_link.sendText(m_job.current().text);
}

void CIOUDP::startReplyTimer(int ms)
{
    m_replyTimer.start(m_link.scaled(ms));
}

void CIOUDP::startPacketReplyTimer()
{
    m_replyTimer.start(m_link.scaledAnswerWait(m_currentWait + m_baseTimeout));
}

void CIOUDP::stopTimers()
{
    m_replyTimer.stop();
    m_aliveTimer.stop();
    m_aliveAsked = false;
}

void CIOUDP::checkControllerAlive()
{
    if (m_jobState != Job::Sending || m_bCancel) {
        m_aliveTimer.stop();
        return;
    }
    if (m_aliveAsked) {
        endByTimeout(tr("控制器不再应答心跳"));
        return;
    }
    m_aliveAsked = true;
    // Asked of the job's controller alone: an answer from elsewhere must not
    // become the job's address.
    m_link.sendText(CUdpCommandText::heartbeat(m_aliveController));
}

bool CIOUDP::packetIsForConnectedController() const
{
    return m_job.hasPackets() && m_job.current().controller == 1;
}

void CIOUDP::acknowledge()
{
    m_replyTimer.stop();
    m_retryCount = 0;
    m_inFlight = false;
    m_job.acknowledgeCurrent(m_link.controllerAddress().toString());
    showStepProgress();
}

void CIOUDP::finishDownload()
{
    stopTimers();
    m_retryCount = 0;
    m_inFlight = false;
    m_jobState = Job::Idle;
    const bool operatorJob = m_operatorJob != OperatorJob::None;
    m_operatorJob = OperatorJob::None;
    m_window.close();
    const QStringList rejected = m_job.rejected();
    m_job.reject({});
    if (!rejected.isEmpty()) {
        CUdpDownloadWindow::warn(tr("下载未完成：%1条记录无法下载\n").arg(rejected.size())
                                 + rejected.join(QLatin1Char('\n')));
        return;
    }
    if (operatorJob || m_finishQuietly == 0)
        CUdpDownloadWindow::tellComplete(m_job);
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
    const QString text = CUdpDownloadWindow::lostText(notice, currentStep(), m_job);
    emitTimeoutEvent();
    abandonDownload(text);
}

void CIOUDP::cancelJob()
{
    m_bCancel = true;
    // Nothing of the cancelled job may go out with the next one.
    m_recordQueue.clear();
    m_job.dropUnsent();
    m_netPackets.clear();
    m_inFlight = false;
    stopTimers();
    m_jobState = Job::Idle;
    if (m_operatorJob != OperatorJob::None)
        m_operatorJob = m_operatorJob == OperatorJob::Filed ? OperatorJob::None : OperatorJob::Stopped;
    m_window.close();
}

void CIOUDP::Canceled()
{
    const bool running = m_jobState == Job::Sending || m_operatorJob == OperatorJob::Filing;
    // Read before the job's packets are dropped.
    const QString step = currentStep();
    const CUdpDownloadJob job = m_job;
    cancelJob();
    // The managers' later steps of this download stop here too.
    CGlobal::instance()->m_bTransferStopped = true;
    if (running)
        CUdpDownloadWindow::tellCancelled(step, job);
}

void CIOUDP::timeOut()
{
    if (m_bCancel) {
        stopTimers();
        m_retryCount = 0;
        return;
    }
    if (m_jobState == Job::Query) {
        m_replyTimer.stop();
        m_retryCount = 0;
        m_jobState = Job::Idle;
        emitTimeoutEvent();
        // The engineer waits for the records: he is told that none came.
        const int kind = m_currentEvent.m_uchKind;
        qCWarning(lcUdp) << "upload query of kind" << kind << "of controller" << m_currentEvent.m_uchControllerId
                         << "not answered";
        QPointer<CIOUDP> self(this);
        emit queryUnanswered(kind);
        if (!self)
            return;
        CUdpControllerLink::notify(kind == dirtinessKind ? tr("脏度值获取失败：控制器没有应答")
                                                         : tr("上传失败：控制器没有应答"));
        return;
    }
    const int mode = connectionMode();
    if (mode == 0) {
        if (m_job.hasPackets() && m_job.current().text.isEmpty())
            m_job.packets().removeFirst();
        if (!m_job.hasPackets()) {
            stopTimers();
            m_retryCount = 0;
            m_inFlight = false;
            m_jobState = Job::Idle;
            m_window.close();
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
        if (m_job.hasPackets()) {
            transmitPacket(false);
            ++m_retryCount;
        }
        if (m_retryCount > 1)
            endByTimeout(tr("通讯超时"));
    }
}

