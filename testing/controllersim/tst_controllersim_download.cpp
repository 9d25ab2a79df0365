#include "CConfig.h"
#include "CDeviceAddress.h"
#include "CIOUDP.h"
#include "CRecordingMessageSink.h"
#include "CSimulatorProcess.h"

#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QUdpSocket>
#include <QtTest>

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

private:
    bool start(const QString &series);
    // The tool's download of the records, as its managers hand them over.
    void download(const QList<CDevice> &records);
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
    m_tool->setTimeScale(0.1);
    CConfig::instance()->m_uchMode = 0;
}

void TestControllerSimDownload::cleanup()
{
    m_sim.stop();
    m_tool.reset();
    m_dir.reset();
    m_server.close();
}

bool TestControllerSimDownload::start(const QString &series)
{
    QStringList arguments{QStringLiteral("--series"), series, QStringLiteral("--id"), QStringLiteral("1"),
                          QStringLiteral("--beat"), QStringLiteral("60")};
    if (series == QLatin1String("orvx")) {
        const quint16 simPort = CSimulatorProcess::freeUdpPort();
        if (simPort == 0)
            return false;
        arguments << QStringLiteral("--port") << QString::number(simPort) << QStringLiteral("--server-port")
                  << QString::number(m_server.localPort());
    }
    m_sim.start(arguments);
    return m_sim.waitForOutput("the configuration tool downloads to this controller at 127.0.0.1:8090");
}

void TestControllerSimDownload::download(const QList<CDevice> &records)
{
    for (const CDevice &record : records) {
        m_tool->receiveData(QVariant::fromValue(record));
        m_tool->receiveEvent(QVariant::fromValue(toolEvent(0)));
    }
    m_tool->receiveEvent(QVariant::fromValue(toolEvent(5)));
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
    // Address 6 belongs to another controller of the network: not this one's.
    download({loopDevice(1, 5, QStringLiteral("000002"), QStringLiteral("3"), type, QStringLiteral("二层机房")),
              loopDevice(2, 6, QStringLiteral("000002"), QStringLiteral("4"), type, QStringLiteral("别处"))});
    QTRY_COMPARE_WITH_TIMEOUT(sink.texts(), QStringList{QStringLiteral("下载完成")}, 20000);
    QVERIFY2(m_sim.waitForOutput("download: 1 device(s) of controller 1 kept, 1 defined in all"),
             m_sim.output().constData());

    const CDeviceAddress device(family, 2, 3, type);
    m_sim.type("fire 1/5");
    QVERIFY2(m_sim.waitForOutput("sent fire (火警) of device " + device.layoutNumber().toLatin1()
                           + ", loop 1, address 5 as downloaded (\"二层机房\")"),
             m_sim.output().constData());
    m_sim.type("fire 1/6");
    const QByteArray zero(kor ? 12 : 10, '0');
    QVERIFY2(m_sim.waitForOutput("sent fire (火警) of device " + zero + ", loop 1, address 6, which the download did not define"),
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

QTEST_MAIN(TestControllerSimDownload)
#include "tst_controllersim_download.moc"
