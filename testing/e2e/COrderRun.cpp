/*
 * Plays a list of steps through fake controller links, a real server and fake clients, and records
 * where the server's picture or log departs from what the controllers made. play() hands each step
 * to run(), which sends through a link, moves a controller's clock, or stops and starts the
 * server. Device events and resets also go into m_truth, which checkpoint() holds against a fresh
 * login and the long-lived client. Findings pass through diverge() and judge(), which needs the
 * unreported restarts kept in m_silentCounts. start() comes before play(): it binds the links and
 * leaves the server up with the long-lived client logged in.
 */
#include "COrderRun.h"

#include "AwaitEvents.h"
#include "CFakeMonitorClient.h"
#include "COrderExcuse.h"
#include "COrderHistory.h"
#include "OrderCodes.h"
#include "SystemPorts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <functional>

namespace {
// Milliseconds a login may go on being retried, and a fresh client may wait for its list.
constexpr int Patience = 15000;
// How long a live client may take to be told what a checkpoint settled.
constexpr int LivePatience = 5000;
// Beats in one step from which the tally calls it a quiet spell; what is sent does not depend on
// it.
constexpr int QuietSpell = 100;

// Does not tell whether the condition came true, so the caller must look again afterwards. With a
// condition that is always false it is a plain pause, as the login retries use it.
void waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < timeoutMs)
        awaitEvents(10);
}
} // namespace

COrderRun::COrderRun(const QSet<QString> &faults)
    : m_faults(faults)
{
    // One set of faults serves all links alike; a name in the set that is not looked up here has
    // no effect on them.
    COrderLink::Faults network;
    network.loss = faults.contains(QStringLiteral("loss"));
    network.ackLoss = faults.contains(QStringLiteral("ackloss"));
    network.duplicate = faults.contains(QStringLiteral("duplicate"));
    network.delay = faults.contains(QStringLiteral("delay"));
    network.startCopy = faults.contains(QStringLiteral("startcopy"));
    network.stale = faults.contains(QStringLiteral("stale"));
    network.lap = faults.contains(QStringLiteral("lap"));
    for (int index = 0; index < COrderHistory::linkCount(); ++index)
        m_links.emplace_back(new COrderLink(QHostAddress(QStringLiteral("127.0.0.%1").arg(index + 1)), network));
}

COrderRun::~COrderRun()
{
    // The client goes before the server does. A server that a Kill step already took is not killed
    // again.
    m_longLived.reset();
    if (m_serverUp)
        m_site.killServer();
}

bool COrderRun::start()
{
    // The site comes up in two server runs: the first for the row the operator adds by hand, the
    // second to read the rows written after it. The first failure ends it with false.
    if (!m_site.prepare() || !m_site.setServerMode(2))
        return false;
    // Every link holds its address before any server runs.
    for (int index = 0; index < COrderHistory::linkCount(); ++index) {
        if (!link(index).bind())
            return false;
    }
    // Quiet spells are the controllers' heartbeats, never a lost link.
    m_site.setSilenceLimitSecs(24 * 3600);
    // The first link is the one the operator adds in the server's window.
    m_site.addControllerInWindow(LinkBase, QStringLiteral("network"), link(0).address().toString());
    // Not this class's startServer(): the run is killed at once, so no client logs in and the
    // links are not told of it.
    if (!m_site.startServer())
        return false;
    // On a network site that window lists one controller (添加 is off while
    // one is listed): the second link is a row as its dialog writes it, read
    // at the server's next start.
    m_site.killServer();
    // Link index 1 gets the number 5, LinkBase + 1. The truth, the log comparison and the
    // divergences all use this number, while link() takes the index.
    for (int index = 1; index < COrderHistory::linkCount(); ++index) {
        if (!m_site.addNetworkController(LinkBase + index, link(index).address().toString()))
            return false;
    }
    return startServer();
}

bool COrderRun::startServer()
{
    if (!m_site.startServer())
        return false;
    // Set before the login, so that the destructor still stops the server when the login fails.
    m_serverUp = true;
    for (auto &one : m_links)
        one->setServerUp(true);
    return logInLongLived();
}

bool COrderRun::logInLongLived()
{
    // What the old client still holds must reach the picture before the client is replaced;
    // m_longPicture itself lives on from one client to the next.
    feedLongLived();
    m_longLived.reset(new CFakeMonitorClient);
    QElapsedTimer timer;
    timer.start();
    // A server just started may not accept a login yet, so a failed attempt is repeated with a new
    // client after a pause. The limit is looked at between attempts, so the last one may run past
    // it.
    while (!m_longLived->connectAndLogIn(SystemPorts::clientProtocol, QLatin1String(CAlarmSite::DutyOperator),
                                         QLatin1String(CAlarmSite::OperatorsPassword), 3000)) {
        if (timer.elapsed() > Patience)
            return false;
        m_longLived.reset(new CFakeMonitorClient);
        waitFor([] { return false; }, 200);
    }
    m_longLived->keepBeating();
    return true;
}

void COrderRun::feedLongLived()
{
    if (!m_longLived)
        return;
    // Lets messages already waiting at the socket reach the client before they are read.
    QCoreApplication::processEvents();
    for (const QJsonObject &message : m_longLived->messages())
        m_longPicture.apply(message);
    // Without this the next call would apply the same messages to the picture again.
    m_longLived->clear();
}

void COrderRun::play(const QList<OrderStep> &steps, bool stopAtDivergence)
{
    for (int index = 0; index < steps.size(); ++index) {
        run(index, steps.at(index));
        ++m_tally.steps;
        // Excused and ambiguous divergences do not end the play. A server that fails to start, or
        // a client that fails to log in again, ends it even outside a checkpoint.
        if (stopAtDivergence && firstFailingStep() >= 0)
            return;
    }
}

void COrderRun::run(int index, const OrderStep &step)
{
    if (qEnvironmentVariableIsSet("ZYN_ORDER_TRACE"))
        qInfo("step %d: %s", index, qPrintable(step.toText()));
    // Done before each step, so the long-lived client's messages are taken in steadily rather than
    // left to pile up until a checkpoint.
    feedLongLived();
    switch (step.kind) {
    case OrderStep::Fire:
    case OrderStep::Fault:
    case OrderStep::FaultEnd:
    case OrderStep::Reset:
        make(step);
        break;
    case OrderStep::Beats:
        if (step.value >= QuietSpell)
            ++m_tally.quietSpells;
        // Each beat has a salt of its own: salt 7 with value 3 uses 7, 8 and 9. Beats do not call
        // tick(), so they leave the controller's clock where it is.
        for (int beat = 0; beat < step.value; ++beat)
            link(step.link).beat(quint8(step.panel), step.salt + quint32(beat));
        break;
    case OrderStep::Resend:
        link(step.link).resend(step.salt);
        break;
    case OrderStep::Release:
        link(step.link).release(step.salt);
        break;
    case OrderStep::Restart:
        restartCount(step);
        break;
    case OrderStep::Clock: {
        // A controller not seen before gets its clock here, at the default time and running.
        Clock &clock = m_clocks[{step.link, step.panel}];
        if (step.mode == QLatin1String("back")) {
            // The value is in minutes: 5 takes 07:08:09 back to 07:03:09. Whether the clock stands
            // still is not changed.
            clock.time = clock.time.addSecs(-60 * step.value);
            ++m_tally.timeSets;
        } else {
            // A mode other than "back" and "still" sets the clock going again.
            clock.still = step.mode == QLatin1String("still");
            m_tally.stillClocks += clock.still ? 1 : 0;
        }
        break;
    }
    case OrderStep::Kill:
        killServer(step);
        break;
    case OrderStep::Start:
        // A start with the server already up does nothing. The -1 says that no link is concerned,
        // so no excuse is sought.
        if (!m_serverUp && !startServer())
            diverge(index, QStringLiteral("server"), QString(), QStringLiteral("the server did not start again"), -1);
        break;
    case OrderStep::Drop:
        // With the server down there is no connection to drop, and the step is not counted.
        if (m_serverUp) {
            ++m_tally.drops;
            feedLongLived();
            m_longLived->disconnectFromServer();
            if (!logInLongLived())
                diverge(index, QStringLiteral("server"), QString(), QStringLiteral("the client could not log in"), -1);
        }
        break;
    case OrderStep::Check:
        checkpoint(index);
        break;
    }
}

QDateTime COrderRun::tick(const OrderStep &step)
{
    Clock &clock = m_clocks[{step.link, step.panel}];
    // The second is added before the time is used, so a new clock stamps its first message
    // 07:08:10. A clock standing still gives successive messages the same time.
    if (!clock.still)
        clock.time = clock.time.addSecs(1);
    return clock.time;
}

QByteArray COrderRun::stampedRest(const OrderStep &step, bool device)
{
    // Moves the clock on, so this must be called once for each message and not again for a repeat.
    const QDateTime time = tick(step);
    return device ? CFakeUdpController::deviceRest(time, step.value) : CFakeUdpController::controllerRest(time);
}

void COrderRun::make(const OrderStep &step)
{
    // Pairs the code sent to the server with the kind the truth understands. run() comes here only
    // for these four kinds; another would get an empty pair.
    static const QMap<OrderStep::Kind, QPair<quint8, COrderTruth::Made>> kinds{
        {OrderStep::Fire, {OrderCodes::Fire, COrderTruth::Fire}},
        {OrderStep::Fault, {OrderCodes::Fault, COrderTruth::Fault}},
        {OrderStep::FaultEnd, {OrderCodes::FaultEnd, COrderTruth::FaultEnd}},
        {OrderStep::Reset, {OrderCodes::Reset, COrderTruth::Reset}}};
    const auto kind = kinds.value(step.kind);
    // A reset belongs to the whole controller, so it carries address 0 and the step's value is not
    // used.
    const bool device = step.kind != OrderStep::Reset;
    const int address = device ? step.value : 0;
    // The truth takes the event whether or not the network lets it through: a fire lost on the way
    // is still a fire the server has to show in the end.
    m_truth.made(LinkBase + step.link, step.panel, kind.second, address);
    link(step.link).send(kind.first, quint8(step.panel), address, stampedRest(step, device), step.salt);
}

// A controller's count starts afresh only with no event of the old one on
// its way (what a power cut takes the oracle cannot know): with the server
// up the link first gets everything acknowledged; with it down and an
// event waiting, the restart does not happen.  Heartbeats are forgotten.
void COrderRun::restartCount(const OrderStep &step)
{
    COrderLink &restarted = link(step.link);
    if (m_serverUp)
        restarted.flush();
    // Reached with the server down, or when the flush left something unacknowledged. Returning
    // here leaves the count, the clocks and the start numbers as they were.
    if (!restarted.eventsIdle()) {
        ++m_tally.restartsSkipped;
        return;
    }
    const bool reported = step.mode != QLatin1String("silent");
    // m_truth is not told: a restart by itself ends no fire and no fault.
    restarted.restart(step.value, reported, step.salt);
    if (!reported) {
        ++m_tally.restartsSilent;
        // Only silent restarts are entered, so judge() never offers a reported one as grounds for
        // an excuse. The number of messages so far is the mark clearAgreeingLinks() measures from.
        m_silentCounts[LinkBase + step.link].insert(restarted.count(), restarted.numbered());
        return;
    }
    ++m_tally.restartsReported;
    // A network powered on reports one start per controller, the step's
    // first.  The report carries its start number after the time: no two
    // starts of a controller report the same bytes, whatever its clock does.
    const int panels = COrderHistory::panelsBehind(step.link);
    for (int turn = 0; turn < panels; ++turn) {
        OrderStep reporting = step;
        // Goes round all panels from the step's own: with 3 panels and step panel 2 the order is
        // 2, 3, 1.
        reporting.panel = 1 + (step.panel - 1 + turn) % panels;
        // Counted per controller, the first report being number 1.
        const quint16 number = ++m_startNumbers[{step.link, reporting.panel}];
        restarted.send(OrderCodes::StartReport, quint8(reporting.panel), 0,
                       CFakeUdpController::startReportRest(tick(reporting), number), step.salt + quint32(turn));
    }
}

void COrderRun::killServer(const OrderStep &step)
{
    if (!m_serverUp)
        return;
    // Takes in what the client has received while the server was still there to send it.
    feedLongLived();
    // "hardnow" is the mode that does not let the links settle, so messages may still be
    // unanswered when the server goes.
    const bool now = step.mode == QLatin1String("hardnow");
    if (!now) {
        for (auto &one : m_links)
            one->settle();
    }
    if (step.mode == QLatin1String("term")) {
        ++m_tally.terms;
        m_site.killServer();
    } else {
        // Every mode but "term" ends here, "hardnow" included.
        ++m_tally.kills;
        m_site.killServerHard();
    }
    m_serverUp = false;
    // The second argument is true for a hard kill only. judge() later asks the links what was
    // unanswered at kills.
    for (auto &one : m_links)
        one->setServerUp(false, step.mode != QLatin1String("term"));
}

void COrderRun::checkpoint(int index)
{
    // Nothing can be compared with the server down; the checkpoint is not counted either.
    if (!m_serverUp)
        return;
    ++m_tally.checkpoints;
    for (int one = 0; one < int(m_links.size()); ++one) {
        // Everything must have reached the server before states are compared, or a message still
        // on its way would look like a wrong state. A failure is recorded and the comparison goes
        // on.
        if (!link(one).flush())
            diverge(index, QStringLiteral("unacknowledged"), QString(),
                    QStringLiteral("link %1 has messages the server never acknowledged").arg(LinkBase + one),
                    LinkBase + one);
    }
    // Taken once, since no step runs during the wait below and the truth cannot change.
    const QSet<QString> truth = m_truth.states();
    compare(index, QStringLiteral("fresh login"), freshLogin(index));
    // Ends early once the picture is complete and agrees. If the time runs out, the comparison
    // that follows reports what still differs.
    waitFor(
        [&] {
            feedLongLived();
            return !m_longPicture.listOpen() && m_longPicture.states() == truth;
        },
        LivePatience);
    compare(index, QStringLiteral("long-lived client"), m_longPicture.states());
    compareRows(index);
    // Comes last because it reads the divergences this checkpoint has recorded.
    clearAgreeingLinks(index);
}

QSet<QString> COrderRun::freshLogin(int index)
{
    CFakeMonitorClient fresh;
    CClientPicture picture;
    QElapsedTimer timer;
    timer.start();
    const auto logIn = [&fresh] {
        // A different account from the long-lived client's, which stays logged in meanwhile.
        return fresh.connectAndLogIn(SystemPorts::clientProtocol, QLatin1String(CAlarmSite::WatchOperator),
                                     QLatin1String(CAlarmSite::OperatorsPassword), 3000);
    };
    bool in = logIn();
    while (!in && timer.elapsed() < Patience) {
        // The same client object is used again, so its connection and messages are cleared before
        // the next attempt.
        fresh.disconnectFromServer();
        fresh.clear();
        waitFor([] { return false; }, 200);
        in = logIn();
    }
    if (!in) {
        diverge(index, QStringLiteral("server"), QString(), QStringLiteral("a fresh client could not log in"), -1);
        // The empty set makes the caller report every state that is on as missing, besides this
        // divergence.
        return {};
    }
    const bool listed = picture.applyUntilListed(fresh, Patience);
    fresh.disconnectFromServer();
    fresh.waitForDisconnected(1000);
    if (!listed)
        diverge(index, QStringLiteral("server"), QString(), QStringLiteral("a fresh login got no list"), -1);
    // Without a complete list this is what arrived until then, and it is compared all the same.
    return picture.states();
}

void COrderRun::compare(int index, const QString &where, const QSet<QString> &shown)
{
    const QSet<QString> truth = m_truth.states();
    // The link number is the part before the first colon: a state beginning 4:1:17 belongs to link
    // 4.
    for (const QString &state : truth - shown)
        diverge(index, QStringLiteral("missing"), where, state, state.section(QLatin1Char(':'), 0, 0).toInt());
    for (const QString &state : shown - truth)
        diverge(index, QStringLiteral("ended shown"), where, state, state.section(QLatin1Char(':'), 0, 0).toInt());
}

// Every message the server acknowledged has its row: by link, controller,
// place in the count and device, at least as many rows as messages.
void COrderRun::compareRows(int index)
{
    QMap<QString, int> rows;
    // What the log holds at each place of each link, for the report.
    QMap<QString, QStringList> atPlace;
    for (const QStringList &line : m_site.syslogLines()) {
        const QString content = line.value(2);
        // The details are the JSON after the last tab, or from the first brace when the content
        // has no tab.
        const int separator = content.lastIndexOf(QLatin1Char('\t'));
        const QJsonObject detail =
            QJsonDocument::fromJson(content.mid(separator >= 0 ? separator + 1 : content.indexOf(QLatin1Char('{'))).toUtf8())
                .object();
        // Also passes over rows whose details do not parse, since those give an empty object.
        if (!detail.contains(QStringLiteral("seq")))
            continue;
        // Keyed by link and place alone, so a report also shows rows written there for another
        // controller or device.
        atPlace[QStringLiteral("%1:%2").arg(detail.value(QStringLiteral("com")).toInt()).arg(detail.value(QStringLiteral("seq")).toInt())]
            << QStringLiteral("%1/%2/%3%4%5")
                   .arg(line.value(1), line.value(0))
                   .arg(detail.value(QStringLiteral("address")).toInt())
                   .arg(detail.value(QStringLiteral("copy")).toBool() ? QStringLiteral(" copy") : QString(),
                        detail.value(QStringLiteral("late")).toBool() ? QStringLiteral(" late") : QString());
        if (qEnvironmentVariableIsSet("ZYN_ORDER_TRACE"))
            qInfo("row %s", qPrintable(content));
        // Must be built exactly like the key for acknowledged messages below, as the two are
        // matched as text.
        ++rows[QStringLiteral("%1:%2:%3:%4")
                   .arg(detail.value(QStringLiteral("com")).toInt())
                   .arg(line.value(1))
                   .arg(detail.value(QStringLiteral("seq")).toInt())
                   .arg(detail.value(QStringLiteral("address")).toInt())];
    }
    for (int one = 0; one < int(m_links.size()); ++one) {
        QMap<QString, int> acknowledged;
        // Counted rather than collected: after a restart the same place can come round again, and
        // two acknowledged messages with one key need two rows.
        for (const COrderLink::Acknowledged &message : link(one).acknowledged())
            ++acknowledged[QStringLiteral("%1:%2:%3:%4")
                               .arg(LinkBase + one)
                               .arg(message.panel)
                               .arg(message.sequence)
                               .arg(message.address)];
        for (auto message = acknowledged.cbegin(); message != acknowledged.cend(); ++message) {
            // Further rows are no divergence. The lookup for the report drops controller and
            // device from the key: 4:1:12:7 becomes 4:12.
            if (rows.value(message.key()) < message.value())
                diverge(index, QStringLiteral("row missing"), QString(),
                        QStringLiteral("%1 acknowledged %2 times, %3 rows; rows at its place: %4")
                            .arg(message.key())
                            .arg(message.value())
                            .arg(rows.value(message.key()))
                            .arg(atPlace.value(message.key().section(QLatin1Char(':'), 0, 0) + QLatin1Char(':')
                                               + message.key().section(QLatin1Char(':'), 2, 2))
                                     .join(QLatin1Char(','))),
                        LinkBase + one);
        }
    }
}

void COrderRun::diverge(int index, const QString &kind, const QString &where, const QString &detail, int link)
{
    Divergence divergence{index, kind, where, detail, QString(), QString(), QString()};
    // Judged before it is stored and explained, so that both carry the verdict.
    judge(&divergence, link);
    m_divergences.append(divergence);
    const bool state = kind == QLatin1String("missing") || kind == QLatin1String("ended shown");
    if (state && link >= LinkBase)
        writeExplanation(divergence, link);
}

// With ZYN_ORDER_EXPLAIN naming a folder, a missing state, or an ended one
// shown, leaves there what the server saw on its link and what its log
// holds, to trace it by; an excused or ambiguous one too, so that its
// verdict can be checked by hand against the arrivals.
void COrderRun::writeExplanation(const Divergence &divergence, int link) const
{
    const QString folder = qEnvironmentVariable("ZYN_ORDER_EXPLAIN");
    if (folder.isEmpty())
        return;
    // Step 12 with "fresh login" and 4:1:17:2 gives step-12-fresh-4-1-17-2.txt; the colons are
    // replaced to suit file names.
    QFile file(QStringLiteral("%1/step-%2-%3-%4.txt")
                   .arg(folder)
                   .arg(divergence.step)
                   .arg(divergence.where.section(QLatin1Char(' '), 0, 0),
                        QString(divergence.detail).replace(QLatin1Char(':'), QLatin1Char('-'))));
    // A file that cannot be opened, as when the folder does not exist, is passed over without
    // touching the run's result.
    if (!file.open(QIODevice::WriteOnly))
        return;
    QTextStream out(&file);
    out << divergence.kind << ' ' << divergence.where << ' ' << divergence.detail << " (" << divergence.excuse << ")\n";
    if (!divergence.ambiguity.isEmpty() || !divergence.excuseDetail.isEmpty())
        out << "ambiguous: " << divergence.ambiguity << "; " << divergence.excuseDetail << '\n';
    out << "silent counts:";
    for (auto count = m_silentCounts.value(link).cbegin(); count != m_silentCounts.value(link).cend(); ++count)
        out << ' ' << count.key() << " from message " << count.value();
    out << "\narrivals (count index position place code panel address bytes):\n";
    for (const COrderLink::Arrival &arrival : m_links.at(size_t(link - LinkBase))->arrivals())
        out << arrival.count << ' ' << arrival.index << ' ' << arrival.position << ' ' << arrival.place << ' '
            << (arrival.beat ? QStringLiteral("beat") : QString::number(arrival.code)) << ' ' << arrival.panel << ' '
            << arrival.address << ' ' << arrival.bytes.toHex() << '\n';
    // The whole log, not only the rows of this link.
    out << "log rows:\n";
    for (const QStringList &line : m_site.syslogLines())
        out << line.join(QLatin1Char('|')) << '\n';
}

// Asked of an ended state shown only: a state missing is always the server's.
void COrderRun::judge(Divergence *divergence, int link) const
{
    if (divergence->kind != QLatin1String("ended shown") || link < LinkBase)
        return;
    const COrderLink &seen = *m_links.at(size_t(link - LinkBase));
    const QList<int> silent = m_silentCounts.value(link).keys();
    const COrderExcuse excuse(divergence->kind, divergence->detail, seen.arrivals(), silent);
    divergence->excuse = excuse.reason();
    divergence->ambiguity = excuse.ambiguity();
    divergence->excuseDetail = excuse.detail();
    // A second look is taken only when the first explains nothing and a kill left datagrams
    // unanswered.
    if (!divergence->excuse.isEmpty() || !divergence->ambiguity.isEmpty() || seen.unansweredAtKills().isEmpty())
        return;
    // The server a SIGKILL took may have committed none of what it had not
    // answered: for it those datagrams were lost.
    QList<COrderLink::Arrival> committed;
    // The unanswered ones are known by their index in arrivals(): of five arrivals with index 3
    // unanswered, 0, 1, 2 and 4 are judged again in the same order.
    for (int at = 0; at < seen.arrivals().size(); ++at) {
        if (!seen.unansweredAtKills().contains(at))
            committed.append(seen.arrivals().at(at));
    }
    const COrderExcuse withoutUnanswered(divergence->kind, divergence->detail, committed, silent);
    divergence->excuse = withoutUnanswered.reason();
    divergence->ambiguity = withoutUnanswered.ambiguity();
    // When the second look explains nothing either, the detail of the first one stays.
    if (!divergence->excuse.isEmpty() || !divergence->ambiguity.isEmpty())
        divergence->excuseDetail = QStringLiteral("what the killed server had not answered left out; ")
                                   + withoutUnanswered.detail();
}

void COrderRun::clearAgreeingLinks(int index)
{
    // No increment here: the last line of the body moves on, either past the entry or by erasing
    // it.
    for (auto silent = m_silentCounts.begin(); silent != m_silentCounts.end();) {
        const int linkIndex = silent.key() - LinkBase;
        // An excused divergence counts as disagreement too. The colon keeps link 4 from matching a
        // detail that begins with 40.
        const bool agrees = std::none_of(m_divergences.cbegin(), m_divergences.cend(), [&](const Divergence &one) {
            return one.step == index && one.detail.startsWith(QString::number(silent.key()) + QLatin1Char(':'));
        });
        QMap<int, int> &counts = silent.value();
        for (auto count = counts.begin(); count != counts.end();) {
            // A count entered at message 100 goes once the link has numbered 100 + Window
            // messages, and only at a checkpoint where the link agrees. Until then it can still
            // serve as an excuse.
            if (agrees && link(linkIndex).numbered() - count.value() >= COrderLink::Window)
                count = counts.erase(count);
            else
                ++count;
        }
        silent = counts.isEmpty() ? m_silentCounts.erase(silent) : std::next(silent);
    }
}

int COrderRun::firstFailingStep() const
{
    // Divergences are appended as the steps are played, so the first one found is the earliest.
    for (const Divergence &divergence : m_divergences) {
        if (divergence.excuse.isEmpty() && divergence.ambiguity.isEmpty())
            return divergence.step;
    }
    return -1;
}

COrderRun::Tally COrderRun::tally() const
{
    // Works on a copy, so that asking twice does not add the links' numbers twice.
    Tally whole = m_tally;
    for (const auto &one : m_links) {
        whole.events += one->numbered();
        const COrderLink::Counts counts = one->counts();
        whole.network.lost += counts.lost;
        whole.network.lostWhileDown += counts.lostWhileDown;
        whole.network.duplicated += counts.duplicated;
        whole.network.held += counts.held;
        whole.network.acksLost += counts.acksLost;
        whole.network.beatsHeldBack += counts.beatsHeldBack;
        whole.network.resends += counts.resends;
        whole.network.lateAcks += counts.lateAcks;
        whole.network.startCopies += counts.startCopies;
        whole.network.staleCopies += counts.staleCopies;
        whole.network.lateRepeats += counts.lateRepeats;
        whole.network.earlierCountArrivals += counts.earlierCountArrivals;
        whole.network.lapOutlived += counts.lapOutlived;
    }
    return whole;
}
