#include "CConfig.h"
#include "CFormulaTableSource.h"
#include "CGlobal.h"
#include "CManagerController.h"
#include "CManagerDevice.h"
#include "CProjectSchema.h"
#include "CRecordingMessageSink.h"
#include "CTemplateProjectFixture.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTimerEvent>
#include <QtTest>

#include <memory>

namespace {

constexpr auto run = &CTemplateProjectFixture::run;

constexpr auto rows = &CTemplateProjectFixture::rows;

int count(const QString &statement)
{
    QSqlQuery query(statement);
    return query.next() ? query.value(0).toInt() : -1;
}

CEvent routed(int controller, int kind, int command = 0, int batch = 0)
{
    CEvent event;
    event.m_nCommand = command;
    event.m_nIoKey = 4;
    event.m_uchControllerId = static_cast<quint8>(controller);
    event.m_uchKind = static_cast<quint8>(kind);
    event.m_nJobPart = batch;
    return event;
}

struct TreeNode
{
    int number;
    int kind;
    int first;
    int second;
    int third;
};

// A child manager that only records what is routed to it.
class CRecordingChild : public CManager
{
public:
    explicit CRecordingChild(QList<CEvent> *log) : m_log(log) {}
    void loadTree() override { ++loads; }
    void receiveEvent(QVariant value) override { m_log->append(value.value<CEvent>()); }
    int loads = 0;

private:
    QList<CEvent> *m_log;
};

} // namespace

// A transport that counts what the child managers hand it.
class CRecordingTransport : public QObject
{
    Q_OBJECT

public:
    int events = 0;
    int records = 0;

public slots:
    void receiveEvent(QVariant) { ++events; }
    void receiveData(QVariant) { ++records; }
};

class TestCtrlManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void initMakesFormulaTablesChildrenAndTreeNode_data();
    void initMakesFormulaTablesChildrenAndTreeNode();
    void managerForBranchAnswersOnlyItsOwnController();
    void receiveEventAcceptsAndRoutes_data();
    void receiveEventAcceptsAndRoutes();
    void zoneUploadRecordPassesOnce();
    void connectManagersTwiceConnectsOnce();
    void handKeyPanelUploadAsksForLedsThenKeys();
    void addItemWritesRowsAndSlots_data();
    void addItemWritesRowsAndSlots();
    void addItemOfAnExistingNumberAddsNothingAndSaysSo();
    void addItemOutsideTheRangeChangesNothing_data();
    void addItemOutsideTheRangeChangesNothing();
    void deleteItemRemovesTheControllerEverywhere();
    void failedDeleteChangesNothing();
    void overviewRows_data();
    void overviewRows();
    void slotTable_data();
    void slotTable();
    void panelCountsSizeTheDownload_data();
    void panelCountsSizeTheDownload();
    void keyAndLedTexts_data();
    void keyAndLedTexts();
    void panelStepsOfAnOrvxController_data();
    void panelStepsOfAnOrvxController();
    void formulaStepsAndPauses_data();
    void formulaStepsAndPauses();
    void boardInformationText_data();
    void boardInformationText();
    void projectClosedDuringAPauseEndsTheDownload();
    void uploadImportsThePanelDatabaseAndRebuildsTheTree();
    void refusedUploadChangesNothing_data();
    void refusedUploadChangesNothing();
    void uploadRampClosesOnTheThirtiethTick();

private:
    void openProject(int family);
    CManagerController *initController(int id, const QString &name);
    void writePanelDatabase(bool korSeries, const QStringList &statements);
    QStringList messages() const { return m_sink->texts(); }
    // Every event the manager routes to a child, as "route kind branch batch step count controller".
    void recordRoutes(CManagerController *manager, QStringList *log);

    CTemplateProjectFixture m_fixture;
    std::unique_ptr<CRecordingMessageSink> m_sink;
    int m_nFolder = 0;
};

void TestCtrlManager::initTestCase()
{
    QVERIFY(m_fixture.stage());
    CManager::setWaiter([](int) {});
}

void TestCtrlManager::init()
{
    m_sink = std::make_unique<CRecordingMessageSink>();
    CGlobal::instance()->m_bTransferStopped = false;
    CGlobal::instance()->m_nLastZoneRecord = 0;
    CConfig::instance()->m_mapControllerType.clear();
}

void TestCtrlManager::cleanup()
{
    m_fixture.closeProject();
    m_sink.reset();
    CManagerController::resetChildFactories();
}

void TestCtrlManager::openProject(int family)
{
    m_fixture.closeProject();
    CConfig::instance()->m_nControllerType = family;
    QVERIFY(m_fixture.openProject(QStringLiteral("p%1").arg(++m_nFolder)));
    CGlobal::instance()->setProject(m_fixture.project());
}

CManagerController *TestCtrlManager::initController(int id, const QString &name)
{
    QSqlQuery insert;
    insert.prepare(QStringLiteral("insert into ControllerInfo (ControllerID, ControllerName) values (?, ?)"));
    insert.addBindValue(id);
    insert.addBindValue(name);
    if (!insert.exec())
        return nullptr;
    m_fixture.project()->loadControllers();
    CManagerController *manager = m_fixture.project()->controllerManager(id);
    if (manager)
        manager->init(0);
    return manager;
}

void TestCtrlManager::writePanelDatabase(bool korSeries, const QStringList &statements)
{
    const QString path = m_fixture.app().filePath(QStringLiteral("KorPanelData.db"));
    QFile::remove(path);
    {
        QSqlDatabase panel = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        panel.setDatabaseName(path);
        QVERIFY(panel.open());
        const QString step = korSeries ? QStringLiteral(", Step integer") : QString();
        const QStringList tables{
            QStringLiteral("create table PanelInfo (id integer primary key, ControllerID integer, PanelNo integer, "
                           "PanelType integer, PanelName text)"),
            QStringLiteral("create table DeviceInfo (DevOneCode integer, LoopId integer, ControllerID integer, "
                           "ZoneNo text, ZoneLocalNo integer, DeviceType integer, type integer, PanelNo text, "
                           "IsOnline integer, Description text, PASProperty integer, Config1 integer, "
                           "Config2 integer, Config3 integer, Config4 integer)"),
            QStringLiteral("create table KeyInfo (id integer primary key, Type integer, ControllerID integer, "
                           "PanelNo integer, KeyNo integer, KeyType integer, KeyEventType integer, "
                           "DeviceType integer, LightColor integer, ZoneNo text, DeviceNumber text, EndZoneNo text, "
                           "EndDeviceNumber text, DeviceTypeName text, Description text)"),
            QStringLiteral("create table FormulaInfo (rowkey integer primary key, id integer, Type integer, "
                           "Level integer, Description text, CanRestore boolean)"),
            QStringLiteral("create table FormulaInItems (id integer, FormulaId integer, DevType integer, State "
                           "integer, Zone0 text, DevNum0 text, Zone1 text, DevNum1 text, InIndex integer, "
                           "Sequence integer%1)").arg(step),
            QStringLiteral("create table FormulaOutItems (id integer, FormulaId integer, DevType integer, State "
                           "integer, Zone0 text, DevNum0 text, Zone1 text, DevNum1 text, DelayTime integer, "
                           "Sequence integer%1%2)").arg(step, korSeries ? QStringLiteral(", Neighbor boolean") : QString()),
        };
        QSqlQuery query(panel);
        for (const QString &statement : tables + statements)
            QVERIFY2(query.exec(statement), qPrintable(statement + query.lastError().text()));
        panel.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
}

// ---------------------------------------------------------------- init and routing

void TestCtrlManager::initMakesFormulaTablesChildrenAndTreeNode_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<QList<int>>("roles");
    QTest::newRow("Orvx") << 240
                          << QList<int>{CManagerController::MultiLinePanelChild, CManagerController::DisplayChild,
                                        CManagerController::NetNodeChild, CManagerController::HandKeyChild,
                                        CManagerController::FormulaChild};
    QTest::newRow("KorSeries") << 250
                               << QList<int>{CManagerController::MultiLinePanelChild,
                                             CManagerController::AlarmDisplayChild, CManagerController::NetNodeChild,
                                             CManagerController::KorSeriesHandKeyChild,
                                             CManagerController::FormulaChild};
}

void TestCtrlManager::initMakesFormulaTablesChildrenAndTreeNode()
{
    QFETCH(int, family);
    QFETCH(QList<int>, roles);
    openProject(family);
    QList<int> made;
    for (int role = CManagerController::MultiLinePanelChild; role <= CManagerController::FormulaChild; ++role) {
        CManagerController::setChildFactory(CManagerController::ChildRole(role), [role, &made](int) {
            made << role;
            return new CManager(nullptr);
        });
    }
    QVERIFY(run(QStringLiteral("insert into ControllerInfo (ControllerID, ControllerName) values (2, 'a'), (5, 'b'), (7, 'c')")));
    m_fixture.project()->loadControllers();
    CManagerController *manager = m_fixture.project()->controllerManager(7);
    QVERIFY(manager);
    QList<CEvent> tree;
    connect(manager, &CManager::sendEvent, this, [&tree](QVariant v) { tree << v.value<CEvent>(); });
    QVERIFY(manager->init(1));

    for (const QString &table : CProjectSchema::formulaTableNames(7))
        QVERIFY2(CProjectSchema::tableExists(m_fixture.project()->database(), table), qPrintable(table));
    QCOMPARE(made, roles);
    QCOMPARE(manager->childManagers().size(), 6);
    QVERIFY(manager->deviceManager());
    QVERIFY(!tree.isEmpty());
    const CEvent node = tree.first();
    QCOMPARE(node.m_nCommand, 2);
    QCOMPARE(int(node.m_uchKind), 1);
    QCOMPARE(int(node.m_uchControllerId), 7);
    // The third controller in ascending number.
    QCOMPARE(int(node.m_uchAddress), 2);
    QCOMPARE(node.m_strText1, QStringLiteral("c"));
    QCOMPARE(node.m_strText3, QStringLiteral("insert"));

    // A second opening keeps the formulas already stored.
    QVERIFY(run(QStringLiteral("insert into FormulaInfo_7 (Type, Level, Title) values (1, 1, 'kept')")));
    m_fixture.project()->loadControllers();
    QVERIFY(m_fixture.project()->controllerManager(7)->init(0));
    QCOMPARE(rows(QStringLiteral("select Title from FormulaInfo_7")), QStringList{QStringLiteral("kept")});
}

void TestCtrlManager::managerForBranchAnswersOnlyItsOwnController()
{
    openProject(240);
    CManagerController *manager = initController(4, QStringLiteral("a"));
    QVERIFY(manager);
    QCOMPARE(manager->managerForBranch(BranchLoop, 4), static_cast<CManager *>(manager->deviceManager()));
    QVERIFY(!manager->managerForBranch(BranchLoop, 5));
    QVERIFY(!manager->managerForBranch(BranchController, 4));
    QVERIFY(manager->managerForBranch(BranchHandKey, 4));
    QVERIFY(manager->managerForBranch(BranchDisplay, 4));
    QVERIFY(!manager->managerForBranch(BranchAlarmDisplay, 4));
    QVERIFY(manager->undo());
    QVERIFY(manager->acceptRecord(200));
}

void TestCtrlManager::receiveEventAcceptsAndRoutes_data()
{
    QTest::addColumn<int>("controller");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("batch");
    QTest::addColumn<QString>("route");
    QTest::addColumn<int>("routedController");
    QTest::newRow("own loop") << 3 << 4 << 0 << "dev" << 3;
    QTest::newRow("other controller ignored") << 4 << 4 << 0 << "" << 0;
    QTest::newRow("other controller in a batch") << 4 << 4 << 2 << "dev" << 4;
    QTest::newRow("253 ignored") << 253 << 4 << 0 << "" << 0;
    QTest::newRow("253 in a batch") << 253 << 4 << 8 << "dev" << 253;
    QTest::newRow("formula") << 3 << 5 << 0 << "dev" << 3;
    QTest::newRow("board information") << 3 << 15 << 0 << "dev" << 3;
    QTest::newRow("clear formulas takes own number") << 9 << 17 << 1 << "dev" << 3;
    QTest::newRow("hand-key panel") << 3 << 3 << 0 << "hand" << 3;
    QTest::newRow("multi-line panel") << 3 << 6 << 0 << "pan" << 3;
    QTest::newRow("display panel") << 3 << 7 << 0 << "dis" << 3;
    QTest::newRow("fire display panel") << 3 << 23 << 0 << "dis" << 3;
    QTest::newRow("network node") << 3 << 8 << 0 << "net" << 3;
    QTest::newRow("zone of any controller") << 6 << 10 << 0 << "zone" << 3;
    QTest::newRow("bare record takes own number") << 9 << 16 << 2 << "zone" << 3;
    QTest::newRow("anything else to the tree") << 3 << 20 << 0 << "tree" << 3;
}

void TestCtrlManager::receiveEventAcceptsAndRoutes()
{
    QFETCH(int, controller);
    QFETCH(int, kind);
    QFETCH(int, batch);
    QFETCH(QString, route);
    QFETCH(int, routedController);
    openProject(250);
    QVERIFY(run(QStringLiteral("insert into ControllerInfo (ControllerID, ControllerName) values (3, 'a')")));
    m_fixture.project()->loadControllers();
    CManagerController *manager = m_fixture.project()->controllerManager(3);
    QStringList seen;
    QList<int> controllers;
    const auto record = [&](const char *name) {
        return [&seen, &controllers, name](QVariant v) {
            seen << QLatin1String(name);
            controllers << v.value<CEvent>().m_uchControllerId;
        };
    };
    connect(manager, &CManager::sendDevEvent, this, record("dev"));
    connect(manager, &CManager::sendHandKeyEvent, this, record("hand"));
    connect(manager, &CManager::sendPanEvent, this, record("pan"));
    connect(manager, &CManager::sendDisPlayEvent, this, record("dis"));
    connect(manager, &CManager::sendNetNodeEvent, this, record("net"));
    connect(manager, &CManager::sendZoneEvent, this, record("zone"));
    connect(manager, &CManager::sendEvent, this, record("tree"));
    manager->receiveEvent(QVariant::fromValue(routed(controller, kind, 0, batch)));
    QCOMPARE(seen, route.isEmpty() ? QStringList() : QStringList{route});
    if (!route.isEmpty())
        QCOMPARE(controllers.first(), routedController);
}

void TestCtrlManager::zoneUploadRecordPassesOnce()
{
    openProject(250);
    QVERIFY(run(QStringLiteral("insert into ControllerInfo (ControllerID, ControllerName) values (1, 'a'), (2, 'b')")));
    m_fixture.project()->loadControllers();
    int passed = 0;
    for (CManagerController *manager : m_fixture.project()->controllerManagers())
        connect(manager, &CManager::sendZoneEvent, this, [&passed](QVariant) { ++passed; });
    for (int record : {5, 5, 6}) {
        CEvent zone = routed(1, BranchZone, 9);
        zone.m_nLast = record;
        for (CManagerController *manager : m_fixture.project()->controllerManagers())
            manager->receiveEvent(QVariant::fromValue(zone));
    }
    QCOMPARE(passed, 2);
}

void TestCtrlManager::connectManagersTwiceConnectsOnce()
{
    openProject(250);
    CManagerController *manager = initController(1, QStringLiteral("a"));
    QVERIFY(manager);
    CRecordingTransport udp;
    manager->connectManagers({{4, &udp}});
    manager->connectManagers({{4, &udp}});
    const QList<CManager *> children = manager->childManagers();
    for (CManager *child : children) {
        emit child->sendData(QVariant::fromValue(CDevice()));
        emit child->sendEventToIoDevice(QVariant::fromValue(CEvent()));
    }
    // Every child but the formula manager reaches the transport, once each.
    QCOMPARE(udp.records, children.size() - 1);
    QCOMPARE(udp.events, children.size() - 1);
}

void TestCtrlManager::handKeyPanelUploadAsksForLedsThenKeys()
{
    openProject(240);
    QList<CEvent> routedEvents;
    CManagerController::setChildFactory(CManagerController::HandKeyChild,
                                        [&routedEvents](int) { return new CRecordingChild(&routedEvents); });
    CManagerController *manager = initController(3, QStringLiteral("a"));
    QVERIFY(manager);
    CGlobal::instance()->m_bHandKeyPanelRefresh = true;
    manager->uploadHandKeyPanel(3, 2);
    QVERIFY(!CGlobal::instance()->m_bHandKeyPanelRefresh);
    QCOMPARE(routedEvents.size(), 2);
    QCOMPARE(routedEvents[0].m_nLast, 40);
    QCOMPARE(routedEvents[0].m_nCount, 1);
    QCOMPARE(routedEvents[1].m_nLast, 20);
    QCOMPARE(routedEvents[1].m_nCount, 2);
    for (const CEvent &query : routedEvents) {
        QCOMPARE(query.m_nCommand, 1);
        QCOMPARE(query.m_nIoKey, 4);
        QCOMPARE(int(query.m_uchKind), 3);
        QCOMPARE(int(query.m_uchAddress), 2);
        QCOMPARE(int(query.m_uchFirst), 1);
    }
}

// ---------------------------------------------------------------- add and delete

void TestCtrlManager::addItemWritesRowsAndSlots_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("subType");
    QTest::addColumn<int>("slotRows");
    QTest::newRow("Orvx") << 240 << 0 << 10;
    QTest::newRow("KorSeries, four slots") << 250 << 1 << 8;
    QTest::newRow("KorSeries, nine slots") << 250 << 0 << 18;
    QTest::newRow("KorSeries, unknown sub-type") << 250 << 4 << 0;
}

void TestCtrlManager::addItemWritesRowsAndSlots()
{
    QFETCH(int, family);
    QFETCH(int, subType);
    QFETCH(int, slotRows);
    openProject(family);
    CConfig::instance()->controllerTypeEntry(QStringLiteral("3-主机")).korSeriesType = subType;
    CConfig::instance()->controllerTypeEntry(QStringLiteral("4-主机")).korSeriesType = subType;
    QVERIFY(run(QStringLiteral("update DeviceInfo set Description = 'node' where type = 4 and DevOneCode in (3, 4)")));
    CManagerController manager;
    manager.setProject(m_fixture.project());
    manager.setControllerId(3);
    manager.setControllerName(QStringLiteral("3-主机"));
    CEvent add = routed(3, BranchController, 2);
    add.m_nIoKey = 1;
    add.m_nCount = 2;
    add.m_strText1 = QStringLiteral("3-主机");
    add.m_strText2 = QStringLiteral("K");
    manager.receiveEvent(QVariant::fromValue(add));

    QCOMPARE(rows(QStringLiteral("select ControllerID, ControllerName, Number, Description, ControllerType "
                                 "from ControllerInfo order by ControllerID")),
             (QStringList{QStringLiteral("3,3-主机,000000003,K,%1").arg(family),
                          QStringLiteral("4,4-主机,000000004,K,%1").arg(family)}));
    for (int controller : {3, 4}) {
        QCOMPARE(count(QStringLiteral("select count(*) from PanelInfo where ControllerID = %1 and PanelType = 6 "
                                      "and PanelName = '99'").arg(controller)),
                 slotRows);
        QCOMPARE(m_fixture.project()->slotTable(quint8(controller)).size(), slotRows);
    }
    if (slotRows > 0) {
        QStringList ordinals;
        const QMap<int, SlotEntry> table = m_fixture.project()->slotTable(3);
        for (auto it = table.cbegin(); it != table.cend(); ++it)
            ordinals << it->m_strText3;
        QCOMPARE(ordinals.mid(0, 4), (QStringList{"1", "", "2", ""}));
    }
    QCOMPARE(rows(QStringLiteral("select Description from DeviceInfo where type = 4 and DevOneCode in (3, 4) "
                                 "order by DevOneCode")),
             (QStringList{QStringLiteral("3-主机"), QStringLiteral("4-主机")}));
    QVERIFY(messages().isEmpty());
}

void TestCtrlManager::addItemOfAnExistingNumberAddsNothingAndSaysSo()
{
    openProject(240);
    QVERIFY(run(QStringLiteral("insert into ControllerInfo (ControllerID, ControllerName) values (3, 'old')")));
    CManagerController manager;
    manager.setProject(m_fixture.project());
    manager.setControllerId(3);
    CEvent add = routed(3, BranchController, 2);
    add.m_nCount = 2;
    add.m_strText1 = QStringLiteral("3-新");
    manager.addItem(add);
    QCOMPARE(rows(QStringLiteral("select ControllerID, ControllerName from ControllerInfo order by ControllerID")),
             (QStringList{QStringLiteral("3,old"), QStringLiteral("4,4-新")}));
    QCOMPARE(count(QStringLiteral("select count(*) from PanelInfo where ControllerID = 3")), 0);
    QCOMPARE(count(QStringLiteral("select count(*) from PanelInfo where ControllerID = 4")), 10);
    QCOMPARE(messages().size(), 1);
    QVERIFY(messages().first().contains(QLatin1String("3")));
}

void TestCtrlManager::addItemOutsideTheRangeChangesNothing_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("count");
    QTest::newRow("zero") << 0 << 1;
    QTest::newRow("above 250") << 251 << 1;
    QTest::newRow("run past 250") << 249 << 3;
    QTest::newRow("no controllers") << 5 << 0;
}

void TestCtrlManager::addItemOutsideTheRangeChangesNothing()
{
    QFETCH(int, first);
    QFETCH(int, count);
    openProject(250);
    CManagerController manager;
    manager.setProject(m_fixture.project());
    CEvent add = routed(first, BranchController, 2);
    add.m_nCount = count;
    add.m_strText1 = QStringLiteral("x");
    manager.addItem(add);
    QCOMPARE(::count(QStringLiteral("select count(*) from ControllerInfo")), 0);
    QCOMPARE(::count(QStringLiteral("select count(*) from PanelInfo")), 0);
    QCOMPARE(messages().size(), 1);
}

void TestCtrlManager::deleteItemRemovesTheControllerEverywhere()
{
    openProject(250);
    CManagerController *manager = initController(5, QStringLiteral("五号"));
    QVERIFY(manager);
    QVERIFY(initController(6, QStringLiteral("六号")));
    manager = m_fixture.project()->controllerManager(5);
    for (const char *table : {"loopinfo", "DeviceInfo", "PanelInfo", "KeyInfo", "GroupInfo"})
        QVERIFY(run(QStringLiteral("insert into %1 (ControllerID) values (5), (6)").arg(QLatin1String(table))));
    QVERIFY(run(QStringLiteral("update DeviceInfo set Description = '五号' where type = 4 and DevOneCode = 5")));
    QList<CEvent> deleted;
    connect(manager, &CManager::senDelController, this, [&deleted](QVariant v) { deleted << v.value<CEvent>(); });
    CEvent remove = routed(5, BranchController, 3);
    remove.m_uchAddress = 5;
    manager->receiveEvent(QVariant::fromValue(remove));

    for (const char *table : {"ControllerInfo", "loopinfo", "DeviceInfo", "PanelInfo", "KeyInfo", "GroupInfo"}) {
        QCOMPARE(count(QStringLiteral("select count(*) from %1 where ControllerID = 5").arg(QLatin1String(table))), 0);
        QCOMPARE(count(QStringLiteral("select count(*) from %1 where ControllerID = 6").arg(QLatin1String(table))), 1);
    }
    for (const QString &table : CProjectSchema::formulaTableNames(5))
        QVERIFY(!CProjectSchema::tableExists(m_fixture.project()->database(), table));
    QVERIFY(CProjectSchema::tableExists(m_fixture.project()->database(), QStringLiteral("FormulaInfo_6")));
    QCOMPARE(rows(QStringLiteral("select Description from DeviceInfo where type = 4 and DevOneCode = 5")),
             QStringList{QString()});
    QCOMPARE(deleted.size(), 1);
    QCOMPARE(deleted.first().m_nCommand, 3);
    QCOMPARE(int(deleted.first().m_uchControllerId), 5);
    QCOMPARE(deleted.first().m_strText2, QStringLiteral("五号"));
}

void TestCtrlManager::failedDeleteChangesNothing()
{
    openProject(250);
    CManagerController *manager = initController(5, QStringLiteral("五号"));
    QVERIFY(manager);
    QVERIFY(run(QStringLiteral("insert into PanelInfo (ControllerID, PanelNo) values (5, 1)")));
    // A table the deletion needs is missing: the rows deleted before it come back.
    QVERIFY(run(QStringLiteral("drop table GroupInfo")));
    int notices = 0;
    connect(manager, &CManager::senDelController, this, [&notices](QVariant) { ++notices; });
    manager->deleteItem(5);
    QCOMPARE(count(QStringLiteral("select count(*) from ControllerInfo where ControllerID = 5")), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from PanelInfo where ControllerID = 5")), 1);
    QVERIFY(CProjectSchema::tableExists(m_fixture.project()->database(), QStringLiteral("FormulaInfo_5")));
    QCOMPARE(notices, 0);
    QCOMPARE(messages().size(), 1);
}

// ---------------------------------------------------------------- board tables

void TestCtrlManager::overviewRows_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("maxDisplay");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("Orvx with display panels")
        << 240 << 1
        << QStringList{"1,c,0", "4,回路卡,2", "3,手动盘,2", "7,显示盘,1", "8,联动公式,9", "4,联网卡,1"};
    QTest::newRow("Orvx without display panels")
        << 240 << 0 << QStringList{"1,c,0", "4,回路卡,2", "3,手动盘,2", "4,联网卡,1", "8,联动公式,9"};
    QTest::newRow("KorSeries") << 250 << 0
                               << QStringList{"1,c,0", "4,回路卡,2", "3,总线控制盘,1", "2,直控盘,2", "8,联动公式,9"};
}

void TestCtrlManager::overviewRows()
{
    QFETCH(int, family);
    QFETCH(int, maxDisplay);
    QFETCH(QStringList, expected);
    openProject(family);
    CConfig::instance()->controllerTypeEntry(QStringLiteral("c")).maxDisplayPanel = maxDisplay;
    CManagerController *manager = initController(2, QStringLiteral("c"));
    QVERIFY(manager);
    const int networkCard = family == 240 ? 77 : 7;
    QVERIFY(run(QStringLiteral("insert into PanelInfo (ControllerID, PanelNo, PanelType, PanelName) values "
                               "(2, 1, 6, '0'), (2, 2, 6, '0'), (2, 3, 106, '0'), (2, 5, %1, '3'), (2, 7, 6, '99'), "
                               "(2, 1, 3, '0'), (2, 2, 3, '0'), (2, 1, 4, '0'), (2, 1, 12, '0'), (2, 1, 11, '0'), "
                               "(2, 2, 11, '0'), (3, 1, 6, '0')")
                    .arg(networkCard)));
    m_fixture.project()->panelList(2);
    manager->setFormulaCount(9);
    std::unique_ptr<QAbstractItemModel> proxy(manager->getModel(BranchController, 2));
    QStringList found;
    for (int row = 0; row < proxy->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < proxy->columnCount(); ++column)
            cells << proxy->index(row, column).data().toString();
        found << cells.join(QLatin1Char(','));
    }
    QCOMPARE(found, expected);
    QCOMPARE(proxy->headerData(2, Qt::Horizontal).toString(), QStringLiteral("数量"));
    QCOMPARE(manager->boardModel(2), manager->currentBoardModel());
}

void TestCtrlManager::slotTable_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("subType");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("Orvx loops") << 240 << 0 << 4
                                << QStringList{"4,L1/L2,双回路", "4,L3/L4,单回路", "4,L5/L6,NONE", "4,S1,联网卡", "4,S2,"};
    // The two network slots follow the four loop slots; a controller without their rows shows them empty.
    QTest::newRow("KorSeries four slots") << 250 << 1 << 4
                                          << QStringList{"4,L1/L2,回路卡", "4,L3/L4,单回路", "4,L5/L6,NONE", "4,L7/L8,联网卡",
                                                         "4,C1/C2,", "4,C3/C4,"};
    QTest::newRow("KorSeries network folder") << 250 << 1 << 8
                                              << QStringList{"8,L1/L2,回路卡", "8,L3/L4,单回路", "8,L5/L6,NONE",
                                                             "8,L7/L8,联网卡", "8,C1/C2,", "8,C3/C4,"};
    QTest::newRow("fire display panels") << 250 << 1 << 23 << QStringList();
}

void TestCtrlManager::slotTable()
{
    QFETCH(int, family);
    QFETCH(int, subType);
    QFETCH(int, kind);
    QFETCH(QStringList, expected);
    openProject(family);
    CConfig::instance()->controllerTypeEntry(QStringLiteral("c")).korSeriesType = subType;
    CManagerController *manager = initController(2, QStringLiteral("c"));
    QVERIFY(manager);
    const int networkCard = family == 240 ? 77 : 7;
    QVERIFY(run(QStringLiteral("insert into PanelInfo (ControllerID, PanelNo, PanelType, PanelName) values "
                               "(2, 1, 6, '0'), (2, 3, 106, '0'), (2, 5, 6, '99'), (2, 7, %1, '2')")
                    .arg(networkCard)));
    std::unique_ptr<QAbstractItemModel> proxy(manager->getModel(kind, 2));
    QStringList found;
    for (int row = 0; row < proxy->rowCount(); ++row)
        found << QStringLiteral("%1,%2,%3")
                     .arg(proxy->index(row, 0).data().toString(), proxy->index(row, 1).data().toString(),
                          proxy->index(row, 2).data().toString());
    QCOMPARE(found, expected);
    QCOMPARE(proxy->columnCount(), 3);
    QCOMPARE(proxy->headerData(1, Qt::Horizontal).toString(), QStringLiteral("槽"));
}

void TestCtrlManager::panelCountsSizeTheDownload_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("scope");
    QTest::addColumn<int>("total");
    // Orvx: all but hand-key panels and empty slots; KorSeries also leaves out types 0 to 4.
    QTest::newRow("Orvx controller") << 240 << 0 << 4 + 5;
    QTest::newRow("KorSeries controller") << 250 << 0 << 4 + 5;
    QTest::newRow("Orvx project") << 240 << 1 << 4 + 6 + 30;
}

void TestCtrlManager::panelCountsSizeTheDownload()
{
    QFETCH(int, family);
    QFETCH(int, scope);
    QFETCH(int, total);
    openProject(family);
    CManagerController *manager = initController(1, QStringLiteral("a"));
    QVERIFY(initController(2, QStringLiteral("b")));
    QVERIFY(initController(3, QStringLiteral("c")));
    manager = m_fixture.project()->controllerManager(1);
    QVERIFY(run(QStringLiteral("insert into PanelInfo (ControllerID, PanelNo, PanelType, PanelName) values "
                               "(1, 1, 6, '0'), (1, 2, 6, '99'), (1, 3, 106, '0'), (1, 1, 3, '0'), (1, 1, 4, '0'), "
                               "(1, 1, 12, '0'), (1, 1, 11, '0'), (1, 5, 7, NULL), (2, 1, 6, '0')")));
    manager->panelCounts(4, 1, scope);
    QCOMPARE(manager->downloadTotal(), total);
    QCOMPARE(manager->downloadIndex(), 0);
}

// ---------------------------------------------------------------- panel texts

void TestCtrlManager::keyAndLedTexts_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("keyText");
    QTest::addColumn<QString>("ledText");
    // Type, KeyNo, KeyType, KeyEventType, DeviceType, LightColor, ZoneNo, DeviceNumber
    QTest::newRow("every kind")
        << QStringList{"2,1,0,0,0,0,'',''", "2,2,9,0,0,0,'',''", "2,3,1,4,13,0,'000001','05'",
                       "2,4,2,5,0,0,'000002',''", "2,5,4,6,0,0,'',''", "2,6,7,0,0,0,'',''",
                       "1,1,2,5,0,1,'000003',''", "1,2,3,2,9,2,'000004','07'", "1,3,0,0,0,1,'',''"}
        << QStringLiteral("1 un+2 ce+3 1 4 000001 05 13+4 2 000002+5 4 6")
        << QStringLiteral("1 2 5 000003 1+2 3 2 000004 07 9 2+3 un");
    QTest::newRow("no keys, only LEDs") << QStringList{"1,1,4,3,0,2,'',''"} << QString()
                                        << QStringLiteral("1 4 3 2");
}

void TestCtrlManager::keyAndLedTexts()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, keyText);
    QFETCH(QString, ledText);
    openProject(240);
    QList<CEvent> routedEvents;
    CManagerController::setChildFactory(CManagerController::HandKeyChild,
                                        [&routedEvents](int) { return new CRecordingChild(&routedEvents); });
    CManagerController *manager = initController(1, QStringLiteral("a"));
    QVERIFY(manager);
    for (const QString &key : keys) {
        QVERIFY(run(QStringLiteral("insert into KeyInfo (Type, KeyNo, KeyType, KeyEventType, DeviceType, LightColor, "
                                   "ZoneNo, DeviceNumber, ControllerID, PanelNo) values (%1, 1, 2)")
                        .arg(key)));
    }
    manager->keyLedTexts(1, 2, 0);
    QCOMPARE(routedEvents.size(), 2);
    QCOMPARE(int(routedEvents[0].m_uchFirst), 2);
    QCOMPARE(routedEvents[0].m_strText2, keyText);
    QCOMPARE(int(routedEvents[1].m_uchFirst), 1);
    QCOMPARE(routedEvents[1].m_strText2, ledText);
    for (const CEvent &event : routedEvents) {
        QCOMPARE(int(event.m_uchKind), 3);
        QCOMPARE(int(event.m_uchAddress), 2);
        QCOMPARE(event.m_nJobPart, 2);
    }
    routedEvents.clear();
    manager->keyLedTexts(1, 9, 0);
    QVERIFY(routedEvents.isEmpty());
}

void TestCtrlManager::recordRoutes(CManagerController *manager, QStringList *log)
{
    const auto record = [log](const char *route) {
        return [log, route](QVariant v) {
            const CEvent e = v.value<CEvent>();
            *log << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                        .arg(QLatin1String(route))
                        .arg(e.m_uchKind)
                        .arg(e.m_uchAddress)
                        .arg(e.m_nJobPart)
                        .arg(e.m_strText3.isEmpty() ? QStringLiteral("-") : e.m_strText3)
                        .arg(e.m_nCount)
                        .arg(e.m_uchControllerId);
        };
    };
    connect(manager, &CManager::sendDevEvent, this, record("dev"));
    connect(manager, &CManager::sendHandKeyEvent, this, record("hand"));
    connect(manager, &CManager::sendPanEvent, this, record("pan"));
    connect(manager, &CManager::sendDisPlayEvent, this, record("dis"));
    connect(manager, &CManager::sendNetNodeEvent, this, record("net"));
}

void TestCtrlManager::panelStepsOfAnOrvxController_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("expected");
    // Panel types in order: hand-key panel (3), loop (6), network node panel
    // (7, numbered by its name), multi-line (11), display (12), network card
    // slot (77, a step number without a step), single loop (106).
    QTest::newRow("one controller")
        << 0
        << QStringList{"hand 3 1 2 - 1 2", "hand 3 1 2 - 1 2", "dev 4 1 2 1 6 2", "net 8 3 2 2 6 2",
                       "pan 6 1 2 3 6 2", "dis 7 1 2 4 6 2", "dev 4 3 2 6 6 2"};
    QTest::newRow("whole project")
        << 1
        << QStringList{"dev 4 1 1 - 1 2", "dev 4 5 1 - 1 3", "net 8 3 1 - 1 2", "pan 6 1 1 - 1 2",
                       "dis 7 1 1 - 1 2", "dev 4 3 1 - 1 2"};
}

void TestCtrlManager::panelStepsOfAnOrvxController()
{
    QFETCH(int, mode);
    QFETCH(QStringList, expected);
    openProject(240);
    CManagerController *manager = initController(2, QStringLiteral("a"));
    QVERIFY(manager);
    QVERIFY(run(QStringLiteral("insert into ControllerInfo (ControllerID, ControllerName) values (3, 'b')")));
    QVERIFY(run(QStringLiteral("insert into PanelInfo (ControllerID, PanelNo, PanelType, PanelName) values "
                               "(2, 1, 6, '0'), (2, 3, 106, '0'), (2, 5, 6, '99'), (2, 7, 77, '3'), (2, 1, 7, '3'), "
                               "(2, 1, 11, '0'), (2, 1, 12, '0'), (2, 1, 3, '0'), (3, 5, 6, '0')")));
    QVERIFY(run(QStringLiteral("insert into KeyInfo (ControllerID, PanelNo, Type, KeyNo, KeyType) values "
                               "(2, 1, 2, 1, 0), (2, 1, 1, 1, 0)")));
    QStringList log;
    recordRoutes(manager, &log);
    manager->panelCounts(0, 2, 0);
    QCOMPARE(manager->downloadTotal(), 6);
    QVERIFY(manager->downloadPanels(2, mode));
    QCOMPARE(log, expected);
}

void TestCtrlManager::formulaStepsAndPauses_data()
{
    QTest::addColumn<int>("scope");
    QTest::addColumn<int>("batch");
    QTest::addColumn<bool>("cleared");
    QTest::newRow("selected controller") << 0 << 1 << true;
    QTest::newRow("other scope") << 5 << 0 << false;
}

void TestCtrlManager::formulaStepsAndPauses()
{
    QFETCH(int, scope);
    QFETCH(int, batch);
    QFETCH(bool, cleared);
    openProject(250);
    CManagerController *manager = initController(4, QStringLiteral("a"));
    QVERIFY(manager);
    QVERIFY(run(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 120) "
                               "insert into FormulaInfo_4 (ControllerId, Type, Level) select 4, 1, 1 from n")));
    QList<CEvent> events;
    connect(manager, &CManager::sendDevEvent, this, [&events](QVariant v) { events << v.value<CEvent>(); });
    QList<int> waits;
    CManager::setWaiter([&waits](int ms) { waits << ms; });
    // Four separators a formula: the 1-second pause follows every 38th.
    CFormulaTableSource store([](int, int id) { return QStringLiteral("a+bxc=d;%1").arg(id); });
    manager->panelCounts(120, 4, 0);
    QVERIFY(manager->downloadFormulas(&store, scope));
    CManager::setWaiter([](int) {});

    QCOMPARE(events.size(), cleared ? 121 : 120);
    if (cleared) {
        QCOMPARE(int(events.first().m_uchKind), 17);
        QCOMPARE(events.first().m_nJobPart, batch);
        events.removeFirst();
    }
    for (int n = 1; n <= 120; ++n) {
        const CEvent &formula = events.at(n - 1);
        QCOMPARE(int(formula.m_uchKind), 5);
        QCOMPARE(formula.m_strText3, QString::number(n));
        QCOMPARE(formula.m_nCount, 120);
        QCOMPARE(formula.m_nJobPart, batch);
        QCOMPARE(formula.m_nNumber1, n);
        QCOMPARE(formula.m_strText2, QStringLiteral("a+bxc=d;%1===0").arg(n));
    }
    QCOMPARE(waits, (QList<int>{1000, 3000, 1000, 3000, 1000}));
    QCOMPARE(manager->downloadIndex(), 120);
}

void TestCtrlManager::boardInformationText_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("fitType");
    QTest::addColumn<QString>("panels");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Orvx with display panels")
        << 240 << 1
        << "(1, 1, 106, '0'), (1, 3, 6, '0'), (1, 5, 6, '99'), (1, 7, 6, '99'), (1, 9, 6, '99'), "
           "(1, 1, 3, '0'), (1, 2, 3, '0'), (1, 1, 12, '0')"
        << "106,6,99,99,99&2&1&0&&0";
    QTest::newRow("Orvx without slots, FitType 0") << 240 << 0 << "(1, 1, 3, '0'), (1, 2, 3, '0')"
                                                   << "&2&&0&&0";
    QTest::newRow("KorSeries")
        << 250 << 0
        << "(1, 1, 6, '0'), (1, 3, 6, '0'), (1, 5, 6, '99'), (1, 7, 7, '1'), (1, 1, 4, '0'), (1, 1, 11, '0'), "
           "(1, 2, 11, '0')"
        << "6,6,99,7&1&&3&&2";
}

void TestCtrlManager::boardInformationText()
{
    QFETCH(int, family);
    QFETCH(int, fitType);
    QFETCH(QString, panels);
    QFETCH(QString, expected);
    openProject(family);
    ControllerTypeInfo &type = CConfig::instance()->controllerTypeEntry(QStringLiteral("a"));
    type.fitType = fitType;
    type.maxDisplayPanel = fitType;
    type.korSeriesType = 1;
    CManagerController *manager = initController(1, QStringLiteral("a"));
    QVERIFY(manager);
    QVERIFY(run(QStringLiteral("insert into PanelInfo (ControllerID, PanelNo, PanelType, PanelName) values ") + panels));
    m_fixture.project()->panelList(1);
    manager->setFormulaCount(3);
    // Another table on show must not feed the counts.
    delete manager->getModel(BranchLoop, 1);
    QList<CEvent> events;
    connect(manager, &CManager::sendDevEvent, this, [&events](QVariant v) { events << v.value<CEvent>(); });
    QVERIFY(manager->boardInfoDownload(1));
    QCOMPARE(events.size(), 1);
    QCOMPARE(int(events.first().m_uchKind), 15);
    QCOMPARE(events.first().m_nCommand, 0);
    QCOMPARE(events.first().m_nIoKey, 4);
    QCOMPARE(events.first().m_strText2, expected);
}

void TestCtrlManager::projectClosedDuringAPauseEndsTheDownload()
{
    openProject(250);
    CManagerController *manager = initController(4, QStringLiteral("a"));
    QVERIFY(manager);
    QVERIFY(run(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 60) "
                               "insert into FormulaInfo_4 (ControllerId, Type, Level) select 4, 1, 1 from n")));
    int sent = 0;
    connect(manager, &CManager::sendDevEvent, this, [&sent](QVariant) { ++sent; });
    // The operator closes the project while the download pauses after formula 49.
    CManager::setWaiter([this](int) { m_fixture.closeProject(); });
    CFormulaTableSource store([](int, int id) { return QStringLiteral("a=%1").arg(id); });
    const bool finished = manager->downloadFormulas(&store, 0);
    CManager::setWaiter([](int) {});
    QVERIFY(!finished);
    QVERIFY(!m_fixture.project());
    QCOMPARE(sent, 1 + 49);
}

// ---------------------------------------------------------------- upload

void TestCtrlManager::uploadImportsThePanelDatabaseAndRebuildsTheTree()
{
    openProject(250);
    CConfig::instance()->controllerTypeEntry(QStringLiteral("a")).korSeriesType = 1;
    CManagerController *manager = initController(1, QStringLiteral("a"));
    QVERIFY(manager);
    QVERIFY(run(QStringLiteral("insert into PanelInfo (ControllerID, PanelNo, PanelType, PanelName) values "
                               "(1, 1, 6, '0'), (1, 2, 6, '0'), (1, 3, 106, '0'), (1, 1, 4, '0')")));
    m_fixture.project()->panelList(1);
    delete manager->getModel(BranchController, 1);
    writePanelDatabase(true, {
        QStringLiteral("insert into PanelInfo (PanelNo, PanelName, PanelType) values (1, '1', 7), (3, '1', 7)"),
        QStringLiteral("insert into DeviceInfo (DevOneCode, LoopId, type, Description) values (1, 1, 0, 'up1'), "
                       "(2, 1, 0, 'up2'), (1, 3, 0, 'up3')"),
    });
    QList<TreeNode> removed;
    connect(manager, &CManager::delTreeNode, this, [&removed](int n, eumBranchType kind, int a, int b, int c) {
        removed.append({n, int(kind), a, b, c});
    });
    QList<CEvent> tree;
    connect(manager, &CManager::sendEvent, this, [&tree](QVariant v) { tree << v.value<CEvent>(); });
    int refreshed = 0;
    connect(manager, &CManager::refreshView, this, [&refreshed]() { ++refreshed; });

    CEvent end = routed(1, BranchBoardInfo, 9);
    end.m_strText2 = QStringLiteral("6,6&1&0&2&0&0&0");
    manager->receiveEvent(QVariant::fromValue(end));

    QVERIFY(manager->panelImportOk());
    QCOMPARE(rows(QStringLiteral("select Description from DeviceInfo where ControllerID = 1 and type = 0 "
                                 "order by LoopId, DevOneCode")),
             (QStringList{"up1", "up2", "up3"}));
    // The old boards (a double-loop card in slot 1, a single loop in slot 3) and the
    // bus-control panel leave the tree.
    QCOMPARE(removed.size(), 4);
    QCOMPARE(removed[0].kind, 1);
    QCOMPARE(removed[0].first, 6);
    QCOMPARE(removed[2].first, 106);
    QCOMPARE(removed[2].second, 2);
    QCOMPARE(removed[3].kind, 3);
    // The new loops reach the tree again.
    QStringList loops;
    for (const CEvent &event : tree) {
        if (event.m_uchKind == BranchLoop)
            loops << QString::number(event.m_uchAddress);
    }
    QCOMPARE(loops, (QStringList{"1", "2", "3", "4"}));
    QCOMPARE(refreshed, 1);
    // The overview shows the imported boards, read afresh.
    QCOMPARE(manager->boardModel(1)->index(1, 2).data().toInt(), 2);
    QVERIFY(messages().isEmpty());
}

void TestCtrlManager::refusedUploadChangesNothing_data()
{
    QTest::addColumn<bool>("otherSeries");
    QTest::addColumn<int>("controller");
    QTest::addColumn<int>("batch");
    QTest::newRow("panel database of the other series") << true << 1 << 0;
    QTest::newRow("controller not in the project") << false << 9 << 2;
}

void TestCtrlManager::refusedUploadChangesNothing()
{
    QFETCH(bool, otherSeries);
    QFETCH(int, controller);
    QFETCH(int, batch);
    openProject(250);
    CManagerController *manager = initController(1, QStringLiteral("a"));
    QVERIFY(manager);
    QVERIFY(run(QStringLiteral("insert into PanelInfo (ControllerID, PanelNo, PanelType, PanelName) values (1, 1, 6, '0')")));
    QVERIFY(run(QStringLiteral("insert into DeviceInfo (ControllerID, LoopId, DevOneCode, type, Description) "
                               "values (1, 1, 1, 0, 'kept')")));
    m_fixture.project()->panelList(1);
    writePanelDatabase(!otherSeries, {
        QStringLiteral("insert into PanelInfo (PanelNo, PanelName, PanelType) values (1, '1', 7)"),
        QStringLiteral("insert into DeviceInfo (DevOneCode, LoopId, type, Description) values (1, 1, 0, 'new')"),
    });
    int treeChanges = 0;
    connect(manager, &CManager::delTreeNode, this, [&treeChanges](int, eumBranchType, int, int, int) { ++treeChanges; });
    connect(manager, &CManager::sendEvent, this, [&treeChanges](QVariant) { ++treeChanges; });
    QStringList warnings;
    connect(manager, &CManager::sendWarning, this, [&warnings](QString text) { warnings << text; });

    CEvent end = routed(controller, BranchBoardInfo, 9, batch);
    end.m_strText2 = QStringLiteral("6&1&0&0&0&0&0");
    manager->receiveEvent(QVariant::fromValue(end));

    QCOMPARE(rows(QStringLiteral("select Description from DeviceInfo where type = 0")), QStringList{"kept"});
    QCOMPARE(rows(QStringLiteral("select ControllerID, PanelNo, PanelType from PanelInfo")), QStringList{"1,1,6"});
    QCOMPARE(m_fixture.project()->slotTable(1).size(), 1);
    QCOMPARE(treeChanges, 0);
    QCOMPARE(messages().size() + warnings.size(), otherSeries ? 2 : 1);
    QCOMPARE(count(QStringLiteral("select count(*) from ControllerInfo")), 1);
}

void TestCtrlManager::uploadRampClosesOnTheThirtiethTick()
{
    openProject(250);
    CManagerController *manager = initController(1, QStringLiteral("a"));
    QVERIFY(manager);
    QList<CEvent> queries;
    connect(manager, &CManager::sendDevEvent, this, [&queries](QVariant v) { queries << v.value<CEvent>(); });
    manager->uploadWithProgress(1);
    QCOMPARE(queries.size(), 1);
    QCOMPARE(queries.first().m_nCommand, 1);
    QCOMPARE(int(queries.first().m_uchKind), 15);
    QCOMPARE(queries.first().m_nCount, 51);
    QVERIFY(manager->uploadProgressDialog());
    QVERIFY(manager->isUploadTimerActive());
    for (int tick = 1; tick <= 30; ++tick) {
        QTimerEvent event(manager->uploadTimerId());
        QCoreApplication::sendEvent(manager, &event);
        if (tick == 15)
            QCOMPARE(manager->uploadProgressDialog()->value(), 50);
    }
    QVERIFY(!manager->isUploadTimerActive());
    QCOMPARE(manager->uploadProgressPercent(), 100.0f);

    // An upload for a controller the project does not have asks nothing.
    queries.clear();
    manager->uploadWithProgress(7);
    QVERIFY(queries.isEmpty());
    QCOMPARE(messages().size(), 1);
}

QTEST_MAIN(TestCtrlManager)
#include "tst_ctrlmanager.moc"
