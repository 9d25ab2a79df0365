/*
 * Gathers what each client got wrong in a storm and writes it to a folder of text files beside a
 * copy of the server's database. The add methods file an entry per client under the state
 * concerned; write() then walks those states in the order found and sets three views of each side
 * by side: what clients were told, what the controllers sent and what the server logged.
 * Controllers and server are read only inside write(), so the adds come first and the report shows
 * both as they stand at that call.
 */
#include "CStormFailureReport.h"

#include "BenchTiming.h"
#include "CAlarmSite.h"
#include "CFakeUdpController.h"
#include "CStormClient.h"
#include "CStormControllers.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTextStream>

namespace {
// States written out in full, and links whose every datagram is written;
// the rest are listed only.
const int kStatesInFull = 100;
const int kLinksInFull = 8;


QString kindOf(int number)
{
    switch (number) {
    case StormPlan::kFireNumber:
        return QStringLiteral("fire");
    case StormPlan::kFaultNumber:
        return QStringLiteral("fault");
    case StormPlan::kIsolationNumber:
        return QStringLiteral("isolation");
    default:
        return QStringLiteral("event %1").arg(number);
    }
}

QString fateOf(CFakeUdpController::Fate fate)
{
    switch (fate) {
    case CFakeUdpController::Fate::Sent:
        return QStringLiteral("sent");
    case CFakeUdpController::Fate::Lost:
        return QStringLiteral("lost");
    case CFakeUdpController::Fate::Held:
        return QStringLiteral("held");
    case CFakeUdpController::Fate::Repeated:
        return QStringLiteral("sent twice");
    }
    // Reached by a fate the switch does not list; with no default case there, the compiler can
    // point out one added later.
    return QString();
}

// Whether the server closed the client's connection, and the longest its
// heartbeats were apart: a connection the server ended for silence tells
// nothing more.
QString connectionOf(const CStormClient &client)
{
    return QStringLiteral("%1, heartbeats at most %2 ms apart")
        .arg(client.closedAtMs() < 0 ? QStringLiteral("connection open")
                                     : QStringLiteral("connection closed at %1 ms").arg(client.closedAtMs(), 0, 'f', 1))
        .arg(client.longestBeatGapMs(), 0, 'f', 0);
}

QString lineOf(const CFakeUdpController::Transmission &sent, const QElapsedTimer &clock)
{
    // The code is the byte at index 5, so a datagram of five bytes or fewer prints 0. The cast to
    // quint8 keeps a byte such as 0x90 at 144 where plain char is signed.
    return QStringLiteral("  %1 ms  sequence %2  code %3  %4%5  %6")
        .arg(BenchTiming::elapsedMsAt(clock, sent.atNs), 8, 'f', 1)
        .arg(sent.sequence, 3)
        .arg(sent.bytes.size() > 5 ? quint8(sent.bytes.at(5)) : 0, 2)
        .arg(fateOf(sent.fate), sent.resend ? QStringLiteral(" again") : QString())
        .arg(QString::fromLatin1(sent.bytes.toHex()));
}

bool writeLines(const QString &path, const QStringList &lines)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    // Declared after the file, so it is destroyed first and flushes its buffer while the file is
    // still open.
    QTextStream out(&file);
    out.setCodec("UTF-8");
    for (const QString &line : lines)
        out << line << '\n';
    return true;
}
} // namespace

// Keeps references only: the clock, the site and the controllers must outlive the report.
CStormFailureReport::CStormFailureReport(const QElapsedTimer &clock, CAlarmSite &site,
                                         const CStormControllers &controllers)
    : m_clock(clock)
    , m_site(site)
    , m_controllers(controllers)
{
}

void CStormFailureReport::addWrongPicture(const CStormClient &client, const QSet<StormState> &expected)
{
    // Told times start at -1, so a negative lastMs means the client never heard of the state, and
    // the other fields of the last telling then hold nothing worth printing.
    const auto add = [&](const StormState &state, const char *what) {
        const CStormClient::Told told = client.told(state);
        const QString last = told.lastMs < 0 ? QStringLiteral("never told")
                                             : QStringLiteral("last told at %1 ms, message %2, property %3, %4")
                                                   .arg(told.lastMs, 0, 'f', 1)
                                                   .arg(told.lastNumber)
                                                   .arg(told.lastProperty)
                                                   .arg(told.lastListed ? QStringLiteral("in a login list")
                                                                        : QStringLiteral("live"));
        // Asked before the append below, because operator[] creates the entry and the state would
        // then never reach m_states.
        if (!m_wrong.contains(state))
            m_states.append(state);
        m_wrong[state].append({client.user(), QStringLiteral("%1; %2; %3").arg(QLatin1String(what), last, connectionOf(client))});
    };
    // The two set differences cover both directions: with a picture {A, B} and expected {B, C}, A
    // is reported as shown, C as not shown, and B not at all.
    for (const StormState &state : client.picture() - expected)
        add(state, "shown, expected ended");
    for (const StormState &state : expected - client.picture())
        add(state, "not shown, expected active");
}

void CStormFailureReport::addMissedLive(const CStormClient &client, const StormState &state)
{
    // The caller has found that no live telling came, so a first arrival that does exist must have
    // come from a list.
    const double arrived = client.arrived(state);
    if (!m_wrong.contains(state))
        m_states.append(state);
    m_wrong[state].append({client.user(), (arrived < 0 ? QStringLiteral("sent after the second login, never told")
                                                       : QStringLiteral("sent after the second login, told at %1 ms "
                                                                        "only in a login list")
                                                             .arg(arrived, 0, 'f', 1))
                                              + QStringLiteral("; ") + connectionOf(client)});
}

QString CStormFailureReport::describeState(const StormState &state) const
{
    // write() uses this text in both the summary and the details, so a line of one can be searched
    // for in the other.
    return QStringLiteral("controller %1 (link %2), loop %3, address %4, %5")
        .arg(state.controller)
        .arg(m_controllers.linkNumberOf(state.controller))
        .arg(state.loop)
        .arg(state.address)
        .arg(kindOf(state.number));
}

// Every datagram of the device's link about the device, heartbeats aside.
QStringList CStormFailureReport::datagramsOf(const StormState &state) const
{
    QStringList lines;
    // Checked before at() below; a state whose controller is not among the bench's own yields no
    // lines.
    if (!m_controllers.has(state.controller))
        return lines;
    for (const CFakeUdpController::Transmission &sent : m_controllers.at(state.controller).transmissions()) {
        const StormStep step = StormPlan::stepOf(sent.bytes);
        if (sent.beat || step.controller != state.controller || step.loop != state.loop || step.address != state.address)
            continue;
        lines << lineOf(sent, m_clock);
    }
    return lines;
}

// The rows of the device, and its controller's rows of no device (its
// start, its link's verdicts).
QStringList CStormFailureReport::rowsOf(const StormState &state, const QList<QStringList> &rows) const
{
    QStringList lines;
    for (const QStringList &row : rows) {
        if (row.value(3).toInt() != state.controller)
            continue;
        const QJsonObject detail = CAlarmSite::syslogDetail(row.value(4));
        // A key absent from the detail reads as 0, which is how a row about no device ends up with
        // loop 0 and address 0.
        const int loop = detail.value(QStringLiteral("loop")).toInt();
        const int address = detail.value(QStringLiteral("address")).toInt();
        // For loop 2, address 5, rows with 2/5 and 0/0 stay, while 2/6 and 2/0 are dropped.
        if ((loop != state.loop || address != state.address) && (loop != 0 || address != 0))
            continue;
        // One arg() call with all four values fills the places in a single pass, so a percent sign
        // and digit inside the detail text is not taken for a place to fill.
        lines << QStringLiteral("  row %1  Action %2  atime %3  %4").arg(row.value(0), row.value(1), row.value(2), row.value(4));
    }
    return lines;
}

QString CStormFailureReport::write(const QString &diagnostics)
{
    // The process id keeps two benches that fail within the same second in separate folders.
    const QString path = QDir::temp().filePath(
        QStringLiteral("server_storm-failure-%1-%2")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss")))
            .arg(QCoreApplication::applicationPid()));
    if (!QDir().mkpath(path))
        return QString();
    QFile::copy(m_site.folder().filePath(QStringLiteral("ZynServerSet.db")), path + QStringLiteral("/ZynServerSet.db"));
    const QList<QStringList> rows = m_site.syslogRowsLogged();
    QStringList summary{QStringLiteral("%1 wrong states; times in ms on the bench's clock").arg(m_states.size())};
    QStringList details;
    for (int i = 0; i < m_states.size(); ++i) {
        const StormState &state = m_states.at(i);
        // value() returns a copy; binding it to a const reference keeps that copy alive for the
        // loop body.
        const QList<Wrong> &wrong = m_wrong.value(state);
        summary << QStringLiteral("%1: wrong at %2 clients").arg(describeState(state)).arg(wrong.size());
        // Placed after the summary line, so every state is counted there and only the details stop
        // at the limit.
        if (i >= kStatesInFull)
            continue;
        details << QStringLiteral("== %1").arg(describeState(state));
        for (const Wrong &client : wrong)
            details << QStringLiteral("  %1: %2").arg(client.client, client.what);
        details << QStringLiteral(" datagrams of the device, as sent:") << datagramsOf(state);
        details << QStringLiteral(" the server's rows:") << rowsOf(state, rows);
    }
    bool written = true;
    QStringList links;
    for (const StormState &state : qAsConst(m_states)) {
        const QString link = QString::number(m_controllers.linkNumberOf(state.controller));
        // Several wrong states can share a link, so the list of numbers already written doubles as
        // the duplicate check and the limit: the first kLinksInFull distinct links get a file.
        if (!m_controllers.has(state.controller) || links.contains(link) || links.size() >= kLinksInFull)
            continue;
        links << link;
        QStringList lines;
        for (const CFakeUdpController::Transmission &sent : m_controllers.at(state.controller).transmissions())
            lines << lineOf(sent, m_clock);
        // writeLines() stands left of the &&, so one link that fails does not keep the following
        // ones from being written.
        written = writeLines(path + QStringLiteral("/link-%1.txt").arg(link), lines) && written;
    }
    summary << QStringLiteral("every datagram of links %1 in link-<link>.txt").arg(links.join(QStringLiteral(", ")));
    // The chain stops at the first file that fails. Any failure, a link's included, makes the
    // result empty, though files already written stay in the folder.
    written = writeLines(path + QStringLiteral("/summary.txt"), summary)
              && writeLines(path + QStringLiteral("/states.txt"), details)
              && writeLines(path + QStringLiteral("/server-output.txt"), {diagnostics}) && written;
    return written ? path : QString();
}
