// The UDP link: fixture, the heartbeat, senders that are not the controller
// and direct commands.
#include "tst_comm_udplink.h"

// Qt Test calls this before each test function and each data row. The order matters: the fake has
// to be bound before the link settings are taken from it, and the link has to exist before its
// file port can be told to the fake. The three lists belong to the test object, which lives
// through the whole run, so they are emptied by hand.
void TestUdpLink::init()
{
    setMode(0);
    CConfig::instance()->m_nControllerType = 250;
    m_dir = std::make_unique<QTemporaryDir>();
    m_fake = std::make_unique<CFakeController>();
    QVERIFY(m_fake->bind());
    CUdpLinkSettings settings = fakeControllerLinkSettings(*m_fake);
    // Scaled by 0.004 this gives 2000000 * 0.004 = 8000 ms, long enough for a busy machine to
    // answer the heartbeat.
    settings.heartbeatWaitMs = 2000000;
    m_link = std::make_unique<CIOUDP>(settings, m_dir->path());
    m_link->setTimeScale(timeScale);
    m_fake->setToolFilePort(m_link->filePort());
    m_sink = std::make_unique<CRecordingMessageSink>();
    m_events.clear();
    m_dirty.clear();
    m_records.clear();
    // The connections end with this link object. A test that puts another link into m_link no
    // longer records signals unless it connects them again.
    connect(m_link.get(), &CIODevice::sendEvent, this, [this](QVariant v) { m_events.append(v.value<CEvent>()); });
    connect(m_link.get(), &CIODevice::sendDirtyValue, this, [this](QVariant v) { m_dirty.append(v.value<CEvent>()); });
    connect(m_link.get(), &CIODevice::sendRecordInfo, this, [this](QStringList l) { m_records.append(l); });
}

// Runs after a failed test too. The link goes before the fake it talks to and before the directory
// whose path it was given. The mode lives in the CConfig singleton, so a test that set it to 1
// would otherwise change the next one.
void TestUdpLink::cleanup()
{
    m_link.reset();
    m_fake.reset();
    m_sink.reset();
    m_dir.reset();
    setMode(0);
}

// Leaves the link with a known controller address, so later commands need no heartbeat of their
// own. It also adds one "sendHeart@1@" to the fake's commands, which tests comparing the whole
// command list must count. The QTRY macro returns from this helper only; the calling test runs on
// after a failure here.
void TestUdpLink::heartbeat()
{
    m_link->sendCommand(QVariant::fromValue(commandEvent(18)));
    QTRY_VERIFY(!m_link->controllerAddress().isNull());
}

// Returns with exactly one download received and unanswered, so callers count that first send in
// their totals.
void TestUdpLink::startJobWithSilentController()
{
    heartbeat();
    // It still answers the heartbeat: a controller there that takes nothing.
    m_fake->setDownloadAnswers({});
    fileJob({loopDevice(1, 1)});
    startJob();
    QTRY_COMPARE(downloadsReceived().size(), 1);
}

// Each record is followed at once by its own pack event, which makes one packet per record: three
// devices give three downloads. Nothing goes out until startJob().
void TestUdpLink::fileJob(const QList<CDevice> &records, int waitMs, int kind)
{
    for (const CDevice &record : records) {
        m_link->receiveData(QVariant::fromValue(record));
        CEvent pack = jobEvent(0, kind);
        pack.m_nWaitMs = waitMs;
        m_link->receiveEvent(QVariant::fromValue(pack));
    }
}

// Job mode 5 starts what was filed. The kind should match the one given to fileJob(); text1
// carries a controller list such as "1,3,5" for a zone download.
void TestUdpLink::startJob(int kind, const QString &text1)
{
    CEvent start = jobEvent(0, kind, 5);
    start.m_strText1 = text1;
    m_link->receiveEvent(QVariant::fromValue(start));
}

// Keeps the order of arrival and leaves out heartbeats, queries and cancels, so a count is first
// sends plus resends.
QStringList TestUdpLink::downloadsReceived() const
{
    QStringList result;
    for (const QString &command : m_fake->commands()) {
        if (command.startsWith(QLatin1String("@Download$")))
            result.append(command);
    }
    return result;
}

// Expects exactly one completion since init(), so it suits only the first job of a test. A resend
// or a doubled packet fails the size check. The "&" after the number keeps 点1 from matching 点10.
void TestUdpLink::verifyCompletedWithDevices(const QList<int> &numbers)
{
    QTRY_COMPARE(countMessages(QStringLiteral("下载完成")), 1);
    const QStringList downloads = downloadsReceived();
    QCOMPARE(downloads.size(), numbers.size());
    for (int i = 0; i < numbers.size(); ++i)
        QVERIFY2(downloads[i].contains(QStringLiteral("点%1&").arg(numbers[i])), qPrintable(downloads[i]));
}

// A box is counted by its first line: the lines after it say what was sent.
int TestUdpLink::countMessages(const QString &text) const
{
    int count = 0;
    for (const QString &shown : m_sink->texts())
        count += shown.section(QLatin1Char('\n'), 0, 0) == text ? 1 : 0;
    return count;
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

// Nothing has asked for the controller yet, so the heartbeat must come first. It carries the
// command's own controller number, 3, and the query follows once the address is known.
void TestUdpLink::directCommandWithoutAddressSendsTheHeartbeatItself()
{
    CEvent dirt = commandEvent(21, 3);
    dirt.m_uchAddress = 2;
    m_link->sendCommand(QVariant::fromValue(dirt));
    QVERIFY(m_fake->waitForCommands(2));
    QCOMPARE(m_fake->commands(), (QStringList{QStringLiteral("sendHeart@3@"), QStringLiteral("@Query$1$18&2&3&2@")}));
}

void TestUdpLink::lateHeartbeatAnswerStillFindsTheController()
{
    // The shipped heartbeat wait, scaled as every test runs it, is shorter
    // than a busy machine may take to answer; the answer must still count.
    CUdpLinkSettings settings = fakeControllerLinkSettings(*m_fake);
    // Replaces the link from init() and its 8 s wait with one that keeps the wait from the
    // settings.
    m_link = std::make_unique<CIOUDP>(settings, m_dir->path());
    m_link->setTimeScale(timeScale);
    // The answer comes 100 ms after the scaled wait has run out.
    m_fake->setHeartbeatDelayMs(qRound(settings.heartbeatWaitMs * timeScale) + 100);
    CEvent dirt = commandEvent(21, 3);
    dirt.m_uchAddress = 2;
    m_link->sendCommand(QVariant::fromValue(dirt));
    QVERIFY(m_fake->waitForCommands(2));
    // value(1) gives an empty string when there is no second command, so the comparison fails
    // instead of asserting on a bad index.
    QCOMPARE(m_fake->commands().value(1), QStringLiteral("@Query$1$18&2&3&2@"));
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

// The heartbeat has to succeed before the fake changes its port, or the job would never have an
// address to send to.
void TestUdpLink::repliesFromAForeignPortAreDropped()
{
    heartbeat();
    m_fake->setBehaviour(CFakeController::AnswerFromForeignPort);
    fileJob({loopDevice(1, 1)});
    startJob();
    // Its answers to the heartbeat's question come from the foreign port too.
    QTRY_COMPARE(countMessages(QStringLiteral("控制器不再应答心跳")), 1);
    QCOMPARE(countMessages(QStringLiteral("下载完成")), 0);
}

void TestUdpLink::heartbeatFromAForeignPortIsDropped()
{
    m_fake->setBehaviour(CFakeController::AnswerFromForeignPort);
    m_link->sendCommand(QVariant::fromValue(commandEvent(18)));
    QVERIFY(m_fake->waitForCommands(1));
    // A dropped datagram leaves nothing to wait for, so the test allows time for the answer to
    // arrive before checking that it had no effect.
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
    // Each datagram would leave its own trace if taken: "OK" would complete the one-packet job,
    // the heartbeat answer could move the controller address, and the upload would add a second
    // event.
    other.writeDatagram("OK", link, m_link->replyPort());
    other.writeDatagram("@sendHeartOK@", link, m_link->replyPort());
    other.writeDatagram("@Upload$1$203&6&1&1&1&k@", link, m_link->replyPort());
    QTRY_COMPARE(countMessages(QStringLiteral("通讯超时")), 1);
    // The first send and five resends: the foreign "OK" neither ended the job nor changed the
    // count.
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
    // The picture must need more than one chunk, or a count of 1 would prove nothing about the
    // foreign acknowledgement.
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

namespace {

// A Qt message handler is a plain function without captures, so its lines are kept in a static
// list. The list outlives a test and is cleared before use.
QStringList &udpLogLines()
{
    static QStringList lines;
    return lines;
}

// While this is installed, messages of other categories are discarded, not passed on to the
// previous handler.
void recordUdpLog(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    if (qstrcmp(context.category, "zyn.udp") == 0)
        udpLogLines().append(message);
}

} // namespace

// Thousands of datagrams from a foreign port on every socket of the link:
// each kind of drop is logged once for the interval, without the bytes.
void TestUdpLink::aFloodOfForeignDatagramsLeavesABoundedLog()
{
    udpLogLines().clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordUdpLog);
    QUdpSocket foreign;
    // Port 0 lets the system pick a free port, which therefore differs from those the fake holds.
    QVERIFY(foreign.bind(QHostAddress(QHostAddress::LocalHost), 0));
    const QByteArray payload = "@FOREIGN-PAYLOAD@" + QByteArray(200, 'f');
    const QHostAddress link(QHostAddress::LocalHost);
    for (int i = 0; i < 1000; ++i) {
        for (const quint16 port : {m_link->replyPort(), m_link->filePort(), m_link->chunkPort()})
            foreign.writeDatagram(payload, link, port);
        // 1000 rounds on three ports make 3000 datagrams. Running the event loop every 20 rounds
        // lets the link read along, so the flood is handled and not just lost in full socket
        // buffers.
        if (i % 20 == 0)
            QCoreApplication::processEvents();
    }
    // The controller's answer comes after the flood on the reply socket.
    m_link->sendCommand(QVariant::fromValue(commandEvent(18)));
    QTRY_VERIFY(!m_link->controllerAddress().isNull());
    QTRY_VERIFY(udpLogLines().filter("file data dropped").size() >= 1);
    QTRY_VERIFY(udpLogLines().filter("chunk acknowledgement dropped").size() >= 1);
    // The previous handler is back before the checks below, so a failing one cannot leave the
    // recorder installed.
    qInstallMessageHandler(previous);

    const QStringList lines = udpLogLines();
    QVERIFY2(lines.size() <= 3, qPrintable(lines.mid(0, 5).join('\n')));
    QCOMPARE(lines.filter("reply dropped").size(), 1);
    for (const QString &line : lines)
        QVERIFY2(!line.contains("FOREIGN-PAYLOAD"), qPrintable(line));
}

// "&" separates the fields of a command, so "A&B" would shift the fields after it. Had the refused
// text gone out, it would be the second command and the final comparison would fail.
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

// The two kinds build their command differently. Kind 19 wraps the text with its count, giving
// "@Download$2$" + text + "@", while kind 8 sends the prepared text unchanged.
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
    // Checked without waiting: the message has to be there when sendCommand() returns. The short
    // wait further down gives a wrongly sent command time to reach the fake.
    QCOMPARE(m_sink->texts().size(), 1);
    QVERIFY2(m_sink->texts().first().startsWith(QStringLiteral("下载未完成")), qPrintable(m_sink->texts().first()));
    QTest::qWait(30);
    QCOMPARE(m_fake->commands(), QStringList{QStringLiteral("sendHeart@1@")});
}

// Defines main(), so only one of the source files that implement the class may contain it.
QTEST_MAIN(TestUdpLink)
