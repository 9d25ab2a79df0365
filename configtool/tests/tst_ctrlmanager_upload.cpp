// The controller manager: the panel-database upload.
#include "tst_ctrlmanager.h"

// Takes one controller from old boards to uploaded ones: the project is given boards and a cached
// view, a panel database is written, and the closing event starts the import. The checks then
// follow the data into the database, the tree and the overview.
void TestCtrlManager::uploadImportsThePanelDatabaseAndRebuildsTheTree()
{
    openProject(250);
    CConfig::instance()->controllerTypeEntry(QStringLiteral("a")).korSeriesType = 1;
    CManagerController *manager = initController(1, QStringLiteral("a"));
    QVERIFY(manager);
    QVERIFY(run(QStringLiteral("insert into PanelInfo (ControllerID, PanelNo, PanelType, PanelName) values "
                               "(1, 1, 6, '0'), (1, 2, 6, '0'), (1, 3, 106, '0'), (1, 1, 4, '0')")));
    // Loads the old boards and builds the overview once before the import, so the manager starts
    // from existing state that it must replace. The model belongs to the caller and is deleted at
    // once.
    m_fixture.project()->panelList(1);
    delete manager->getModel(BranchController, 1);
    // The flag says whether the panel database is of the project's own series; the refusal test
    // below passes false for the other one. The uploaded rows name no controller, so the import
    // has to file them under controller 1, as the query on ControllerID checks.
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
    // Other kinds of tree events pass through the same signal, so just the loops are collected.
    // Boards in slots 1 and 3 bring two loops each: 1 and 2, then 3 and 4.
    for (const CEvent &event : tree) {
        if (event.m_uchKind == BranchLoop)
            loops << QString::number(event.m_uchAddress);
    }
    QCOMPARE(loops, (QStringList{"1", "2", "3", "4"}));
    // One refresh for the whole import, not one for each board or loop.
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

// An import that cannot be accepted must stop before it touches the database, the slot table or
// the tree.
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
    // Removals and additions share one counter, so a tree that is torn down and rebuilt the same
    // way would still fail the test.
    int treeChanges = 0;
    connect(manager, &CManager::delTreeNode, this, [&treeChanges](int, eumBranchType, int, int, int) { ++treeChanges; });
    connect(manager, &CManager::sendEvent, this, [&treeChanges](QVariant) { ++treeChanges; });
    // Refusals can be reported by message or by the warning signal. Their sum is checked later, 2
    // for the wrong series and 1 for the unknown controller, which leaves open the route each one
    // takes.
    QStringList warnings;
    connect(manager, &CManager::sendWarning, this, [&warnings](QString text) { warnings << text; });

    CEvent end = routed(controller, BranchBoardInfo, 9, batch);
    end.m_strText2 = QStringLiteral("6&1&0&0&0&0&0");
    manager->receiveEvent(QVariant::fromValue(end));

    // Neither query filters by controller, so rows imported under another ID, such as 9, would
    // show up too.
    QCOMPARE(rows(QStringLiteral("select Description from DeviceInfo where type = 0")), QStringList{"kept"});
    QCOMPARE(rows(QStringLiteral("select ControllerID, PanelNo, PanelType from PanelInfo")), QStringList{"1,1,6"});
    QCOMPARE(m_fixture.project()->slotTable(1).size(), 1);
    QCOMPARE(treeChanges, 0);
    QCOMPARE(messages().size() + warnings.size(), otherSeries ? 2 : 1);
    // The unknown controller 9 must not be created by its own upload.
    QCOMPARE(count(QStringLiteral("select count(*) from ControllerInfo")), 1);
}

// The progress display is driven by a timer: 30 ticks take it from 0 to 100 percent, and the last
// one stops the timer.
void TestCtrlManager::uploadRampClosesOnTheThirtiethTick()
{
    openProject(250);
    CManagerController *manager = initController(1, QStringLiteral("a"));
    QVERIFY(manager);
    QList<CEvent> queries;
    connect(manager, &CManager::sendDevEvent, this, [&queries](QVariant v) { queries << v.value<CEvent>(); });
    manager->uploadWithProgress(1);
    // The query goes out at once, before the first tick.
    QCOMPARE(queries.size(), 1);
    QCOMPARE(queries.first().m_nCommand, 1);
    QCOMPARE(int(queries.first().m_uchKind), 15);
    QCOMPARE(queries.first().m_nCount, 51);
    QVERIFY(manager->uploadProgressDialog());
    QVERIFY(manager->isUploadTimerActive());
    for (int tick = 1; tick <= 30; ++tick) {
        // The test sends the timer events itself, with the manager's own timer ID, so the ramp
        // does not depend on real time. Tick 15 of 30 has to show 50.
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
