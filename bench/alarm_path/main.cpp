// The alarm path end to end: the real ZynServer and ZynFireClient from one
// temporary application folder, a serial controller on a pty and, in this
// process, a second client link that stands for the client's acknowledgement
// (the link acknowledges each event before it hands it on).
//
// 50 single fire alarms, one at a time: latency from the controller's frame
// to the client's acknowledgement (p50, p99, max), and of the last 10 to the
// run-log row.
// A burst of 200 alarms: time until the last reaches the client and the run
// log.  The baselines are the same frames over a bare pty and a bare
// loopback TCP hop, measured in the same run: one frame at a time for the
// single alarms, all 200 written at once for the burst.  Regulatory
// reference: an alarm shown within 10 s.  A full run also fails when the
// single alarms' p50 is not under 80 ms, the burst's last alarm not at the
// client within 10 s, or its run-log row not within 6 s after that (the
// client's 5 s write period and 1 s for the write).
// Checked (the bench fails otherwise): every alarm reached the client, the
// burst's once each and in the order sent, and each has its run-log row, no
// more, in the order sent, naming what the bench sent.
//
//   check                                  catches
//   distinct device events at the client   an alarm lost on the way
//   burst at the link in the order sent    a burst reordered or doubled by the server
//   fire rows of the run log, row for row  a row lost, doubled or out of order; a row
//   in the order sent: action 火警, the     filed as another kind (a restoration, a fault);
//   content's controller, event 火警, the   controller, loop or address swapped or taken
//   device code (controller, loop, address, from another event; the note naming another
//   type) and a note naming the same        device
//   controller, loop and address (or none:
//   a placed device without a mark)
// The code's device type and the content's type name come from the site's
// catalogue and the event, not from anything the bench varies.
// --quick: 5 single alarms (1 timed to its run-log row) and a burst of 20.
// --scale N: N times the single alarms and the burst's alarms, each on a
// device of its own: a loop holds at most 200 of them (the burst's loop of
// the usual run), so the singles fill loops 1 up and the burst the loops
// after them.  The alarms timed to their run-log row stay as many: each waits
// for the client's 5 s write, and more of them measure the same phase
// again, not a larger input.  The three bars are each alarm's own (an alarm
// at the client, the last of a burst within the regulatory 10 s, its row
// within a write period after) and are judged at every scale.
//
// Every wait sleeps on the event loop and looks again after each event, so
// neither the figures nor the baseline carry a polling step.

#include "BenchChecks.h"
#include "BenchRun.h"
#include "BenchTiming.h"
#include "CAlarmSite.h"
#include "CClientSocket.h"
#include "CFakeSerialController.h"
#include "CPtyPair.h"
#include "ClientRecords.h"
#include "SystemPorts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSerialPort>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <cstdio>

namespace {

constexpr quint8 FireAlarm = 2;
const QString FireAction = QStringLiteral("火警");
// The device type CAlarmSite::deviceEventData gives every device.
constexpr int DeviceType = 5;
// The inputs: the full run's, then the quick run's.
struct Sizes
{
    BenchRun run;
    int singleAlarms = run.scaled(50, 5);
    // The last single alarms, timed to their run-log row too.
    int runLogSamples = run.fixed(10, 1);
    int burstAlarms = run.scaled(200, 20);
};
// Set by main from its command line.
Sizes size;
constexpr int ReceiveCycleMs = 100;
constexpr int BareBurstRounds = 5;
// Bytes the bare baseline writes into the pty before it lets the port read,
// well within the pty's buffer.
constexpr int BareReadEveryBytes = 4096;
// The addresses of one loop the bench fills before it goes on to the next.
constexpr int AlarmsPerLoop = 200;
constexpr int Patience = 120000;
// The targets a full run is judged by: a single alarm at the client's
// acknowledgement (p50), the last of a burst at the client, and the burst's
// last run-log row after it.  The client writes its run log every 5 s, so
// where the burst falls in that period decides up to 5 s of the wait: the
// bar is the period and 1 s for the write, which any phase meets and a slow
// write does not.
constexpr double SingleTargetMs = 80;
constexpr double BurstTargetMs = 10000;
constexpr double RunLogPeriodMs = 5000;
constexpr double RunLogWriteMs = 1000;
constexpr double RunLogTargetMs = RunLogPeriodMs + RunLogWriteMs;

// Where an alarm of the bench sits: the singles from loop 1, the burst's
// from the loop after the last of the singles', each loop filled from
// address 1 up.
struct Place
{
    int loop;
    int address;
};

int loopsOf(int alarms)
{
    return (alarms + AlarmsPerLoop - 1) / AlarmsPerLoop;
}

Place singlePlace(int index)
{
    return {1 + index / AlarmsPerLoop, 1 + index % AlarmsPerLoop};
}

Place burstPlace(int index)
{
    return {1 + loopsOf(size.singleAlarms) + index / AlarmsPerLoop, 1 + index % AlarmsPerLoop};
}

QByteArray alarmFrame(const Place &place)
{
    return CAlarmSite::deviceEventData(CAlarmSite::SerialControllerId, place.loop, place.address);
}

struct Figures
{
    QList<double> ms;

    double percentile(double share) const { return BenchTiming::percentile(ms, share); }
    double max() const { return ms.isEmpty() ? -1 : *std::max_element(ms.cbegin(), ms.cend()); }
};

bool waitFor(const std::function<bool()> &condition, int timeoutMs = Patience)
{
    return BenchTiming::waitUntil(condition, timeoutMs);
}

using BenchTiming::elapsedMs;

// The same frames over a bare pty into a serial port, then over a loopback
// TCP connection: the transport alone.  Each round writes the frames at once
// and times until the last byte came out of the TCP connection.  The port
// is read now and then while the frames go in, as the server reads its own
// in a process of its own: a burst larger than the pty's buffer would stall
// otherwise.
Figures bareTransport(const QList<QByteArray> &frames, int rounds)
{
    const QByteArray bytes = frames.join();
    Figures figures;
    CPtyPair pty;
    QSerialPort port(pty.slavePath());
    QTcpServer server;
    if (!pty.isOpen() || !port.open(QIODevice::ReadWrite) || !server.listen(QHostAddress::LocalHost, 0))
        return figures;
    QTcpSocket sender;
    sender.connectToHost(QHostAddress::LocalHost, server.serverPort());
    if (!sender.waitForConnected(5000) || !waitFor([&] { return server.hasPendingConnections(); }, 5000))
        return figures;
    QTcpSocket *receiver = server.nextPendingConnection();
    QObject::connect(&port, &QSerialPort::readyRead, [&] { sender.write(port.readAll()); });
    for (int round = 0; round < rounds; ++round) {
        QByteArray received;
        QElapsedTimer timer;
        timer.start();
        int unread = 0;
        for (const QByteArray &frame : frames) {
            pty.write(frame);
            unread += frame.size();
            if (unread >= BareReadEveryBytes) {
                QCoreApplication::processEvents();
                unread = 0;
            }
        }
        if (!waitFor([&] {
                received += receiver->readAll();
                return received.size() >= bytes.size();
            }, 5000) || received != bytes)
            break;
        figures.ms.append(elapsedMs(timer));
    }
    return figures;
}

void printLatency(const char *what, const Figures &figures, const Figures &baseline)
{
    std::printf("%-44s p50 %8.1f ms  p99 %8.1f ms  max %8.1f ms   (bare transport p50 %.2f ms)\n", what,
                figures.percentile(0.5), figures.percentile(0.99), figures.max(), baseline.percentile(0.5));
}

class AlarmPathBench
{
public:
    bool start()
    {
        if (!m_controller.isOpen() || !m_site.prepare()
            || !m_site.addSerialController(CAlarmSite::SerialControllerId, m_controller.portPath())
            || !m_site.startServer() || !m_site.startClient())
            return false;
        if (!waitFor([&] { return m_site.runLog().size() > 0; }))
            return false;
        return loginLink();
    }

    // One alarm at a time, each on its own device (the server passes on a
    // device's first alarm only).  A controller sends at any moment of the
    // server's 100 ms receive cycle, while an alarm sent as soon as the last
    // arrived would always just miss one: each waits its own share of a
    // cycle first, the shares spread evenly.  The run log is written every
    // 5 s, so only the last alarms wait for their rows.
    void singles(Figures &toClient, Figures &toRunLog)
    {
        const int firstRows = alarmRows();
        m_firstRows = firstRows;
        m_firstDeviceRows = int(deviceRows().size());
        for (int index = 0; index < size.singleAlarms; ++index) {
            const bool timeRunLog = index >= size.singleAlarms - size.runLogSamples;
            if (timeRunLog && !waitFor([&] { return alarmRows() >= firstRows + index; }))
                return;
            BenchTiming::runEventsFor((index + 1) * 37 % ReceiveCycleMs);
            const int rowsBefore = alarmRows();
            const int seenBefore = m_seen.size();
            QElapsedTimer timer;
            timer.start();
            m_controller.sendFrame(FireAlarm, alarmFrame(singlePlace(index)));
            if (!waitFor([&] { return m_seen.size() > seenBefore; }))
                return;
            toClient.ms.append(elapsedMs(timer));
            if (!timeRunLog)
                continue;
            if (!waitFor([&] { return alarmRows() > rowsBefore; }))
                return;
            toRunLog.ms.append(elapsedMs(timer));
        }
    }

    // Every alarm of the burst sent at once; times until the last arrived.
    void burst(double &toClientMs, double &toRunLogMs)
    {
        const int rowsBefore = alarmRows();
        const int seenBefore = m_seen.size();
        m_burstStart = m_received.size();
        QElapsedTimer timer;
        timer.start();
        for (int index = 0; index < size.burstAlarms; ++index)
            m_controller.sendFrame(FireAlarm, alarmFrame(burstPlace(index)));
        toClientMs = waitFor([&] { return m_seen.size() >= seenBefore + size.burstAlarms; }) ? elapsedMs(timer) : -1;
        toRunLogMs = waitFor([&] { return alarmRows() >= rowsBefore + size.burstAlarms; }) ? elapsedMs(timer) : -1;
    }

    // What differs from every alarm arriving once, the burst's in the order
    // sent, each with one run-log row.
    void check(BenchChecks &checks)
    {
        checks.expectEqual(m_seen.size(), size.singleAlarms + size.burstAlarms, QStringLiteral("distinct device events at the client"));
        checks.expectEqual(m_received.size() - m_burstStart, size.burstAlarms, QStringLiteral("device events of the burst"));
        // A single alarm may be followed by another event of its device.
        if (m_burstStart != size.singleAlarms)
            std::printf("note: %d device events for the %d single alarms\n", m_burstStart, size.singleAlarms);
        QStringList burstOrder;
        for (int i = m_burstStart; i < m_received.size(); ++i) {
            const QString &code = m_received.at(i);
            const Place due = burstPlace(i - m_burstStart);
            if (code.mid(2, 2).toInt() != due.loop || code.mid(4, 5).toInt() != due.address)
                burstOrder << QStringLiteral("%1 where loop %2 address %3 was due").arg(code).arg(due.loop)
                                  .arg(due.address);
        }
        checks.expect(burstOrder.isEmpty(), QStringLiteral("burst out of order: ") + burstOrder.mid(0, 5).join(QLatin1String("; ")));
        // The run log is written every 5 s: the rows of the last alarms come then.
        waitFor([&] { return alarmRows() >= m_firstRows + size.singleAlarms + size.burstAlarms; }, 15000);
        checkRunLogRows(checks);
    }

    // The fire rows of the run log, row for row against the alarms the bench
    // sent: the singles, then the burst.
    void checkRunLogRows(BenchChecks &checks) const
    {
        const QList<QPair<QString, QString>> rows = deviceRows().mid(m_firstDeviceRows);
        QList<Place> sent;
        for (int index = 0; index < size.singleAlarms; ++index)
            sent.append(singlePlace(index));
        for (int index = 0; index < size.burstAlarms; ++index)
            sent.append(burstPlace(index));
        QStringList wrong;
        int nWrong = 0;
        for (int i = 0; i < qMax(rows.size(), sent.size()); ++i) {
            const QString row = i < rows.size() ? rows.at(i).first + QStringLiteral(" | ") + rows.at(i).second
                                                : QStringLiteral("(none)");
            const bool due = i < sent.size();
            if (due && i < rows.size() && isRowOf(rows.at(i), sent.at(i).loop, sent.at(i).address))
                continue;
            if (++nWrong <= 3)
                wrong << QStringLiteral("row %1 \"%2\" where %3 was due")
                             .arg(i).arg(row, due ? QStringLiteral("loop %1 address %2").arg(sent.at(i).loop)
                                                        .arg(sent.at(i).address)
                                                  : QStringLiteral("no row"));
        }
        checks.expect(nWrong == 0, QStringLiteral("run log: %1 device rows for %2 alarms sent, %3 not the alarm sent "
                                                  "at its place: %4")
                                       .arg(rows.size()).arg(sent.size()).arg(nWrong)
                                       .arg(wrong.join(QLatin1String("; "))));
    }

    // The row of a fire alarm the bench sent from its controller on the loop
    // and address: "控制器:<c> 设备事件:火警 编码:<code> 类型:<name> 备注:<note>".
    static bool isRowOf(const QPair<QString, QString> &row, int loop, int address)
    {
        static const QRegularExpression content(
            QStringLiteral("^控制器:(\\d+) 设备事件:(\\S+) 编码:(\\S+) 类型:\\S* 备注:(.*)$"));
        const QRegularExpressionMatch match = content.match(row.second);
        const int controller = CAlarmSite::SerialControllerId;
        const QString code = QStringLiteral("%1%2%3%4")
                                 .arg(controller, 2, 10, QLatin1Char('0'))
                                 .arg(loop, 2, 10, QLatin1Char('0'))
                                 .arg(address, 5, 10, QLatin1Char('0'))
                                 .arg(DeviceType, 3, 10, QLatin1Char('0'));
        const QString note = QStringLiteral("控制器%1 回路%2 地址%3(未定义)").arg(controller).arg(loop).arg(address);
        return row.first == FireAction && match.hasMatch() && match.captured(1).toInt() == controller
               && match.captured(2) == FireAction && match.captured(3) == code
               && (match.captured(4) == note || match.captured(4).isEmpty());
    }

    QString diagnostics() { return m_site.diagnostics(); }

private:
    bool loginLink()
    {
        QObject::connect(&m_link, &CClientSocket::receiveServerData, [&](const QVariant &data) {
            // Device events only: the link's own events carry no code.
            const QString code = CEvent::fromVariant(data).m_strDeviceCode;
            if (!code.isEmpty()) {
                m_seen.insert(code);
                m_received.append(code);
            }
        });
        // The link connects when the login asks, as the client's login does.
        // A fresh client: no session of its own to log in again at the connection.
        loginState = 0;
        m_link.connectToServer(QStringLiteral("127.0.0.1"), SystemPorts::clientProtocol);
        if (!waitFor([&] { return m_link.isConnected(); }))
            return false;
        UserInfo user;
        user.m_strUserName = QStringLiteral("watch");
        user.m_strPassword = QStringLiteral("pw");
        m_link.sendMessage(QStringLiteral("Login"), QVariant::fromValue(user));
        return waitFor([] { return loginState == 1; });
    }

    // The run log's rows of device events, of whatever kind they were filed as.
    QList<QPair<QString, QString>> deviceRows() const
    {
        QList<QPair<QString, QString>> rows;
        for (const auto &row : m_site.runLog()) {
            if (row.first == FireAction || row.second.contains(QStringLiteral("设备事件:")))
                rows.append(row);
        }
        return rows;
    }

    int alarmRows() const { return int(m_site.runLogActions().count(FireAction)); }

    CFakeSerialController m_controller;
    CAlarmSite m_site;
    CClientSocket m_link{nullptr, QStringLiteral("127.0.0.1"), SystemPorts::clientProtocol};
    QSet<QString> m_seen;
    QStringList m_received;
    int m_burstStart = 0;
    int m_firstRows = 0;
    int m_firstDeviceRows = 0;
};

} // namespace

int main(int argc, char **argv)
{
    size = Sizes{BenchRun(argc, argv)};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const Figures baseline =
        bareTransport({alarmFrame(singlePlace(0))}, size.singleAlarms);
    QList<QByteArray> burstFrames;
    for (int index = 0; index < size.burstAlarms; ++index)
        burstFrames << alarmFrame(burstPlace(index));
    const Figures bareBurst = bareTransport(burstFrames, BareBurstRounds);

    AlarmPathBench bench;
    if (!bench.start()) {
        std::fprintf(stderr, "the site did not start:\n%s\n", qPrintable(bench.diagnostics()));
        return 1;
    }
    Figures toClient;
    Figures toRunLog;
    bench.singles(toClient, toRunLog);
    if (toClient.ms.size() < size.singleAlarms || toRunLog.ms.size() < size.runLogSamples) {
        std::fprintf(stderr, "only %d of %d single alarms arrived (%d of %d run-log rows):\n%s\n",
                     int(toClient.ms.size()), size.singleAlarms, int(toRunLog.ms.size()), size.runLogSamples,
                     qPrintable(bench.diagnostics()));
        return 1;
    }
    double burstToClient = 0;
    double burstToRunLog = 0;
    bench.burst(burstToClient, burstToRunLog);

    std::printf("Alarm path: real server and client, serial controller on a pty (%s)\n", BenchTiming::buildKind());
    printLatency("single alarm, frame to client acknowledgement", toClient, baseline);
    std::printf("%-44s p50 target: under %.0f ms\n", "", SingleTargetMs);
    printLatency("single alarm, frame to run-log row", toRunLog, baseline);
    const QByteArray burstTitle = QStringLiteral("burst of %1 alarms, until the last").arg(size.burstAlarms).toUtf8();
    std::printf("%-44s to client %8.1f ms (target: under %.0f s)   (bare transport of the %d frames at once: p50 "
                "%.2f ms)\n",
                burstTitle.constData(), burstToClient, BurstTargetMs / 1000, size.burstAlarms, bareBurst.percentile(0.5));
    std::printf("%-44s to run log %7.1f ms, %.1f ms after the client (target: within %.0f s after: the client's "
                "5 s write period, wherever the burst falls in it, and %.0f s for the write)\n",
                "", burstToRunLog, burstToRunLog - burstToClient, RunLogTargetMs / 1000, RunLogWriteMs / 1000);
    std::fflush(stdout);

    BenchChecks checks;
    checks.expectEqual(baseline.ms.size(), size.singleAlarms, QStringLiteral("bare single frames through"));
    checks.expectEqual(bareBurst.ms.size(), BareBurstRounds, QStringLiteral("bare bursts through"));
    checks.expect(burstToClient >= 0, QStringLiteral("the burst did not reach the client"));
    checks.expect(burstToRunLog >= 0, QStringLiteral("the burst did not reach the run log"));
    bench.check(checks);
    checks.expectAtMost(toClient.percentile(0.5), SingleTargetMs,
                        QStringLiteral("single alarm, frame to client acknowledgement, p50 ms"));
    checks.expectAtMost(burstToClient, BurstTargetMs, QStringLiteral("burst, last alarm to client, ms"));
    checks.expectAtMost(burstToRunLog - burstToClient, RunLogTargetMs,
                        QStringLiteral("burst, last run-log row after the client, ms"));
    if (!checks.passed())
        std::fprintf(stderr, "%s\n", qPrintable(bench.diagnostics()));
    return checks.exitCode();
}
