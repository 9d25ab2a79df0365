#include "CConfig.h"
#include "CDeviceAddress.h"
#include "CIOUDP.h"
#include "CRecordingMessageSink.h"
#include "CSimulatorProcess.h"
#include "CUdpDownloadText.h"
#include "ServerControllerFrames.h"

#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QUdpSocket>
#include <QtTest>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

// The controller simulator as the configuration tool's controller: the
// tool's own UDP link finds it by its heartbeat and downloads to it; a fire
// raised by loop and address then carries the code and the location text
// that the download gave the device, in the bytes that reach the server's
// port.
class TestControllerSimDownload : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void downloadedDeviceFiresWithItsCode_data();
    void downloadedDeviceFiresWithItsCode();
    void listsWhatItHoldsAndKeepsIt();
    void anotherControllersDefinitionsAreRefused();
    void networkTakesEachMembersDownload();
    void serialFrameIsSentOnlyOnceTheServerReadsIt();

private:
    bool start(const QString &series, const QStringList &extra = QStringList());
    bool acknowledgeStartReports(quint16 simPort, int reports);
    // The tool's download of the records, as its managers hand them over.
    void download(const QList<CDevice> &records);
    // The tool looks for a controller the simulator does not play.
    bool findsNoController(int controller);
    QByteArray serverDatagrams();

    CSimulatorProcess m_sim;
    QUdpSocket m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CIOUDP> m_tool;
};

namespace {
CDevice loopDevice(int controller, int address, const QString &zone, const QString &zoneLocal, int type,
                   const QString &description)
{
    CDevice device;
    device.m_uchRecordKind = 13;
    device.m_nControllerId = controller;
    device.m_uchLoopId = 1;
    device.m_uchOneCode = quint8(address);
    device.m_uchDevType = quint8(type);
    device.m_strCode = CDeviceAddress::downloadCode(zone, zoneLocal);
    device.m_strDescription = description;
    return device;
}

// The tool's waits, a tenth of its own; a search that must come back empty
// waits a fiftieth: 2 s for the answer of a simulator already running.
const double kTimeScale = 0.1;
// A controller's message: its code, then its controller and sequence byte.
const int kCodeAt = 5;
const int kSequenceAt = 7;
const quint8 kStartReportCode = 12;
const double kEmptySearchScale = 0.02;

CEvent toolEvent(int jobMode)
{
    CEvent event;
    event.m_nIoKey = 4;
    event.m_uchKind = 4;
    event.m_uchJobMode = quint8(jobMode);
    event.m_uchControllerId = 1;
    return event;
}
} // namespace

void TestControllerSimDownload::init()
{
    QVERIFY(m_server.bind(QHostAddress(QHostAddress::LocalHost), 0));
    m_dir = std::make_unique<QTemporaryDir>();
    CUdpLinkSettings settings;
    settings.heartbeatAddress = QHostAddress(QHostAddress::LocalHost);
    settings.localReplyPort = 0;
    settings.localFilePort = 0;
    settings.localChunkPort = 0;
    // A busy machine may take its time to start the simulator's answer.
    settings.heartbeatWaitMs = 100000;
    m_tool = std::make_unique<CIOUDP>(settings, m_dir->path());
    m_tool->setTimeScale(kTimeScale);
    m_tool->setAnswerWaitFloor(CSimulatorProcess::AnswerWaitFloorMs);
    CConfig::instance()->m_uchMode = 0;
}

void TestControllerSimDownload::cleanup()
{
    m_sim.stop();
    m_tool.reset();
    m_dir.reset();
    m_server.close();
}

bool TestControllerSimDownload::start(const QString &series, const QStringList &extra)
{
    QStringList arguments{QStringLiteral("--series"), series, QStringLiteral("--id"), QStringLiteral("1"),
                          QStringLiteral("--beat"), QStringLiteral("60")};
    arguments += extra;
    const bool orvx = series == QLatin1String("orvx");
    const quint16 simPort = orvx ? CSimulatorProcess::freeUdpPort() : 0;
    if (orvx) {
        if (simPort == 0)
            return false;
        arguments << QStringLiteral("--port") << QString::number(simPort) << QStringLiteral("--server-port")
                  << QString::number(m_server.localPort());
    }
    m_sim.start(arguments);
    if (!m_sim.waitForOutput("the configuration tool downloads to this controller at 127.0.0.1:8090"))
        return false;
    // Each controller of the network reports its start.
    const int members = extra.indexOf(QStringLiteral("--members"));
    const int reports = 1 + (members >= 0 && members + 1 < extra.size() ? extra.at(members + 1).split(',').size() : 0);
    return !orvx || acknowledgeStartReports(simPort, reports);
}

// As the server does: until the report of a start is acknowledged the
// controllers number nothing new, the next report included.
bool TestControllerSimDownload::acknowledgeStartReports(quint16 simPort, int reports)
{
    for (int report = 0; report < reports; ++report) {
        if (!QTest::qWaitFor([&] { return m_server.hasPendingDatagrams(); }, 5000))
            return false;
        const QByteArray datagram = m_server.receiveDatagram().data();
        if (datagram.size() <= kSequenceAt || quint8(datagram.at(kCodeAt)) != kStartReportCode)
            return false;
        QByteArray data(2, '\0');
        data[1] = datagram.at(kSequenceAt);
        m_server.writeDatagram(ServerControllerFrames::frame('B', data), QHostAddress(QHostAddress::LocalHost), simPort);
    }
    return m_sim.waitForOutput("the server acknowledged 控制器开机");
}

void TestControllerSimDownload::download(const QList<CDevice> &records)
{
    for (const CDevice &record : records) {
        m_tool->receiveData(QVariant::fromValue(record));
        m_tool->receiveEvent(QVariant::fromValue(toolEvent(0)));
    }
    m_tool->receiveEvent(QVariant::fromValue(toolEvent(5)));
}

bool TestControllerSimDownload::findsNoController(int controller)
{
    m_tool->setTimeScale(kEmptySearchScale);
    const bool found = m_tool->findController(controller);
    m_tool->setTimeScale(kTimeScale);
    return !found;
}

QByteArray TestControllerSimDownload::serverDatagrams()
{
    QByteArray all;
    while (m_server.hasPendingDatagrams())
        all += m_server.receiveDatagram().data();
    return all;
}

void TestControllerSimDownload::downloadedDeviceFiresWithItsCode_data()
{
    QTest::addColumn<QString>("series");
    QTest::addColumn<int>("type");
    QTest::newRow("orvx") << QStringLiteral("orvx") << 1;
    QTest::newRow("kor") << QStringLiteral("kor") << 23;
}

void TestControllerSimDownload::downloadedDeviceFiresWithItsCode()
{
    QFETCH(QString, series);
    QFETCH(int, type);
    const bool kor = series == QLatin1String("kor");
    const int family = kor ? CDeviceAddress::KorSeries : CDeviceAddress::OrvxSeries;
    CConfig::instance()->m_nControllerType = family;
    QVERIFY2(start(series), m_sim.output().constData());
    CRecordingMessageSink sink;
    // Address 6 is left undefined.
    download({loopDevice(1, 5, QStringLiteral("000002"), QStringLiteral("3"), type, QStringLiteral("二层机房"))});
    QTRY_COMPARE_WITH_TIMEOUT(sink.texts().size(), 1, 20000);
    QVERIFY2(sink.texts().first().startsWith(QStringLiteral("下载完成")), qPrintable(sink.texts().first()));
    QVERIFY2(m_sim.waitForOutput("it holds 1 device(s), 0 fire display panel(s), 0 bus-control key(s)"),
             m_sim.output().constData());

    // No server reads the KorSeries port here: its frames are told as not sent.
    const QByteArray sent = kor ? "): fire" : "sent fire";
    const CDeviceAddress device(family, 2, 3, type);
    m_sim.type("fire 1/5");
    QVERIFY2(m_sim.waitForOutput(sent + " (火警) of device " + device.layoutNumber().toLatin1()
                           + ", loop 1, address 5 as downloaded (\"二层机房\")"),
             m_sim.output().constData());
    m_sim.type("fire 1/6");
    const QByteArray zero(kor ? 12 : 10, '0');
    QVERIFY2(m_sim.waitForOutput(sent + " (火警) of device " + zero + ", loop 1, address 6, which the download did not define"),
             m_sim.output().constData());
    if (kor)
        return;
    // The location text in its 40-byte field, then the code bytes of the record.
    QTRY_VERIFY_WITH_TIMEOUT(m_server.hasPendingDatagrams(), 5000);
    QTest::qWait(200);
    const QByteArray received = serverDatagrams();
    const QByteArray text = QStringLiteral("二层机房").toUtf8().leftJustified(40, '\0');
    QVERIFY(received.contains(text + device.reportedBytes()));
    QVERIFY(received.contains(QByteArray(40, '\0') + QByteArray(4, '\0')));
}

// What the download defined, by kind, with the undefined rows left out;
// kept in the file of --keep across a restart.
void TestControllerSimDownload::listsWhatItHoldsAndKeepsIt()
{
    CConfig::instance()->m_nControllerType = CDeviceAddress::KorSeries;
    const QString kept = m_dir->filePath(QStringLiteral("kept.download"));
    QVERIFY2(start(QStringLiteral("kor"), {QStringLiteral("--keep"), kept}), m_sim.output().constData());
    CRecordingMessageSink sink;
    CDevice display = loopDevice(1, 7, QStringLiteral("000001"), QStringLiteral("7"), 10, QStringLiteral("一层显示盘"));
    display.m_nConfig3 = 1;
    display.m_nConfig4 = 3;
    CDevice keys;
    keys.m_uchRecordKind = 2;
    keys.m_nControllerId = 1;
    keys.m_uchLoopId = 1;
    keys.m_uchOneCode = 1;
    keys.m_strDescription = QStringLiteral("1 000002 * 23+2 un");
    download({loopDevice(1, 5, QStringLiteral("000002"), QStringLiteral("3"), 23, QStringLiteral("二层机房")),
              loopDevice(1, 6, QStringLiteral("000000"), QStringLiteral("0"), 1, QString()),
              loopDevice(1, 8, QStringLiteral("000000"), QStringLiteral("0"), 0, QString()), display, keys});
    QTRY_COMPARE_WITH_TIMEOUT(sink.texts().size(), 1, 20000);
    QVERIFY2(sink.texts().first().startsWith(QStringLiteral("下载完成")), qPrintable(sink.texts().first()));
    const QByteArray holds = "it holds 1 device(s), 1 fire display panel(s), 1 bus-control key(s)";
    QVERIFY2(m_sim.waitForOutput(holds), m_sim.output().constData());

    // The code as the controller reports it and the layout holds it.
    const QByteArray device = "  1/5  code 000002003023  type 23  zone 000002  \"二层机房\"";
    const QByteArray panel = "  1/7  code 000001007010  zones 1-3  \"一层显示盘\"";
    m_sim.type("list");
    QVERIFY2(m_sim.waitForOutput("  panel 1  key 1 000002 * 23\n"), m_sim.output().constData());
    const QByteArray listing = m_sim.output().mid(m_sim.output().lastIndexOf("controller 1 holds"));
    QVERIFY2(listing.contains(device) && listing.contains(panel), listing.constData());
    QVERIFY2(!listing.contains("  1/6 ") && !listing.contains("  1/8 ") && !listing.contains("key 2 un"),
             listing.constData());

    // Started again, it holds the download still.
    m_sim.stop();
    QVERIFY2(start(QStringLiteral("kor"), {QStringLiteral("--keep"), kept}), m_sim.output().constData());
    QVERIFY2(m_sim.output().contains("the download is kept in " + kept.toUtf8() + "; it holds 1 device(s), 1 fire "
                                     "display panel(s), 1 bus-control key(s)"),
             m_sim.output().constData());
    m_sim.type("list");
    QVERIFY2(m_sim.waitForOutput(device), m_sim.output().constData());
}

// A controller answers only for itself: the heartbeat asking for another
// controller is refused, and definitions of another controller are neither
// kept nor acknowledged, so the tool never counts them as taken.
void TestControllerSimDownload::anotherControllersDefinitionsAreRefused()
{
    CConfig::instance()->m_nControllerType = CDeviceAddress::KorSeries;
    QVERIFY2(start(QStringLiteral("kor")), m_sim.output().constData());
    QVERIFY(findsNoController(2));
    QVERIFY2(m_sim.waitForOutput("looks for controller 2; this is controller 1: refused"), m_sim.output().constData());
    QVERIFY2(m_tool->controllerNotFoundText(2).contains(QStringLiteral("地址127.0.0.1的控制器拒绝了控制器2的心跳")),
             qPrintable(m_tool->controllerNotFoundText(2)));

    // Controller 2's definition sent to it all the same is neither kept nor
    // acknowledged: the first answer the sender gets is the one to its
    // heartbeat after it.
    QUdpSocket sender;
    QVERIFY(sender.bind(QHostAddress(QHostAddress::LocalHost), 0));
    const CUdpDownloadText::Result packed = CUdpDownloadText::pack(
        {loopDevice(2, 6, QStringLiteral("000002"), QStringLiteral("4"), 23, QStringLiteral("别处"))}, 250, 0);
    QCOMPARE(packed.packets.size(), 1);
    sender.writeDatagram(packed.packets.first().text.toUtf8(), QHostAddress(QHostAddress::LocalHost), 8090);
    QVERIFY2(m_sim.waitForOutput("download: 1 record(s) of controller 2 refused, this is controller 1"),
             m_sim.output().constData());
    sender.writeDatagram("sendHeart@1@", QHostAddress(QHostAddress::LocalHost), 8090);
    QTRY_VERIFY_WITH_TIMEOUT(sender.hasPendingDatagrams(), 10000);
    QCOMPARE(sender.receiveDatagram().data(), QByteArray("@sendHeartOK@"));
    m_sim.type("list");
    QVERIFY2(m_sim.waitForOutput("controller 1 holds"), m_sim.output().constData());
    QVERIFY2(!m_sim.output().contains("别处"), m_sim.output().constData());
}

// A controller network behind one simulator: the tool finds each member and
// downloads each, the simulator keeps each member's definitions apart, and
// a device named by its place fires with its own controller's definition.
void TestControllerSimDownload::networkTakesEachMembersDownload()
{
    CConfig::instance()->m_nControllerType = CDeviceAddress::OrvxSeries;
    QVERIFY2(start(QStringLiteral("orvx"), {QStringLiteral("--members"), QStringLiteral("2")}),
             m_sim.output().constData());
    QVERIFY(m_tool->findController(1));
    QVERIFY(m_tool->findController(2));
    QVERIFY(findsNoController(3));
    QVERIFY2(m_sim.waitForOutput("looks for controller 3; this is controller 1: refused"), m_sim.output().constData());
    CRecordingMessageSink sink;
    download({loopDevice(1, 5, QStringLiteral("000001"), QStringLiteral("3"), 1, QStringLiteral("一号机的")),
              loopDevice(2, 5, QStringLiteral("000002"), QStringLiteral("4"), 1, QStringLiteral("二号机的"))});
    QTRY_COMPARE_WITH_TIMEOUT(sink.texts().size(), 1, 20000);
    QVERIFY2(sink.texts().first().startsWith(QStringLiteral("下载完成")), qPrintable(sink.texts().first()));
    QVERIFY2(m_sim.waitForOutput("download: 1 record(s) of controller 2 taken"), m_sim.output().constData());
    m_sim.type("fire 1/5");
    QVERIFY2(m_sim.waitForOutput("as downloaded (\"一号机的\")"), m_sim.output().constData());
    m_sim.type("controller 2");
    QVERIFY2(m_sim.waitForOutput("events now come from controller 2"), m_sim.output().constData());
    m_sim.type("fire 1/5");
    QVERIFY2(m_sim.waitForOutput("as downloaded (\"二号机的\")"), m_sim.output().constData());
    m_sim.type("controller 3");
    QVERIFY2(m_sim.waitForOutput("refused: controller 3 is not in this network"), m_sim.output().constData());
}

namespace {
// The server's end of the simulator's serial port: opened, raw, not read yet.
int openAsServer(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0) {
        termios settings{};
        tcgetattr(fd, &settings);
        cfmakeraw(&settings);
        tcsetattr(fd, TCSANOW, &settings);
    }
    return fd;
}

QByteArray readAll(int fd)
{
    QByteArray bytes;
    char buffer[512];
    ssize_t count;
    while ((count = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, int(count));
    return bytes;
}
} // namespace

// A frame written while no server has the port open is dropped, not
// reported sent, and never read late by the server that opens the port
// next; that server's acknowledgement names the frame it read.
void TestControllerSimDownload::serialFrameIsSentOnlyOnceTheServerReadsIt()
{
    QVERIFY2(start(QStringLiteral("kor")), m_sim.output().constData());
    const QRegularExpressionMatch port =
        QRegularExpression(QStringLiteral("on the serial port (\\S+)")).match(QString::fromUtf8(m_sim.output()));
    QVERIFY2(port.hasMatch(), m_sim.output().constData());
    m_sim.type("fault 000001001023");
    QVERIFY2(m_sim.waitForOutput("NOT sent: no server has the serial port open"), m_sim.output().constData());
    QVERIFY2(!m_sim.output().contains("sent fault"), m_sim.output().constData());

    const int fd = openAsServer(port.captured(1).toLocal8Bit());
    QVERIFY(fd >= 0);
    QTest::qWait(100);
    QCOMPARE(readAll(fd), QByteArray());
    m_sim.type("fire 000002003023");
    QByteArray read;
    QVERIFY(QTest::qWaitFor([&] { read += readAll(fd); return !read.isEmpty(); }, 5000));
    QVERIFY2(m_sim.waitForOutput("sent fire"), m_sim.output().constData());
    const QByteArray acknowledgement = ServerControllerFrames::frame(0x4D, QByteArray(1, '\0'));
    QCOMPARE(::write(fd, acknowledgement.constData(), size_t(acknowledgement.size())), ssize_t(acknowledgement.size()));
    QVERIFY2(m_sim.waitForOutput("the server acknowledged fire"), m_sim.output().constData());
    QVERIFY2(!m_sim.output().contains("acknowledged fault"), m_sim.output().constData());
    ::close(fd);
}

QTEST_MAIN(TestControllerSimDownload)
#include "tst_controllersim_download.moc"
