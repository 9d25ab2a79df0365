/*
 * Runs a real CManagerZone and CIOUDP link against a fake controller and checks what arrives at
 * each end. Downloads and uploads start at the manager, pass to the link as signals and end as
 * commands that the fake records; answers come back the same way into the zone rows and the
 * database. A fresh fake, link and manager are built for each test, while the project database and
 * the configuration singletons are shared and therefore reset in init(). Pauses are shortened
 * through a replaceable waiter and the link's time scale.
 */
#include "CFakeController.h"
#include "CIOUDP.h"
#include "CManagerZone.h"
#include "CRecordingMessageSink.h"
#include "FakeControllerLinkSettings.h"
#include "ZoneItem.h"
#include "ZoneTestProject.h"

#include <QElapsedTimer>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTimerEvent>
#include <QtTest>

namespace {

using P = ZoneTestProject;

// One zone of a controller's answer 213.
QByteArray zoneAnswer(int position, const QString &zone, const QString &description, const QString &modes,
                      int answers, int zoneCount)
{
    // Each arg() call fills the lowest marker left, so the answer counter goes to %3 ahead of the
    // texts. Description and modes share one call so that a percent sign in the description is not
    // taken for a marker. The zone count fills both places of %6.
    return QStringLiteral("@Upload$1$213&9&%1&%2&%3&%4&%5&%6&%6&0&0@")
        .arg(position)
        .arg(zone)
        .arg(answers)
        .arg(description, modes)
        .arg(zoneCount)
        .toUtf8();
}

QStringList commandsStartingWith(const CFakeController &fake, const QString &head)
{
    // Keeps the order of commands(), so that tests can compare the result by index.
    QStringList found;
    for (const QString &command : fake.commands()) {
        if (command.startsWith(head))
            found << command;
    }
    return found;
}

} // namespace

class TestZoneTransfer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void downloadGoesOutInBlocks_data();
    void downloadGoesOutInBlocks();
    void uploadUpdatesRowsAndMaxZone();
    void cancelledUploadSendsNoFurtherRequest();
    void stoppedDownloadEndsAtOnce();
    void blocksReachTheControllerWithTheirPause_data();
    void blocksReachTheControllerWithTheirPause();
    void projectStepOfZonesEndsQuietly_data();
    void projectStepOfZonesEndsQuietly();

private:
    void tick(CManagerZone &manager);

    ZoneTestProject m_project;
    std::unique_ptr<CRecordingMessageSink> m_sink;
    std::unique_ptr<CFakeController> m_fake;
    std::unique_ptr<CIOUDP> m_link;
    std::unique_ptr<CManagerZone> m_manager;
    // Shared by the links of all tests; each init() passes the same path to a new link.
    QTemporaryDir m_linkFolder;
};

void TestZoneTransfer::initTestCase()
{
    // Done once for all tests: the whole-network cases need a second controller besides number 1.
    // The zone rows are refilled for each test in init().
    QVERIFY(m_project.open());
    QVERIFY(P::run(QStringLiteral("insert into ControllerInfo (ControllerID, ControllerName, Description) "
                                  "values (1, 'K', 'a'), (2, 'K', 'b')")));
    m_project.project()->loadControllers();
    QCOMPARE(m_project.project()->controllerManagers().keys(), (QList<int>{1, 2}));
}

void TestZoneTransfer::init()
{
    // These singletons outlive a test, and tests change the mode and the stop flag, so each one
    // starts from known values.
    CConfig::instance()->m_nControllerType = 250;
    CConfig::instance()->m_uchMode = 0;
    CConfig::instance()->m_nFitType = 0;
    CGlobal::instance()->m_bTransferStopped = false;
    // Pauses run the event loop briefly, so answers arrive meanwhile.
    CManager::setWaiter([](int) { CGlobal::waitMs(2); });
    // The zone rows and the maximum must be in place before the manager is created and loads its
    // tree below.
    QVERIFY(P::fillZones(300));
    CConfig::instance()->m_nMaxZone = 300;
    QVERIFY(CConfig::instance()->saveMaxZone(300));
    m_project.project()->loadZones(300);
    m_sink = std::make_unique<CRecordingMessageSink>();

    m_fake = std::make_unique<CFakeController>();
    // The fake must be bound first, because the link takes its settings from it. The link's file
    // port, in turn, is known only once the link exists.
    QVERIFY(m_fake->bind());
    m_link = std::make_unique<CIOUDP>(fakeControllerLinkSettings(*m_fake), m_linkFolder.path());
    // Shrinks the link's pauses: 1000 ms become 4 ms.
    m_link->setTimeScale(0.004);
    m_fake->setToolFilePort(m_link->filePort());
    m_manager = std::make_unique<CManagerZone>();
    // Both directions are wired: blocks and control events go to the link, and its events return
    // to the manager.
    connect(m_manager.get(), &CManager::sendData, m_link.get(), &CIODevice::receiveData);
    connect(m_manager.get(), &CManager::sendEventToIoDevice, m_link.get(), &CIODevice::receiveEvent);
    connect(m_link.get(), &CIODevice::sendEvent, m_manager.get(), &CManager::receiveEvent);
    m_manager->loadTree();
    m_manager->getModel(10, 0);
}

void TestZoneTransfer::cleanup()
{
    // Taken down in reverse order of creation, so the manager goes before the link it sends to,
    // and the link before the fake.
    m_manager.reset();
    m_link.reset();
    m_fake.reset();
    m_sink.reset();
    // Drops this test's waiter; two tests install lambdas that hold references to their own local
    // variables.
    CManager::resetWaiter();
}

void TestZoneTransfer::tick(CManagerZone &manager)
{
    // Delivers the timer events directly instead of waiting for real time. The id is read anew on
    // each turn, and three turns are enough for the upload test to find the maximum saved.
    for (int i = 0; i < 3; ++i) {
        QTimerEvent event(manager.quietSaveTimerId());
        QCoreApplication::sendEvent(&manager, &event);
    }
}

void TestZoneTransfer::downloadGoesOutInBlocks_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("heads");
    // Blocks hold up to 100 zones, so 250 zones go out as 100, 100 and 50, starting at positions
    // 1, 101 and 201.
    QTest::newRow("single point, 250 zones")
        << 0 << 250
        << QStringList{"@Download$100$113&4&0&1&000001&", "@Download$100$113&4&0&101&000101&",
                       "@Download$50$113&4&0&201&000201&"};
    // The count applies to each controller. Controller 1 gets its 25 zones in one block,
    // controller 2 gets them in tens: 10, 10 and 5.
    QTest::newRow("whole network, 25 zones")
        << 1 << 25
        << QStringList{"@Download$25$113&4&1&1&000001&", "@Download$10$113&4&2&1&000001&",
                       "@Download$10$113&4&2&11&000011&", "@Download$5$113&4&2&21&000021&"};
}

void TestZoneTransfer::downloadGoesOutInBlocks()
{
    QFETCH(int, mode);
    QFETCH(int, count);
    QFETCH(QStringList, heads);
    CConfig::instance()->m_uchMode = static_cast<quint8>(mode);
    // The connected controller answers its own blocks, the network the others'.
    m_fake->setDownloadAnswers({"OK", "@NetOK@"});
    m_manager->downloadZones(0, count, mode);
    // The completion message marks the end of the transfer; only then is the list of commands
    // final.
    QTRY_COMPARE_WITH_TIMEOUT(m_sink->texts().filter(QRegularExpression(QStringLiteral("^下载完成\\n"))).size(), 1, 8000);
    const QStringList downloads = commandsStartingWith(*m_fake, QStringLiteral("@Download$"));
    // A mismatch ends the test here, which keeps the loop below from reading past the end of
    // downloads.
    QCOMPARE(downloads.size(), heads.size());
    for (int i = 0; i < heads.size(); ++i) {
        QVERIFY2(downloads[i].startsWith(heads[i]), qPrintable(downloads[i].left(60)));
        // The & closes the last record and the @ closes the command.
        QVERIFY(downloads[i].endsWith(QLatin1String("&@")));
    }
    // Description and total stand side by side in a record, so this shows that the last zone was
    // sent and that the total is the requested count, for example "&Zone 250&250&".
    QVERIFY(downloads.last().contains(QStringLiteral("&Zone %1&%1&").arg(count)));
}

void TestZoneTransfer::uploadUpdatesRowsAndMaxZone()
{
    QSignalSpy refresh(m_manager.get(), &CManager::sendrefreshZone);
    // The second and third zone numbers come without padding, and position 999 has no row among
    // the 300. The answers also report 280 zones, fewer than the project has.
    m_fake->setQueryAnswers(13, {zoneAnswer(1, QStringLiteral("000101"), QStringLiteral("大厅"),
                                            QStringLiteral("1*1*0*2"), 1, 280),
                                 zoneAnswer(2, QStringLiteral("102"), QStringLiteral("走廊"),
                                            QStringLiteral("2*0*1*0"), 2, 280),
                                 zoneAnswer(999, QStringLiteral("103"), QStringLiteral("无此行"),
                                            QStringLiteral("0*0*0*0"), 3, 280)});
    // Has to be announced before the upload starts. Qt Test fails the test if the warning does not
    // come, so this also proves that the answer for position 999 was seen and dropped.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("uploaded zone \"000103\" ignored")));
    m_manager->uploadZones(0, 0);
    // Row 2 changing shows that the second answer was applied, with 102 padded to 000102. The new
    // maximum is only pending at this stage.
    QTRY_COMPARE_WITH_TIMEOUT(m_manager->zoneMap().value(2)->zoneNo, QStringLiteral("000102"), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(m_manager->isMaxZonePending(), 5000);
    // Leaves time for a late answer before the save timer is driven by hand.
    CGlobal::waitMs(20);
    tick(*m_manager);
    // In the single point mode one query covers the whole upload.
    QCOMPARE(commandsStartingWith(*m_fake, QStringLiteral("@Query$")),
             QStringList{QStringLiteral("@Query$1$13&3&0&0&all&all@")});
    // The four mode digits are joined, so "1*1*0*2" reads 1102. Row 3 got no answer and must keep
    // its old values.
    QCOMPARE(P::text(QStringLiteral("select group_concat(ZoneNo || ',' || Description || ',' || PAS || SounderMode "
                                    "|| ResounderMode || WalkTest, '|') from ZoneInfo where id <= 3")),
             QStringLiteral("000101,大厅,1102|000102,走廊,2010|000003,Zone 3,0000"));
    QCOMPARE(P::text(QStringLiteral("select count(*) from ZoneInfo where Description = '无此行'")),
             QStringLiteral("0"));
    // Row index 1 is the second zone and column 2 its PAS, so the view must show the uploaded 2 as
    // display text.
    QCOMPARE(m_manager->viewModel()->index(1, 2).data().toString(), QStringLiteral("2-乙类"));
    // The maximum falls from 300 to 280 both in the file and in memory, with a single refresh for
    // the whole upload.
    QCOMPARE(m_project.maxZoneInFile(), QStringLiteral("280"));
    QCOMPARE(CConfig::instance()->m_nMaxZone, 280);
    QCOMPARE(refresh.size(), 1);
}

void TestZoneTransfer::cancelledUploadSendsNoFurtherRequest()
{
    // In the whole-network mode a request waits behind a dialog the operator can cancel.
    CConfig::instance()->m_uchMode = 1;
    int pauses = 0;
    CManager *manager = m_manager.get();
    // Emits the dialog's canceled signal during the second pause, as its button would. Two
    // requests are out by then, so a third would show up in the count below.
    CManager::setWaiter([&pauses, manager](int) {
        CGlobal::waitMs(2);
        if (++pauses == 2 && manager->progressDialog())
            emit manager->progressDialog()->canceled();
    });
    m_manager->uploadZones(0, 6);
    QVERIFY(CGlobal::instance()->m_bTransferStopped);
    CGlobal::waitMs(50);
    QCOMPARE(commandsStartingWith(*m_fake, QStringLiteral("@Query$")).size(), 2);
    // Stopping locally is not enough: the controller has to be told as well.
    QVERIFY(m_fake->commands().contains(QStringLiteral("Canceloperate@")));
}

void TestZoneTransfer::stoppedDownloadEndsAtOnce()
{
    QList<CEvent> events;
    // A second receiver beside the link, so the test sees each event the manager sends without
    // altering the path.
    connect(m_manager.get(), &CManager::sendEventToIoDevice, this,
            [&events](QVariant v) { events << v.value<CEvent>(); });
    int pauses = 0;
    // Unlike the waiter from init(), this one does not run the event loop. The flag simply changes
    // during a pause, and the manager has to notice it before sending the next of the three
    // blocks.
    CManager::setWaiter([&pauses](int) {
        if (++pauses == 2)
            CGlobal::instance()->m_bTransferStopped = true;
    });
    m_manager->downloadZones(0, 250, 0);
    // The first block went to the link; no second block and no start followed.
    QCOMPARE(events.size(), 1);
    QCOMPARE(events[0].m_strText3, QStringLiteral("1"));
    CGlobal::waitMs(50);
    // The link holds a block until a start event arrives, so the fake must not have received even
    // the first one.
    QVERIFY(commandsStartingWith(*m_fake, QStringLiteral("@Download$")).isEmpty());
}

void TestZoneTransfer::blocksReachTheControllerWithTheirPause_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("pauseMs");
    // At the scale of 0.02 the pauses become 20 ms and 160 ms. A count of 0 stands for all 300
    // zones, so both rows produce three blocks.
    QTest::newRow("selected zones") << 250 << 1000;
    QTest::newRow("all zones") << 0 << 8000;
}

// The controller stores a block before it takes the next: the link keeps the
// block's pause between the acknowledgement and the next block.
void TestZoneTransfer::blocksReachTheControllerWithTheirPause()
{
    QFETCH(int, count);
    QFETCH(int, pauseMs);
    const double scale = 0.02;
    // Replaces the scale from init(), at which a pause of 1000 ms would last only 4 ms, too short
    // to measure well.
    m_link->setTimeScale(scale);
    QElapsedTimer clock;
    clock.start();
    QList<qint64> arrivals;
    connect(m_fake.get(), &CFakeController::commandReceived, this, [&arrivals, &clock](const QString &text) {
        if (text.startsWith(QLatin1String("@Download$")))
            arrivals << clock.elapsed();
    });
    m_manager->downloadZones(0, count, 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_sink->texts().filter(QRegularExpression(QStringLiteral("^下载完成\\n"))).size(), 1, 15000);
    QCOMPARE(arrivals.size(), 3);
    // A tenth is allowed for timer imprecision: at least 18 ms for the first row and 144 ms for
    // the second.
    const qint64 least = qint64(pauseMs * scale * 0.9);
    for (int i = 1; i < arrivals.size(); ++i)
        QVERIFY2(arrivals[i] - arrivals[i - 1] >= least,
                 qPrintable(QStringLiteral("gap %1 ms, at least %2 ms expected").arg(arrivals[i] - arrivals[i - 1])
                                .arg(least)));
}

void TestZoneTransfer::projectStepOfZonesEndsQuietly_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("controller");
    QTest::newRow("single point") << 0 << 1;
    QTest::newRow("whole network") << 1 << 2;
}

// A controller's zones are one step of a project download: the step shows
// no box of its own and no wait for the controller.
void TestZoneTransfer::projectStepOfZonesEndsQuietly()
{
    QFETCH(int, mode);
    QFETCH(int, controller);
    CConfig::instance()->m_uchMode = static_cast<quint8>(mode);
    m_fake->setDownloadAnswers({"OK", "@NetOK@"});
    QStringList labels;
    QTimer watch;
    // The link's dialog can come and go while the step runs, so its label is sampled every
    // millisecond and checked at the end.
    connect(&watch, &QTimer::timeout, this, [this, &labels] {
        if (QProgressDialog *dialog = m_link->progressDialog())
            labels << dialog->labelText();
    });
    watch.start(1);
    m_manager->downloadControllerZones(controller);
    // With no completion message to wait for, the end is read from the link: nothing pending and
    // no dialog. The first condition is needed because an idle link looks the same before the
    // transfer starts.
    QTRY_VERIFY_WITH_TIMEOUT(!commandsStartingWith(*m_fake, QStringLiteral("@Download$")).isEmpty()
                                 && m_link->pendingPackets() == 0 && !m_link->progressDialog(),
                             8000);
    watch.stop();
    const QStringList downloads = commandsStartingWith(*m_fake, QStringLiteral("@Download$"));
    // This comes to 4, one more command than 300 zones fill at 100 each. Blocks hold 100 zones
    // here even for controller 2, which gets tens from downloadZones().
    QCOMPARE(downloads.size(), 300 / 100 + 1);
    QVERIFY2(downloads[0].startsWith(QStringLiteral("@Download$100$113&4&%1&1&000001&").arg(controller)),
             qPrintable(downloads[0].left(60)));
    QVERIFY2(m_sink->texts().isEmpty(), qPrintable(m_sink->texts().join(QLatin1Char('|'))));
    QVERIFY(!labels.contains(QStringLiteral("等待控制器完成，请稍候")));
}

QTEST_MAIN(TestZoneTransfer)
#include "tst_zonetransfer.moc"
