// The controller manager: the key and LED texts of the panels and the steps
// and pauses of a controller download.
#include "tst_ctrlmanager.h"

// Type 2 rows go into the key text and Type 1 rows into the LED text, joined by "+" and starting
// with KeyNo. Key 3 gives "3 1 4 000001 05 13": number, key type, event type, zone, device number,
// device type. LEDs add the colour at the end, as in "1 2 5 000003 1". Key type 0 becomes "un" and
// 9 becomes "ce", while key 6 with type 7 is left out altogether.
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
    // The empty key text is still sent, so the panel gets two events here as well.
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
        // Each data string fills the first eight columns; controller 1 and panel 2 are fixed.
        QVERIFY(run(QStringLiteral("insert into KeyInfo (Type, KeyNo, KeyType, KeyEventType, DeviceType, LightColor, "
                                   "ZoneNo, DeviceNumber, ControllerID, PanelNo) values (%1, 1, 2)")
                        .arg(key)));
    }
    manager->keyLedTexts(1, 2, 0);
    QCOMPARE(routedEvents.size(), 2);
    // Keys come first, marked 2 in m_uchFirst, and LEDs second, marked 1: the same numbers as in
    // the Type column.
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
    // Panel 9 has neither keys nor LEDs, and then nothing is sent, not even empty texts.
    manager->keyLedTexts(1, 9, 0);
    QVERIFY(routedEvents.isEmpty());
}

// Of the ten panel rows seven count as steps. The hand-key panel goes out without a step number,
// and loop 5, named '99', is neither counted nor sent. Slot 77 uses up step 6, which is why the
// list jumps from 5 to 7.
void TestCtrlManager::panelStepsOfAnOrvxController_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("expected");
    // Panel types in order: hand-key panel (3), loop (6), network node panel
    // (7, numbered by its name), multi-line (11), display (12), network card
    // slot (77, a step number without a step), single loop (106). Loop 9 has
    // no name, as earlier versions stored a loop of a board made double: it
    // is a loop all the same, counted and sent.
    QTest::newRow("one controller")
        << 0
        << QStringList{"hand 3 1 2 - 1 2", "hand 3 1 2 - 1 2", "dev 4 1 2 1 7 2", "dev 4 9 2 2 7 2",
                       "net 8 3 2 3 7 2", "pan 6 1 2 4 7 2", "dis 7 1 2 5 7 2", "dev 4 3 2 7 7 2"};
    // Here each event stands alone: batch 1, no step, count 1. Loops of both controllers are
    // merged by panel type and then number, so loop 5 of controller 3 comes between loops 1 and 9
    // of controller 2. Loop 5 of controller 2 is still left out.
    QTest::newRow("whole project")
        << 1
        // The hand-key panel goes too, as the controller's own download sends it.
        << QStringList{"hand 3 1 1 - 1 2", "hand 3 1 1 - 1 2", "dev 4 1 1 - 1 2", "dev 4 5 1 - 1 3",
                       "dev 4 9 1 - 1 2", "net 8 3 1 - 1 2", "pan 6 1 1 - 1 2", "dis 7 1 1 - 1 2", "dev 4 3 1 - 1 2"};
}

void TestCtrlManager::panelStepsOfAnOrvxController()
{
    QFETCH(int, mode);
    QFETCH(QStringList, expected);
    openProject(240);
    CManagerController *manager = initController(2, QStringLiteral("a"));
    QVERIFY(manager);
    // Added after the controllers were loaded; its loop is expected through the manager of
    // controller 2, carrying 3 as its controller number.
    QVERIFY(run(QStringLiteral("insert into ControllerInfo (ControllerID, ControllerName) values (3, 'b')")));
    // Five panels of controller 2 share the number 1, so a panel is told apart by its type as
    // well.
    QVERIFY(run(QStringLiteral("insert into PanelInfo (ControllerID, PanelNo, PanelType, PanelName) values "
                               "(2, 1, 6, '0'), (2, 3, 106, '0'), (2, 5, 6, '99'), (2, 7, 77, '3'), (2, 1, 7, '3'), "
                               "(2, 1, 11, '0'), (2, 1, 12, '0'), (2, 1, 3, '0'), (3, 5, 6, '0'), (2, 9, 6, NULL)")));
    // One key and one LED on the hand-key panel account for the two "hand" lines.
    QVERIFY(run(QStringLiteral("insert into KeyInfo (ControllerID, PanelNo, Type, KeyNo, KeyType) values "
                               "(2, 1, 2, 1, 0), (2, 1, 1, 1, 0)")));
    QStringList log;
    recordRoutes(manager, &log);
    // Has to come before the download, since the total of 7 found here is the count that each step
    // carries.
    manager->panelCounts(0, 2, 0);
    QCOMPARE(manager->downloadTotal(), 7);
    QVERIFY(manager->downloadPanels(2, mode));
    QCOMPARE(log, expected);
}

// Scope 0 sends the event that clears the formulas first and uses batch 1; scope 5 sends only the
// formulas, in batch 0.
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
    // The recursive query counts from 1 to 120 and so stores 120 formulas in one statement.
    QVERIFY(run(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 120) "
                               "insert into FormulaInfo_4 (ControllerId, Type, Level) select 4, 1, 1 from n")));
    QList<CEvent> events;
    connect(manager, &CManager::sendDevEvent, this, [&events](QVariant v) { events << v.value<CEvent>(); });
    QList<int> waits;
    // Notes the length of each pause instead of waiting. It refers to a local list, so the no-op
    // waiter is put back before the comparisons below, which leave the test when they fail.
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
        // The download appends "===0" to the text the store supplies.
        QCOMPARE(formula.m_strText2, QStringLiteral("a+bxc=d;%1===0").arg(n));
    }
    // The 1-second pauses follow formulas 38, 76 and 114, at 152 separators each time. A 3-second
    // pause falls between each two of them.
    QCOMPARE(waits, (QList<int>{1000, 3000, 1000, 3000, 1000}));
    QCOMPARE(manager->downloadIndex(), 120);
}

// The first part lists the slots by panel number, with 99 in place of the type for a panel named
// '99': slots 1, 3 and 5 give "106,6,99". The second counts hand-key panels, of type 3 for Orvx
// and 4 for KorSeries. Orvx fills the third with its display panels, but leaves it blank when
// fitType is 0. For KorSeries the 3 agrees with the formula count set in the test and the final 2
// with its type 11 panels.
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
    // The entry is keyed by the controller's name, so it has to match the "a" given to
    // initController() and be filled in before that call.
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

// The waiter closes the project from inside downloadFormulas(), which then has to stop and return
// false without sending the remaining 11 of 60 formulas. The manager is not used again after that
// call.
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
    // With a single separator per formula, the pause that depends on separators is not yet due, so
    // the first pause comes after formula 49.
    CFormulaTableSource store([](int, int id) { return QStringLiteral("a=%1").arg(id); });
    const bool finished = manager->downloadFormulas(&store, 0);
    CManager::setWaiter([](int) {});
    QVERIFY(!finished);
    QVERIFY(!m_fixture.project());
    // The 1 is the clear event that scope 0 sends ahead of the formulas.
    QCOMPARE(sent, 1 + 49);
}
