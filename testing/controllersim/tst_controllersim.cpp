#include "CEvent.h"
#include "CEventCatalog.h"
#include "CPanelManager.h"
#include "CUdpControllerPort.h"
#include "CSimulatorProcess.h"
#include "ControllerCommValue.h"
#include "ControllerLinkInfo.h"
#include "ServerControllerFrames.h"

#include <QSet>
#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>

#include <algorithm>

// The controller simulator as a person runs it: the program started with its
// command line, its commands typed on standard input, and at the far end the
// server's own controller links with the shipped event catalogue and a short
// silence limit.
class TestControllerSim : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void usage_data();
    void usage();
    void badArguments_data();
    void badArguments();
    void linkStaysNormalWhileTalking_data();
    void linkStaysNormalWhileTalking();
    void eventsReachTheServer_data();
    void eventsReachTheServer();
    void serverResetIsReported();
    void codesAloneAreDistinctDevices_data();
    void codesAloneAreDistinctDevices();
    void serverTimeSyncIsReported();
    void korFramesFedQuicklyAllReachTheServer();
    void acknowledgementsNameTheirOwnEvent_data();
    void acknowledgementsNameTheirOwnEvent();
    void countStartsWithTheStartReportAndEventsAreResentUntilAcknowledged();
    void fullWindowHoldsHeartbeatsAndNewEventsBack();
    void restartStartsTheCountAfresh_data();
    void restartStartsTheCountAfresh();
    void stillActiveIsReportedAgainAfterAReset();
    void networkMembersReportUnderTheirOwnNumbers();

private:
    // Starts the simulator of the series linked to the server's link manager.
    bool startLinked(const QString &series, quint8 id, const QStringList &extra = QStringList());
    // Events of the link manager with this event code, oldest first.
    QList<CEvent> events(qint32 eventCode) const;
    QList<qint32> linkStates() const;
    // A server that never answers unless told: the simulator's datagrams
    // come to its socket, it acknowledges by hand.
    bool startUnanswered(quint8 id, const QStringList &extra);
    int acknowledgeStartReport();
    void gatherDatagrams();
    void acknowledge(quint8 sequence);
    QSet<int> sequencesOf(quint8 code) const;

    QScopedPointer<CEventCatalog> m_catalog;
    QScopedPointer<CPanelManager> m_manager;
    QScopedPointer<QSignalSpy> m_events;
    QTimer m_supervision;
    CSimulatorProcess m_sim;
    QScopedPointer<QUdpSocket> m_rawServer;
    quint16 m_simPort = 0;
    QList<QByteArray> m_datagrams;
};

namespace {
const qint32 kLinkEvent = 17;
const qint32 kFire = 2;
const qint32 kReset = 11;
const quint8 kStartReport = 12;
const quint8 kBeatCode = 1;
// A message's code, controller and sequence byte, after 7E 01, the two
// address bytes and LEN.
const int kCodeAt = 5;
const int kPanelAt = 6;
const int kSequenceAt = 7;
const int kSilenceLimitSecs = 3;
// For the test of the silence itself: heartbeats four times a second
// against a shorter limit, still far apart from each other.
const int kShortSilenceLimitSecs = 2;
const char *const kShortBeat = "0.25";
} // namespace

void TestControllerSim::initTestCase()
{
    QVERIFY2(QFile::exists(CSimulatorProcess::program()), qPrintable(CSimulatorProcess::program()));
    m_catalog.reset(new CEventCatalog(QStringLiteral(ZYN_APP_DIR)));
    QVERIFY(m_catalog->byCode.contains(kFire));
    eventCatalog = m_catalog.data();
    CPanelManager::setDefaultSilenceLimitSecs(kSilenceLimitSecs);
}

void TestControllerSim::cleanupTestCase()
{
    eventCatalog = nullptr;
}

void TestControllerSim::cleanup()
{
    CPanelManager::setDefaultSilenceLimitSecs(kSilenceLimitSecs);
    m_supervision.stop();
    m_supervision.disconnect();
    m_sim.stop();
    m_rawServer.reset();
    m_datagrams.clear();
    m_events.reset();
    m_manager.reset();
}

QList<CEvent> TestControllerSim::events(qint32 eventCode) const
{
    QList<CEvent> found;
    for (const QList<QVariant> &arguments : qAsConst(*m_events)) {
        const CEvent event = CEvent::fromVariant(arguments.at(0));
        if (event.eventCode == eventCode)
            found.append(event);
    }
    return found;
}

QList<qint32> TestControllerSim::linkStates() const
{
    QList<qint32> states;
    for (const CEvent &event : events(kLinkEvent)) {
        // Only the supervision's verdicts name the link's model.
        if (!event.source.isEmpty())
            states.append(event.eventProperty);
    }
    return states;
}

bool TestControllerSim::startLinked(const QString &series, quint8 id, const QStringList &extra)
{
    m_manager.reset(new CPanelManager);
    m_manager->setSettleMs(0);
    m_events.reset(new QSignalSpy(m_manager.data(), &CPanelManager::sendEvent));
    auto *info = new ControllerLinkInfo;
    info->m_nControllerId = id;
    info->m_strName = QStringLiteral("simulated");
    QStringList arguments{QStringLiteral("--series"), series, QStringLiteral("--id"), QString::number(id)};
    if (!extra.contains(QStringLiteral("--beat")))
        arguments << QStringLiteral("--beat") << QStringLiteral("1");
    if (series == QLatin1String("orvx")) {
        // A free port for the simulator; the server's controller port is
        // any free one too.
        const quint16 simPort = CSimulatorProcess::freeUdpPort();
        if (simPort == 0)
            return false;
        OrvxLinkSettings settings;
        settings.localPort = 0;
        settings.controllerPort = simPort;
        settings.beaconTarget = QHostAddress::LocalHost;
        settings.beaconPort = simPort;
        settings.ackDelayMs = 0;
        settings.beaconIntervalMs = 300;
        m_manager->setOrvxSettings(settings);
        info->m_nType = 240;
        info->m_strCommValue = ControllerCommValue::network(QStringLiteral("127.0.0.1"));
        m_manager->createLink(info);
        arguments << QStringLiteral("--port") << QString::number(simPort) << QStringLiteral("--server-port")
                  << QString::number(m_manager->udpPort()->localPort());
        m_sim.start(arguments + extra);
        if (!m_sim.waitForOutput("give the server this address: 127.0.0.1\n"))
            return false;
    } else {
        m_sim.start(arguments + extra);
        if (!m_sim.waitForOutput("type /dev/"))
            return false;
        const QByteArray &output = m_sim.output();
        const int start = output.indexOf("type /dev/") + 5;
        const QString path = QString::fromUtf8(output.mid(start, output.indexOf(' ', start) - start));
        info->m_nType = 250;
        info->m_strCommValue = path;
        m_manager->createLink(info);
        if (!m_manager->startController(id))
            return false;
    }
    // The server's supervision pass, more often than its 5 s so the short
    // silence limit is judged in time; passes under 1 s apart are not judged.
    connect(&m_supervision, &QTimer::timeout, m_manager.data(), &CPanelManager::checkCommunication);
    m_supervision.start(1100);
    return true;
}

void TestControllerSim::usage_data()
{
    QTest::addColumn<QString>("option");
    QTest::newRow("short") << QStringLiteral("-h");
    QTest::newRow("long") << QStringLiteral("--help");
}

void TestControllerSim::usage()
{
    QFETCH(QString, option);
    m_sim.start({option});
    QVERIFY(m_sim.process().waitForFinished(10000));
    QCOMPARE(m_sim.process().exitCode(), 0);
    const QString text = QString::fromUtf8(m_sim.process().readAllStandardOutput());
    QVERIFY2(text.startsWith(QLatin1String("Usage: zyn_controller_sim")), qPrintable(text));
    for (const char *part : {"--series", "--id", "--members", "controller N", "--address", "--server-port", "--beat", "--resend",
                             "CODE [LOOP ADDRESS]", "fault-restore",
                             "reset", "quiet", "resume", "wait SECONDS",
                             "LOOP/ADDRESS", "fire 1/5", "Network/HeartbeatAddress=127.0.0.1", "8090"})
        QVERIFY2(text.contains(QLatin1String(part)), part);
}

void TestControllerSim::badArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("reason");
    // The old demo controller's time limit is no command.
    QTest::newRow("bare number") << QStringList{QStringLiteral("300")} << QStringLiteral("unknown command \"300\"");
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--colour")} << QStringLiteral("colour");
    QTest::newRow("unknown series") << QStringList{QStringLiteral("--series"), QStringLiteral("vex")}
                                    << QStringLiteral("unknown series");
    QTest::newRow("id 0") << QStringList{QStringLiteral("--id"), QStringLiteral("0")} << QStringLiteral("1 to 255");
    QTest::newRow("id 256") << QStringList{QStringLiteral("-i"), QStringLiteral("256")} << QStringLiteral("1 to 255");
    QTest::newRow("port on a serial controller")
        << QStringList{QStringLiteral("--series"), QStringLiteral("kor"), QStringLiteral("--port"), QStringLiteral("9001")}
        << QStringLiteral("orvx series only");
    QTest::newRow("address no address") << QStringList{QStringLiteral("--address"), QStringLiteral("here")}
                                        << QStringLiteral("no IPv4 address");
    QTest::newRow("beat 0") << QStringList{QStringLiteral("--beat"), QStringLiteral("0")} << QStringLiteral("--beat");
    QTest::newRow("beat under a tenth") << QStringList{QStringLiteral("--beat"), QStringLiteral("0.05")}
                                        << QStringLiteral("0.1 to 60");
    QTest::newRow("beat past a minute") << QStringList{QStringLiteral("--beat"), QStringLiteral("60.5")}
                                        << QStringLiteral("0.1 to 60");
    QTest::newRow("resend 0") << QStringList{QStringLiteral("--resend"), QStringLiteral("0")} << QStringLiteral("--resend");
    QTest::newRow("resend on a serial controller")
        << QStringList{QStringLiteral("--series"), QStringLiteral("kor"), QStringLiteral("--resend"), QStringLiteral("1")}
        << QStringLiteral("orvx series only");
    QTest::newRow("short code") << QStringList{QStringLiteral("fire 123")} << QStringLiteral("10 digits");
    QTest::newRow("kor code in orvx") << QStringList{QStringLiteral("fire 000002003023")} << QStringLiteral("10 digits");
    QTest::newRow("group too large")
        << QStringList{QStringLiteral("--series"), QStringLiteral("kor"), QStringLiteral("fire 000002300023")}
        << QStringLiteral("\"300\"");
    QTest::newRow("wait without time") << QStringList{QStringLiteral("wait")} << QStringLiteral("wait takes");
    QTest::newRow("member out of range") << QStringList{QStringLiteral("--members"), QStringLiteral("2,300")}
                                         << QStringLiteral("--members takes");
    QTest::newRow("member twice") << QStringList{QStringLiteral("--members"), QStringLiteral("1")}
                                  << QStringLiteral("twice");
    QTest::newRow("orvx request of a zone past a line number")
        << QStringList{QStringLiteral("request 9900000101")} << QStringLiteral("below 65536");
}

void TestControllerSim::badArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, reason);
    m_sim.start(arguments);
    QVERIFY(m_sim.process().waitForFinished(10000));
    QCOMPARE(m_sim.process().exitCode(), 2);
    const QString error = QString::fromUtf8(m_sim.process().readAllStandardError());
    QVERIFY2(error.contains(reason), qPrintable(error));
    QVERIFY2(error.contains(QLatin1String("--help")), qPrintable(error));
    // Refused before any link was made.
    QVERIFY(m_sim.process().readAllStandardOutput().isEmpty());
}

void TestControllerSim::linkStaysNormalWhileTalking_data()
{
    QTest::addColumn<QString>("series");
    QTest::newRow("orvx") << QStringLiteral("orvx");
    QTest::newRow("kor") << QStringLiteral("kor");
}

void TestControllerSim::linkStaysNormalWhileTalking()
{
    QFETCH(QString, series);
    CPanelManager::setDefaultSilenceLimitSecs(kShortSilenceLimitSecs);
    QVERIFY(startLinked(series, 7, {QStringLiteral("--beat"), QString::fromLatin1(kShortBeat)}));
    QVERIFY2(m_sim.waitForOutput("the server answers: the link is up"), m_sim.output().constData());
    // A link opened before its controller was heard is told unknown first.
    QTRY_VERIFY_WITH_TIMEOUT(!linkStates().isEmpty() && linkStates().last() == 0, 10000);
    const int heard = linkStates().size() - 1;
    QVERIFY(linkStates().mid(0, heard) == QList<qint32>{} || linkStates().mid(0, heard) == QList<qint32>{2});
    // Heartbeats alone keep the link normal past the silence limit, twice
    // over, across several supervision passes: a silence is judged in whole
    // seconds of the clock, so a link may time out up to a second past its
    // limit.
    QTest::qWait(2 * (kShortSilenceLimitSecs + 1) * 1000);
    QCOMPARE(linkStates().mid(heard), QList<qint32>{0});

    m_sim.type("quiet");
    QTRY_COMPARE_WITH_TIMEOUT(linkStates().mid(heard), (QList<qint32>{0, 1}), 15000);
    m_sim.type("resume");
    QTRY_COMPARE_WITH_TIMEOUT(linkStates().mid(heard), (QList<qint32>{0, 1, 0}), 15000);
}

void TestControllerSim::eventsReachTheServer_data()
{
    QTest::addColumn<QString>("series");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<qint32>("eventCode");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("loop");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("deviceType");
    QTest::newRow("orvx fire") << QStringLiteral("orvx") << QByteArray("fire 0102030405") << kFire
                               << QStringLiteral("0102030405") << 10203 << 4 * 256 + 5 << 5;
    QTest::newRow("orvx fault with loop and address") << QStringLiteral("orvx") << QByteArray("fault 9900000123 2 35")
                                                      << 7 << QStringLiteral("9900000123") << 2 << 35 << 23;
    // The UDP series reports these for the device's zone, as line events.
    QTest::newRow("orvx request names the zone") << QStringLiteral("orvx") << QByteArray("request 0102030405") << 34
                                                 << QString() << 10203 << 0 << 0;
    QTest::newRow("orvx supervise-restore names the zone")
        << QStringLiteral("orvx") << QByteArray("supervise-restore 0000020301") << 33 << QString() << 2 << 0 << 0;
    QTest::newRow("kor request names the device") << QStringLiteral("kor") << QByteArray("request 000002003023")
                                                  << 34 << QStringLiteral("000002003023") << 2 << 3 * 256 + 23 << 23;
    QTest::newRow("kor fire") << QStringLiteral("kor") << QByteArray("fire 000002003023") << kFire
                              << QStringLiteral("000002003023") << 2 << 3 * 256 + 23 << 23;
    QTest::newRow("kor fault restore, wide groups") << QStringLiteral("kor")
                                                    << QByteArray("fault-restore 990001255200 3 300") << 9
                                                    << QStringLiteral("990001255200") << 3 << 300 << 200;
}

void TestControllerSim::eventsReachTheServer()
{
    QFETCH(QString, series);
    QFETCH(QByteArray, command);
    QFETCH(qint32, eventCode);
    QFETCH(QString, code);
    QFETCH(int, loop);
    QFETCH(int, address);
    QFETCH(int, deviceType);
    QVERIFY(startLinked(series, 9));
    QVERIFY2(m_sim.waitForOutput("the server answers: the link is up"), m_sim.output().constData());
    m_sim.type(command);
    QTRY_COMPARE_WITH_TIMEOUT(events(eventCode).size(), 1, 10000);
    const CEvent event = events(eventCode).first();
    QCOMPARE(int(event.panelId), 9);
    QCOMPARE(event.code, code);
    QCOMPARE(event.loop, loop);
    QCOMPARE(event.address, address);
    QCOMPARE(event.deviceType, deviceType);
    QVERIFY2(QDateTime::fromString(event.time, QStringLiteral("yyyy-MM-dd hh:mm:ss")).isValid(), qPrintable(event.time));
    // Heartbeats never show as events: they only move the link's count.
    for (const CEvent &beat : events(1)) {
        QVERIFY(beat.beat);
        QVERIFY(!eventCatalog->contains(beat));
    }
    QVERIFY2(m_sim.waitForOutput("the server acknowledged " + command.left(command.indexOf(' '))),
             m_sim.output().constData());
}

void TestControllerSim::serverResetIsReported()
{
    QVERIFY(startLinked(QStringLiteral("orvx"), 5));
    QVERIFY2(m_sim.waitForOutput("the server answers: the link is up"), m_sim.output().constData());
    // The reset a client asks for in mode 2.
    m_manager->slotHandleCommandData(QByteArray("\x94\x00\xFB", 3));
    QVERIFY2(m_sim.waitForOutput("server command 复位"), m_sim.output().constData());
    QTRY_COMPARE_WITH_TIMEOUT(events(kReset).size(), 1, 10000);
    QCOMPARE(int(events(kReset).first().panelId), 5);
    // The beacon, every 300 ms here, is told once and is no command.
    QVERIFY2(m_sim.waitForOutput("the server announces itself at"), m_sim.output().constData());
    QTest::qWait(1000);
    m_sim.gatherOutput();
    QCOMPARE(m_sim.output().count("the server announces itself at"), 1);
    QVERIFY2(!m_sim.output().contains("command ff"), m_sim.output().constData());

    // A quiet controller neither answers nor reports.
    m_sim.type("quiet");
    QVERIFY(m_sim.waitForOutput("quiet: no heartbeats"));
    m_sim.type("fire 0102030405");
    QVERIFY(m_sim.waitForOutput("not sent"));
    m_manager->slotHandleCommandData(QByteArray("\x94\x00\xFB", 3));
    QVERIFY(!QTest::qWaitFor([&] { return events(kReset).size() > 1 || !events(kFire).isEmpty(); }, 1500));
}

// Devices named by their codes alone, as a commissioning engineer tries a
// site: every code is a device of its own at the server, which keys devices
// by loop and address, whatever the codes share.
void TestControllerSim::codesAloneAreDistinctDevices_data()
{
    QTest::addColumn<QString>("series");
    QTest::addColumn<QStringList>("codes");
    QTest::newRow("orvx, one zone-local number in three zones")
        << QStringLiteral("orvx")
        << QStringList{QStringLiteral("0000010101"), QStringLiteral("0000020101"), QStringLiteral("0000030101")};
    QTest::newRow("orvx, one zone and number, two types")
        << QStringLiteral("orvx") << QStringList{QStringLiteral("0000010101"), QStringLiteral("0000010102")};
    QTest::newRow("kor, zones and numbers")
        << QStringLiteral("kor")
        << QStringList{QStringLiteral("000001003023"), QStringLiteral("000002003023"), QStringLiteral("000001004023")};
}

void TestControllerSim::codesAloneAreDistinctDevices()
{
    QFETCH(QString, series);
    QFETCH(QStringList, codes);
    QVERIFY(startLinked(series, 4));
    QVERIFY2(m_sim.waitForOutput("the server answers: the link is up"), m_sim.output().constData());
    for (const QString &code : codes)
        m_sim.type(QStringLiteral("fire %1").arg(code).toUtf8());
    QTRY_COMPARE_WITH_TIMEOUT(events(kFire).size(), codes.size(), 10000);
    QSet<QPair<int, int>> places;
    QStringList reported;
    for (const CEvent &event : events(kFire)) {
        places.insert({event.loop, event.address});
        reported.append(event.code);
    }
    QCOMPARE(reported, codes);
    QCOMPARE(places.size(), codes.size());
}

// The server's 对时 (mode 2) is answered with 控制器对时 by every controller
// of the network, as the client's "控制器对时成功" waits for.
void TestControllerSim::serverTimeSyncIsReported()
{
    const qint32 timeSet = 40;
    QVERIFY(startLinked(QStringLiteral("orvx"), 5, {QStringLiteral("--members"), QStringLiteral("6")}));
    QVERIFY2(m_sim.waitForOutput("the server answers: the link is up"), m_sim.output().constData());
    m_manager->slotHandleCommandData(QByteArray(1, char(0x95)));
    QVERIFY2(m_sim.waitForOutput("server command 对时"), m_sim.output().constData());
    QTRY_COMPARE_WITH_TIMEOUT(events(timeSet).size(), 2, 10000);
    QCOMPARE(int(events(timeSet).at(0).panelId), 5);
    QCOMPARE(int(events(timeSet).at(1).panelId), 6);
}

// Commands piped in faster than the serial port drains: every frame the
// simulator reports as sent reaches the server, whole.
void TestControllerSim::korFramesFedQuicklyAllReachTheServer()
{
    const qint32 kFault = 7;
    QVERIFY(startLinked(QStringLiteral("kor"), 4));
    QVERIFY2(m_sim.waitForOutput("the server answers: the link is up"), m_sim.output().constData());
    // Far more bytes than a pty holds; every device a code of its own.
    const int count = 1300;
    QByteArray lines;
    for (int i = 0; i < count; ++i)
        lines += "fault 0000" + QByteArray::number(i / 200 + 1).rightJustified(2, '0')
                 + QByteArray::number(i % 200 + 1).rightJustified(3, '0') + "023\n";
    m_sim.process().write(lines);
    QVERIFY(m_sim.process().waitForBytesWritten(10000));
    // A busy server: it reads nothing from the port for a while, and the
    // pty fills up.  The simulator must hold its frames until there is room.
    QTest::qSleep(1500);
    m_sim.waitForOutput([](const QByteArray &output) { return output.count("sent fault") >= count; }, 90000);
    QVERIFY2(m_sim.output().count("sent fault") == count, m_sim.output().right(1500).constData());
    QCOMPARE(m_sim.output().count("NOT sent whole"), 0);
    QTRY_COMPARE_WITH_TIMEOUT(events(kFault).size(), count, 60000);
}

void TestControllerSim::acknowledgementsNameTheirOwnEvent_data()
{
    QTest::addColumn<QString>("series");
    QTest::addColumn<QByteArray>("device");
    QTest::newRow("orvx") << QStringLiteral("orvx") << QByteArray("00000203");
    QTest::newRow("kor") << QStringLiteral("kor") << QByteArray("000002003");
}

// Each acknowledgement is told of the event it answers, however quickly
// the server answers: a serial acknowledgement carries no sequence byte.
void TestControllerSim::acknowledgementsNameTheirOwnEvent()
{
    QFETCH(QString, series);
    QFETCH(QByteArray, device);
    const QByteArray type = series == QLatin1String("kor") ? "023" : "01";
    QVERIFY(startLinked(series, 3));
    QVERIFY2(m_sim.waitForOutput("the server answers: the link is up"), m_sim.output().constData());
    const QList<QByteArray> commands{"fault " + device + type, "fault-restore " + device + type,
                                     "disable " + device + type, "enable " + device + type, "fire " + device + type};
    for (const QByteArray &command : commands) {
        m_sim.type(command);
        // One at a time: the acknowledgement of each comes before the next is sent.
        const QByteArray told = "the server acknowledged " + command.left(command.indexOf(' ')) + " (";
        QVERIFY2(m_sim.waitForOutput(told), m_sim.output().constData());
    }
    const QByteArray output = m_sim.output();
    // Besides the report that the controller started.
    QCOMPARE(output.count("the server acknowledged ") - output.count("the server acknowledged 控制器开机"),
             commands.size());
    int at = 0;
    for (const QByteArray &command : commands) {
        at = output.indexOf("the server acknowledged " + command.left(command.indexOf(' ')) + " (", at);
        QVERIFY2(at >= 0, output.constData());
    }
}

bool TestControllerSim::startUnanswered(quint8 id, const QStringList &extra)
{
    m_rawServer.reset(new QUdpSocket);
    m_simPort = CSimulatorProcess::freeUdpPort();
    if (!m_rawServer->bind(QHostAddress(QHostAddress::LocalHost)) || m_simPort == 0)
        return false;
    m_sim.start(QStringList{QStringLiteral("--series"), QStringLiteral("orvx"), QStringLiteral("--id"), QString::number(id),
                            QStringLiteral("--port"), QString::number(m_simPort), QStringLiteral("--server-port"),
                            QString::number(m_rawServer->localPort())}
                + extra);
    return m_sim.waitForOutput("give the server this address");
}

void TestControllerSim::gatherDatagrams()
{
    while (m_rawServer->hasPendingDatagrams()) {
        QByteArray datagram(int(m_rawServer->pendingDatagramSize()), '\0');
        m_rawServer->readDatagram(datagram.data(), datagram.size());
        m_datagrams.append(datagram);
    }
}

// The server's acknowledgement of one message: "B", a free byte, its sequence byte.
void TestControllerSim::acknowledge(quint8 sequence)
{
    QByteArray data(2, '\0');
    data[1] = char(sequence);
    m_rawServer->writeDatagram(ServerControllerFrames::frame('B', data), QHostAddress(QHostAddress::LocalHost), m_simPort);
}

// The server's acknowledgement of the simulator's first report of its start;
// returns the report's place.
int TestControllerSim::acknowledgeStartReport()
{
    if (!QTest::qWaitFor([&] { return gatherDatagrams(), !sequencesOf(kStartReport).isEmpty(); }, 5000))
        return -1;
    const int place = *sequencesOf(kStartReport).cbegin();
    acknowledge(quint8(place));
    if (!m_sim.waitForOutput("the server acknowledged 控制器开机"))
        return -1;
    return place;
}

QSet<int> TestControllerSim::sequencesOf(quint8 code) const
{
    QSet<int> sequences;
    for (const QByteArray &datagram : m_datagrams) {
        if (datagram.size() > kSequenceAt && quint8(datagram.at(kCodeAt)) == code)
            sequences.insert(quint8(datagram.at(kSequenceAt)));
    }
    return sequences;
}

// The first message of the count is the controller's report that it
// started; it goes again alone, the same bytes each time, until the server
// acknowledges it: nothing new is numbered meanwhile, heartbeats included.
// Then every event is sent again until acknowledged, however long that takes.
void TestControllerSim::countStartsWithTheStartReportAndEventsAreResentUntilAcknowledged()
{
    QVERIFY(startUnanswered(6, {QStringLiteral("--beat"), QStringLiteral("0.1"), QStringLiteral("--resend"),
                                QStringLiteral("0.2")}));
    QTRY_VERIFY_WITH_TIMEOUT((gatherDatagrams(), !m_datagrams.isEmpty()), 5000);
    const QByteArray report = m_datagrams.first();
    QCOMPARE(int(quint8(report.at(kCodeAt))), int(kStartReport));
    QCOMPARE(int(quint8(report.at(kPanelAt))), 6);
    m_sim.type("fire 0000030401");
    QVERIFY2(m_sim.waitForOutput("the server has not acknowledged the report of the start: fire"),
             m_sim.output().constData());
    QTRY_VERIFY_WITH_TIMEOUT((gatherDatagrams(), m_datagrams.count(report) >= 6), 20000);
    QCOMPARE(m_datagrams.count(report), m_datagrams.size());
    QVERIFY2(m_sim.output().contains("no heartbeat: the server has not acknowledged the report of the start"),
             m_sim.output().constData());

    acknowledge(quint8(report.at(kSequenceAt)));
    QVERIFY2(m_sim.waitForOutput("sent fire"), m_sim.output().constData());
    const auto sentOf = [&](quint8 code) {
        for (const QByteArray &datagram : qAsConst(m_datagrams)) {
            if (quint8(datagram.at(kCodeAt)) == code)
                return datagram;
        }
        return QByteArray();
    };
    QTRY_VERIFY_WITH_TIMEOUT((gatherDatagrams(), m_datagrams.count(sentOf(kFire)) >= 6), 20000);
    const QByteArray fire = sentOf(kFire);
    // The same bytes each time, at the place after the report: the server knows the copies by them.
    QCOMPARE(sequencesOf(kFire).size(), 1);
    const quint8 fireSequence = quint8(fire.at(kSequenceAt));
    QCOMPARE(int(fireSequence), int(quint8(report.at(kSequenceAt) + 1)));
    QVERIFY2(!m_sim.output().contains("given up"), m_sim.output().constData());
    // The acknowledged report goes no more.
    const int reportsSent = m_datagrams.count(report);
    QVERIFY(!QTest::qWaitFor([&] { return gatherDatagrams(), m_datagrams.count(report) > reportsSent + 1; }, 600));

    acknowledge(fireSequence);
    QVERIFY2(m_sim.waitForOutput("the server acknowledged fire"), m_sim.output().constData());
    gatherDatagrams();
    const int firesSent = m_datagrams.count(fire);
    QVERIFY(!QTest::qWaitFor([&] { return gatherDatagrams(), m_datagrams.count(fire) > firesSent + 1; }, 600));
}

// While the server acknowledges nothing, the count goes no further than
// the window allows past the oldest message it owes: no heartbeat and no new
// event; once that message is acknowledged both go on.
void TestControllerSim::fullWindowHoldsHeartbeatsAndNewEventsBack()
{
    QVERIFY(startUnanswered(7, {QStringLiteral("--beat"), QStringLiteral("0.1"), QStringLiteral("--resend"),
                                QStringLiteral("30")}));
    const int report = acknowledgeStartReport();
    QVERIFY2(report >= 0, m_sim.output().constData());
    const int oldest = (report + 1) & 0xFF;
    QVERIFY2(m_sim.waitForOutput("no heartbeat: the server has not acknowledged what came", 30000),
             m_sim.output().constData());
    gatherDatagrams();
    const QSet<int> places = sequencesOf(kBeatCode);
    QVERIFY(places.contains(oldest));
    for (int place : qAsConst(places))
        QVERIFY2(((place - oldest) & 0xFF) < 64, qPrintable(QString::number(place)));
    QCOMPARE(places.size(), 64);
    m_sim.type("fire 0000030401");
    QVERIFY2(m_sim.waitForOutput("waits its turn"), m_sim.output().constData());
    QVERIFY(!QTest::qWaitFor([&] { return gatherDatagrams(), !sequencesOf(kFire).isEmpty(); }, 500));

    acknowledge(quint8(oldest));
    QTRY_VERIFY_WITH_TIMEOUT((gatherDatagrams(), sequencesOf(kFire).size() == 1), 5000);
    QCOMPARE(*sequencesOf(kFire).cbegin(), (oldest + 64) & 0xFF);
}

void TestControllerSim::restartStartsTheCountAfresh_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<int>("firstCode");
    QTest::newRow("reported") << QByteArray("restart") << int(kStartReport);
    QTest::newRow("unreported") << QByteArray("restart-unreported") << int(kBeatCode);
}

// A restart forgets what was on its way and numbers from the beginning
// again: its first message the report that it started, or a heartbeat.
void TestControllerSim::restartStartsTheCountAfresh()
{
    QFETCH(QByteArray, command);
    QFETCH(int, firstCode);
    QVERIFY(startUnanswered(4, {QStringLiteral("--beat"), QStringLiteral("60"), QStringLiteral("--resend"),
                                QStringLiteral("0.2")}));
    QVERIFY2(acknowledgeStartReport() >= 0, m_sim.output().constData());
    m_sim.type("fire 0000030401");
    QTRY_VERIFY_WITH_TIMEOUT((gatherDatagrams(), sequencesOf(kFire).size() == 1), 5000);
    gatherDatagrams();
    const int before = m_datagrams.size();
    m_sim.type(command);
    QVERIFY2(m_sim.waitForOutput("restarted: the count starts afresh"), m_sim.output().constData());
    gatherDatagrams();
    const int firesBefore = int(std::count_if(m_datagrams.cbegin(), m_datagrams.cend(),
                                              [](const QByteArray &datagram) { return quint8(datagram.at(kCodeAt)) == kFire; }));
    // The first message of the new count, at its first place.
    const auto firstOfTheNewCount = [&]() {
        gatherDatagrams();
        for (int index = before; index < m_datagrams.size(); ++index) {
            if (quint8(m_datagrams.at(index).at(kCodeAt)) != kFire)
                return m_datagrams.at(index);
        }
        return QByteArray();
    };
    QTRY_VERIFY_WITH_TIMEOUT(!firstOfTheNewCount().isEmpty(), 5000);
    QCOMPARE(int(quint8(firstOfTheNewCount().at(kCodeAt))), firstCode);
    QCOMPARE(int(quint8(firstOfTheNewCount().at(kSequenceAt))), 1);
    // A reported start holds every new message back until it is acknowledged.
    if (firstCode == kStartReport) {
        // Its start number follows the time: one more than the run's first
        // report, which took the clock's seconds modulo 65536.
        const auto startNumberOf = [](const QByteArray &report) {
            return quint16(quint8(report.at(14)) * 256 + quint8(report.at(15)));
        };
        const auto firstReport = std::find_if(m_datagrams.cbegin(), m_datagrams.cbegin() + before,
                                              [](const QByteArray &datagram) {
                                                  return quint8(datagram.at(kCodeAt)) == kStartReport;
                                              });
        QVERIFY(firstReport != m_datagrams.cbegin() + before);
        const quint16 first = startNumberOf(*firstReport);
        QVERIFY(quint16(QDateTime::currentSecsSinceEpoch() - first) < 600);
        QCOMPARE(startNumberOf(firstOfTheNewCount()), quint16(first + 1));
        m_sim.type("fire 0000030402");
        QVERIFY2(m_sim.waitForOutput("the server has not acknowledged the report of the start: fire"),
                 m_sim.output().constData());
    }
    // The fire was forgotten: it goes no more (it went every 0.2 s before).
    const auto fires = [&]() {
        gatherDatagrams();
        return int(std::count_if(m_datagrams.cbegin(), m_datagrams.cend(),
                                 [](const QByteArray &datagram) { return quint8(datagram.at(kCodeAt)) == kFire; }));
    };
    QVERIFY(!QTest::qWaitFor([&] { return fires() > firesBefore + 1; }, 1200));
}

// What a reset does not end (a fault, a disablement) the controller
// reports again after its reset; a fire and a restored fault stay ended.
void TestControllerSim::stillActiveIsReportedAgainAfterAReset()
{
    const qint32 kFault = 7;
    const qint32 kDisable = 8;
    QVERIFY(startLinked(QStringLiteral("orvx"), 2));
    QVERIFY2(m_sim.waitForOutput("the server answers: the link is up"), m_sim.output().constData());
    for (const char *line : {"fault 0000020301", "disable 0000020401", "fire 0000020501", "fault 0000020601",
                             "fault-restore 0000020601"})
        m_sim.type(line);
    QTRY_COMPARE_WITH_TIMEOUT(events(9).size(), 1, 10000);
    m_sim.type("reset");
    QTRY_COMPARE_WITH_TIMEOUT(events(kReset).size(), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(events(kFault).size(), 3, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(events(kDisable).size(), 2, 10000);
    QCOMPARE(events(kFault).last().code, QStringLiteral("0000020301"));
    QCOMPARE(events(kDisable).last().code, QStringLiteral("0000020401"));
    QVERIFY(!QTest::qWaitFor([&] { return events(kFire).size() > 1 || events(kFault).size() > 3; }, 1500));
    m_sim.waitForOutput([](const QByteArray &output) { return output.count("still active after the reset") >= 2; },
                        5000);
    QCOMPARE(m_sim.output().count("still active after the reset"), 2);
}

// A controller network behind one link: the server's one row hears every
// member, each event under its own controller's number, and the server's
// reset is reported by each member.
void TestControllerSim::networkMembersReportUnderTheirOwnNumbers()
{
    QVERIFY(startLinked(QStringLiteral("orvx"), 1, {QStringLiteral("--members"), QStringLiteral("2")}));
    QVERIFY2(m_sim.waitForOutput("the server answers: the link is up"), m_sim.output().constData());
    m_sim.type("fire 0000010101");
    m_sim.type("controller 2");
    m_sim.type("fire 0000010101");
    QTRY_COMPARE_WITH_TIMEOUT(events(kFire).size(), 2, 10000);
    QCOMPARE(int(events(kFire).at(0).panelId), 1);
    QCOMPARE(int(events(kFire).at(1).panelId), 2);
    m_manager->slotHandleCommandData(QByteArray("\x94\x00\xFB", 3));
    QTRY_COMPARE_WITH_TIMEOUT(events(kReset).size(), 2, 10000);
    QCOMPARE(int(events(kReset).at(0).panelId), 1);
    QCOMPARE(int(events(kReset).at(1).panelId), 2);
}

QTEST_GUILESS_MAIN(TestControllerSim)
#include "tst_controllersim.moc"
