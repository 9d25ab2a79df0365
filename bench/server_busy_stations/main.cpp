// The real server of a network site (mode 2) whose system log holds
// 1,000,000 rows, beside logged-in stations that spend its time: 8 and then
// 32 accounts asking for their history over and over, each question naming
// a place of another kind (after the log's end, an hour back, the log's
// first day, another log's, with and without the station's gap), and 8
// accounts streaming 复位 as fast as their connections take it.  Beside
// each, fires from the controller and logins of new stations; the same on
// the quiet site first are the baseline.
// Printed per load: the slowest fire at a logged-in client, the slowest
// acknowledgement of a controller message, the slowest login of a new
// station, the questions answered or the commands that reached the
// controller, and the machine's load.
// Checked (the bench fails otherwise): every fire reached the client with
// the loop the bench sent; every question got its answer, none took a
// bench's place for one of the server's log, the events of each answer are
// the count it tells, a first-day question of a log of years has events and
// more to follow; the controller got no more resets than a person's pace
// lets each streaming station have (5 at once, then one each 500 ms, worked
// out here from the stream's own time) and at least one; the day's log holds
// the line of every login the bench made and stays under its daily cap.
// A full run also fails when a fire takes over 1 s, an acknowledgement over
// 0.5 s, or a login over 2 s, each less the time the server's main thread
// waited for a core other programs held meanwhile: that thread never sleeps
// under the stations' questions, so the shared machine's load went into its
// figures on the clock whole (the same code gave 0.2 to 2.1 s for the 32
// stations' slowest acknowledgement from one run to the next); both are
// printed.  The messages the controller sent again follow from an
// acknowledgement slower than its 500 ms on the clock: printed, judged
// through the acknowledgement.
// --quick: 20,000 rows, 2 stations each, 2 fires per load.  --scale N: N
// times the log's rows.

#include "BenchChecks.h"
#include "BenchRun.h"
#include "BenchTiming.h"
#include "CAlarmSite.h"
#include "CBusyStations.h"
#include "CFakeMonitorClient.h"
#include "CFakeUdpController.h"
#include "CLogSeed.h"
#include "NetworkSiteStart.h"
#include "ProtocolKeys.h"
#include "ServerControllerFrames.h"
#include "SystemPorts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

namespace {
// The inputs: the full run's, then the quick run's.
struct Sizes
{
    BenchRun run;
    // The system log's rows.
    const qint64 rows = run.scaled<qint64>(1000000, 20000);
    // Fires and logins of new stations timed at each load.
    const int fires = run.fixed(5, 2);
    const int logins = run.fixed(3, 1);
    // The stations of each load.
    const QList<int> historyStations = run.fixed(QList<int>{8, 32}, QList<int>{2});
    const int commandStations = run.fixed(8, 2);
    // How long each load runs before its fires, so that it is at full
    // strength.
    const int warmMs = run.fixed(3000, 500);
};
constexpr quint8 FireAlarm = 2;
constexpr quint8 ResetCode = 0x94;
constexpr int kPatienceMs = 60000;
// The first login after the server's start on the long log: it came 11 s
// after the start at load 11 and 41 s after it at load 30 beside four busy
// loops (printed).
constexpr int kLongLogLoginPatienceMs = 300000;
constexpr double kFireTargetMs = 1000;
constexpr double kAckTargetMs = 500;
constexpr double kLoginTargetMs = 2000;
constexpr int kCommandsAtOnce = 5;
constexpr int kCommandEveryMs = 500;
// The daily log's cap: past it a day's later lines are lost.
constexpr qint64 kDailyLogCap = 32LL * 1024 * 1024;

// The slowest of a kind of latency: on the clock, and with the server's
// main thread given a core whenever it was ready to run.  That thread
// reads the controller and the stations, answers them and hands the log its
// rows, and under the stations' questions it never sleeps: the time it
// waited for a core other programs held is the shared machine's load, and
// its figures on the clock swung from 0.2 to 2.1 s with the same code.
struct Slowest
{
    double ms = 0;
    double clockMs = 0;

    void take(double onClockMs, double serverCoreWaitMs)
    {
        clockMs = std::max(clockMs, onClockMs);
        ms = std::max(ms, onClockMs - serverCoreWaitMs);
    }
};

struct Figures
{
    Slowest fire;
    Slowest ack;
    Slowest login;
    int resends = 0;
};

bool heardFireOnLoop(const CFakeMonitorClient &client, int loop)
{
    const QList<QJsonObject> messages = client.messages();
    return std::any_of(messages.cbegin(), messages.cend(), [loop](const QJsonObject &message) {
        return message.value(ProtocolKeys::KeyB).toString() == QLatin1String("NewEvent")
               && message.value(ProtocolKeys::KeyI).toInt() == loop;
    });
}

// The commands of that code the controller got: the server sends each
// command once, in a frame of its own.
int commandsHeard(const CFakeUdpController &controller, quint8 code)
{
    int count = 0;
    for (const QByteArray &datagram : controller.datagrams()) {
        for (const QByteArray &frame : ServerControllerFrames::splitFrames(datagram))
            count += frame.size() > 5 && quint8(frame.at(5)) == code ? 1 : 0;
    }
    return count;
}

class Drill
{
public:
    Drill(const Sizes &size, BenchChecks &checks)
        : m_size(size)
        , m_checks(checks)
    {
    }

    // What could not be set up; empty once the server runs on the long log
    // with the operator logged in.
    QString setUp()
    {
        QStringList accounts;
        for (int i = 1; i <= 32; ++i)
            accounts << QStringLiteral("low%1").arg(i);
        m_controller.setResendMs(500);
        if (!m_controller.bind(QHostAddress::LocalHost, CAlarmSite::NetworkControllerPort)
            || !m_site.prepareWithNetworkController(m_controller.address().toString())
            || !m_site.addOperators(accounts) || !m_site.startServer() || !logInDuty(kPatienceMs))
            return QStringLiteral("the site on its short log: ") + m_site.diagnostics();
        // The rows the long log is made of: the server's own, fires among them.
        for (int i = 0; i < 40; ++i)
            m_controller.sendNumbered(FireAlarm, CAlarmSite::NetworkControllerId, alarmOnLoop(nextLoop()));
        if (!BenchTiming::waitUntil([this] { return m_controller.unacknowledged() == 0; }, kPatienceMs))
            return QStringLiteral("the short log's fires were not all acknowledged");
        BenchTiming::runEventsFor(1500);
        m_site.killServer();
        QElapsedTimer seeding;
        seeding.start();
        const qint64 rows = CLogSeed::grow(m_site.folder().filePath(QStringLiteral("ZynServerSet.db")), m_size.rows);
        if (rows < m_size.rows)
            return QStringLiteral("the long log holds %1 rows").arg(rows);
        std::printf("the system log holds %lld rows (made in %.1f s)\n", rows, seeding.elapsed() / 1000.0);
        QElapsedTimer starting;
        starting.start();
        if (!m_site.startServer())
            return QStringLiteral("the server on the long log: ") + m_site.diagnostics();
        const double startedS = starting.elapsed() / 1000.0;
        if (!logInDuty(kLongLogLoginPatienceMs))
            return QStringLiteral("the operator's login on the long log");
        std::printf("the server started on it in %.1f s and took the operator's login %.1f s later (machine load "
                    "%s)\n",
                    startedS, starting.elapsed() / 1000.0 - startedS, qPrintable(BenchRun::machineLoad()));
        return learnTheLog() ? QString() : QStringLiteral("the log's name and newest row");
    }

    Figures measure()
    {
        Figures figures;
        const int resendsBefore = m_controller.resends();
        for (int fire = 0; fire < m_size.fires; ++fire) {
            const int loop = nextLoop();
            m_duty->clear();
            QElapsedTimer waited;
            waited.start();
            const double waitBefore = serverCoreWaitMs();
            m_controller.sendNumbered(FireAlarm, CAlarmSite::NetworkControllerId, alarmOnLoop(loop));
            const bool acknowledged =
                BenchTiming::waitUntil([this] { return m_controller.newestAcknowledged(); }, kPatienceMs);
            figures.ack.take(acknowledged ? BenchTiming::elapsedMs(waited) : kPatienceMs,
                             serverCoreWaitMs() - waitBefore);
            const bool heard = BenchTiming::waitUntil([&] { return heardFireOnLoop(*m_duty, loop); }, kPatienceMs);
            m_checks.expect(heard, QStringLiteral("the fire on loop %1 never reached the logged-in client").arg(loop));
            figures.fire.take(heard ? BenchTiming::elapsedMs(waited) : kPatienceMs, serverCoreWaitMs() - waitBefore);
        }
        for (int login = 0; login < m_size.logins; ++login)
            newStationLogin(figures.login);
        figures.resends = m_controller.resends() - resendsBefore;
        return figures;
    }

    void history(int stations, const Figures &quiet)
    {
        CBusyStations busy(CBusyStations::Work::AskHistory, m_strLogName, m_nNewestRow);
        if (!m_checks.expect(busy.start(SystemPorts::clientProtocol, stations, kPatienceMs),
                             QStringLiteral("%1 stations did not all log in").arg(stations)))
            return;
        BenchTiming::runEventsFor(m_size.warmMs);
        QElapsedTimer asking;
        asking.start();
        const qint64 answersBefore = busy.answers();
        const Figures loaded = measure();
        const double rate = (busy.answers() - answersBefore) * 1000.0 / std::max<qint64>(1, asking.elapsed());
        busy.stop();
        m_checks.expect(BenchTiming::waitUntil([&] { return busy.allAnswered(); }, kPatienceMs),
                        QStringLiteral("%1 of %2 questions answered").arg(busy.answers()).arg(busy.questions()));
        const QStringList wrong = busy.wrongAnswers();
        m_checks.expect(wrong.isEmpty(),
                        QStringLiteral("%1 wrong answers, the first: %2").arg(wrong.size()).arg(wrong.value(0)));
        report(QStringLiteral("%1 stations asking history").arg(stations), quiet, loaded,
               QStringLiteral("%1 questions answered, %2 a second").arg(busy.answers()).arg(rate, 0, 'f', 0));
    }

    void commands(int stations, const Figures &quiet)
    {
        m_controller.clear();
        QElapsedTimer streaming;
        streaming.start();
        Figures loaded;
        qint64 written = 0;
        {
            CBusyStations busy(CBusyStations::Work::StreamCommands, m_strLogName, m_nNewestRow);
            if (!m_checks.expect(busy.start(SystemPorts::clientProtocol, stations, kPatienceMs),
                                 QStringLiteral("%1 stations did not all log in").arg(stations)))
                return;
            BenchTiming::runEventsFor(m_size.warmMs);
            loaded = measure();
            written = busy.commandsWritten();
        }
        // The server reads what the stations wrote before they left, and the
        // last commands carried out may still be on their way: the pace is
        // judged over the whole time the server had their commands.
        BenchTiming::runEventsFor(1000);
        const qint64 ms = streaming.elapsed();
        const int heard = commandsHeard(m_controller, ResetCode);
        const qint64 bound = stations * (kCommandsAtOnce + ms / kCommandEveryMs + 1);
        m_checks.expect(heard >= 1 && heard <= bound, QStringLiteral("%1 resets reached the controller in %2 ms from "
                                                                     "%3 stations, a person's pace allows %4")
                                                          .arg(heard).arg(ms).arg(stations).arg(bound));
        report(QStringLiteral("%1 stations streaming 复位").arg(stations), quiet, loaded,
               QStringLiteral("%1 written, %2 reached the controller (a person's pace: at most %3)")
                   .arg(written).arg(heard).arg(bound));
    }

    void checkDailyLog()
    {
        const QByteArray log = m_site.dailyLog();
        m_checks.expect(log.size() < kDailyLogCap, QStringLiteral("the daily log holds %1 bytes").arg(log.size()));
        int missing = 0;
        const QList<QByteArray> lines = log.split('\n');
        for (const QString &address : qAsConst(m_loginAddresses)) {
            const QByteArray client = "Client " + address.toLatin1() + " ";
            const bool found = std::any_of(lines.cbegin(), lines.cend(), [&client](const QByteArray &line) {
                return line.contains(client) && line.contains("logged in as \"watch\"");
            });
            missing += found ? 0 : 1;
        }
        m_checks.expectEqual(missing, 0,
                             QStringLiteral("logins of the bench's %1 new stations missing from the daily log")
                                 .arg(m_loginAddresses.size()));
        std::printf("the daily log: %lld bytes, every one of the %d logins named\n", qint64(log.size()),
                    int(m_loginAddresses.size()) - missing);
    }

    void report(const QString &load, const Figures &quiet, const Figures &loaded, const QString &work)
    {
        std::printf("\n%s: %s (machine load %s)\n", qPrintable(load), qPrintable(work),
                    qPrintable(BenchRun::machineLoad()));
        std::printf("  %-48s %10s %10s %10s\n", "figure (a core of its own; on the clock)", "quiet", "beside",
                    "target");
        printRow("slowest fire at a logged-in client, ms", quiet.fire, loaded.fire, kFireTargetMs);
        printRow("slowest acknowledgement, ms", quiet.ack, loaded.ack, kAckTargetMs);
        std::printf("  %-48s %10d %10d %10s\n", "controller messages sent again", quiet.resends, loaded.resends, "-");
        printRow("slowest login of a new station, ms", quiet.login, loaded.login, kLoginTargetMs);
        m_checks.expectAtMost(loaded.fire.ms, kFireTargetMs, load + QStringLiteral(": slowest fire, ms"));
        m_checks.expectAtMost(loaded.ack.ms, kAckTargetMs, load + QStringLiteral(": slowest acknowledgement, ms"));
        m_checks.expectAtMost(loaded.login.ms, kLoginTargetMs, load + QStringLiteral(": slowest login, ms"));
    }

private:
    int nextLoop() { return ++m_nLoop; }

    static void printRow(const char *what, const Slowest &quiet, const Slowest &loaded, double target)
    {
        std::printf("  %-48s %10.0f %10.0f %10.0f\n", what, quiet.ms, loaded.ms, target);
        std::printf("  %-48s %10.0f %10.0f\n", "  on the clock", quiet.clockMs, loaded.clockMs);
    }

    bool logInDuty(int patienceMs)
    {
        m_duty.reset(new CFakeMonitorClient);
        if (!m_duty->connectAndLogIn(SystemPorts::clientProtocol, QStringLiteral("duty"), QStringLiteral("pw"),
                                     patienceMs))
            return false;
        m_duty->keepBeating();
        return true;
    }

    // The log's name and newest row, as a station without a place is told.
    bool learnTheLog()
    {
        m_duty->clear();
        m_duty->send(CFakeMonitorClient::message(QStringLiteral("GetHistory"),
                                                 {{QStringLiteral("l"), QString()}, {QStringLiteral("m"), QString()}}));
        if (!BenchTiming::waitUntil([this] { return !m_duty->messagesOf(QStringLiteral("HistoryEnd")).isEmpty(); },
                                    kPatienceMs))
            return false;
        const QJsonObject end = m_duty->messagesOf(QStringLiteral("HistoryEnd")).first();
        m_strLogName = end.value(QStringLiteral("m")).toString().section(QLatin1Char('|'), 0, 0);
        m_nNewestRow = end.value(QStringLiteral("l")).toString().toLongLong();
        return !m_strLogName.isEmpty() && m_nNewestRow >= m_size.rows;
    }

    // A station that never logged in, from an address of its own, logs in
    // as "watch" and leaves.
    void newStationLogin(Slowest &slowest)
    {
        const QString address = QStringLiteral("127.0.5.%1").arg(m_loginAddresses.size() + 1);
        m_loginAddresses << address;
        CFakeMonitorClient station;
        QElapsedTimer waited;
        waited.start();
        const double waitBefore = serverCoreWaitMs();
        bool answered = station.connectTo(SystemPorts::clientProtocol, QHostAddress(address), kPatienceMs);
        if (answered) {
            station.login(QStringLiteral("watch"), QStringLiteral("pw"));
            answered = BenchTiming::waitUntil([&] { return station.commands().contains(QStringLiteral("LogOK")); },
                                              kPatienceMs);
        }
        slowest.take(answered ? BenchTiming::elapsedMs(waited) : kPatienceMs, serverCoreWaitMs() - waitBefore);
        m_checks.expect(answered, QStringLiteral("the new station %1 was never let in").arg(address));
        station.disconnectFromServer();
        station.waitForDisconnected();
        // The server frees the account when it sees the close.
        BenchTiming::runEventsFor(50);
    }

    // How long the server's main thread has waited for a core so far; 0
    // where the kernel does not tell (the figures are then the clock's).
    double serverCoreWaitMs()
    {
        const qint64 pid = m_site.server() ? m_site.server()->processId() : 0;
        return pid > 0 ? std::max(0.0, BenchTiming::threadCoreTimes(pid, pid).waitingMs) : 0;
    }

    const Sizes &m_size;
    BenchChecks &m_checks;
    CFakeUdpController m_controller;
    CAlarmSite m_site;
    QScopedPointer<CFakeMonitorClient> m_duty;
    QString m_strLogName;
    qint64 m_nNewestRow = 0;
    int m_nLoop = 1000;
    QStringList m_loginAddresses;
};
} // namespace

int main(int argc, char **argv)
{
    const Sizes size{BenchRun(argc, argv)};
    QCoreApplication app(argc, argv);
    BenchChecks::printWarningsExcept(QStringList());
    BenchChecks checks;
    std::printf("Server beside busy stations: real server, fake UDP controller and stations (%s)\n",
                BenchTiming::buildKind());
    if (CAlarmSite::serverPortsHeld())
        return BenchRun::setUpFailed(QStringLiteral("a port of the site is held: another site runs on this machine"));
    Drill drill(size, checks);
    const QString notSetUp = drill.setUp();
    if (!notSetUp.isEmpty())
        return BenchRun::setUpFailed(notSetUp);
    const Figures quiet = drill.measure();
    std::printf("quiet site (machine load %s): fire %.0f ms, acknowledgement %.0f ms, login %.0f ms with a core "
                "of its own (on the clock %.0f, %.0f and %.0f ms)\n",
                qPrintable(BenchRun::machineLoad()), quiet.fire.ms, quiet.ack.ms, quiet.login.ms, quiet.fire.clockMs,
                quiet.ack.clockMs, quiet.login.clockMs);
    for (const int stations : qAsConst(size.historyStations))
        drill.history(stations, quiet);
    drill.commands(size.commandStations, quiet);
    drill.checkDailyLog();
    return checks.exitCode();
}
