/*
 * Runs controller and project downloads over the UDP link against a fake controller and compares
 * the commands that arrive there with the rows put into the project. Before each test the fake is
 * bound, the link is built from its settings and a fresh project is opened. Adding a controller
 * writes its rows, reloads the project and connects the managers to the link. A successful
 * download is read back once the link is idle; the failing one is followed until its cancel
 * command arrives. Settings, stop flags and child factories are shared by the whole process, so
 * they are set before each test.
 */
#include "CConfig.h"
#include "CFakeController.h"
#include "CFormulaTableSource.h"
#include "CGlobal.h"
#include "CIOUDP.h"
#include "CManagerController.h"
#include "CRecordingMessageSink.h"
#include "CTemplateProjectFixture.h"
#include "FakeControllerLinkSettings.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <memory>

namespace {

constexpr auto run = &CTemplateProjectFixture::run;

// The least the link waits for a record's answer: a real controller's 3 s.
// The scaled 200 ms is less than a busy machine may leave this process
// unscheduled, and the record would go a second time.
constexpr int AnswerWaitFloorMs = 3000;

// Panel rows downloaded by the base jobs with a record layout of their own:
// multi-line outputs as panel keys (102), display keys as display records (105).
class CPanelRowChild : public CManager
{
public:
    explicit CPanelRowChild(int recordKind) : m_nRecordKind(recordKind) {}
    // The record kind comes from the child, not from the row: init() hands out 1 for multi-line
    // panels and 5 for display panels. Loop and device codes are narrowed to one byte, so test
    // rows must stay within 0 to 255. The description is what tells the records apart in the sent
    // commands.
    CDevice toDevice(QSqlRecord record) override
    {
        CDevice device;
        device.m_uchRecordKind = static_cast<quint8>(m_nRecordKind);
        device.m_nControllerId = record.value(QStringLiteral("ControllerID")).toInt();
        device.m_uchLoopId = static_cast<quint8>(record.value(QStringLiteral("LoopId")).toInt());
        device.m_uchOneCode = static_cast<quint8>(record.value(QStringLiteral("DevOneCode")).toInt());
        device.m_strCode = QStringLiteral("00000101");
        device.m_strDescription = record.value(QStringLiteral("Description")).toString();
        return device;
    }

private:
    int m_nRecordKind;
};

// The record code of each download command, in the order the controller took them.
QStringList downloadCodes(const CFakeController &fake)
{
    QStringList codes;
    for (const QString &command : fake.commands()) {
        if (!command.startsWith(QLatin1String("@Download$")))
            continue;
        // For "@Download$1$116&7&1&6,99,7&&2&1&2&@" the body is everything from "116" on. Its
        // fields 0 and 2 then give "116:1", the record code and the controller number.
        const QString body = command.section(QLatin1Char('$'), 2);
        codes << body.section(QLatin1Char('&'), 0, 0) + QLatin1Char(':') + body.section(QLatin1Char('&'), 2, 2);
    }
    return codes;
}

// Matches plain substrings, so callers include the separators: "101&7&1&" does not match
// controller 12. A command listed twice is returned twice, which lets the size checks notice a
// repeated record.
QStringList commandsWith(const CFakeController &fake, const QString &part)
{
    QStringList found;
    for (const QString &command : fake.commands()) {
        if (command.contains(part))
            found << command;
    }
    return found;
}

} // namespace

class TestCtrlDownload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void controllerDownloadSendsEveryStepInOrder();
    void projectDownloadVisitsEveryController();
    void failedKeyStepEndsTheDownloadWithAMessage();

private:
    void openProject();
    CManagerController *addController(int id, const QString &name);
    void fillController(int id);
    bool waitUntilIdle();

    CTemplateProjectFixture m_fixture;
    std::unique_ptr<CRecordingMessageSink> m_sink;
    std::unique_ptr<CFakeController> m_fake;
    // Not reset in cleanup(). The next init() replaces it, and by then the link that was given its
    // path is gone.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CIOUDP> m_link;
    // Builds the formula text from the two ids: controller 1 and formula 2 give "I1.2=O2". The
    // controller number in it shows whose formula a command carries.
    CFormulaTableSource m_formulas{[](int controllerId, int formulaId) {
        return QStringLiteral("I%1.%2=O%2").arg(controllerId).arg(formulaId);
    }};
    // Counts up over the whole run, so each test gets its own project folder: p1, p2, p3.
    int m_nFolder = 0;
};

void TestCtrlDownload::initTestCase()
{
    QVERIFY(m_fixture.stage());
    // The waiter returns at once, so waits that a manager asks for take no time here.
    CManager::setWaiter([](int) {});
}

void TestCtrlDownload::init()
{
    m_sink = std::make_unique<CRecordingMessageSink>();
    // Flags and type entries live in singletons and would otherwise carry over from the test
    // before.
    CConfig::instance()->m_uchMode = 0;
    CConfig::instance()->m_mapControllerType.clear();
    CGlobal::instance()->m_bTransferStopped = false;
    CGlobal::instance()->m_bLoopIdError = false;
    // The factories are static, so cleanup() takes them out again. They are set before
    // openProject(), ahead of any manager that is to use them.
    CManagerController::setChildFactory(CManagerController::MultiLinePanelChild,
                                        [](int) { return new CPanelRowChild(1); });
    CManagerController::setChildFactory(CManagerController::AlarmDisplayChild,
                                        [](int) { return new CPanelRowChild(5); });
    m_fake = std::make_unique<CFakeController>();
    // The order matters: the link settings are read from the fake, so it must be bound first, and
    // the fake can learn the link's file port only once the link exists.
    QVERIFY(m_fake->bind());
    m_dir = std::make_unique<QTemporaryDir>();
    m_link = std::make_unique<CIOUDP>(fakeControllerLinkSettings(*m_fake), m_dir->path());
    // The scale shortens the link's times; the floor on the next line keeps the wait for an answer
    // out of that.
    m_link->setTimeScale(0.004);
    m_link->setAnswerWaitFloor(AnswerWaitFloorMs);
    m_fake->setToolFilePort(m_link->filePort());
    openProject();
}

void TestCtrlDownload::cleanup()
{
    // The managers hold a plain pointer to the link, so the project is closed before the link is
    // released. The link in turn goes before the fake it talks to.
    m_fixture.closeProject();
    m_link.reset();
    m_fake.reset();
    m_sink.reset();
    CManagerController::resetChildFactories();
}

void TestCtrlDownload::openProject()
{
    CConfig::instance()->m_nControllerType = 250;
    QVERIFY(m_fixture.openProject(QStringLiteral("p%1").arg(++m_nFolder)));
    CGlobal::instance()->setProject(m_fixture.project());
}

CManagerController *TestCtrlDownload::addController(int id, const QString &name)
{
    // The entry is a reference, so the assignments change the stored type. The limits equal what
    // fillController() writes: three loop devices, two outputs and one display key.
    ControllerTypeInfo &type = CConfig::instance()->controllerTypeEntry(name);
    type.korSeriesType = 1;
    type.deviceInLoop = 3;
    type.mulDeviceInPanel = 2;
    type.displayInPanel = 1;
    QSqlQuery insert;
    insert.prepare(QStringLiteral("insert into ControllerInfo (ControllerID, ControllerName) values (?, ?)"));
    insert.addBindValue(id);
    insert.addBindValue(name);
    if (!insert.exec())
        return nullptr;
    fillController(id);
    m_fixture.project()->loadControllers();
    // loadControllers() has just run for the whole project, so all managers are initialised and
    // connected, not just the one for the new controller.
    for (CManagerController *manager : m_fixture.project()->controllerManagers()) {
        manager->init(0);
        manager->connectManagers({{4, m_link.get()}});
        m_fixture.project()->panelList(static_cast<quint8>(manager->controllerId()));
    }
    return m_fixture.project()->controllerManager(id);
}

// A loop of three devices, a multi-line panel of two outputs, a display panel
// of one key, a bus-control panel of two keys, an empty slot, a network card,
// a panel kind without a download step, and two formulas.
void TestCtrlDownload::fillController(int id)
{
    // Slot 3 has type 6 like the loop card in slot 1, but its name '99' marks it as empty. The
    // board record therefore lists 6,99,7 for slots 1, 3 and 7.
    QVERIFY(run(QStringLiteral("insert into PanelInfo (ControllerID, PanelNo, PanelType, PanelName) values "
                               "(%1, 1, 6, '0'), (%1, 3, 6, '99'), (%1, 7, 7, '2'), (%1, 1, 4, '0'), "
                               "(%1, 1, 11, '0'), (%1, 1, 12, '0'), (%1, 5, 9, '0')")
                    .arg(id)));
    // DevOneCode starts again at 1 for each value of the type column, so the code alone does not
    // identify a device. The descriptions L1 to L3, M1, M2 and D1 do.
    QVERIFY(run(QStringLiteral("insert into DeviceInfo (ControllerID, LoopId, DevOneCode, type, DeviceType, ZoneNo, "
                               "ZoneLocalNo, Description) values "
                               "(%1, 1, 1, 0, 3, '000001', 1, 'L1'), (%1, 1, 2, 0, 3, '000001', 2, 'L2'), "
                               "(%1, 1, 3, 0, 3, '000001', 3, 'L3'), (%1, 1, 1, 1, 0, '', 0, 'M1'), "
                               "(%1, 1, 2, 1, 0, '', 0, 'M2'), (%1, 1, 1, 3, 0, '', 0, 'D1')")
                    .arg(id)));
    // The two keys travel in one record: key 1 with KeyType 0 becomes "1 un", key 2 with KeyType 1
    // and DeviceType 13 becomes "2 all 13", joined by a plus sign.
    QVERIFY(run(QStringLiteral("insert into KeyInfo (ControllerID, PanelNo, KeyNo, KeyType, ZoneNo, DeviceType) "
                               "values (%1, 1, 1, 0, '', 0), (%1, 1, 2, 1, '', 13)")
                    .arg(id)));
    QVERIFY(run(QStringLiteral("CREATE TABLE IF NOT EXISTS [FormulaInfo_%1] ([Id] INTEGER NOT NULL PRIMARY KEY "
                               "AUTOINCREMENT, [ControllerId] INT(2), [Type] INT(2) NOT NULL, [Level] INT(1) NOT NULL, "
                               "[Lifetime] INT(2) DEFAULT 0, [Title] VARCHAR(100), [Description] VARCHAR(255), "
                               "[CanRestore] BOOLEAN DEFAULT false)")
                    .arg(id)));
    QVERIFY(run(QStringLiteral("insert into FormulaInfo_%1 (ControllerId, Type, Level, Lifetime, Title, Description) "
                               "values (%1, 1, 2, 0, '', ''), (%1, 2, 1, 30, 't', 'd')")
                    .arg(id)));
}

// Events are processed during the wait, so the link can send and receive meanwhile. Returns false
// if it is still busy after 8000 ms.
bool TestCtrlDownload::waitUntilIdle()
{
    // The link is done when it holds no packet and waits for no reply.
    return QTest::qWaitFor([this] { return m_link->pendingPackets() == 0 && !m_link->isReplyTimerActive(); }, 8000);
}

void TestCtrlDownload::controllerDownloadSendsEveryStepInOrder()
{
    CManagerController *manager = addController(1, QStringLiteral("主机"));
    QVERIFY(manager);
    manager->setFormulaCount(2);
    // An overview built before the last change must not feed the board information.
    delete manager->getModel(BranchController, 1);
    // Inserted after the overview was built. The board record must count two bus-control panels,
    // and a count taken from the old overview would be 1.
    QVERIFY(run(QStringLiteral("insert into PanelInfo (ControllerID, PanelNo, PanelType, PanelName) "
                               "values (1, 2, 4, '0')")));
    delete manager->getModel(BranchLoop, 1);

    QVERIFY(manager->downloadController(&m_formulas));
    QVERIFY(waitUntilIdle());

    // Code 104 appears twice because there are two bus-control panels, although the one just added
    // has no keys. Code 101 appears once because the three devices fit into one record.
    QCOMPARE(downloadCodes(*m_fake),
             (QStringList{"116:1", "111:1", "108:1", "108:1", "104:1", "104:1", "101:1", "102:1", "105:1"}));
    // Slots 1, 3 and 7: a loop card, an empty slot, a network card; two
    // bus-control panels, two formulas and one multi-line panel.
    QCOMPARE(commandsWith(*m_fake, QStringLiteral("116&7&")).value(0),
             QStringLiteral("@Download$1$116&7&1&6,99,7&&2&1&2&@"));
    // After the formula come description, title and lifetime, separated by equals signs, then the
    // number of formulas and the position. Formula 1 has no texts and lifetime 0, hence
    // "===0&2&1"; formula 2 gives "=d=t=30&2&2".
    const QStringList formulas = commandsWith(*m_fake, QStringLiteral("108&5&"));
    QCOMPARE(formulas.size(), 2);
    QVERIFY2(formulas[0].contains(QStringLiteral("I1.1=O1===0&2&1@")), qPrintable(formulas[0]));
    QVERIFY2(formulas[1].contains(QStringLiteral("I1.2=O2=d=t=30&2&2@")), qPrintable(formulas[1]));
    QVERIFY(commandsWith(*m_fake, QStringLiteral("104&4&1&1&1&1 un+2 all 13@")).size() == 1);
    const QStringList loops = commandsWith(*m_fake, QStringLiteral("101&7&"));
    QCOMPARE(loops.size(), 1);
    QVERIFY(loops[0].contains(QStringLiteral("L1&")) && loops[0].contains(QStringLiteral("L3&")));
    QVERIFY(commandsWith(*m_fake, QStringLiteral("M2&")).size() == 1);
    QVERIFY(commandsWith(*m_fake, QStringLiteral("Canceloperate")).isEmpty());
    // The steps of a larger download end quietly; the caller reports the whole.
    QVERIFY(!m_sink->texts().contains(QStringLiteral("下载完成")));
    QCOMPARE(manager->downloadIndex(), 2 + 3);
}

void TestCtrlDownload::projectDownloadVisitsEveryController()
{
    QVERIFY(addController(1, QStringLiteral("主机")));
    CManagerController *manager = addController(2, QStringLiteral("从机"));
    QVERIFY(manager);
    // Fetched again because adding controller 2 reloaded the controllers. The download starts from
    // controller 1 and must go on to 2 by itself.
    manager = m_fixture.project()->controllerManager(1);
    QList<int> zoneControllers;
    // The callback is handed the controller number; collecting the numbers shows that both
    // controllers are visited, in order.
    QVERIFY(manager->downloadProject(&m_formulas, [&zoneControllers](int id) { zoneControllers << id; }));
    QVERIFY(waitUntilIdle());

    QCOMPARE(zoneControllers, (QList<int>{1, 2}));
    for (int id : {1, 2}) {
        const QString controller = QString::number(id);
        QCOMPARE(commandsWith(*m_fake, QStringLiteral("101&7&%1&").arg(controller)).size(), 1);
        QCOMPARE(commandsWith(*m_fake, QStringLiteral("102&7&%1&").arg(controller)).size(), 1);
        QCOMPARE(commandsWith(*m_fake, QStringLiteral("105&4&%1&").arg(controller)).size(), 1);
        QCOMPARE(commandsWith(*m_fake, QStringLiteral("111&1&%1&").arg(controller)).size(), 1);
        QCOMPARE(commandsWith(*m_fake, QStringLiteral("108&5&%1&").arg(controller)).size(), 2);
        QCOMPARE(commandsWith(*m_fake, QStringLiteral("I%1.").arg(controller)).size(), 2);
    }
    // Panels of every controller first, each controller's formulas after its clear.
    const QStringList codes = downloadCodes(*m_fake);
    // The order is compared for the last six records; the panel records before them are counted
    // above. In a single controller's download the formulas go out ahead of the panel records
    // instead.
    QCOMPARE(codes.mid(codes.size() - 6),
             (QStringList{"111:1", "108:1", "108:1", "111:2", "108:2", "108:2"}));
    // Each controller's board information goes too, as its own download sends it.
    QVERIFY(codes.contains(QStringLiteral("116:1")) && codes.contains(QStringLiteral("116:2")));
}

void TestCtrlDownload::failedKeyStepEndsTheDownloadWithAMessage()
{
    CManagerController *manager = addController(1, QStringLiteral("主机"));
    QVERIFY(manager);
    // Without the table the key step cannot read its keys, so the download fails part way, after
    // earlier steps have already been queued.
    QVERIFY(run(QStringLiteral("drop table KeyInfo")));
    QVERIFY(!manager->downloadController(&m_formulas));
    // The cancel command travels over the link like the others, so it is polled for while events
    // are processed.
    QTRY_VERIFY_WITH_TIMEOUT(!commandsWith(*m_fake, QStringLiteral("Canceloperate")).isEmpty(), 3000);

    QCOMPARE(m_sink->texts().size(), 1);
    QVERIFY(m_sink->texts().first().contains(QStringLiteral("下载已停止")));
    QVERIFY(!m_sink->texts().contains(QStringLiteral("下载完成")));
    // The controller is told to drop the job, and nothing after the failed
    // step reaches it.
    const QStringList codes = downloadCodes(*m_fake);
    // Board information and formulas come before the key step and may have arrived, so their codes
    // are not ruled out here.
    for (const QString &code : codes)
        QVERIFY2(!code.startsWith(QLatin1String("101")) && !code.startsWith(QLatin1String("104")), qPrintable(code));
}

QTEST_MAIN(TestCtrlDownload)
#include "tst_ctrldownload.moc"
