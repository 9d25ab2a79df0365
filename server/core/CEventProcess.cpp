#include "CEventProcess.h"

#include "CEventCatalog.h"
#include "CServerContext.h"
#include "ProtocolKeys.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTimer>
#include <QTimerEvent>
#include <algorithm>
#include <iterator>

namespace {
const QString kAllUsers = QStringLiteral("ALL");
// Mains and battery reports (groups 13 and 14) are kept as they come, each
// restoration taking out the oldest report of its group and controller: of
// them only the newest thousand, of both groups and every controller
// together, stay among the current events.
const int kMaxPairedCurrentEvents = 1000;
const int kSendsPerLogFlush = 10;
const qint32 kValueEventNumber = 4000;
const qint32 kCode8Number = 8;
const qint32 kGroup15List = 15;
const qint32 kLinkStateGroup = CEventCatalog::LinkStateGroup;
// The list of link-state events, whose waiting restorations a reset releases.
const qint32 kLinkStateNumber = CEventCatalog::LinkStateNumber;
const qint32 kFireGroup = 1;
int s_defaultPacingMs = 100;

bool isTrackedGroup(qint32 group)
{
    return (group >= 1 && group <= 8) || group == kLinkStateGroup;
}

// What a replay of the system log rebuilds: device states and resets. A
// value, a link state or a silence of the past says nothing about now.
bool replayable(const CEvent &event)
{
    return (event.eventGroup >= 1 && event.eventGroup <= 8) || event.eventGroup == 11;
}

// A network site leaves the events of its network boards (device codes
// beginning with "9") to the controllers.  The controller's own power and
// link reports carry a code of that shape too ("9", its number, zeros), but
// they are system events and must reach the operator.
bool isNetworkBoardCode(const CEvent &event)
{
    return event.code.startsWith(QLatin1Char('9')) && eventCatalog
           && eventCatalog->deviceEventNumbers.contains(event.eventCode);
}

bool isPairedGroup(qint32 group)
{
    return group == 13 || group == 14;
}

template<typename Predicate>
void removeAll(QList<CEvent> &events, Predicate predicate)
{
    events.erase(std::remove_if(events.begin(), events.end(), predicate), events.end());
}
} // namespace

int defaultPacingMs()
{
    return s_defaultPacingMs;
}

void setDefaultPacingMs(int milliseconds)
{
    s_defaultPacingMs = milliseconds;
}

bool matchesDevicePattern(const QString &pattern, const QString &text)
{
    if (!pattern.contains(QLatin1Char('*')))
        return pattern == text;
    // Each "*" (and "?") is one character of any kind, "/" included.
    QString expression;
    for (const QChar character : pattern) {
        if (character == QLatin1Char('*') || character == QLatin1Char('?'))
            expression += QLatin1Char('.');
        else
            expression += QRegularExpression::escape(QString(character));
    }
    const QRegularExpression matcher(QRegularExpression::anchoredPattern(expression),
                                     QRegularExpression::CaseInsensitiveOption
                                         | QRegularExpression::DotMatchesEverythingOption);
    return matcher.match(text).hasMatch();
}

CEventProcess::CEventProcess(QObject *parent)
    : CEventProcess(CEventProcessTiming(), parent)
{
}

CEventProcess::CEventProcess(const CEventProcessTiming &timing, QObject *parent)
    : QObject(parent)
    , m_timing(timing)
    , sysLog(timing.folder)
{
    CEvent::registerType();
    startPacing();
    logFlushTimer.start(m_timing.logFlushMs, this);
    // Counts as a send: the first event waits no more than a tick would.
    lastPacedSend.start();
    sentCount = 0;
    restoreFromLog();
    // The router lives until the process ends: its rows are written on the way out.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &CEventProcess::flushLog);
}

CEventProcess::~CEventProcess() = default;

QString CEventProcess::deviceIdentifier(const CEvent &event)
{
    if (event.code2.isEmpty() || event.code2.startsWith(QLatin1String("000000")) || event.code2 == event.code)
        return event.code;
    return event.code + event.code2;
}

// Link-state events carry no device code: their state is kept per controller,
// so one controller's report never hides or clears another's.
QString CEventProcess::stateKey(const CEvent &event) const
{
    if (event.eventGroup == kLinkStateGroup)
        return deviceIdentifier(event) + QLatin1Char('@') + QString::number(event.panelId);
    return deviceIdentifier(event);
}

QString CEventProcess::identityKey(const CEvent &event) const
{
    return QString::number(event.com) + QLatin1Char('|') + QString::number(event.eventCode) + QLatin1Char('|')
           + stateKey(event);
}

bool CEventProcess::isLinkState(const CEvent &event)
{
    return event.eventGroup == kLinkStateGroup;
}

bool CEventProcess::isDeviceActive(quint8 com, qint32 number, const QString &identifier) const
{
    return activeKeys.value(com).value(number).contains(identifier);
}

void CEventProcess::handleEvent(const QVariant &data)
{
    route(CEvent::fromVariant(data));
}

void CEventProcess::handleRequest(const QVariant &request)
{
    Q_UNUSED(request)
}

void CEventProcess::route(CEvent event)
{
    if (!eventCatalog || !eventCatalog->contains(event))
        return;
    if (!m_restoring)
        sysLog.writeEvent(event);
    const CServerContext &context = CServerContext::instance();
    if (event.eventCode == 9 && context.mode == 0) {
        fanOutClearing(event);
        return;
    }
    const EventCatalogEntry entry = eventCatalog->entry(event.eventCode);
    event.eventGroup = entry.group;
    event.eventCode = entry.eventNumber();
    if (event.eventCode <= 0)
        return;
    if (m_restoring && !replayable(event))
        return;
    if (handleValueEvent(event)) {
        sendIfIdle();
        return;
    }
    if (event.eventGroup == kLinkStateGroup)
        linkStates.insert(event.panelId, event);
    switch (event.eventGroup) {
    case 15:
        handleGroup15(event);
        return;
    case 16:
        sendToClients(event);
        return;
    case 11:
        startReset(event);
        return;
    default:
        break;
    }
    if (context.mode == 2 && (event.eventGroup == 4 || isNetworkBoardCode(event)))
        return;
    const bool alwaysListed = isAlwaysListedEventCode(event.eventCode);
    // A fire alarm shown late, or a link's loss or return told after
    // thousands of faults, is the fault the pacing must never cause: they
    // go out now, in the order they came.
    const bool atOnce = event.eventGroup == kFireGroup || isLinkState(event);
    if (event.eventProperty % 2 == 0) {
        const bool cancelled = noteRestoration(event);
        if (isLinkState(event)) {
            deliverAtOnce(event);
            return;
        }
        if (!cancelled || alwaysListed)
            queue(event);
    } else if (event.eventProperty > 0) {
        if (!noteOccurrence(event) || alwaysListed) {
            if (atOnce) {
                deliverAtOnce(event);
                return;
            }
            queue(event);
        }
    }
    sendIfIdle();
}

// The tick limits the rate, it is not a wait: an event that finds nothing
// sent for a whole tick goes out at once, and the tick starts over from it.
void CEventProcess::sendIfIdle()
{
    if (m_restoring || !pacingTimer.isActive() || lastPacedSend.elapsed() < m_timing.pacingMs)
        return;
    pacingTick();
}

// Precise: a coarse timer may fire a little early.
void CEventProcess::startPacing()
{
    pacingTimer.start(m_timing.pacingMs, Qt::PreciseTimer, this);
}

// Marked before the send: a client that runs the event loop while it sends
// may bring the next event in, which must see this send.  The tick starts
// over from each send: a repeating timer whose tick came late, the server
// busy, fires the next one early to keep its schedule, and two events would
// leave closer than the rate the clients were promised.
void CEventProcess::notePacedSend()
{
    lastPacedSend.start();
    if (pacingTimer.isActive())
        startPacing();
}

// Code 9 clears the device's states 7, 5 and 6: each active one comes back
// through the routing as its own clearing code. The states are read before
// the first pass, which may change them.
void CEventProcess::fanOutClearing(const CEvent &event)
{
    static const QList<QPair<qint32, qint32>> clearings = {{7, 913}, {5, 915}, {6, 916}};
    const QString identifier = deviceIdentifier(event);
    QList<qint32> codes;
    for (const auto &clearing : clearings) {
        if (isDeviceActive(event.com, clearing.first, identifier))
            codes.append(clearing.second);
    }
    for (qint32 code : qAsConst(codes)) {
        CEvent derived = event;
        derived.eventCode = code;
        route(derived);
    }
}

void CEventProcess::handleGroup15(const CEvent &event)
{
    const auto list = pendingByCode.find(kGroup15List);
    if (list != pendingByCode.end())
        list->clear();
    else
        pendingByCode.insert(kGroup15List, {event});
}

void CEventProcess::startReset(const CEvent &event)
{
    if (m_restoring) {
        resetState(event.com);
        resendQueue.clear();
        return;
    }
    pacingTimer.stop();
    const quint8 com = event.com;
    sendToClients(event);
    QTimer::singleShot(m_timing.resetPassDelayMs, this, [this, com] {
        resetState(com);
        startPacing();
    });
}

bool CEventProcess::handleValueEvent(CEvent event)
{
    if (event.eventCode != kValueEventNumber)
        return false;
    const QString identifier = deviceIdentifier(event);
    const QString identity = identityKey(event);
    QSet<QString> &active = activeKeys[event.com][kValueEventNumber];
    if (!active.contains(identifier)) {
        active.insert(identifier);
        currentList.append(event, identity);
    } else if (const CEvent *found = currentList.find(currentList.serialOf(identity))) {
        // The device's value entry alone: its other states keep their place.
        CEvent updated = *found;
        updated.value = event.value;
        currentList.append(updated, identity);
    }
    queue(event);
    return true;
}

bool CEventProcess::noteOccurrence(CEvent event)
{
    if (isTrackedGroup(event.eventGroup)) {
        const QString key = stateKey(event);
        QSet<QString> &active = activeKeys[event.com][event.eventCode];
        if (active.contains(key))
            return true;
        active.insert(key);
        currentList.append(event, identityKey(event));
        if (event.eventCode == kCode8Number)
            code8Events.insert(key, event);
        return false;
    }
    if (isPairedGroup(event.eventGroup))
        appendPaired(event);
    return false;
}

void CEventProcess::appendPaired(const CEvent &event)
{
    currentList.append(event);
    const auto paired = [](const CEvent &current) { return isPairedGroup(current.eventGroup); };
    if (currentList.count(paired) > kMaxPairedCurrentEvents)
        currentList.removeFirst(paired);
}

bool CEventProcess::noteRestoration(CEvent event)
{
    if (isTrackedGroup(event.eventGroup)) {
        const QString key = stateKey(event);
        if (key.contains(QLatin1Char('*')))
            return restoreByPattern(event);
        const auto byCom = activeKeys.find(event.com);
        const bool wasActive = byCom != activeKeys.end() && byCom->contains(event.eventCode)
                               && (*byCom)[event.eventCode].remove(key);
        if (event.eventGroup == kLinkStateGroup) {
            currentList.removeFirst([&](const CEvent &current) {
                return current.eventGroup == kLinkStateGroup && current.panelId == event.panelId;
            });
        } else if (wasActive) {
            // The restored state alone ends: a fire of the same device whose
            // fault ends stays a fire.
            currentList.removeIdentity(identityKey(event));
            if (event.eventGroup == kCode8Number)
                code8Events.remove(key);
        }
    } else if (isPairedGroup(event.eventGroup)) {
        appendPaired(event);
        currentList.removeFirst([&](const CEvent &current) {
            return current.eventGroup == event.eventGroup && current.panelId == event.panelId;
        });
    }
    // A restoration never takes its occurrence back out of the queue: both
    // go to the clients, in order, so the operator's run log holds every
    // fault that came and went, however quickly.
    return false;
}

bool CEventProcess::restoreByPattern(CEvent event)
{
    if (event.eventGroup != 4 && event.eventGroup != kCode8Number)
        return false;
    const QString &pattern = event.code;
    const auto byCom = activeKeys.find(event.com);
    if (byCom != activeKeys.end() && byCom->contains(event.eventCode)) {
        QSet<QString> &active = (*byCom)[event.eventCode];
        for (const QString &identifier : QSet<QString>(active)) {
            if (matchesDevicePattern(pattern, identifier))
                active.remove(identifier);
        }
    }
    // The pattern ends the state it restores in the devices it names, not
    // their other states.
    currentList.removeAll([&](const CEvent &current) {
        return current.com == event.com && current.eventCode == event.eventCode
               && matchesDevicePattern(pattern, deviceIdentifier(current));
    });
    if (event.eventGroup == kCode8Number) {
        for (auto stored = code8Events.begin(); stored != code8Events.end();)
            stored = matchesDevicePattern(pattern, stored.key()) ? code8Events.erase(stored) : std::next(stored);
    }
    return false;
}

void CEventProcess::queue(const CEvent &event)
{
    if (!m_restoring)
        pendingByCode[event.eventCode].append(event);
}

void CEventProcess::sendToClients(const CEvent &event)
{
    if (m_restoring)
        return;
    emit sendEventToClient(1, event.toVariant(), kAllUsers);
}

// The clients may run the event loop while they send, so routing can be
// entered again: callers finish changing the state before they send.
void CEventProcess::sendAll(const QList<CEvent> &events)
{
    for (const CEvent &event : events)
        sendToClients(event);
}

void CEventProcess::slotHandleClientReset()
{
    clientResetTimer.start(m_timing.clientResetMs, this);
}

void CEventProcess::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == clientResetTimer.timerId())
        resendAfterClientReset();
    else if (event->timerId() == pacingTimer.timerId())
        pacingTick();
    else if (event->timerId() == logFlushTimer.timerId())
        flushLogIfPending();
    else
        QObject::timerEvent(event);
}

void CEventProcess::flushLogIfPending()
{
    if (sysLog.pendingCount() > 0)
        sysLog.flushPending();
}

void CEventProcess::resendAfterClientReset()
{
    // Stopped first: a request that arrives while the clients are told starts it anew.
    clientResetTimer.stop();
    const CServerContext &context = CServerContext::instance();
    if (context.mode != 2)
        emit sendEventToClient(context.remoteLinkUp ? 2 : 3, QVariant(QString()), kAllUsers);
    resendQueue = currentEventsForClient();
}

bool CEventProcess::pacingTick()
{
    if (!resendQueue.isEmpty()) {
        notePacedSend();
        sendToClients(resendQueue.takeFirst());
        return true;
    }
    if (pendingByCode.isEmpty())
        return false;
    for (qint32 number = 24; number <= 34; ++number) {
        if (sendNextPending(number))
            return true;
    }
    if (eventCatalog) {
        QList<qint32> deviceNumbers = eventCatalog->deviceEventNumbers.values();
        std::sort(deviceNumbers.begin(), deviceNumbers.end());
        for (qint32 number : qAsConst(deviceNumbers)) {
            if (sendNextPending(number))
                return true;
        }
    }
    for (qint32 number : {17, 13, 14, 10}) {
        if (sendNextPending(number))
            return true;
    }
    // A catalogue may give system events numbers outside the order above
    // (clock set, network and remote link faults, self-test ...): they come
    // last, lowest number first, but they are never left waiting for ever.
    QList<qint32> others = pendingByCode.keys();
    std::sort(others.begin(), others.end());
    for (qint32 number : qAsConst(others)) {
        if (sendNextPending(number))
            return true;
    }
    return false;
}

bool CEventProcess::sendNextPending(qint32 number)
{
    const auto list = pendingByCode.find(number);
    if (list == pendingByCode.end() || list->isEmpty())
        return false;
    notePacedSend();
    const CEvent event = list->takeFirst();
    m_liveSerial = entrySerialOf(event);
    deliver(event);
    m_liveSerial = 0;
    return true;
}

void CEventProcess::deliverAtOnce(const CEvent &event)
{
    m_liveSerial = entrySerialOf(event);
    deliver(event);
    m_liveSerial = 0;
}

// An occurrence whose state is current is that entry's first telling (or a
// repeat of an always-listed one, which a client that holds it may miss).
CCurrentEvents::Serial CEventProcess::entrySerialOf(const CEvent &event) const
{
    if (event.eventProperty % 2 == 0 || event.eventProperty < 0 || !isTrackedGroup(event.eventGroup))
        return 0;
    return currentList.serialOf(identityKey(event));
}

void CEventProcess::deliver(const CEvent &event)
{
    if (m_restoring)
        return;
    // Counted before the send, which may enter the routing again; written
    // after it: the event does not wait for the disk.
    const bool flushDue = ++sentCount >= kSendsPerLogFlush;
    if (flushDue)
        sentCount = 0;
    sendToClients(event);
    if (flushDue)
        sysLog.flushPending();
}

void CEventProcess::resetState(quint8 com)
{
    sendAll(com == 0 ? resetAll() : resetOneCom(com));
}

// Clears what the reset of one com byte ends; returns the waiting link-state
// restorations, which still go out.
QList<CEvent> CEventProcess::resetOneCom(quint8 com)
{
    const auto byCom = activeKeys.find(com);
    if (byCom != activeKeys.end()) {
        for (qint32 number : byCom->keys()) {
            if (number != kCode8Number)
                byCom->remove(number);
        }
    }
    QList<CEvent> released;
    for (auto list = pendingByCode.begin(); list != pendingByCode.end(); ++list) {
        for (int i = list->size() - 1; i >= 0; --i) {
            const CEvent &event = list->at(i);
            if (event.com != com)
                continue;
            if (list.key() == kLinkStateNumber && event.eventProperty % 2 == 0)
                released.append(event);
            list->removeAt(i);
        }
    }
    currentList.removeAll([&](const CEvent &event) { return event.com == com && event.eventGroup != kCode8Number; });
    removeAll(resendQueue, [&](const CEvent &event) { return event.com == com; });
    for (const CEvent &event : qAsConst(code8Events)) {
        if (event.com == com)
            resendQueue.append(event);
    }
    return released;
}

QList<CEvent> CEventProcess::resetAll()
{
    QList<CEvent> released;
    for (const CEvent &event : pendingByCode.value(kLinkStateNumber)) {
        if (event.eventProperty % 2 == 0)
            released.append(event);
    }
    for (auto byCom = activeKeys.begin(); byCom != activeKeys.end(); ++byCom) {
        for (qint32 number : byCom->keys()) {
            if (number != kCode8Number)
                byCom->remove(number);
        }
    }
    pendingByCode.clear();
    currentList.clear();
    for (const CEvent &event : qAsConst(code8Events))
        currentList.append(event, identityKey(event));
    resendQueue = currentList.events();
    return released;
}

bool CEventProcess::isFireAlarm(const CEvent &event)
{
    return event.eventGroup == kFireGroup && event.eventProperty % 2 == 1;
}

CEvent CEventProcess::currentListMarker(bool opens)
{
    CEvent marker;
    marker.eventCode = ProtocolKeys::CurrentListMarker;
    marker.eventProperty = opens ? ProtocolKeys::CurrentListOpens : ProtocolKeys::CurrentListCloses;
    return marker;
}

// Every current event, fire alarms first and the links' states next: a
// client that logs in late is shown every active fire and every link's
// verdict before anything else. A link in fault is among the current
// events; a link that is up is told too, so a client that was away learns
// it from the server, not from its own link.
QList<CEvent> CEventProcess::currentEventsForClient() const
{
    const QList<CEvent> current = currentList.events();
    QList<CEvent> events{currentListMarker(true)};
    std::copy_if(current.cbegin(), current.cend(), std::back_inserter(events), isFireAlarm);
    std::copy_if(current.cbegin(), current.cend(), std::back_inserter(events), isLinkState);
    for (const CEvent &link : linkStates) {
        if (link.eventProperty % 2 == 0)
            events.append(link);
    }
    std::copy_if(current.cbegin(), current.cend(), std::back_inserter(events),
                 [](const CEvent &event) { return !isFireAlarm(event) && !isLinkState(event); });
    events.append(currentListMarker(false));
    return events;
}

void CEventProcess::restoreFromLog()
{
    if (!eventCatalog)
        return;
    QSet<qint32> resetCodes;
    QSet<qint32> isolationCodes;
    for (auto entry = eventCatalog->byCode.cbegin(); entry != eventCatalog->byCode.cend(); ++entry) {
        if (entry->group == 11)
            resetCodes.insert(entry.key());
        else if (entry->group == kCode8Number)
            isolationCodes.insert(entry.key());
    }
    const QList<SysLogRow> rows = sysLog.rowsSinceLastReset(resetCodes, isolationCodes);
    m_restoring = true;
    int restored = 0;
    for (const SysLogRow &row : rows)
        restored += replayRow(row) ? 1 : 0;
    m_restoring = false;
    if (!currentList.isEmpty())
        qInfo("Event routing: %d current events restored from %d rows of the system log",
              int(currentList.size()), restored);
}

bool CEventProcess::replayRow(const SysLogRow &row)
{
    bool known = false;
    const qint32 code = row.action.toInt(&known);
    if (!known || !eventCatalog->byCode.contains(code))
        return false;
    CEvent event = CSysLog::eventOf(row);
    const EventCatalogEntry entry = eventCatalog->entry(code);
    if (!CSysLog::hasDetail(row))
        event.eventProperty = entry.property;
    if (entry.group != 0)
        event.eventGroup = entry.group;
    route(event);
    return true;
}
