// The controller manager: fixture, initialisation and routing to the child managers.
#include "tst_ctrlmanager.h"

// Runs once, before the first test. The no-op waiter means that pauses the managers take through
// CManager cost no time. It stays installed for the whole run, so a test that puts in a waiter of
// its own has to restore this one before it ends.
void TestCtrlManager::initTestCase()
{
    QVERIFY(m_fixture.stage());
    CManager::setWaiter([](int) {});
}

// Runs before every test and every data row. CGlobal and CConfig are singletons that outlive a
// project, so whatever a row leaves in them would reach the next one. The controller type map, for
// instance, is filled by boardInformationText with an entry for "a", a name that nearly all other
// tests also give their controllers.
void TestCtrlManager::init()
{
    m_sink = std::make_unique<CRecordingMessageSink>();
    CGlobal::instance()->m_bTransferStopped = false;
    CGlobal::instance()->m_nLastZoneRecord = 0;
    CConfig::instance()->m_mapControllerType.clear();
}

// Qt Test calls this even when a check has failed and left the test early. The project is closed
// while the message sink still exists. The child factories must go because they capture locals of
// the test, such as lists of roles or events, by reference; a factory kept for the next test would
// write into a list that is gone.
void TestCtrlManager::cleanup()
{
    m_fixture.closeProject();
    m_sink.reset();
    CManagerController::resetChildFactories();
}

// The family number is set before the project opens, so it is already in force during opening and
// when the controllers are loaded. The tests use 240 for Orvx and 250 for KorSeries.
void TestCtrlManager::openProject(int family)
{
    m_fixture.closeProject();
    CConfig::instance()->m_nControllerType = family;
    // The counter is never reset, so each opening gets a folder name of its own (p1, p2, p3) and
    // no row finds the files of an earlier one.
    QVERIFY(m_fixture.openProject(QStringLiteral("p%1").arg(++m_nFolder)));
    CGlobal::instance()->setProject(m_fixture.project());
}

// Adds the controller row, has the project build its managers from the table and initialises the
// one asked for. Returns null if the insert fails or the project has no manager for the number, so
// callers check the result first. Child factories have to be set before this call, because the
// children are made within it.
CManagerController *TestCtrlManager::initController(int id, const QString &name)
{
    // A query without a database argument runs on Qt's default connection, so a project must be
    // open at this point.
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

// Builds the panel database in the application folder: six tables first, then the caller's
// statements in the same loop, so inserts find their tables. The KorSeries layout differs only in
// the formula item tables, where Step follows Sequence in both and Neighbor follows Step in
// FormulaOutItems. An insert without a column list has to match that order.
void TestCtrlManager::writePanelDatabase(bool korSeries, const QStringList &statements)
{
    const QString path = m_fixture.app().filePath(QStringLiteral("KorPanelData.db"));
    // A file left by an earlier row already has these tables, and "create table" would fail on it.
    QFile::remove(path);
    {
        // The handle and the query live in a block of their own because removeDatabase() may only
        // run once no object uses the connection; otherwise Qt warns and open queries stop
        // working.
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

// The roles stand in the order in which the children are made, since the lists are compared
// element by element. The families differ in two places: Orvx has DisplayChild and HandKeyChild
// where KorSeries has AlarmDisplayChild and KorSeriesHandKeyChild.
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
    // Every role gets a factory that notes its number and returns a plain manager, including roles
    // the family should not use. A child made for the wrong family therefore shows up in the list
    // instead of going unnoticed.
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
    // Connected before init(), because the tree node is announced while init() runs.
    connect(manager, &CManager::sendEvent, this, [&tree](QVariant v) { tree << v.value<CEvent>(); });
    QVERIFY(manager->init(1));

    for (const QString &table : CProjectSchema::formulaTableNames(7))
        QVERIFY2(CProjectSchema::tableExists(m_fixture.project()->database(), table), qPrintable(table));
    QCOMPARE(made, roles);
    // Five children come from the factories; the sixth is the device manager, which no factory
    // reports.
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
    // The controllers are loaded again and the manager is looked up afresh, as on a second
    // opening. If init() recreated the formula tables, the row "kept" would be lost.
    m_fixture.project()->loadControllers();
    QVERIFY(m_fixture.project()->controllerManager(7)->init(0));
    QCOMPARE(rows(QStringLiteral("select Title from FormulaInfo_7")), QStringList{QStringLiteral("kept")});
}

// A branch is answered only for the manager's own number: loop 4 gives the device manager, loop 5
// gives null. The controller branch gives null even for number 4, and so does the alarm display,
// which an Orvx controller does not have.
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

// The manager under test is number 3. An empty route means that no signal may be sent, and
// routedController is the number the event carries when it leaves. "Clear formulas", for example,
// arrives with 9 and leaves with 3, while a loop event for 4 in batch 2 keeps its 4.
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

// Listens on all seven outgoing signals and compares the complete list of those seen, so an event
// sent by the right route and by a second one as well also fails.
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
    // Returns one slot per signal. The name is copied into it as a pointer to a literal; the two
    // lists are captured by reference and have to outlive the connections' use.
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

// Each zone event goes to both managers, so the records 5, 5 and 6 make six deliveries. Only two
// may pass: the first 5 and the first 6. A manager that looked only at its own deliveries would
// let each record through twice.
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

// KorSeries has six children, so each counter should reach 5. Connections made twice would give
// 10.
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

// The recording child takes the place of the hand-key manager, so both queries end in the list.
// They differ in m_nLast and m_nCount (40 with 1, then 20 with 2) and share all else; the order is
// part of the check. The refresh flag is raised beforehand to show that the upload lowers it.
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

// A line such as "dev 4 1 2 1 7 2" reads: device route, kind 4, address 1, batch 2, step 1 of 7,
// controller 2. An empty step is written as "-" so that the later fields keep their places. Zone
// and tree events are not recorded. The log is held by pointer and must outlive the manager's
// sending.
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

// Supplies main() for the whole test program, so it may stand in only one of the source files that
// share the class.
QTEST_MAIN(TestCtrlManager)
