#include "CEventProcess.h"

#include "COrderLapRows.h"

#include "CEventCatalog.h"
#include "CLogControllers.h"
#include "CServerContext.h"
#include "ServerTiming.h"

#include <QCoreApplication>
#include <QSet>
#include <QTimer>
#include <QTimerEvent>

namespace {
const QString kAllUsers = QStringLiteral("ALL");
int s_defaultPacingMs = 100;

// A network site leaves the events of its network boards (device codes
// beginning with "9") to the controllers.  The controller's own power and
// link reports carry a code of that shape too ("9", its number, zeros), but
// they are system events and must reach the operator.
bool isNetworkBoardCode(const CEvent &event)
{
    return event.code.startsWith(QLatin1Char('9')) && eventCatalog
           && eventCatalog->deviceEventNumbers.contains(event.eventCode);
}
// The rows the order is rebuilt from at start: the newest messages of
// every controller, a window each, on a large site too.
const int kOrderRows = 8192;

// The event a row was written for, as its link reported it; false for a
// code the catalogue does not know (without a catalogue, every code but a
// heartbeat's is an event of an unknown kind).
bool eventOfRow(const SysLogRow &row, const QHash<int, int> &linksByType, CEvent *event)
{
    bool known = false;
    const qint32 code = row.action.toInt(&known);
    if (!known || !eventCatalog || !eventCatalog->contains(code))
        return false;
    *event = CSysLog::eventOf(row);
    // A row of the previous version names no link: it is its link's.
    event->com = quint8(CLogControllers::linkOf(*event, linksByType));
    const EventCatalogEntry entry = eventCatalog->entry(code);
    if (!CSysLog::hasDetail(row))
        event->eventProperty = entry.property;
    if (entry.group != 0)
        event->eventGroup = entry.group;
    return true;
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

CEventProcess::CEventProcess(QObject *parent)
    : CEventProcess(CEventProcessTiming(), parent)
{
}

CEventProcess::CEventProcess(const CEventProcessTiming &timing, QObject *parent)
    : QObject(parent)
    , m_timing(timing)
    , m_orders(COrderRoom::Store{[this] { return sysLog.keptCounts(); },
                                 [this](int com, const COrderKept &kept) { sysLog.noteCount(com, kept); }})
    , sysLog(timing.folder)
{
    CEvent::registerType();
    startPacing();
    logFlushTimer.start(m_timing.logFlushMs, this);
    // Counts as a send: the first event waits no more than a tick would.
    lastPacedSend.start();
    restoreFromLog();
    // The router lives until the process ends: its rows are written on the way out.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &CEventProcess::flushLog);
}

CEventProcess::~CEventProcess() = default;

bool CEventProcess::isDeviceActive(quint8 com, qint32 number, const QString &identifier) const
{
    return m_state.countActive([&](const CEvent &event) {
        return event.com == com && event.eventCode == number && deviceIdentifier(event) == identifier;
    }) > 0;
}

bool CEventProcess::isActiveAt(const CEvent &device, qint32 number) const
{
    CEvent state = device;
    state.eventCode = number;
    return m_state.isActive(CRoutedEvent::identityOf(state));
}

void CEventProcess::handleEvent(const QVariant &data)
{
    route(CEvent::fromVariant(data));
}

void CEventProcess::handleRequest(const QVariant &request)
{
    Q_UNUSED(request)
}

// One pass: classified, ordered, logged, then the state and the clients.
// A message of a kind the catalogue lacks (a heartbeat among them) still
// moves its link's count, and has no row.  Messages kept as history that
// this one shows to be the first of a count started afresh are taken
// before it, in their order.
void CEventProcess::route(CEvent reported)
{
    const CRoutedEvent routed = CRoutedEvent::classify(reported);
    if (m_restoring) {
        if (routed.kind == CRoutedEvent::Kind::Unknown || !routed.isReplayable())
            return;
        if (!reported.late)
            apply(reported, routed);
        else
            endOlderThanReset(reported.ends);
        return;
    }
    QList<CEvent> retaken;
    QList<CEvent> replaced;
    const COrderKeeper::Verdict verdict = m_orders.judge(reported, routed, m_clearingSequence, &reported.ends,
                                                         &retaken, &replaced);
    // Shown already: the row keeps the new place for a restart of the server.
    for (const CEvent &again : qAsConst(replaced))
        sysLog.writeEvent(again);
    // A reset judged again that is older than the new count's states still
    // ends those before it: a second row says which, for a replay of the log
    // to end them too (its first row already holds its place).
    for (CEvent &again : retaken) {
        const CRoutedEvent againRouted = CRoutedEvent::classify(again);
        if (!again.late) {
            take(again, againRouted, COrderKeeper::Verdict::News);
            apply(again, againRouted);
        } else if (!again.ends.isEmpty()) {
            take(again, againRouted, COrderKeeper::Verdict::Older);
            endOlderThanReset(again.ends);
        }
    }
    if (routed.kind == CRoutedEvent::Kind::Unknown)
        return;
    if (take(reported, routed, verdict))
        apply(reported, routed);
    else
        endOlderThanReset(reported.ends);
}

// What a message taken as news does to the state and the clients.
void CEventProcess::apply(const CEvent &reported, const CRoutedEvent &routed)
{
    switch (routed.kind) {
    case CRoutedEvent::Kind::Unknown:
    case CRoutedEvent::Kind::Unnumbered:
        return;
    case CRoutedEvent::Kind::Clearing:
        fanOutClearing(reported);
        return;
    case CRoutedEvent::Kind::Value:
        ++m_stamp;
        queue(routed, m_state.noteValue(routed));
        break;
    case CRoutedEvent::Kind::Group15:
        m_pacer.clearOrOpen(pacedOf(routed, 0));
        return;
    case CRoutedEvent::Kind::Silence:
        sendToClients(routed.event);
        return;
    case CRoutedEvent::Kind::Reset:
        startReset(routed.event);
        return;
    case CRoutedEvent::Kind::State:
        routeState(routed);
        break;
    }
    sendIfIdle();
}

// The one place a message's row is written, news or history, marked with
// the verdict; false for history.
bool CEventProcess::take(CEvent &reported, const CRoutedEvent &routed, COrderKeeper::Verdict verdict)
{
    const bool news = verdict == COrderKeeper::Verdict::News;
    reported.late = !news;
    reported.copy = verdict == COrderKeeper::Verdict::Copy;
    // The row says so: the server's record of a gap leaves it out as well.
    reported.held = news && isHeldRepeat(routed);
    if (!news)
        m_orders.noteHistory(reported, routed, verdict);
    sysLog.writeEvent(reported);
    if (news)
        emit eventTakenAsNews(reported.toVariant());
    return news;
}

bool CEventProcess::isHeldRepeat(const CRoutedEvent &routed) const
{
    return routed.kind == CRoutedEvent::Kind::State && CEventCatalog::isIsolationGroup(routed.event.eventGroup)
           && routed.isOccurrence() && routed.tracked && !routed.alwaysListed && m_state.isActive(routed.identity);
}

// A reset the controller sent again after newer messages still ends what
// came before it: each state it ends is told to the clients as ended, and
// the states set after it stay.
void CEventProcess::endOlderThanReset(const QStringList &identities)
{
    if (identities.isEmpty())
        return;
    ++m_stamp;
    for (const QString &identity : identities) {
        const CEvent *current = m_state.find(m_state.serialOf(identity));
        if (!current)
            continue;
        CRoutedEvent ended;
        ended.event = *current;
        // An end, as a restoration tells it: the clients end the state.
        ended.event.eventProperty = 0;
        ended.identity = identity;
        ended.tracked = true;
        ended.kind = CRoutedEvent::Kind::State;
        ended.atOnce = isFireAlarm(*current);
        m_state.end(ended);
        if (ended.atOnce)
            deliver(pacedOf(ended, 0));
        else
            queue(ended, 0);
    }
}

// A fire alarm shown late, or a link's loss or return told after thousands
// of faults, is the fault the pacing must never cause: they go out now, in
// the order they came, their ends with them.
void CEventProcess::routeState(const CRoutedEvent &routed)
{
    const CEvent &event = routed.event;
    if (routed.linkState) {
        routeLinkVerdict(routed);
        return;
    }
    const bool controllersOwn = event.eventGroup == CEventCatalog::StartGroup || isNetworkBoardCode(event);
    if (CServerContext::instance().mode == 2 && controllersOwn)
        return;
    if (routed.identity.isEmpty() && !routed.isRestoration() && !routed.isOccurrence())
        return;
    if (!routed.identity.isEmpty())
        ++m_stamp;
    if (routed.isRestoration()) {
        m_state.end(routed);
        if (routed.atOnce)
            deliver(pacedOf(routed, 0));
        else
            queue(routed, 0);
        return;
    }
    if (!routed.isOccurrence())
        return;
    const CCurrentEvents::Serial serial = m_state.occur(routed);
    const bool known = routed.tracked && serial == 0;
    if (known && !routed.alwaysListed)
        return;
    // A repeat of an always-listed state is tied to its entry: a client that
    // holds it may miss it.
    const CCurrentEvents::Serial entry = known ? m_state.serialOf(routed.identity) : serial;
    if (routed.atOnce)
        deliver(pacedOf(routed, entry));
    else
        queue(routed, entry);
}

// A link's loss is told when it is news; its return always, as a client may
// have missed the loss.  The verdict is no state a reset ends.
void CEventProcess::routeLinkVerdict(const CRoutedEvent &routed)
{
    ++m_stamp;
    if (m_state.noteLink(routed.event) || routed.isRestoration())
        deliver(pacedOf(routed, 0));
}

CPacedEvent CEventProcess::pacedOf(const CRoutedEvent &routed, CCurrentEvents::Serial serial) const
{
    return CPacedEvent{routed.event, serial, routed.identity.isEmpty() ? 0 : m_stamp};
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
    QList<qint32> codes;
    for (const auto &clearing : clearings) {
        if (isActiveAt(event, clearing.first))
            codes.append(clearing.second);
    }
    // The parts are put in order as parts of the clearing's message: a
    // copy of the message, never of each other.
    const qint32 outerSequence = m_clearingSequence;
    m_clearingSequence = event.sequence;
    for (qint32 code : qAsConst(codes)) {
        CEvent derived = event;
        derived.eventCode = code;
        derived.sequence = -1;
        route(derived);
    }
    m_clearingSequence = outerSequence;
}

void CEventProcess::startReset(const CEvent &event)
{
    if (m_restoring) {
        resetState(event.com, event.panelId);
        m_pacer.setResends({});
        return;
    }
    // The reset ends what came before it, at once: a state the controller
    // sets right after its reset is newer and stays.  Only the queues wait
    // a moment, so that the reset is at the clients before anything after it.
    pacingTimer.stop();
    sendToClients(event);
    resetState(event.com, event.panelId);
    QTimer::singleShot(m_timing.resetPassDelayMs, this, [this] { startPacing(); });
}

void CEventProcess::queue(const CRoutedEvent &routed, CCurrentEvents::Serial serial)
{
    if (!m_restoring)
        m_pacer.queue(pacedOf(routed, serial));
}

void CEventProcess::sendToClients(const CEvent &event)
{
    if (m_restoring)
        return;
    emit sendEventToClient(1, event.toVariant(), kAllUsers);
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
    else if (event->timerId() == turnCommitTimer.timerId())
        commitTurn();
    else
        QObject::timerEvent(event);
}

void CEventProcess::commitTurn()
{
    turnCommitTimer.stop();
    flushLogIfPending();
}

// The commit runs on the log's writer thread: the routing goes on meanwhile.
void CEventProcess::flushLogIfPending()
{
    if (sysLog.hasPending())
        sysLog.startCommit();
}

void CEventProcess::resendAfterClientReset()
{
    // Stopped first: a request that arrives while the clients are told starts it anew.
    clientResetTimer.stop();
    const CServerContext &context = CServerContext::instance();
    if (context.mode != 2)
        emit sendEventToClient(context.remoteLinkUp ? 2 : 3, QVariant(QString()), kAllUsers);
    QList<CPacedEvent> resends;
    for (const CEvent &event : currentEventsForClient())
        resends.append(CPacedEvent{event, 0, m_stamp});
    m_pacer.setResends(resends);
}

// A tick sends as many events as spread the backlog over the pacer's drain
// ticks: one at a time on a quiet site, a storm in a couple of seconds.
bool CEventProcess::pacingTick()
{
    const int batch = m_pacer.batchSize();
    bool sent = false;
    for (int i = 0; i < batch && sendOnePaced(); ++i)
        sent = true;
    return sent;
}

bool CEventProcess::sendOnePaced()
{
    CPacedEvent next;
    if (!m_pacer.takeNext(&next))
        return false;
    notePacedSend();
    deliver(next);
    return true;
}

void CEventProcess::deliver(const CPacedEvent &paced)
{
    if (m_restoring)
        return;
    if (isFireAlarm(paced.event))
        qCDebug(lcServerTiming, "%lld ms: fire of controller %d, loop %d, address %d told the clients",
                ServerTiming::sinceStartMs(), int(paced.event.panelId), paced.event.loop, paced.event.address);
    const CPacedEvent outer = m_live;
    m_live = paced;
    sendToClients(paced.event);
    m_live = outer;
    // The rows of what was sent are written once the turn is through, all
    // in one commit: the event does not wait for the disk, and a commit per
    // few sends (each waits for the disk to sync) would cost a storm's
    // thousands of events a second more time than the server has, its
    // acknowledgements coming later and later and the controllers sending
    // ever more again.  In a storm the commits keep the log's gap apart.
    if (!turnCommitTimer.isActive())
        turnCommitTimer.start(sysLog.msToNextCommit(), this);
}

// A reset ends every state of its controller but the isolations (a reset
// that names no controller: of every controller of its source); what waited
// of it is dropped, and its isolations are told again.  The links' verdicts
// stay as they are.
void CEventProcess::resetState(quint8 com, quint8 panel)
{
    ++m_stamp;
    CEvent reset;
    reset.com = com;
    reset.panelId = panel;
    m_pacer.dropCovered(reset);
    m_state.reset(reset);
    QList<CPacedEvent> resends = m_pacer.pacedResends();
    for (const CEvent &isolation : m_state.isolations()) {
        if (CRoutedEvent::resetCovers(reset, isolation))
            resends.append(CPacedEvent{isolation, 0, m_stamp});
    }
    m_pacer.setResends(m_restoring ? QList<CPacedEvent>() : resends);
}

void CEventProcess::restoreFromLog()
{
    if (!eventCatalog)
        return;
    QSet<qint32> resetCodes;
    QSet<qint32> isolationCodes;
    for (auto entry = eventCatalog->byCode.cbegin(); entry != eventCatalog->byCode.cend(); ++entry) {
        if (entry->group == CEventCatalog::ResetGroup)
            resetCodes.insert(entry.key());
        else if (CEventCatalog::isIsolationGroup(entry->group))
            isolationCodes.insert(entry.key());
    }
    if (CServerContext::instance().databaseUsableHere())
        m_linksByType = CLogControllers::linksByType(CServerContext::instance().database);
    qCDebug(lcServerTiming, "%lld ms: start: log open", ServerTiming::sinceStartMs());
    if (!eventCatalog->isRead()) {
        const QList<CEvent> newest = knownEvents(sysLog.newestRows(kOrderRows));
        restoreOrderFrom(newest);
        const QList<SysLogRow> rows = sysLog.rowsWithoutCatalogue();
        replay(rows, {});
        reportRestored(int(rows.size()));
        return;
    }
    // The newest rows are read and made into events once, for the order
    // and for the replay.
    const CSysLog::StartRows read = sysLog.startRows(resetCodes, isolationCodes, kOrderRows);
    qCDebug(lcServerTiming, "%lld ms: start: %d rows read", ServerTiming::sinceStartMs(), int(read.replay.size()));
    QList<CEvent> newest = knownEvents(read.olderForOrder);
    const int olderThanReplay = int(newest.size());
    newest += knownEvents(read.replay.mid(read.orderFrom));
    qCDebug(lcServerTiming, "%lld ms: start: %d rows for the order made into events", ServerTiming::sinceStartMs(),
            int(newest.size()));
    restoreOrderFrom(newest);
    qCDebug(lcServerTiming, "%lld ms: start: controllers' order restored", ServerTiming::sinceStartMs());
    replay(read.replay.mid(0, read.orderFrom), newest.mid(olderThanReplay));
    qCDebug(lcServerTiming, "%lld ms: start: state replayed", ServerTiming::sinceStartMs());
    reportRestored(int(read.replay.size()));
}

// The order room goes on from the newest rows' events; the rows it still
// needs further back are read for it.
void CEventProcess::restoreOrderFrom(const QList<CEvent> &newest)
{
    m_orders.restore(newest, [this](const QHash<int, qint64> &behind) {
        const QList<CEvent> lapRows = lapRowsBefore(behind);
        qCDebug(lcServerTiming, "%lld ms: start: %d rows of quiet links' last laps read back, places %lld to %lld",
                ServerTiming::sinceStartMs(), int(lapRows.size()), lapRows.isEmpty() ? 0 : lapRows.first().place,
                lapRows.isEmpty() ? 0 : lapRows.last().place);
        return lapRows;
    });
}

// A link quiet while others wrote rows: its own rows of its last lap, older
// than the newest rows read, back to the place the room asks.
QList<CEvent> CEventProcess::lapRowsBefore(const QHash<int, qint64> &behind) const
{
    CServerContext &context = CServerContext::instance();
    if (!context.databaseUsableHere())
        return {};
    const auto decode = [this](const SysLogRow &row, CEvent *event) {
        return eventOfRow(row, m_linksByType, event);
    };
    return COrderLapRows::olderThanNewest(sysLog, kOrderRows, behind, CLogControllers::read(context.database),
                                          decode);
}

void CEventProcess::reportRestored(int rows) const
{
    if (!m_state.isEmpty())
        qInfo("Event routing: %d current events restored from %d rows of the system log", m_state.size(), rows);
}

// The rows, then the events of the rows after them, routed as they were
// when they came.
void CEventProcess::replay(const QList<SysLogRow> &rows, const QList<CEvent> &thenEvents)
{
    m_restoring = true;
    for (const SysLogRow &row : rows)
        replayRow(row);
    for (const CEvent &event : thenEvents)
        route(event);
    m_restoring = false;
}

// The events the rows were written for, those of codes the catalogue knows.
QList<CEvent> CEventProcess::knownEvents(const QList<SysLogRow> &rows) const
{
    QList<CEvent> events;
    events.reserve(rows.size());
    for (const SysLogRow &row : rows) {
        CEvent event;
        if (eventOfRow(row, m_linksByType, &event))
            events.append(event);
    }
    return events;
}

void CEventProcess::replayRow(const SysLogRow &row)
{
    CEvent event;
    if (eventOfRow(row, m_linksByType, &event))
        route(event);
}
