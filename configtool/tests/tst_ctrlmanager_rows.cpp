// The controller manager: adding and deleting controllers, and the board tables.
#include "tst_ctrlmanager.h"

// slotRows is the number of PanelInfo rows expected for one new controller. A slot takes two rows,
// so sub-type 1 with four slots gives 8 and sub-type 0 with nine slots gives 18. Family 240 does
// not depend on the sub-type here and gets 10. The unknown sub-type 4 still adds the controller,
// but with no slot rows at all.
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

// A single add event with a count of 2 must create controllers 3 and 4, write their slot rows,
// fill the project's slot tables and rename the matching type 4 device rows.
void TestCtrlManager::addItemWritesRowsAndSlots()
{
    QFETCH(int, family);
    QFETCH(int, subType);
    QFETCH(int, slotRows);
    openProject(family);
    // The sub-type is looked up by controller name, so both names the run will produce are
    // prepared before the event goes out. Setting just the first would leave controller 4 with
    // whatever sub-type its entry has.
    CConfig::instance()->controllerTypeEntry(QStringLiteral("3-主机")).korSeriesType = subType;
    CConfig::instance()->controllerTypeEntry(QStringLiteral("4-主机")).korSeriesType = subType;
    // A text that differs from both names, so the last comparison can tell a rewritten description
    // from an untouched one.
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

    // The event names the first controller; the second gets the same name with its own number in
    // front, 3-主机 and then 4-主机. Number is the ID padded to nine digits, and the description K
    // goes to both rows.
    QCOMPARE(rows(QStringLiteral("select ControllerID, ControllerName, Number, Description, ControllerType "
                                 "from ControllerInfo order by ControllerID")),
             (QStringList{QStringLiteral("3,3-主机,000000003,K,%1").arg(family),
                          QStringLiteral("4,4-主机,000000004,K,%1").arg(family)}));
    for (int controller : {3, 4}) {
        // New slots start without a board: type 6 with the panel name 99, which the slot view test
        // below shows as NONE.
        QCOMPARE(count(QStringLiteral("select count(*) from PanelInfo where ControllerID = %1 and PanelType = 6 "
                                      "and PanelName = '99'").arg(controller)),
                 slotRows);
        // The slot table held by the project has to agree with the rows just written to the
        // database.
        QCOMPARE(m_fixture.project()->slotTable(quint8(controller)).size(), slotRows);
    }
    // Without slots there are no ordinals to compare. Otherwise the map is walked in key order and
    // the first row of each pair carries the slot's ordinal while the second is blank, hence 1,
    // blank, 2, blank.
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

// A number already in use does not stop the rest of the run. With a count of 2 from 3, controller
// 3 is skipped and reported, and controller 4 is still created.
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
    // Controller 3 was inserted by plain SQL and so has no slot rows. A count of 0 shows that the
    // add did not fill them in afterwards.
    QCOMPARE(count(QStringLiteral("select count(*) from PanelInfo where ControllerID = 3")), 0);
    QCOMPARE(count(QStringLiteral("select count(*) from PanelInfo where ControllerID = 4")), 10);
    QCOMPARE(messages().size(), 1);
    QVERIFY(messages().first().contains(QLatin1String("3")));
}

// Valid numbers are 1 to 250, and the whole run has to fit. Three controllers from 249 would end
// at 251, so 249 and 250 are not created either. A count of 0 is refused in the same way.
void TestCtrlManager::addItemOutsideTheRangeChangesNothing_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("count");
    QTest::newRow("zero") << 0 << 1;
    QTest::newRow("above 250") << 251 << 1;
    QTest::newRow("run past 250") << 249 << 3;
    QTest::newRow("no controllers") << 5 << 0;
}

// A refused add leaves both tables empty and gives one message for the call, not one for each
// controller in the run.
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
    // The fetched local variable count hides the query helper of the same name, hence the global
    // qualifier.
    QCOMPARE(::count(QStringLiteral("select count(*) from ControllerInfo")), 0);
    QCOMPARE(::count(QStringLiteral("select count(*) from PanelInfo")), 0);
    QCOMPARE(messages().size(), 1);
}

// The delete arrives as an event, as it would from the tree. Controller 6 is the control: its rows
// and formula tables must outlive controller 5.
void TestCtrlManager::deleteItemRemovesTheControllerEverywhere()
{
    openProject(250);
    CManagerController *manager = initController(5, QStringLiteral("五号"));
    QVERIFY(manager);
    QVERIFY(initController(6, QStringLiteral("六号")));
    // Fetched again once controller 6 is set up, so the signal is connected to the manager the
    // project holds now.
    manager = m_fixture.project()->controllerManager(5);
    // One row for each controller in each table. A delete without its ControllerID condition would
    // take the row of controller 6 as well and fail the count of 1 below.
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
    // Formula tables exist per controller, with the ID in their name, so they have to be dropped
    // as tables; deleting rows by ControllerID does not reach them.
    for (const QString &table : CProjectSchema::formulaTableNames(5))
        QVERIFY(!CProjectSchema::tableExists(m_fixture.project()->database(), table));
    QVERIFY(CProjectSchema::tableExists(m_fixture.project()->database(), QStringLiteral("FormulaInfo_6")));
    // This device row stands for controller 5 but does not belong to it, as the count of its own
    // DeviceInfo rows is already 0. It stays in place and just loses its description.
    QCOMPARE(rows(QStringLiteral("select Description from DeviceInfo where type = 4 and DevOneCode = 5")),
             QStringList{QString()});
    // Listeners hear of the deletion once. The notice carries the ID and the name, because the
    // name can no longer be read from ControllerInfo after the delete.
    QCOMPARE(deleted.size(), 1);
    QCOMPARE(deleted.first().m_nCommand, 3);
    QCOMPARE(int(deleted.first().m_uchControllerId), 5);
    QCOMPARE(deleted.first().m_strText2, QStringLiteral("五号"));
}

// Deletion is all or nothing: one failing statement must leave the controller row, its panel row
// and its formula table in place, send no notice and give one message.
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
    // A notice here would make listeners drop a controller that is still in the project.
    QCOMPARE(notices, 0);
    QCOMPARE(messages().size(), 1);
}

// Each expected string is the branch kind, the caption and the count of one overview row; the
// first row is the controller itself. For Orvx, maxDisplay decides whether the 显示盘 row appears,
// and the network card row moves from before the formula row to the end when it does.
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
    // The limit belongs to the name c, so the controller set up next must carry exactly that name.
    CConfig::instance()->controllerTypeEntry(QStringLiteral("c")).maxDisplayPanel = maxDisplay;
    CManagerController *manager = initController(2, QStringLiteral("c"));
    QVERIFY(manager);
    // The network card has a different panel type in each family: 77 for 240 and 7 for 250.
    const int networkCard = family == 240 ? 77 : 7;
    // The loop card count of 2 comes from rows 1 and 2 of type 6, which form one double-loop card,
    // and row 3 of type 106, a single loop. Row 7 is named 99 and counts as empty, and the last
    // row belongs to controller 3, so neither may show up.
    QVERIFY(run(QStringLiteral("insert into PanelInfo (ControllerID, PanelNo, PanelType, PanelName) values "
                               "(2, 1, 6, '0'), (2, 2, 6, '0'), (2, 3, 106, '0'), (2, 5, %1, '3'), (2, 7, 6, '99'), "
                               "(2, 1, 3, '0'), (2, 2, 3, '0'), (2, 1, 4, '0'), (2, 1, 12, '0'), (2, 1, 11, '0'), "
                               "(2, 2, 11, '0'), (3, 1, 6, '0')")
                    .arg(networkCard)));
    // Called for its effect, with the result unused: the rows went in by SQL, past the project,
    // and the model is built next.
    m_fixture.project()->panelList(2);
    // No formulas are stored here, so this call alone supplies the 9 in the formula row.
    manager->setFormulaCount(9);
    // The caller owns the returned model, hence the unique_ptr.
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

// The strings give the kind asked for, the slot and its content. Slots pair up row numbers: row 1
// fills L1/L2, row 3 of type 106 is a single loop, row 5 named 99 reads NONE, and row 7 lands in
// S1 for Orvx but in L7/L8 for KorSeries. A slot with no row at all stays blank.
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
    // The same getModel call gives the overview for a controller node and the slot list for these
    // kinds.
    std::unique_ptr<QAbstractItemModel> proxy(manager->getModel(kind, 2));
    QStringList found;
    for (int row = 0; row < proxy->rowCount(); ++row)
        found << QStringLiteral("%1,%2,%3")
                     .arg(proxy->index(row, 0).data().toString(), proxy->index(row, 1).data().toString(),
                          proxy->index(row, 2).data().toString());
    QCOMPARE(found, expected);
    // Holds for the display panel kind too: its list has no rows, yet keeps its three columns and
    // captions.
    QCOMPARE(proxy->columnCount(), 3);
    QCOMPARE(proxy->headerData(1, Qt::Horizontal).toString(), QStringLiteral("槽"));
}

// Scope 0 sizes one controller and scope 1 the project, so the same panel rows give 9 in one case
// and 40 in the other.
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
    // The edge cases among these rows are a slot named 99, a panel whose name is NULL and a panel
    // of another controller.
    QVERIFY(run(QStringLiteral("insert into PanelInfo (ControllerID, PanelNo, PanelType, PanelName) values "
                               "(1, 1, 6, '0'), (1, 2, 6, '99'), (1, 3, 106, '0'), (1, 1, 3, '0'), (1, 1, 4, '0'), "
                               "(1, 1, 12, '0'), (1, 1, 11, '0'), (1, 5, 7, NULL), (2, 1, 6, '0')")));
    manager->panelCounts(4, 1, scope);
    QCOMPARE(manager->downloadTotal(), total);
    QCOMPARE(manager->downloadIndex(), 0);
}
