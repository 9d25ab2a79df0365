#include "CConfig.h"
#include "CFakeController.h"
#include "CIOUDP.h"
#include "CRecordingMessageSink.h"
#include "FakeControllerLinkSettings.h"

#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

constexpr double timeScale = 0.004;  // the link's 50 s reply time-out becomes 200 ms

CDevice loopDevice(int controller, int number)
{
    CDevice d;
    d.m_uchRecordKind = 13;
    d.m_nControllerId = controller;
    d.m_uchLoopId = 1;
    d.m_uchOneCode = static_cast<quint8>(number);
    d.m_strCode = QStringLiteral("00000101");
    d.m_strDescription = QStringLiteral("点%1").arg(number);
    return d;
}

void setMode(int mode)
{
    CConfig::instance()->m_uchMode = static_cast<quint8>(mode);
}

void setProjectInfo(const QString &name, const QString &note)
{
    CConfig::instance()->m_strProjectName = name;
    CConfig::instance()->m_strProjectNote = note;
}

CEvent jobEvent(int command, int kind, int jobMode = 0)
{
    CEvent e;
    e.m_nCommand = command;
    e.m_nIoKey = 4;
    e.m_uchKind = static_cast<quint8>(kind);
    e.m_uchJobMode = static_cast<quint8>(jobMode);
    e.m_uchControllerId = 1;
    return e;
}

CEvent commandEvent(int kind, int controller = 1)
{
    CEvent e;
    e.m_uchKind = static_cast<quint8>(kind);
    e.m_uchControllerId = static_cast<quint8>(controller);
    return e;
}

QByteArray sqliteFileBytes(const QString &path)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery query(db);
        query.exec(QStringLiteral("CREATE TABLE PanelInfo (controllerId INTEGER, panelNo INTEGER)"));
        for (int i = 0; i < 200; ++i)
            query.exec(QStringLiteral("INSERT INTO PanelInfo VALUES (1, %1)").arg(i));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

} // namespace

class TestUdpLink : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void baseDeviceIsOpenReadyAndInert();
    void heartbeatFindsTheController();
    void directCommandWithoutAddressSendsTheHeartbeatItself();
    void jobWithoutAddressSendsTheHeartbeatItself();
    void startWithNothingFiledCompletesAtOnce();
    void packetsGoOneAfterAnotherOnOk();
    void progressLabelNamesTheKind_data();
    void progressLabelNamesTheKind();
    void laterStepsOfAJobFollowThePacketsInFlight();
    void heartbeatClearsARunningJob();
    void silentControllerEndsTheJobAfterFiveResends();
    void wholeNetworkEndsAfterTwoResends();
    void wholeNetworkOkWithoutNetOkIsANetworkTimeout();
    void wholeNetworkNetOkAdvancesTheJob();
    void netFailResendsUntilTheLimit();
    void wholeNetworkOkFromTheConnectedControllerEndsTheJob();
    void networkAnswersAreIgnoredInSinglePointMode_data();
    void networkAnswersAreIgnoredInSinglePointMode();
    void cancelStopsResending_data();
    void cancelStopsResending();
    void duplicateOkNeverSkipsARecord();
    void strayOkBetweenJobsCompletesNothing();
    void repliesFromAForeignPortAreDropped();
    void heartbeatFromAForeignPortIsDropped();
    void repliesFromAnotherControllerAreDropped();
    void fileTrafficFromAForeignPortIsDropped();
    void unpackableRecordIsDroppedAndReported();
    void jobAfterATimeoutStartsCleared();
    void otherTransportKeyStartsNothing();
    void uploadRepliesBecomeEvents();
    void malformedRepliesKeepTheQueryTimerRunning();
    void repliesThatAnswerNoPacketKeepTheDownloadTimer_data();
    void repliesThatAnswerNoPacketKeepTheDownloadTimer();
    void directQueryAfterAnEndedJobIsAnswered_data();
    void directQueryAfterAnEndedJobIsAnswered();
    void queryTimeouts_data();
    void queryTimeouts();
    void everyDatagramOfABurstIsHandled();
    void loopIdErrorReachesTheManagers();
    void wholeNetworkZoneDownloadCopiesPacketsPerController();
    void panelDatabaseArrivesInAcknowledgedChunks();
    void invalidPanelDatabaseKeepsTheOldFile();
    void invalidPanelDatabaseStillDeliversTheRecords();
    void recordsAndDirtinessReachTheirSignals();
    void pictureGoesOutInChunks_data();
    void pictureGoesOutInChunks();
    void unreadablePictureGetsAMessage();
    void projectTextsWithSeparatorsAreRefused();
    void directCommandTexts();
    void emptyPreparedTextIsReportedNotSent();

private:
    void heartbeat();
    // A one-record job whose packet went out to a controller that stays silent.
    void startJobWithSilentController();
    void fileJob(const QList<CDevice> &records, int waitMs = 0, int kind = 4);
    void startJob(int kind = 4, const QString &text1 = QString());
    QStringList downloadsReceived() const;
    // The job ended with "下载完成" after exactly these loop devices went
    // out, one packet each, in order.
    void verifyCompletedWithDevices(const QList<int> &numbers);
    int countMessages(const QString &text) const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CFakeController> m_fake;
    std::unique_ptr<CIOUDP> m_link;
    std::unique_ptr<CRecordingMessageSink> m_sink;
    QList<CEvent> m_events;
    QList<CEvent> m_dirty;
    QList<QStringList> m_records;
};

void TestUdpLink::init()
{
    setMode(0);
    CConfig::instance()->m_nControllerType = 250;
    m_dir = std::make_unique<QTemporaryDir>();
    m_fake = std::make_unique<CFakeController>();
    QVERIFY(m_fake->bind());
    CUdpLinkSettings settings = fakeControllerLinkSettings(*m_fake);
    settings.heartbeatWaitMs = 2000000;
    m_link = std::make_unique<CIOUDP>(settings, m_dir->path());
    m_link->setTimeScale(timeScale);
    m_fake->setToolFilePort(m_link->filePort());
    m_sink = std::make_unique<CRecordingMessageSink>();
    m_events.clear();
    m_dirty.clear();
    m_records.clear();
    connect(m_link.get(), &CIODevice::sendEvent, this, [this](QVariant v) { m_events.append(v.value<CEvent>()); });
    connect(m_link.get(), &CIODevice::sendDirtyValue, this, [this](QVariant v) { m_dirty.append(v.value<CEvent>()); });
    connect(m_link.get(), &CIODevice::sendRecordInfo, this, [this](QStringList l) { m_records.append(l); });
}

void TestUdpLink::cleanup()
{
    m_link.reset();
    m_fake.reset();
    m_sink.reset();
    m_dir.reset();
    setMode(0);
}

void TestUdpLink::heartbeat()
{
    m_link->sendCommand(QVariant::fromValue(commandEvent(18)));
    QTRY_VERIFY(!m_link->controllerAddress().isNull());
}

void TestUdpLink::startJobWithSilentController()
{
    heartbeat();
    m_fake->setBehaviour(CFakeController::Silent);
    fileJob({loopDevice(1, 1)});
    startJob();
    QTRY_COMPARE(downloadsReceived().size(), 1);
}

void TestUdpLink::fileJob(const QList<CDevice> &records, int waitMs, int kind)
{
    for (const CDevice &record : records) {
        m_link->receiveData(QVariant::fromValue(record));
        CEvent pack = jobEvent(0, kind);
        pack.m_nWaitMs = waitMs;
        m_link->receiveEvent(QVariant::fromValue(pack));
    }
}

void TestUdpLink::startJob(int kind, const QString &text1)
{
    CEvent start = jobEvent(0, kind, 5);
    start.m_strText1 = text1;
    m_link->receiveEvent(QVariant::fromValue(start));
}

QStringList TestUdpLink::downloadsReceived() const
{
    QStringList result;
    for (const QString &command : m_fake->commands()) {
        if (command.startsWith(QLatin1String("@Download$")))
            result.append(command);
    }
    return result;
}

void TestUdpLink::verifyCompletedWithDevices(const QList<int> &numbers)
{
    QTRY_COMPARE(countMessages(QStringLiteral("下载完成")), 1);
    const QStringList downloads = downloadsReceived();
    QCOMPARE(downloads.size(), numbers.size());
    for (int i = 0; i < numbers.size(); ++i)
        QVERIFY2(downloads[i].contains(QStringLiteral("点%1&").arg(numbers[i])), qPrintable(downloads[i]));
}

int TestUdpLink::countMessages(const QString &text) const
{
    return m_sink->texts().count(text);
}

void TestUdpLink::baseDeviceIsOpenReadyAndInert()
{
    CIODevice device;
    QSignalSpy events(&device, &CIODevice::sendEvent);
    QVERIFY(device.open(QStringLiteral("COM3")));
    QVERIFY(device.isOpen());
    QVERIFY(device.isReady());
    device.receiveData(QVariant::fromValue(loopDevice(1, 1)));
    device.receiveEvent(QVariant::fromValue(jobEvent(0, 4, 5)));
    device.timeOut();
    QCOMPARE(events.size(), 0);
}

void TestUdpLink::directCommandWithoutAddressSendsTheHeartbeatItself()
{
    CEvent dirt = commandEvent(21, 3);
    dirt.m_uchAddress = 2;
    m_link->sendCommand(QVariant::fromValue(dirt));
    QVERIFY(m_fake->waitForCommands(2));
    QCOMPARE(m_fake->commands(), (QStringList{QStringLiteral("sendHeart@3@"), QStringLiteral("@Query$1$18&2&3&2@")}));
}

void TestUdpLink::heartbeatFindsTheController()
{
    heartbeat();
    QCOMPARE(m_fake->commands(), QStringList{QStringLiteral("sendHeart@1@")});
    QCOMPARE(m_link->controllerAddress(), QHostAddress(QHostAddress::LocalHost));
    QCOMPARE(m_link->replyList(), QStringList{QStringLiteral("OK")});
}

void TestUdpLink::jobWithoutAddressSendsTheHeartbeatItself()
{
    fileJob({loopDevice(1, 1)});
    startJob();
    QTRY_COMPARE(countMessages(QStringLiteral("下载完成")), 1);
    QCOMPARE(m_fake->commands().value(0), QStringLiteral("sendHeart@1@"));
    QCOMPARE(downloadsReceived(), QStringList{QStringLiteral("@Download$1$101&7&1&1&1&00000101&03&0&点1&0&0&0&0@")});
}

void TestUdpLink::startWithNothingFiledCompletesAtOnce()
{
    heartbeat();
    startJob();
    QCOMPARE(m_sink->texts(), QStringList{QStringLiteral("下载完成")});
    QVERIFY(!m_link->progressDialog());
    QTest::qWait(20);
    QVERIFY(downloadsReceived().isEmpty());
}

void TestUdpLink::packetsGoOneAfterAnotherOnOk()
{
    heartbeat();
    fileJob({loopDevice(1, 1), loopDevice(1, 2), loopDevice(1, 3)}, 1000);
    startJob();
    QVERIFY(m_link->progressDialog());
    QCOMPARE(m_link->progressDialog()->labelText(), QStringLiteral("正在下载回路"));
    verifyCompletedWithDevices({1, 2, 3});
    QCOMPARE(m_link->pendingPackets(), 0);
    QVERIFY(!m_link->progressDialog());
}

void TestUdpLink::progressLabelNamesTheKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("label");

    QTest::newRow("direct-control panels") << 2 << QStringLiteral("正在下载直控盘");
    QTest::newRow("hand-key panels") << 3 << QStringLiteral("正在下载手动盘");
    QTest::newRow("loops") << 4 << QStringLiteral("正在下载回路");
    QTest::newRow("formulas") << 5 << QStringLiteral("正在下载联动公式");
    QTest::newRow("multi-line panels: no name") << 6 << QStringLiteral("正在下载");
    QTest::newRow("network nodes") << 8 << QStringLiteral("正在下载网络节点");
    QTest::newRow("zones") << 10 << QStringLiteral("正在下载分区");
    QTest::newRow("boards") << 15 << QStringLiteral("正在下载板块信息");
    QTest::newRow("fire display panels") << 23 << QStringLiteral("正在下载火灾显示盘");
}

void TestUdpLink::progressLabelNamesTheKind()
{
    QFETCH(int, kind);
    QFETCH(QString, label);
    heartbeat();
    m_fake->setBehaviour(CFakeController::Silent);
    fileJob({loopDevice(1, 1)}, 0, kind);
    startJob(kind);
    QVERIFY(m_link->progressDialog());
    QCOMPARE(m_link->progressDialog()->labelText(), label);
}

void TestUdpLink::laterStepsOfAJobFollowThePacketsInFlight()
{
    heartbeat();
    fileJob({loopDevice(1, 1), loopDevice(1, 2)}, 5000);
    CEvent quietStart = jobEvent(0, 4, 5);
    quietStart.m_nJobPart = 1;
    m_link->receiveEvent(QVariant::fromValue(quietStart));
    fileJob({loopDevice(1, 3)}, 5000);
    startJob();
    verifyCompletedWithDevices({1, 2, 3});
}

void TestUdpLink::heartbeatClearsARunningJob()
{
    startJobWithSilentController();
    m_fake->setBehaviour(CFakeController::Answer);
    heartbeat();
    QVERIFY(!m_link->isReplyTimerActive());
    QCOMPARE(m_link->pendingPackets(), 0);
    fileJob({loopDevice(1, 2)});
    startJob();
    QTRY_COMPARE(countMessages(QStringLiteral("下载完成")), 1);
    QVERIFY(downloadsReceived().last().contains(QStringLiteral("点2")));
}

void TestUdpLink::silentControllerEndsTheJobAfterFiveResends()
{
    startJobWithSilentController();
    QTRY_COMPARE(countMessages(QStringLiteral("通讯超时")), 1);
    QTRY_COMPARE(downloadsReceived().size(), 6);
    QCOMPARE(m_events.size(), 1);
    QCOMPARE(m_events.first().m_nCommand, 7);
    QCOMPARE(int(m_events.first().m_uchControllerId), 253);
    QCOMPARE(m_events.first().m_nJobPart, 8);
    QVERIFY(!m_link->isReplyTimerActive());
    QVERIFY(!m_link->progressDialog());
    QCOMPARE(countMessages(QStringLiteral("下载完成")), 0);
}

void TestUdpLink::wholeNetworkEndsAfterTwoResends()
{
    setMode(1);
    startJobWithSilentController();
    QTRY_COMPARE(countMessages(QStringLiteral("通讯超时")), 1);
    QTRY_COMPARE(downloadsReceived().size(), 3);
    QCOMPARE(m_events.size(), 1);
    QCOMPARE(m_events.first().m_nCommand, 7);
}

void TestUdpLink::wholeNetworkOkWithoutNetOkIsANetworkTimeout()
{
    heartbeat();
    setMode(1);
    fileJob({loopDevice(2, 1), loopDevice(2, 2)});
    startJob();
    QTRY_COMPARE(countMessages(QStringLiteral("网络通讯超时")), 1);
    QCOMPARE(downloadsReceived().size(), 1);
    QCOMPARE(m_events.size(), 1);
    QCOMPARE(m_events.first().m_nCommand, 7);
}

void TestUdpLink::wholeNetworkNetOkAdvancesTheJob()
{
    heartbeat();
    setMode(1);
    m_fake->setDownloadAnswers({"OK", "@NetOK@"});
    fileJob({loopDevice(2, 1), loopDevice(2, 2)});
    startJob();
    QTRY_COMPARE(countMessages(QStringLiteral("下载完成")), 1);
    QCOMPARE(downloadsReceived().size(), 2);
    QVERIFY(m_events.isEmpty());
}

void TestUdpLink::netFailResendsUntilTheLimit()
{
    heartbeat();
    setMode(1);
    m_fake->setDownloadAnswers({"@NetFail@"});
    fileJob({loopDevice(2, 1)});
    startJob();
    QTRY_COMPARE(countMessages(QStringLiteral("通讯超时")), 1);
    QTRY_COMPARE(downloadsReceived().size(), 6);
    QCOMPARE(m_events.size(), 1);
}

void TestUdpLink::wholeNetworkOkFromTheConnectedControllerEndsTheJob()
{
    heartbeat();
    setMode(1);
    fileJob({loopDevice(1, 1), loopDevice(1, 2)});
    startJob();
    verifyCompletedWithDevices({1, 2});
    QVERIFY(!m_link->progressDialog());
    QVERIFY(!m_link->isReplyTimerActive());
    // The ended job does not swallow the next one.
    fileJob({loopDevice(1, 3)});
    startJob();
    QTRY_COMPARE(countMessages(QStringLiteral("下载完成")), 2);
    QVERIFY(downloadsReceived().last().contains(QStringLiteral("点3&")));
}

void TestUdpLink::networkAnswersAreIgnoredInSinglePointMode_data()
{
    QTest::addColumn<QByteArray>("answer");

    QTest::newRow("NetOK") << QByteArray("@NetOK@");
    QTest::newRow("NetFail") << QByteArray("@NetFail@");
}

void TestUdpLink::networkAnswersAreIgnoredInSinglePointMode()
{
    QFETCH(QByteArray, answer);
    heartbeat();
    m_fake->setDownloadAnswers({answer});
    fileJob({loopDevice(1, 1), loopDevice(1, 2)});
    startJob();
    QTRY_COMPARE(countMessages(QStringLiteral("通讯超时")), 1);
    // Neither advanced the job nor added resends: the first packet went out
    // six times, the second never.
    QTest::qWait(30);
    QCOMPARE(downloadsReceived().size(), 6);
    QCOMPARE(downloadsReceived().filter(QStringLiteral("点1&")).size(), 6);
    QCOMPARE(countMessages(QStringLiteral("下载完成")), 0);
}

void TestUdpLink::cancelStopsResending_data()
{
    QTest::addColumn<bool>("byDialog");

    // Only the managers' cancel event tells the controller.
    QTest::newRow("cancel event") << false;
    QTest::newRow("progress dialog") << true;
}

void TestUdpLink::cancelStopsResending()
{
    QFETCH(bool, byDialog);
    startJobWithSilentController();
    if (byDialog) {
        QVERIFY(m_link->progressDialog());
        QPushButton *cancelButton = m_link->progressDialog()->findChild<QPushButton *>();
        QVERIFY(cancelButton);
        cancelButton->click();
    } else {
        m_link->receiveEvent(QVariant::fromValue(jobEvent(0, 4, 8)));
        QTRY_VERIFY(m_fake->commands().contains(QStringLiteral("Canceloperate@")));
    }
    QVERIFY(m_link->isCancelled());
    QVERIFY(!m_link->isReplyTimerActive());
    QVERIFY(!m_link->progressDialog());
    QTest::qWait(600);  // several reply time-outs: nothing more may go out
    QCOMPARE(downloadsReceived().size(), 1);
    QVERIFY(m_sink->texts().isEmpty());
    QCOMPARE(m_fake->commands().contains(QStringLiteral("Canceloperate@")), !byDialog);
}

void TestUdpLink::duplicateOkNeverSkipsARecord()
{
    heartbeat();
    m_fake->setBehaviour(CFakeController::AnswerTwice);
    // The wait between packets lets each second "OK" arrive while nothing is in flight.
    fileJob({loopDevice(1, 1), loopDevice(1, 2), loopDevice(1, 3), loopDevice(1, 4)}, 50000);
    startJob();
    verifyCompletedWithDevices({1, 2, 3, 4});
}

void TestUdpLink::strayOkBetweenJobsCompletesNothing()
{
    heartbeat();
    fileJob({loopDevice(1, 1), loopDevice(1, 2)});
    m_fake->sendToTool("OK");  // arrives while packets are filed but none is sent
    QTest::qWait(20);
    startJob();
    verifyCompletedWithDevices({1, 2});
}

void TestUdpLink::repliesFromAForeignPortAreDropped()
{
    heartbeat();
    m_fake->setBehaviour(CFakeController::AnswerFromForeignPort);
    fileJob({loopDevice(1, 1)});
    startJob();
    QTRY_COMPARE(countMessages(QStringLiteral("通讯超时")), 1);
    QCOMPARE(countMessages(QStringLiteral("下载完成")), 0);
}

void TestUdpLink::heartbeatFromAForeignPortIsDropped()
{
    m_fake->setBehaviour(CFakeController::AnswerFromForeignPort);
    m_link->sendCommand(QVariant::fromValue(commandEvent(18)));
    QVERIFY(m_fake->waitForCommands(1));
    QTest::qWait(50);
    QVERIFY(m_link->controllerAddress().isNull());
    QVERIFY(m_link->replyList().isEmpty());
}

void TestUdpLink::repliesFromAnotherControllerAreDropped()
{
    // A second controller: same port, another loopback address.
    QUdpSocket other;
    if (!other.bind(QHostAddress(QStringLiteral("127.0.0.2")), m_fake->ports().command, QUdpSocket::DontShareAddress))
        QSKIP("127.0.0.2 cannot be bound here");
    startJobWithSilentController();
    const QHostAddress link(QHostAddress::LocalHost);
    other.writeDatagram("OK", link, m_link->replyPort());
    other.writeDatagram("@sendHeartOK@", link, m_link->replyPort());
    other.writeDatagram("@Upload$1$203&6&1&1&1&k@", link, m_link->replyPort());
    QTRY_COMPARE(countMessages(QStringLiteral("通讯超时")), 1);
    QCOMPARE(downloadsReceived().size(), 6);
    QCOMPARE(m_link->controllerAddress(), QHostAddress(QHostAddress::LocalHost));
    QCOMPARE(m_events.size(), 1);
    QCOMPARE(m_events.first().m_nCommand, 7);
}

void TestUdpLink::fileTrafficFromAForeignPortIsDropped()
{
    heartbeat();
    m_fake->setBehaviour(CFakeController::AnswerFromForeignPort);
    m_fake->setFileToSend(QByteArray(1200, 'x'), 512);
    m_link->receiveEvent(QVariant::fromValue(jobEvent(1, 15)));
    QTRY_COMPARE(m_events.size(), 1);  // the query's time-out: nothing was taken
    QCOMPARE(m_events.first().m_nCommand, 7);
    QCOMPARE(m_fake->fileAcknowledgements(), 0);
    QVERIFY(!QFile::exists(m_link->panelDatabasePath()));

    const QString path = m_dir->filePath(QStringLiteral("logo.bmp"));
    QFile picture(path);
    QVERIFY(picture.open(QIODevice::WriteOnly));
    picture.write(QByteArray(450, 'p'));
    picture.close();
    CEvent event = commandEvent(25);
    event.m_strText2 = path;
    m_link->sendCommand(QVariant::fromValue(event));
    QTRY_COMPARE(m_fake->pictureChunks(), 1);
    QTest::qWait(50);
    QCOMPARE(m_fake->pictureChunks(), 1);  // a foreign acknowledgement sends no further chunk
    QCOMPARE(m_link->chunkCount(), 1);
}

void TestUdpLink::unpackableRecordIsDroppedAndReported()
{
    heartbeat();
    fileJob({loopDevice(0, 1), loopDevice(1, 2)});
    startJob();
    QTRY_COMPARE(m_sink->texts().size(), 1);
    QVERIFY2(m_sink->texts().first().startsWith(QStringLiteral("下载未完成")), qPrintable(m_sink->texts().first()));
    QVERIFY(m_sink->texts().first().contains(QStringLiteral("控制器号")));
    QCOMPARE(downloadsReceived().size(), 1);
    QVERIFY(downloadsReceived().first().contains(QStringLiteral("点2")));
}

void TestUdpLink::jobAfterATimeoutStartsCleared()
{
    startJobWithSilentController();
    QTRY_COMPARE(countMessages(QStringLiteral("通讯超时")), 1);
    m_fake->setBehaviour(CFakeController::Answer);
    fileJob({loopDevice(1, 2)});
    startJob();
    QTRY_COMPARE(countMessages(QStringLiteral("下载完成")), 1);
    QVERIFY(downloadsReceived().last().contains(QStringLiteral("点2")));
    QTRY_COMPARE(downloadsReceived().filter(QStringLiteral("点1")).size(), 6);
}

void TestUdpLink::otherTransportKeyStartsNothing()
{
    heartbeat();
    fileJob({loopDevice(1, 1)});
    CEvent serial = jobEvent(0, 4, 5);
    serial.m_nIoKey = 3;
    m_link->receiveEvent(QVariant::fromValue(serial));
    QTest::qWait(30);
    QVERIFY(downloadsReceived().isEmpty());
    QVERIFY(!m_link->progressDialog());
}

void TestUdpLink::uploadRepliesBecomeEvents()
{
    heartbeat();
    m_fake->setQueryAnswers(1, {"@Upload$2$201&13&1&2&3&00000101&5&烟感&6&7&8&9&10&0&0&"
                                "1&2&4&00000102&5&温感&6&7&8&9&10&0&0@"});
    CEvent query = jobEvent(1, 4);
    query.m_uchAddress = 2;
    query.m_uchFirst = 3;
    query.m_nLast = 4;
    query.m_nNumber1 = 77;
    m_link->receiveEvent(QVariant::fromValue(query));
    QTRY_COMPARE(m_events.size(), 2);
    QCOMPARE(m_fake->commands().last(), QStringLiteral("@Query$1$1&4&1&2&3&2@"));
    QCOMPARE(m_events[0].m_nCommand, 9);
    QCOMPARE(m_events[0].m_strText2, QStringLiteral("烟感"));
    QCOMPARE(m_events[1].m_strText2, QStringLiteral("温感"));
    QCOMPARE(m_events[1].m_nNumber1, 77);
    QVERIFY(!m_link->isReplyTimerActive());
}

void TestUdpLink::malformedRepliesKeepTheQueryTimerRunning()
{
    heartbeat();
    CConfig::instance()->m_nControllerType = 240;  // loop query time-out 60 s, scaled down
    m_fake->setQueryAnswers(1, {"garbage", "@Upload$1$201&13&1&2@", "@Upload$x$201@", QByteArray("\0\0", 2)});
    m_link->receiveEvent(QVariant::fromValue(jobEvent(1, 4)));
    QTRY_COMPARE(m_events.size(), 1);
    QCOMPARE(m_events.first().m_nCommand, 7);
}

void TestUdpLink::repliesThatAnswerNoPacketKeepTheDownloadTimer_data()
{
    QTest::addColumn<QByteArray>("reply");

    QTest::newRow("garbage") << QByteArray("garbage");
    QTest::newRow("short upload") << QByteArray("@Upload$1$201&13&1&2@");
    QTest::newRow("upload count 0") << QByteArray("@Upload$0$203&6&1&1&1&k@");
    QTest::newRow("well-formed upload") << QByteArray("@Upload$1$203&6&1&1&1&k@");
    QTest::newRow("heartbeat answer") << QByteArray("@sendHeartOK@");
}

void TestUdpLink::repliesThatAnswerNoPacketKeepTheDownloadTimer()
{
    QFETCH(QByteArray, reply);
    startJobWithSilentController();
    m_fake->sendToTool(reply);
    QTRY_COMPARE(countMessages(QStringLiteral("通讯超时")), 1);
    QCOMPARE(downloadsReceived().size(), 6);
}

void TestUdpLink::directQueryAfterAnEndedJobIsAnswered_data()
{
    QTest::addColumn<bool>("cancel");

    QTest::newRow("after a time-out") << false;
    QTest::newRow("after a cancel") << true;
}

void TestUdpLink::directQueryAfterAnEndedJobIsAnswered()
{
    QFETCH(bool, cancel);
    startJobWithSilentController();
    if (cancel)
        m_link->receiveEvent(QVariant::fromValue(jobEvent(0, 4, 8)));
    else
        QTRY_COMPARE(countMessages(QStringLiteral("通讯超时")), 1);
    QVERIFY(m_link->isCancelled());
    m_fake->setBehaviour(CFakeController::Answer);
    m_fake->setQueryAnswers(18, {"@Upload$1$217&7&1&2&3&4&v@"});
    CEvent dirt = commandEvent(21);
    dirt.m_uchAddress = 2;
    m_link->sendCommand(QVariant::fromValue(dirt));
    QTRY_COMPARE(m_dirty.size(), 1);
    QCOMPARE(m_dirty.first().m_strText2, QStringLiteral("v"));
}

void TestUdpLink::queryTimeouts_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("controllerType");
    QTest::addColumn<int>("timeout");

    QTest::newRow("kind 2, single") << 2 << 0 << 250 << 60000;
    QTest::newRow("kind 2, network") << 2 << 1 << 250 << 240000;
    QTest::newRow("nodes, network") << 8 << 1 << 250 << 240000;
    QTest::newRow("hand keys, single") << 3 << 0 << 250 << 60000;
    QTest::newRow("hand keys, network") << 3 << 1 << 250 << 120000;
    QTest::newRow("loops, KorSeries") << 4 << 0 << 250 << 180000;
    QTest::newRow("loops, Orvx") << 4 << 0 << 240 << 60000;
    QTest::newRow("loops, network") << 4 << 1 << 240 << 240000;
    QTest::newRow("formulas, single") << 5 << 0 << 250 << 60000;
    QTest::newRow("formulas, network") << 5 << 1 << 250 << 900000;
    QTest::newRow("zones keep the previous") << 10 << 0 << 250 << 120000;
}

void TestUdpLink::queryTimeouts()
{
    QFETCH(int, kind);
    QFETCH(int, mode);
    QFETCH(int, controllerType);
    QFETCH(int, timeout);
    heartbeat();
    m_fake->setBehaviour(CFakeController::Silent);
    setMode(1);
    m_link->receiveEvent(QVariant::fromValue(jobEvent(1, 3)));  // previous job: 120000
    setMode(mode);
    CConfig::instance()->m_nControllerType = controllerType;
    m_link->receiveEvent(QVariant::fromValue(jobEvent(1, kind)));
    QCOMPARE(m_link->baseTimeout(), timeout);
}

void TestUdpLink::everyDatagramOfABurstIsHandled()
{
    heartbeat();
    QList<QByteArray> burst;
    for (int i = 1; i <= 20; ++i)
        burst.append(QStringLiteral("@Upload$1$203&6&1&1&%1&键%1@").arg(i).toUtf8());
    m_fake->setQueryAnswers(3, burst);
    m_link->receiveEvent(QVariant::fromValue(jobEvent(1, 3)));
    QTRY_COMPARE(m_events.size(), 20);
    // The periodic check reads what is pending instead of dropping it.
    for (int i = 21; i <= 25; ++i)
        m_fake->sendToTool(QStringLiteral("@Upload$1$203&6&1&1&%1&键%1@").arg(i).toUtf8());
    m_link->timerUpDate();
    QTRY_COMPARE(m_events.size(), 25);
    for (int i = 0; i < 25; ++i)
        QCOMPARE(m_events[i].m_strText2, QStringLiteral("键%1").arg(i + 1));
}

void TestUdpLink::loopIdErrorReachesTheManagers()
{
    heartbeat();
    m_fake->setDownloadAnswers({"@LoopIdError@"});
    fileJob({loopDevice(1, 1)});
    startJob();
    QTRY_VERIFY(!m_events.isEmpty());
    QCOMPARE(m_events.first().m_nCommand, 6);
    QCOMPARE(m_events.first().m_strText2, QStringLiteral("LoopIdError"));
    QCOMPARE(int(m_events.first().m_uchKind), 4);
    QVERIFY(m_link->replyList().contains(QStringLiteral("LoopIdError")));
}

void TestUdpLink::wholeNetworkZoneDownloadCopiesPacketsPerController()
{
    heartbeat();
    setMode(1);
    m_fake->setDownloadAnswers({"OK", "@NetOK@"});
    CDevice own;
    own.m_uchRecordKind = 7;
    own.m_nControllerId = 1;
    own.m_strDescription = QStringLiteral("1$113&4&1&1&");
    CDevice net = own;
    net.m_strDescription = QStringLiteral("1$113&4&@@Net@@&1&");
    fileJob({own, net}, 0, 10);
    startJob(10, QStringLiteral("1,3,5"));
    QTRY_COMPARE(countMessages(QStringLiteral("下载完成")), 1);
    QCOMPARE(downloadsReceived(), (QStringList{QStringLiteral("@Download$1$113&4&1&1&@"),
                                               QStringLiteral("@Download$1$113&4&3&1&@"),
                                               QStringLiteral("@Download$1$113&4&5&1&@")}));
}

void TestUdpLink::panelDatabaseArrivesInAcknowledgedChunks()
{
    heartbeat();
    const QByteArray database = sqliteFileBytes(m_dir->filePath(QStringLiteral("source.db")));
    QVERIFY(database.size() > 1024);
    m_fake->setFileToSend(database, 512);
    m_fake->setQueryAnswers(15, {"@Upload$1$215&7&1&a&b&c&d&e&f@"});
    m_link->receiveEvent(QVariant::fromValue(jobEvent(1, 15)));
    QTRY_COMPARE(m_events.size(), 1);
    QCOMPARE(int(m_events.first().m_uchKind), 15);
    QCOMPARE(m_events.first().m_strText2, QStringLiteral("&a&b&c&d&e&f&"));
    QFile received(m_link->panelDatabasePath());
    QVERIFY(received.open(QIODevice::ReadOnly));
    QCOMPARE(received.readAll(), database);
    QCOMPARE(m_fake->fileAcknowledgements(), (database.size() + 511) / 512);
}

void TestUdpLink::invalidPanelDatabaseKeepsTheOldFile()
{
    heartbeat();
    QFile old(m_link->panelDatabasePath());
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("previous");
    old.close();
    m_fake->setFileToSend(QByteArray(1200, 'x'), 512);
    m_fake->setQueryAnswers(15, {"@Upload$1$215&7&1&a&b&c&d&e&f@"});
    m_link->receiveEvent(QVariant::fromValue(jobEvent(1, 15)));
    QTRY_COMPARE(m_sink->texts().size(), 1);
    QVERIFY(m_sink->texts().first().contains(QStringLiteral("无效")));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("previous"));
    QVERIFY(m_events.isEmpty());
}

void TestUdpLink::invalidPanelDatabaseStillDeliversTheRecords()
{
    heartbeat();
    QFile old(m_link->panelDatabasePath());
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("previous");
    old.close();
    m_fake->setFileToSend(QByteArray(700, 'x'), 512);
    m_fake->setQueryAnswers(17, {"@Upload$1$216&a&b&c@"});
    m_link->sendCommand(QVariant::fromValue(commandEvent(20, 4)));
    QTRY_COMPARE(m_records.size(), 1);
    QCOMPARE(m_records.first(), (QStringList{"1", "216", "a", "b", "c"}));
    QCOMPARE(m_sink->texts(), QStringList{QStringLiteral("接收的面板数据库无效，已保留原文件")});
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("previous"));
}

void TestUdpLink::recordsAndDirtinessReachTheirSignals()
{
    heartbeat();
    const QByteArray database = sqliteFileBytes(m_dir->filePath(QStringLiteral("source.db")));
    m_fake->setFileToSend(database, 1000);
    m_fake->setQueryAnswers(17, {"@Upload$1$216&a&b&c@"});
    m_fake->setQueryAnswers(18, {"@Upload$1$217&7&1&2&3&4&v@"});
    m_link->sendCommand(QVariant::fromValue(commandEvent(20, 4)));
    QTRY_COMPARE(m_records.size(), 1);
    QCOMPARE(m_records.first(), (QStringList{"1", "216", "a", "b", "c"}));
    QVERIFY(QFile::exists(m_link->panelDatabasePath()));
    CEvent dirt = commandEvent(21, 4);
    dirt.m_uchAddress = 2;
    m_link->sendCommand(QVariant::fromValue(dirt));
    QTRY_COMPARE(m_dirty.size(), 1);
    QVERIFY(m_fake->commands().contains(QStringLiteral("@Query$1$17&1&4@")));
    QVERIFY(m_fake->commands().contains(QStringLiteral("@Query$1$18&2&4&2@")));
    QCOMPARE(m_dirty.first().m_strText2, QStringLiteral("v"));
}

void TestUdpLink::pictureGoesOutInChunks_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("chunks");

    QTest::newRow("450 bytes") << 450 << 3;
    QTest::newRow("400 bytes") << 400 << 2;
    QTest::newRow("one byte") << 1 << 1;
}

void TestUdpLink::pictureGoesOutInChunks()
{
    QFETCH(int, size);
    QFETCH(int, chunks);
    heartbeat();
    QByteArray picture;
    for (int i = 0; i < size; ++i)
        picture.append(static_cast<char>(i % 251));
    const QString path = m_dir->filePath(QStringLiteral("logo.bmp"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(picture);
    file.close();
    CEvent event = commandEvent(25, 2);
    event.m_strText2 = path;
    m_link->sendCommand(QVariant::fromValue(event));
    QTRY_VERIFY(m_fake->commands().contains(QStringLiteral("@Download$1$217&9&picdownOK&2@")));
    QCOMPARE(m_fake->commands().value(1), QStringLiteral("@Download$1$216&9&2&%1&2@").arg(path));
    QCOMPARE(m_fake->pictureReceived(), picture);
    QCOMPARE(m_fake->pictureChunks(), chunks);
    QCOMPARE(m_link->chunkCount(), chunks);
}

void TestUdpLink::unreadablePictureGetsAMessage()
{
    heartbeat();
    for (const QString &path : {m_dir->filePath(QStringLiteral("missing.bmp")), m_dir->filePath(QStringLiteral("empty.bmp"))}) {
        if (path.endsWith(QLatin1String("empty.bmp")))
            QFile(path).open(QIODevice::WriteOnly);
        CEvent event = commandEvent(25, 2);
        event.m_strText2 = path;
        m_link->sendCommand(QVariant::fromValue(event));
    }
    QCOMPARE(m_sink->texts().size(), 2);
    QVERIFY(m_sink->texts().first().contains(QStringLiteral("无法读取图片文件")));
    QTest::qWait(30);
    QCOMPARE(m_fake->commands().size(), 1);
    QCOMPARE(m_fake->pictureChunks(), 0);
}

void TestUdpLink::projectTextsWithSeparatorsAreRefused()
{
    heartbeat();
    setProjectInfo(QStringLiteral("A&B"), QStringLiteral("note"));
    m_link->sendCommand(QVariant::fromValue(commandEvent(22)));
    QCOMPARE(m_sink->texts().size(), 1);
    QVERIFY(m_sink->texts().first().contains(QStringLiteral("工程名称")));
    setProjectInfo(QStringLiteral("大楼"), QStringLiteral("一期"));
    m_link->sendCommand(QVariant::fromValue(commandEvent(22)));
    QVERIFY(m_fake->waitForCommands(2));
    QCOMPARE(m_fake->commands().last(), QStringLiteral("@Download$1$118&2&大楼&一期&@"));
}

void TestUdpLink::directCommandTexts()
{
    heartbeat();
    CEvent types = commandEvent(19);
    types.m_nCount = 2;
    types.m_strText2 = QStringLiteral("117&1&a&117&1&b");
    m_link->sendCommand(QVariant::fromValue(types));
    CEvent node = commandEvent(8);
    node.m_nCommand = 0;
    node.m_strText2 = QStringLiteral("@Download$1$115&5&1&1&1&00000101&n&03&1@");
    m_link->sendCommand(QVariant::fromValue(node));
    QTRY_COMPARE(countMessages(QStringLiteral("下载完成")), 1);
    QCOMPARE(downloadsReceived(), (QStringList{QStringLiteral("@Download$2$117&1&a&117&1&b@"), node.m_strText2}));
}

void TestUdpLink::emptyPreparedTextIsReportedNotSent()
{
    heartbeat();
    CEvent node = commandEvent(8);
    m_link->sendCommand(QVariant::fromValue(node));
    QCOMPARE(m_sink->texts().size(), 1);
    QVERIFY2(m_sink->texts().first().startsWith(QStringLiteral("下载未完成")), qPrintable(m_sink->texts().first()));
    QTest::qWait(30);
    QCOMPARE(m_fake->commands(), QStringList{QStringLiteral("sendHeart@1@")});
}

QTEST_MAIN(TestUdpLink)
#include "tst_comm_udplink.moc"
