// The formula editor: fixture, the window and its list.
#include "tst_formulaeditor.h"

void tst_FormulaEditor::initTestCase()
{
    QVERIFY(m_project.open());
    CConfig::instance()->m_nControllerType = 250;
    CConfig::instance()->reload(m_project.folder());
    // Set a second time because reload() reads the project's configuration anew; the tests start
    // from 250 whatever it found there.
    CConfig::instance()->m_nControllerType = 250;
    // A waiter that returns at once keeps the managers' pauses from costing test time.
    CManager::setWaiter([](int) {});
    // The factory and the controller row have to be in place before loadControllers(), which
    // creates the managers; controllerManager(1) is looked up right after it.
    CManagerController::setChildFactory(CManagerController::FormulaChild,
                                        [](int id) { return new CManagerFormula(id); });
    QVERIFY(ZoneTestProject::run(QStringLiteral("insert into ControllerInfo (ControllerID, ControllerName) "
                                                "values (1, 'c1')")));
    m_project.project()->loadControllers();
    m_controller = m_project.project()->controllerManager(1);
    QVERIFY(m_controller);
    m_controller->init(0);
}

// Builds a fresh fake controller, link, store and main window for each test, while the project and
// m_controller last for the whole run. The order matters: tables are emptied before the store is
// made, and the fake is bound before link settings are taken from it.
void tst_FormulaEditor::init()
{
    CConfig::instance()->m_nControllerType = 250;
    CConfig::instance()->m_uchMode = 0;
    CGlobal::instance()->setSelectedControllerId(1);
    CGlobal::instance()->m_bTransferStopped = false;
    QVERIFY(ZoneTestProject::run(QStringLiteral("delete from FormulaInfo_1")));
    QVERIFY(ZoneTestProject::run(QStringLiteral("delete from FormulaInItems_1")));
    QVERIFY(ZoneTestProject::run(QStringLiteral("delete from FormulaOutItems_1")));
    m_sink = std::make_unique<CRecordingMessageSink>();
    m_fake = std::make_unique<CFakeController>();
    QVERIFY(m_fake->bind());
    m_dir = std::make_unique<QTemporaryDir>();
    m_link = std::make_unique<CIOUDP>(fakeControllerLinkSettings(*m_fake), m_dir->path());
    m_link->setTimeScale(0.004);
    // The fake learns the link's file port only now, because the port is known once the link
    // exists.
    m_fake->setToolFilePort(m_link->filePort());
    m_controller->connectManagers({{4, m_link.get()}});
    connect(m_link.get(), &CIODevice::sendEvent, m_controller, &CManager::receiveEvent);
    m_store = std::make_unique<CLinkageManager>();
    m_main = std::make_unique<CMainWindowStandIn>();
    m_main->store = m_store.get();
    m_main->resize(1366, 768);
    connect(m_main.get(), &CMainWindowStandIn::sendEvent, m_controller, &CManager::receiveEvent);
}

// Takes the objects down against their dependencies: editor, main window, store, link, fake. Tests
// that already destroyed the editor or the main window pass through, as those pointers are null by
// then.
void tst_FormulaEditor::cleanup()
{
    if (m_editor) {
        // A running load is allowed to end first, so that the deletion does not meet a job still
        // at work.
        waitForLoad(m_editor);
        delete m_editor;
    }
    // The waiter is static and would otherwise carry over from one test into the next.
    QWidgetFormula::resetWaiter();
    m_main.reset();
    m_store.reset();
    // m_controller outlives the link, so the connection is cut before the link is destroyed and no
    // late event reaches the controller. The link is null when init() failed before creating it.
    if (m_link)
        disconnect(m_link.get(), nullptr, m_controller, nullptr);
    m_link.reset();
    m_fake.reset();
    m_sink.reset();
}

// Stores the same notation count times with the titles t1, t2 and so on, starting again at t1 with
// each call. A failed insert ends this helper but not the calling test, though the test is marked
// as failed.
void tst_FormulaEditor::addFormulas(int count, const QString &notation)
{
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<CFormula> formula(parseFormula(notation));
        formula->Title = QStringLiteral("t%1").arg(i + 1);
        QVERIFY(m_store->insertFormula(*formula) > 0);
    }
}

// Returns without waiting for the first load, which starts with the construction. Tests about a
// running load rely on this; the others call waitForLoad() before they look at the rows.
QWidgetFormula *tst_FormulaEditor::openEditor()
{
    auto *formulaManager = m_controller->managerForBranch(BranchFormula, 1);
    m_editor = QWidgetFormula::create(m_main.get(), nullptr, formulaManager);
    return m_editor;
}

void tst_FormulaEditor::waitForLoad(QWidgetFormula *editor)
{
    // QTRY_VERIFY keeps the event loop running while it polls, which the load needs to deliver its
    // result; a plain loop would block it.
    QTRY_VERIFY(!editor->isLoading());
}

// Replaces the selection by whole rows. Ranges are used because they add up, whereas selectRow()
// could drop the row selected before it.
void tst_FormulaEditor::selectRows(QWidgetFormula *editor, const QList<int> &rows)
{
    QTableWidget *table = editor->formulaTable();
    table->clearSelection();
    for (int row : rows)
        table->setRangeSelected(QTableWidgetSelectionRange(row, 0, row, table->columnCount() - 1), true);
}

// Counts are ready right after construction, while the rows arrive with the background load. Three
// formulas of type 1, two of type 6 and one of type 4 make the total of 6, though the list holds
// the three of the current type.
void tst_FormulaEditor::opensWithCountsAndLoadsInTheBackground()
{
    addFormulas(3, QStringLiteral("1|11:0:000001:01::|13:8:000001:::"));
    addFormulas(2, QStringLiteral("6|11:0:000001:02::|13:8:000001:::"));
    addFormulas(1, QStringLiteral("4|11:0:000001:03::|13:8:000001:::"));
    QWidgetFormula *editor = openEditor();
    QWidgetFormulaForm *ui = editor->form();
    QCOMPARE(editor->windowTitle(), QStringLiteral("联动公式"));
    QCOMPARE(editor->size(), QSize(1366, 768));
    // Opened with type 0: the alarm button stays checked and alarms are read.
    QVERIFY(ui->radioButton_Alarm->isChecked());
    QCOMPARE(int(editor->currentType()), 1);
    QCOMPARE(ui->radioButton_Alarm->text(), QStringLiteral("火警\n3"));
    QCOMPARE(ui->radioButton_Fault->text(), QStringLiteral("故障\n0"));
    QCOMPARE(ui->radioButton_Action->text(), QStringLiteral("动作\n2"));
    QCOMPARE(ui->label_AllCount->text(), QStringLiteral("All:6"));
    QVERIFY(ui->radioButton_Example->isVisibleTo(editor));
    QVERIFY(!ui->radioButton_Mix->isVisibleTo(editor));
    QCOMPARE(editor->formulaTable()->columnCount(), 4);
    editor->show();
    waitForLoad(editor);
    QVERIFY(editor->isEnabled());
    QVERIFY(!ui->frame_loading->isVisible());
    // The positions belong to the 1366 by 768 window set up in init(): the save block starts 510
    // pixels from the right edge, and the layout leaves 40 pixels of the height free.
    QCOMPARE(ui->frame_loading->pos(), QPoint(467, 200));
    QCOMPARE(ui->widget_save->x(), 856);
    QCOMPARE(ui->verticalLayoutWidget->size(), QSize(1366, 728));
    QCOMPARE(editor->formulaTable()->rowCount(), 3);
    // The title column holds label widgets instead of table items, so the text is read from the
    // cell widget.
    QCOMPARE(static_cast<QLabel *>(editor->formulaTable()->cellWidget(2, 1))->text(), QStringLiteral("t3"));
    QCOMPARE(editor->formulaTable()->item(0, 0)->text(), QStringLiteral("II"));

    ui->radioButton_Action->click();
    waitForLoad(editor);
    QCOMPARE(int(editor->currentType()), 6);
    QCOMPARE(editor->formulaTable()->rowCount(), 2);
}

void tst_FormulaEditor::closingDuringALoadIsRefused()
{
    addFormulas(2, QStringLiteral("1|11:0:000001:01::|13:8:000001:::"));
    QWidgetFormula *editor = openEditor();
    editor->show();
    // The load runs from construction on; the window says so and stays open.
    QVERIFY(editor->isLoading());
    QVERIFY(!editor->isEnabled());
    // close() returns false when the window ignores the close event, which it does as long as the
    // load runs.
    QVERIFY(!editor->close());
    QVERIFY(m_editor);
    waitForLoad(editor);
    QVERIFY(!editor->form()->frame_loading->isVisible());
    QVERIFY(editor->close());
    // Polled because the window is destroyed later from the event loop, not inside close().
    QTRY_VERIFY(!m_editor);
}

// A save notice that arrives during a load must not be lost: the counter is refreshed at once, and
// the list is read again after the running load, which may have missed the new formulas.
void tst_FormulaEditor::saveNoticeDuringALoadReloadsAfterIt()
{
    addFormulas(1, QStringLiteral("1|11:0:000001:01::|13:8:000001:::"));
    QWidgetFormula *editor = openEditor();
    QVERIFY(editor->isLoading());
    // Formulas saved while the first list is still being read.
    addFormulas(2, QStringLiteral("1|11:0:000001:02::|13:8:000001:::"));
    editor->receiveSaveOk(true);
    QCOMPARE(editor->form()->radioButton_Alarm->text(), QStringLiteral("火警\n3"));
    QTRY_COMPARE(editor->formulaTable()->rowCount(), 3);
    // The rows show before the load job has reported its end.
    QTRY_VERIFY(!editor->isLoading());
    // One formula and two added ones make 3; the result of the first load must not be kept beside
    // that of the second.
    QCOMPARE(editor->formulas().size(), 3);
}

void tst_FormulaEditor::deletingDuringALoadWaitsForTheJob()
{
    addFormulas(20, QStringLiteral("1|11:0:000001:01::|13:8:000001:::"));
    QWidgetFormula *editor = openEditor();
    QVERIFY(editor->isLoading());
    // The main window going away takes the editor with it, load or not.
    m_main.reset();
    QVERIFY(!m_editor);
    // Lets the event loop run after the deletion, so that anything the job still had posted for
    // the editor would be delivered within this test.
    QTest::qWait(20);
}

void tst_FormulaEditor::orvxWindowOffersTheMixedSet()
{
    // Set before the window is built, which chooses its buttons and its number of columns by the
    // controller type: three columns here against four for the 250.
    CConfig::instance()->m_nControllerType = 240;
    addFormulas(1, QStringLiteral("3|11:0:000001:01::|13:8:000001:::"));
    QWidgetFormula *editor = openEditor();
    QWidgetFormulaForm *ui = editor->form();
    QVERIFY(ui->radioButton_Mix->isVisibleTo(editor));
    QVERIFY(!ui->radioButton_Example->isVisibleTo(editor));
    QCOMPARE(editor->formulaTable()->columnCount(), 3);
    QCOMPARE(editor->typeName(8), QStringLiteral("启动"));
    QCOMPARE(ui->radioButton_Fault->text(), QStringLiteral("故障\n1"));
    waitForLoad(editor);
    ui->radioButton_Fault->click();
    waitForLoad(editor);
    QCOMPARE(int(editor->currentType()), 3);
    // In this family the first column shows the name of the formula type, where the 250 shows a
    // level such as II.
    QCOMPARE(editor->formulaTable()->item(0, 0)->text(), QStringLiteral("故障"));
}

// A reload replaces the formula objects, so a canvas still holding the old pointer would draw a
// deleted formula. The editor has to find the viewed one again by its place and hand the new
// object to the canvas.
void tst_FormulaEditor::reloadWhileViewingShowsTheFormulaAgain()
{
    addFormulas(2, QStringLiteral("1|11:0:000001:01::x11:0:000001:02::|13:8:000001:::"));
    QWidgetFormula *editor = openEditor();
    editor->show();
    waitForLoad(editor);
    editor->handleCellDoubleClick(1, 0);
    const int boxes = editor->canvas()->scene()->items().size();
    QVERIFY(boxes > 0);
    // The store's save notice reads the list anew under the viewed formula.
    editor->receiveSaveOk(true);
    waitForLoad(editor);
    QCOMPARE(editor->canvas()->m_pFormula, editor->formulas().at(1));
    // The same number of items shows that the scene was cleared before it was drawn again; without
    // that the boxes would be doubled.
    QCOMPARE(editor->canvas()->scene()->items().size(), boxes);
    QCOMPARE(editor->form()->label_navi->text(), QStringLiteral("2/2"));
    // grab() makes the canvas paint itself, so the drawing really goes through the new formula.
    QVERIFY(!editor->canvas()->grab().isNull());
}

void tst_FormulaEditor::rowTextsBreakEvery125Characters_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QList<int>>("breaks");
    QTest::addColumn<int>("height");
    // The height is 30 plus 20 for each started line of 125 characters: 0 gives 30, 125 gives 50,
    // 126 gives 70 and 375 gives 90.
    QTest::newRow("empty") << 0 << QList<int>{} << 30;
    QTest::newRow("one line") << 125 << QList<int>{} << 50;
    QTest::newRow("one more") << 126 << QList<int>{125} << 70;
    // The second break is at 251, not 250, because the first inserted line break moves the rest by
    // one. No break follows the last full line.
    QTest::newRow("three full lines") << 375 << QList<int>{125, 251} << 90;
}

void tst_FormulaEditor::rowTextsBreakEvery125Characters()
{
    QFETCH(int, length);
    QFETCH(QList<int>, breaks);
    const QString wrapped = QWidgetFormula::wrapDisplayText(QString(length, QLatin1Char('a')));
    QList<int> found;
    for (int i = 0; i < wrapped.size(); ++i) {
        if (wrapped.at(i) == QLatin1Char('\n'))
            found.append(i);
    }
    QCOMPARE(found, breaks);
    // Breaks are inserted, not put in place of characters, so the length grows by exactly their
    // number.
    QCOMPARE(wrapped.size(), length + breaks.size());
    QTEST(QWidgetFormula::rowHeightFor(length), "height");
}

// The head columns list the fixed entries that stand before the device types. The mixed set has
// its own on both sides, the 250 has two fire alarm entries among the inputs, and the 240 alarm
// set has none.
void tst_FormulaEditor::palettesFollowTheType_data()
{
    QTest::addColumn<int>("controllerType");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("inputHead");
    QTest::addColumn<QStringList>("outputHead");
    QTest::newRow("alarm 250") << 250 << "radioButton_Alarm" << QStringList{"火警设备1", "火警设备2"} << QStringList{};
    QTest::newRow("example 250") << 250 << "radioButton_Example" << QStringList{"火警设备1", "火警设备2"}
                                 << QStringList{};
    QTest::newRow("mixed 240") << 240 << "radioButton_Mix"
                               << QStringList{"Input Point", "Timer", "SelfCheck", "Reset", "ZCP Button",
                                              "Indicator Button"}
                               << QStringList{"ZCP Led", "NAC1", "NAC2", "Fire Relay"};
    QTest::newRow("alarm 240") << 240 << "radioButton_Alarm" << QStringList{} << QStringList{};
}

void tst_FormulaEditor::palettesFollowTheType()
{
    QFETCH(int, controllerType);
    QFETCH(QString, button);
    QFETCH(QStringList, inputHead);
    QFETCH(QStringList, outputHead);
    CConfig::instance()->m_nControllerType = controllerType;
    QWidgetFormula *editor = openEditor();
    waitForLoad(editor);
    // Over the mixed set first, so that a special entry left behind shows.
    if (controllerType == 240) {
        editor->form()->radioButton_Mix->click();
        waitForLoad(editor);
    }
    editor->findChild<QRadioButton *>(button)->click();
    waitForLoad(editor);
    // The entries are the children of one root item, so the root's own text does not appear in the
    // lists.
    const auto texts = [](CElementTreeWidget *palette) {
        QStringList result;
        QTreeWidgetItem *root = palette->topLevelItem(0);
        for (int i = 0; i < root->childCount(); ++i)
            result << root->child(i)->text(0);
        return result;
    };
    const QStringList inputs = texts(editor->inputPalette());
    const QStringList outputs = texts(editor->outputPalette());
    QCOMPARE(inputs.mid(0, inputHead.size()), inputHead);
    QCOMPARE(outputs.mid(0, outputHead.size()), outputHead);
    // After the head every entry is a device type of the catalogue: its
    // number with the family's digits, then its name; undefined names never.
    const int digits = controllerType == 240 ? 2 : 3;
    for (const QStringList &list : QList<QStringList>{inputs.mid(inputHead.size()), outputs.mid(outputHead.size())}) {
        // Without this check an empty palette would pass, as the loop below would have nothing to
        // test.
        QVERIFY(!list.isEmpty());
        for (const QString &text : list) {
            QVERIFY2(QRegularExpression(QStringLiteral("^\\d{%1,} ").arg(digits)).match(text).hasMatch(),
                     qPrintable(text));
            QVERIFY(!text.contains(QLatin1String("未定义")) && !text.contains(QLatin1String("UNDEFINE")));
        }
    }
    const QTreeWidgetItem *first = editor->inputPalette()->topLevelItem(0)->child(0);
    QCOMPARE(first->data(0, Qt::UserRole).toInt(), 1);
    QCOMPARE(editor->outputPalette()->topLevelItem(0)->child(0)->data(0, Qt::UserRole).toInt(), 2);
}

// Compares the palettes with the loaded catalogue instead of a fixed list, so the test holds when
// device types are added.
void tst_FormulaEditor::paletteEntriesFollowTheCatalogue()
{
    QWidgetFormula *editor = openEditor();
    waitForLoad(editor);
    const QMap<int, DeviceTypeInfo> &types = CConfig::instance()->m_mapDeviceType;
    // Reads the device kind from column 1; the user data in column 0 is a different value, checked
    // in the test before.
    const auto kinds = [](CElementTreeWidget *palette) {
        QList<int> result;
        QTreeWidgetItem *root = palette->topLevelItem(0);
        for (int i = 0; i < root->childCount(); ++i)
            result << root->child(i)->data(1, Qt::UserRole).toInt();
        return result;
    };
    // Alarm: the signal valve (187) whatever its event type, the alarm and
    // supervise types; only types that can be started as outputs.
    QVERIFY(types.contains(187) && types.value(187).eventType != 1);
    const QList<int> alarmInputs = kinds(editor->inputPalette());
    QVERIFY(alarmInputs.contains(187));
    // mid(2) leaves out the two fixed fire alarm entries at the head, which are not types of the
    // catalogue.
    for (int kind : alarmInputs.mid(2))
        QVERIFY(kind == 187 || types.value(kind).eventType == 1 || types.value(kind).eventType == 2);
    for (int kind : kinds(editor->outputPalette()))
        QVERIFY(types.value(kind).canStart);
    // Fault: every defined type of the catalogue is an input.
    editor->form()->radioButton_Fault->click();
    waitForLoad(editor);
    int defined = 0;
    for (const DeviceTypeInfo &type : types)
        defined += CConfig::isUndefinedName(type) ? 0 : 1;
    // The catalogue must hold at least one undefined type, otherwise the count below would not
    // show that such types are left out.
    QVERIFY(defined < types.size());
    QCOMPARE(kinds(editor->inputPalette()).size(), defined);
}

void tst_FormulaEditor::arrowsBrowseAndStopAtTheEnds()
{
    addFormulas(5, QStringLiteral("1|11:0:000001:01::|13:8:000001:::"));
    QWidgetFormula *editor = openEditor();
    editor->show();
    waitForLoad(editor);
    QWidgetFormulaForm *ui = editor->form();
    editor->handleCellDoubleClick(0, 0);
    QCOMPARE(ui->stackedWidget->currentIndex(), 1);
    // The arrows are shown beside the Out list, not on it.
    QTRY_VERIFY(ui->widget_navi->isVisible());
    // The arrows and the Out list may have different parents, so both are mapped to the editor's
    // coordinates before they are compared.
    const auto placeOf = [editor](QWidget *widget) {
        return QRect(widget->mapTo(editor, QPoint(0, 0)), widget->size());
    };
    const QRect arrows = placeOf(ui->widget_navi);
    QVERIFY(editor->outputPalette()->isVisible());
    QVERIFY2(!arrows.intersects(placeOf(editor->outputPalette())), qPrintable(QString("%1,%2").arg(arrows.x()).arg(arrows.y())));
    QVERIFY(arrows.right() < placeOf(editor->outputPalette()).left());
    QVERIFY(editor->rect().contains(arrows));
    QCOMPARE(ui->label_navi->text(), QStringLiteral("1/5"));
    QCOMPARE(ui->lineEdit_title->text(), QStringLiteral("t1"));
    QVERIFY(!ui->lineEdit_title->isEnabled());
    ui->btn_prev->click();
    QCOMPARE(editor->currentIndex(), 0);
    // From index 0 four clicks reach the last of the five formulas; the other two must change
    // nothing, as browsing does not wrap round to the first.
    for (int i = 0; i < 6; ++i)
        ui->btn_next->click();
    QCOMPARE(editor->currentIndex(), 4);
    QCOMPARE(ui->label_navi->text(), QStringLiteral("5/5"));
    QCOMPARE(ui->lineEdit_title->text(), QStringLiteral("t5"));
    // The hidden list follows the browsing, so its current row matches the formula on view.
    QCOMPARE(editor->formulaTable()->currentRow(), 4);
    // A row that is not in the list opens nothing.
    editor->handleCellDoubleClick(9, 0);
    QCOMPARE(ui->label_navi->text(), QStringLiteral("5/5"));
}

// The example set swaps the transfer, query and new buttons for its own new button, and going back
// to the alarm set must undo that.
void tst_FormulaEditor::exampleSetSwapsTheButtons()
{
    QWidgetFormula *editor = openEditor();
    waitForLoad(editor);
    QWidgetFormulaForm *ui = editor->form();
    ui->radioButton_Example->click();
    waitForLoad(editor);
    for (QToolButton *button : {ui->btn_DownLoad, ui->btn_UpLoad, ui->btn_Clear, ui->btn_query, ui->btn_new})
        QVERIFY(!button->isVisibleTo(editor));
    QVERIFY(ui->btn_newExample->isVisibleTo(editor));
    ui->radioButton_Alarm->click();
    waitForLoad(editor);
    QVERIFY(ui->btn_DownLoad->isVisibleTo(editor));
    QVERIFY(!ui->btn_newExample->isVisibleTo(editor));
}

// Plays an upload from the fake controller to the end: the answer is set, the button clicked, and
// the store's queue watched until one more formula has arrived. Saving is then driven by hand.
void tst_FormulaEditor::uploadFromTheFake(QWidgetFormula *editor, const QByteArray &answer)
{
    m_fake->setQueryAnswers(11, {answer});
    // Taken before the click, because the upload is recognised by the queue growing by one.
    const int queued = m_store->queuedCount();
    editor->form()->btn_UpLoad_all->click();
    QTRY_COMPARE(m_store->queuedCount(), queued + 1);
    for (int tick = 0; tick < 3; ++tick) {
        // sendEvent() delivers at once and does not take ownership, so the event can live on the
        // stack. Sending the save timer's ticks directly saves waiting for its real interval.
        QTimerEvent event(m_store->saveTimerId());
        QCoreApplication::sendEvent(m_store.get(), &event);
    }
    waitForLoad(editor);
}

// The returned source keeps a plain pointer to the store and must not be used after cleanup() has
// reset it.
CFormulaTableSource tst_FormulaEditor::tableSource() const
{
    CLinkageManager *store = m_store.get();
    // As the main window builds it for a controller download.
    return CFormulaTableSource([store](int controllerId, int formulaId) {
        std::unique_ptr<CFormula> formula(CFormulaTables::ofController(controllerId).load(formulaId));
        // A formula id that cannot be loaded gives an empty string instead of a null access.
        return formula ? store->encodeFormula(*formula) : QString();
    });
}

// Supplies a main() with a QApplication, which the widgets need before the first of them is
// created.
QTEST_MAIN(tst_FormulaEditor)
