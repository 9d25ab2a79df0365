#include "CPanelManager.h"

#include "CEvent.h"
#include "CEventCatalog.h"
#include "COperationLog.h"
#include "CServerContext.h"
#include "CUdpControllerPort.h"
#include "ControllerOrvx.h"
#include "ControllerVex.h"
#include "ProtocolKeys.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimerEvent>

namespace {
const qint32 kLinkEventCode = CEventCatalog::LinkEventCode;
qint64 s_defaultSilenceLimitSecs = 70;
int s_defaultReopenMs = 10000;
const qint64 kLongestPassGapSecs = 29;
const char *const kTimeFormat = "yyyy-MM-dd hh:mm:ss";
} // namespace

CPanelManager::CPanelManager(QObject *parent)
    : QObject(parent)
    , m_dtLastCheck(QDateTime::currentDateTime())
    , m_silenceLimitSecs(s_defaultSilenceLimitSecs)
{
    CEvent::registerType();
    m_reopenTimer.start(s_defaultReopenMs, this);
}

void CPanelManager::setDefaultReopenMs(int milliseconds)
{
    s_defaultReopenMs = milliseconds;
}

int CPanelManager::defaultReopenMs()
{
    return s_defaultReopenMs;
}

void CPanelManager::setDefaultSilenceLimitSecs(qint64 seconds)
{
    s_defaultSilenceLimitSecs = seconds;
}

qint64 CPanelManager::defaultSilenceLimitSecs()
{
    return s_defaultSilenceLimitSecs;
}

CPanelManager::~CPanelManager()
{
    clearLinks();
}

CUdpControllerPort *CPanelManager::udpPortForLinks()
{
    if (!m_pUdpPort) {
        m_pUdpPort = new CUdpControllerPort(m_orvxSettings, this);
        connect(m_pUdpPort, &CUdpControllerPort::unknownSenderHeard, this, &CPanelManager::unknownControllerHeard);
    }
    return m_pUdpPort;
}

void CPanelManager::clearLinks()
{
    const QList<Controller *> links = m_hashLinks.values();
    m_hashLinks.clear();
    qDeleteAll(links);
    qDeleteAll(m_hashLinkInfo);
    m_hashLinkInfo.clear();
}

void CPanelManager::createLink(ControllerLinkInfo *info)
{
    const uchar key = uchar(info->m_nControllerId & 0xFF);
    if (m_hashLinkInfo.contains(key))
        return;
    m_hashLinkInfo.insert(key, info);
    // A row with a problem is listed for the operator to mend, never linked.
    if (!info->m_strProblem.isEmpty())
        return;
    Controller *link = nullptr;
    if (info->m_nType == 240) {
        link = new ControllerOrvx(info->m_strCommValue, info->m_nControllerId, 240, udpPortForLinks());
        link->m_strPortText = info->m_strCommValue;
    } else if (info->m_nType == 250) {
        // A full device path stands for itself; otherwise the port number names the port.
        const QString portText = info->m_strCommValue.startsWith(QLatin1String("/dev/"))
                                     ? QStringLiteral("COM:") + info->m_strCommValue
                                     : QStringLiteral("COM:COM%1").arg(info->m_nComNo & 0xFF);
        link = new ControllerVex(portText, info->m_nControllerId, 250);
        link->m_strPortText = portText;
    } else {
        return;
    }
    link->m_strName = info->m_strName;
    link->setSettleMs(m_nSettleMs);
    connect(link, &Controller::sendEvent, this, &CPanelManager::slotRevCommData);
    connect(this, &CPanelManager::sendCommamdDataToComm, link, &Controller::receiveCommand);
    m_hashLinks.insert(uchar(link->m_nId & 0xFF), link);
}

void CPanelManager::openAllLinks()
{
    QList<QPointer<Controller>> links;
    for (Controller *link : qAsConst(m_hashLinks))
        links.append(link);
    const QDateTime now = QDateTime::currentDateTime();
    for (const QPointer<Controller> &link : links) {
        if (!link)
            continue;
        // A network link is active from its creation: opened all the same.
        const bool opened = link->isOpen() || link->open();
        if (!link)
            continue;
        if (opened)
            noteOpened(link, now);
        else
            noteOpenFailure(link);
    }
}

void CPanelManager::removeLink(uchar id)
{
    // Out of the table before the close, whose settling pause runs the event loop.
    Controller *link = m_hashLinks.take(id);
    if (!link)
        return;
    disconnect(link, &Controller::sendEvent, this, &CPanelManager::slotRevCommData);
    disconnect(this, &CPanelManager::sendCommamdDataToComm, link, &Controller::receiveCommand);
    QPointer<Controller> guard(link);
    if (link->isOpen())
        link->close();
    delete guard.data();
    delete m_hashLinkInfo.take(id);
}

bool CPanelManager::isControllerOpen(uchar id) const
{
    const Controller *link = m_hashLinks.value(id);
    return link && link->isOpen();
}

CPanelManager::LinkState CPanelManager::linkState(uchar id) const
{
    const Controller *link = m_hashLinks.value(id);
    if (!link)
        return LinkState::Stopped;
    if (!link->isOpen())
        return link->m_nType == 250 && !link->m_bClosed ? LinkState::Retrying : LinkState::Stopped;
    if (link->commState() == 1)
        return LinkState::Normal;
    return link->commState() == 0 ? LinkState::Silent : LinkState::Unheard;
}

// A port that will not open leaves the link in fault; one that opens is
// judged by its controller's words, never by the opening alone.
bool CPanelManager::startController(uchar id)
{
    QPointer<Controller> link = m_hashLinks.value(id);
    if (!link) {
        emitLinkEvent(id, Verdict::Failed, QDateTime::currentDateTime());
        return false;
    }
    const bool opened = link->m_nType == 250 ? link->openPort() : link->activate();
    if (!link)
        return false;
    if (!opened) {
        noteOpenFailure(link);
        return false;
    }
    noteOpened(link, QDateTime::currentDateTime());
    return true;
}

// Supervised from now on: the silence limit counts from here, and what was
// heard before the start says nothing of the link now.
void CPanelManager::noteOpened(Controller *link, const QDateTime &now, bool tell)
{
    link->setLastCommTime(now);
    link->forgetHeard();
    link->m_nCommState = -1;
    if (tell)
        emitLinkEvent(uchar(link->m_nId & 0xFF), Verdict::Unheard, now, link);
}

void CPanelManager::noteOpenFailure(Controller *link)
{
    if (link->commState() == 0)
        return;
    // Set on the link itself: setCommState would try the port again.
    link->m_nCommState = 0;
    emitLinkEvent(uchar(link->m_nId & 0xFF), Verdict::Failed, QDateTime::currentDateTime());
}

void CPanelManager::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_reopenTimer.timerId())
        reopenFailedPorts();
    else
        QObject::timerEvent(event);
}

// A port the operator stopped stays closed; any other serial port that is
// not open is tried again. Once it opens, the controller's own words tell
// the clients the link is normal (see checkCommunicationAt).
void CPanelManager::reopenFailedPorts()
{
    QList<QPointer<Controller>> links;
    for (Controller *link : qAsConst(m_hashLinks)) {
        if (link->m_nType == 250 && !link->m_bClosed && !link->isOpen())
            links.append(link);
    }
    const QDateTime now = QDateTime::currentDateTime();
    for (const QPointer<Controller> &link : links) {
        if (!link)
            continue;
        const bool opened = link->openPort();
        if (!link)
            continue;
        // Still in fault for the clients: its controller's words tell them
        // the link works again.
        if (opened)
            noteOpened(link, now, false);
        else
            noteOpenFailure(link);
    }
}

QString CPanelManager::startFailureReason(uchar id) const
{
    const ControllerLinkInfo *info = m_hashLinkInfo.value(id);
    if (!info)
        return tr("没有控制器%1").arg(id);
    if (!info->m_strProblem.isEmpty())
        return info->m_strProblem;
    if (const Controller *link = m_hashLinks.value(id))
        return link->openError();
    const QString model = CServerContext::controllerModelName(quint8(info->m_nType & 0xFF));
    return tr("控制器类型%1(%2)没有连接方式: 只有ZYNT(250, 串口)和ZYNORVX(240, 网络)控制器可以连接")
        .arg(info->m_nType)
        .arg(model);
}

void CPanelManager::stopController(uchar id)
{
    if (Controller *link = m_hashLinks.value(id))
        link->close();
    emitLinkEvent(id, Verdict::Failed, QDateTime::currentDateTime());
}

void CPanelManager::leaveUnstarted(uchar id)
{
    if (Controller *link = m_hashLinks.value(id))
        link->close();
}

void CPanelManager::refreshLinks(uchar mode)
{
    const QDateTime now = QDateTime::currentDateTime();
    for (Controller *link : qAsConst(m_hashLinks)) {
        if (mode == 1)
            link->setLastCommTime(now);
        else if (mode == 0 && link->m_nType == 240)
            link->sendTestCommand(QByteArray(1, char(0x89)));
    }
}

void CPanelManager::checkCommunication()
{
    checkCommunicationAt(QDateTime::currentDateTime());
}

void CPanelManager::checkCommunicationAt(const QDateTime &now)
{
    const qint64 elapsed = m_dtLastCheck.secsTo(now);
    m_dtLastCheck = now;
    // A stalled timer or a clock change: no judgement on that gap.
    if (elapsed < 1 || elapsed > kLongestPassGapSecs) {
        for (Controller *link : qAsConst(m_hashLinks))
            link->setLastCommTime(now);
        return;
    }
    // A reopening serial link runs the event loop: links removed meanwhile
    // are passed over.
    QList<QPointer<Controller>> links;
    for (Controller *link : qAsConst(m_hashLinks))
        links.append(link);
    for (const QPointer<Controller> &guard : links) {
        Controller *link = guard.data();
        if (!link)
            continue;
        const qint64 silence = link->lastCommTime().secsTo(now);
        if (silence <= m_silenceLimitSecs) {
            // Nothing heard from the controller since the link started, or a
            // link not open (a row stopped or never started, whose
            // controller's words are not taken; a port tried again): never
            // normal; the others are still judged.
            if (!link->isOpen() || !link->heardSinceStart() || link->commState() == 1)
                continue;
            link->setCommState(1);
            if (guard)
                emitLinkEvent(uchar(link->m_nId & 0xFF), Verdict::Normal, now, link);
        } else if (link->commState() != 0) {
            // Normal again only once the controller is heard after this: a
            // pass that skips a stalled gap (passes too close, a clock set
            // back) restarts the silence without any word from it.
            link->forgetHeard();
            // A serial link reopens its port here, with the event loop
            // running, unless the operator stopped it.
            link->setCommState(0);
            if (guard)
                emitLinkEvent(uchar(link->m_nId & 0xFF), Verdict::TimedOut, now, link);
        }
    }
}

void CPanelManager::emitLinkEvent(uchar id, Verdict verdict, const QDateTime &now, const Controller *link)
{
    CEvent event;
    // The verdict is its link's: stamped with it, as the link's messages are.
    event.com = id;
    event.panelId = id;
    event.eventCode = kLinkEventCode;
    // Only a controller heard is normal; a link not heard yet is neither
    // normal nor in fault, and is told as unknown.
    event.eventProperty = verdict == Verdict::Normal ? 0 : verdict == Verdict::Unheard ? ProtocolKeys::LinkStateUnknown : 1;
    event.time = now.toString(QLatin1String(kTimeFormat));
    // The name is what the clients are told, for the system log.
    switch (verdict) {
    case Verdict::Normal:
        event.eventName = QCoreApplication::translate("CPanelManager", "通讯正常");
        break;
    case Verdict::TimedOut:
        event.eventName = QCoreApplication::translate("CPanelManager", "通讯超时");
        break;
    case Verdict::Failed:
        event.eventName = QCoreApplication::translate("CPanelManager", "通讯故障");
        break;
    case Verdict::Unheard:
        event.eventName = QCoreApplication::translate("CPanelManager", "通讯状态未知");
        break;
    }
    if (link) {
        event.source = link->m_strModel;
        event.note = event.eventName;
    }
    qCDebug(lcOperation, "Controller %d link: %s", int(id), qPrintable(event.eventName));
    emit sendEvent(event.toVariant());
}

void CPanelManager::slotRevCommData(const QVariant &data)
{
    CEvent event = CEvent::fromVariant(data);
    const bool known = eventCatalog && eventCatalog->contains(event.eventCode);
    const EventCatalogEntry entry = known ? eventCatalog->entry(event.eventCode) : EventCatalogEntry();
    if (known && entry.group != 0)
        event.eventGroup = entry.group;
    event.eventProperty = known ? entry.property : 0;
    emit sendEvent(event.toVariant());
}

void CPanelManager::slotReceiveCommand(const QVariant &request)
{
    emit sendCommamdDataToComm(request);
}

void CPanelManager::slotHandleCommandData(const QByteArray &command)
{
    const bool timeSync = !command.isEmpty() && quint8(command.at(0)) == 0x95;
    const QList<Controller *> links = m_hashLinks.values();
    for (Controller *link : links) {
        if (link->m_nType == 240)
            static_cast<ControllerOrvx *>(link)->sendCommand(command);
        else if (link->m_nType == 250 && timeSync)
            link->m_bTimeSync = 1;
    }
}

void CPanelManager::slotIndicateRemoteLight(uchar state)
{
    for (Controller *link : qAsConst(m_hashLinks)) {
        if (link->m_nType == 250)
            static_cast<ControllerVex *>(link)->setRemoteLight(state);
    }
}
