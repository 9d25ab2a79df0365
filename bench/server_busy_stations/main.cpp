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
// 0.5 s (or the controller sent a message again), or a login over 2 s.
// --quick: 20,000 rows, 2 stations each, 2 fires per load.  --scale N: N
// times the log's rows.

#include "BenchChecks.h"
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
#include <QFile>
#include <algorithm>
#include <cstdio>

namespace {
qint64 kRows = 1000000;
int kFires = 5;
int kLogins = 3;
QList<int> kHistoryStations{8, 32};
int kCommandStations = 8;
// How long each load runs before its fires, so that it is at full strength.
int kWarmMs = 3000;
constexpr quint8 FireAlarm = 2;
constexpr quint8 ResetCode = 0x94;
constexpr int kPatienceMs = 60000;
constexpr double kFireTargetMs = 1000;
constexpr double kAckTargetMs = 500;
constexpr double kLoginTargetMs = 2000;
constexpr int kCommandsAtOnce = 5;
constexpr int kCommandEveryMs = 500;
// The daily log's cap: past it a day's later lines are lost.
constexpr qint64 kDailyLogCap = 32LL * 1024 * 1024;

struct Figures
{
    double fireMs = 0;
    double ackMs = 0;
    double loginMs = 0;
    int resends = 0;
};

QString machineLoad()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2)
                                          : QStringLiteral("?");
}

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
    explicit Drill(BenchChecks &checks)
        : m_checks(checks)
    {
    }

    bool setUp()
    {
        QStringList accounts;
        for (int i = 1; i <= 32; ++i)
            accounts << QStringLiteral("low%1").arg(i);
        m_controller.setResendMs(500);
        if (!m_controller.bind(QHostAddress::LocalHost, CAlarmSite::NetworkControllerPort)
            || !m_site.prepareWithNetworkController(m_controller.address().toString())
            || !m_site.addOperators(accounts) || !m_site.startServer() || !logInDuty())
            return false;
        // The rows the long log is made of: the server's own, fires among them.
        for (int i = 0; i < 40; ++i)
            m_controller.sendNumbered(FireAlarm, CAlarmSite::NetworkControllerId, alarmOnLoop(nextLoop()));
        if (!BenchTiming::waitUntil([this] { return m_controller.unacknowledged() == 0; }, kPatienceMs))
            return false;
        BenchTiming::runEventsFor(1500);
        m_site.killServer();
        QElapsedTimer seeding;
        seeding.start();
        const qint64 rows = CLogSeed::grow(m_site.folder().filePath(QStringLiteral("ZynServerSet.db")), kRows);
        if (rows < kRows)
            return false;
        std::printf("the system log holds %lld rows (made in %.1f s)\n", rows, seeding.elapsed() / 1000.0);
        QElapsedTimer starting;
        starting.start();
        if (!m_site.startServer() || !logInDuty())
            return false;
        std::printf("the server started on it and took the operator's login in %.1f s\n", starting.elapsed() / 1000.0);
        return learnTheLog();
    }

    Figures measure()
    {
        Figures figures;
        const int resendsBefore = m_controller.resends();
        for (int fire = 0; fire < kFires; ++fire) {
            const int loop = nextLoop();
            m_duty->clear();
            QElapsedTimer waited;
            waited.start();
            m_controller.sendNumbered(FireAlarm, CAlarmSite::NetworkControllerId, alarmOnLoop(loop));
            const bool acknowledged =
                BenchTiming::waitUntil([this] { return m_controller.newestAcknowledged(); }, kPatienceMs);
            figures.ackMs = std::max(figures.ackMs, acknowledged ? BenchTiming::elapsedMs(waited) : kPatienceMs);
            const bool heard = BenchTiming::waitUntil([&] { return heardFireOnLoop(*m_duty, loop); }, kPatienceMs);
            m_checks.expect(heard, QStringLiteral("the fire on loop %1 never reached the logged-in client").arg(loop));
            figures.fireMs = std::max(figures.fireMs, heard ? BenchTiming::elapsedMs(waited) : kPatienceMs);
        }
        for (int login = 0; login < kLogins; ++login)
            figures.loginMs = std::max(figures.loginMs, newStationLoginMs());
        figures.resends = m_controller.resends() - resendsBefore;
        return figures;
    }

    void history(int stations, const Figures &quiet)
    {
        CBusyStations busy(CBusyStations::Work::AskHistory, m_strLogName, m_nNewestRow);
        if (!m_checks.expect(busy.start(SystemPorts::clientProtocol, stations, kPatienceMs),
                             QStringLiteral("%1 stations did not all log in").arg(stations)))
            return;
        BenchTiming::runEventsFor(kWarmMs);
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
            BenchTiming::runEventsFor(kWarmMs);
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
        std::printf("\n%s: %s (machine load %s)\n", qPrintable(load), qPrintable(work), qPrintable(machineLoad()));
        std::printf("  %-40s %10s %10s %10s\n", "figure", "quiet", "beside", "target");
        std::printf("  %-40s %10.0f %10.0f %10.0f\n", "slowest fire at a logged-in client, ms", quiet.fireMs,
                    loaded.fireMs, kFireTargetMs);
        std::printf("  %-40s %10.0f %10.0f %10.0f\n", "slowest acknowledgement, ms", quiet.ackMs, loaded.ackMs,
                    kAckTargetMs);
        std::printf("  %-40s %10d %10d %10d\n", "controller messages sent again", quiet.resends, loaded.resends, 0);
        std::printf("  %-40s %10.0f %10.0f %10.0f\n", "slowest login of a new station, ms", quiet.loginMs,
                    loaded.loginMs, kLoginTargetMs);
        m_checks.expectAtMost(loaded.fireMs, kFireTargetMs, load + QStringLiteral(": slowest fire, ms"));
        m_checks.expectAtMost(loaded.ackMs, kAckTargetMs, load + QStringLiteral(": slowest acknowledgement, ms"));
        m_checks.expectTarget(loaded.resends == 0, load + QStringLiteral(": the controller sent %1 messages again")
                                                              .arg(loaded.resends));
        m_checks.expectAtMost(loaded.loginMs, kLoginTargetMs, load + QStringLiteral(": slowest login, ms"));
    }

private:
    int nextLoop() { return ++m_nLoop; }

    bool logInDuty()
    {
        m_duty.reset(new CFakeMonitorClient);
        if (!m_duty->connectAndLogIn(SystemPorts::clientProtocol, QStringLiteral("duty"), QStringLiteral("pw"),
                                     kPatienceMs))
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
        return !m_strLogName.isEmpty() && m_nNewestRow >= kRows;
    }

    // A station that never logged in, from an address of its own, logs in
    // as "watch" and leaves.
    double newStationLoginMs()
    {
        const QString address = QStringLiteral("127.0.5.%1").arg(m_loginAddresses.size() + 1);
        m_loginAddresses << address;
        CFakeMonitorClient station;
        QElapsedTimer waited;
        waited.start();
        if (!station.connectTo(SystemPorts::clientProtocol, QHostAddress(address), kPatienceMs))
            return kPatienceMs;
        station.login(QStringLiteral("watch"), QStringLiteral("pw"));
        const bool answered = BenchTiming::waitUntil(
            [&] { return station.commands().contains(QStringLiteral("LogOK")); }, kPatienceMs);
        const double ms = answered ? BenchTiming::elapsedMs(waited) : kPatienceMs;
        m_checks.expect(answered, QStringLiteral("the new station %1 was never let in").arg(address));
        station.disconnectFromServer();
        station.waitForDisconnected();
        // The server frees the account when it sees the close.
        BenchTiming::runEventsFor(50);
        return ms;
    }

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
    if (BenchChecks::isQuick(argc, argv)) {
        kRows = 20000;
        kFires = 2;
        kLogins = 1;
        kHistoryStations = {2};
        kCommandStations = 2;
        kWarmMs = 500;
    }
    kRows *= BenchChecks::scale(argc, argv);
    QCoreApplication app(argc, argv);
    BenchChecks::printWarningsExcept(QStringList());
    BenchChecks checks;
    std::printf("Server beside busy stations: real server, fake UDP controller and stations (%s)\n",
                BenchTiming::buildKind());
    if (CAlarmSite::serverPortsHeld()) {
        std::fprintf(stderr, "a port of the site is held: another site runs on this machine\n");
        return 1;
    }
    Drill drill(checks);
    if (!drill.setUp()) {
        std::fprintf(stderr, "set-up failed\n");
        return 1;
    }
    const Figures quiet = drill.measure();
    std::printf("quiet site (machine load %s): fire %.0f ms, acknowledgement %.0f ms, login %.0f ms\n",
                qPrintable(machineLoad()), quiet.fireMs, quiet.ackMs, quiet.loginMs);
    for (const int stations : qAsConst(kHistoryStations))
        drill.history(stations, quiet);
    drill.commands(kCommandStations, quiet);
    drill.checkDailyLog();
    return checks.exitCode();
}
