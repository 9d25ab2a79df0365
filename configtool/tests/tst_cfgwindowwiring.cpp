/*
 * Calls a real MainWindow's slots and event entry points directly and checks what comes out: which
 * view is shown, which actions are enabled, and which CEvent records leave through sendEvent. A
 * tree click comes first in most tests, because it chooses the current view and controller that
 * the later calls work on. The record tests then follow one order: connect a small numbered table
 * to the view, select rows, cut the controllers off, spy on the signal and start the transfer.
 * Expected record numbers therefore rest on the table's own numbering, not on the template's data.
 */
#include "WindowTestProject.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <typeinfo>

// The main window on a project copied from the template: what a tree click
// shows and enables, the records of a download or upload of the selected
// rows, and the window's command-record dispatch and undo switch.
class tst_CfgWindowWiring : public QObject, private WindowTestProject
{
    Q_OBJECT

    // A table of the window's views: the address in column 0, in column 1
    // each row's number from 1.
    static void numberRows(QStandardItemModel &model, int address)
    {
        // Row indexes start at 0 and the numbers at 1, so a selection of row 3 has to come out as
        // number 4 in the records.
        for (int row = 0; row < model.rowCount(); ++row) {
            model.setData(model.index(row, 0), address);
            model.setData(model.index(row, 1), row + 1);
        }
    }

    // The controllers no longer take the window's records: only the
    // window's own are looked at.
    static void onlyTheWindowsRecords(MainWindow &window)
    {
        // With both signal and slot null, disconnect drops each connection from the window to that
        // controller. A QSignalSpy is a receiver of its own and goes on counting.
        for (CManagerController *controller : window.project()->controllerManagers())
            QObject::disconnect(&window, nullptr, controller, nullptr);
    }

private slots:
    // QtTest calls init and cleanup around each data row, not just each test function, so rows of
    // one table do not see each other's project changes.
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // The child managers of a controller are made by their own libraries'
    // factories once the window exists: network nodes and formulas here.
    void controllersGetTheirChildManagers_data()
    {
        QTest::addColumn<int>("branch");
        QTest::addColumn<QString>("className");
        QTest::newRow("network nodes") << 8 << "CManagerNetNode";
        QTest::newRow("linkage formulas") << 5 << "CManagerFormula";
    }

    // The child manager is checked by its run-time type, so the test needs no header of the
    // concrete class.
    void controllersGetTheirChildManagers()
    {
        QFETCH(int, branch);
        QFETCH(QString, className);
        // Declared before the window here and in the tests below: locals are destroyed in reverse
        // order, so the sink is still there while the window is torn down.
        CRecordingMessageSink sink;
        MainWindow window;
        // A failed QVERIFY returns from the test, which keeps the lines below from using a null
        // pointer.
        QVERIFY(window.project());
        window.onTreeClick(1, 0, 1);
        CManagerController *controller = window.currentController();
        QVERIFY(controller);
        CManager *child = controller->managerForBranch(branch, controller->controllerId());
        QVERIFY(child);
        // The text of typeid's name differs between compilers; GCC, for one, gives
        // "15CManagerNetNode". That is why the check looks for the class name inside it instead of
        // comparing the whole.
        const QString made = QString::fromLatin1(typeid(*child).name());
        QVERIFY2(made.contains(className), qPrintable(made));
    }

    // The group and formula commands open their dialogs modally over the window.
    void groupAndFormulaCommandsOpenTheirDialogs()
    {
        CRecordingMessageSink sink;
        MainWindow window;
        QVERIFY(window.project());
        window.onTreeClick(1, 0, 1);
        QStringList shown;
        // Adds two entries for a dialog, class name then title, and rejects it so that the blocked
        // command can return. The QVERIFY inside leaves only the lambda, not the test.
        const auto closeModal = [&shown] {
            QWidget *modal = QApplication::activeModalWidget();
            QVERIFY(modal);
            shown << QLatin1String(modal->metaObject()->className()) << modal->windowTitle();
            static_cast<QDialog *>(modal)->reject();
        };
        // The timer has to be set before the command, which does not return while its modal dialog
        // is open. The dialog's own event loop is what fires it.
        QTimer::singleShot(0, closeModal);
        window.slotGroupSet();
        QTimer::singleShot(0, closeModal);
        window.slotFormula();
        // Entries 0 and 1 belong to the first dialog, 2 and 3 to the second. value() gives an
        // empty string for a missing entry, so a dialog that did not open fails the comparison
        // instead of the list access.
        QCOMPARE(shown.value(0), QStringLiteral("DialogGroupSet"));
        QCOMPARE(shown.value(2), QStringLiteral("QWidgetFormula"));
        QCOMPARE(shown.value(3), QStringLiteral("联动公式"));
    }

    void treeClickShowsTheNodesView_data()
    {
        // The first three columns are the arguments of onTreeClick. "shown" is a tag that selects
        // the branch of checks in the test, and the last three are the expected states of the
        // actions.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("controller");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("download");
        QTest::addColumn<bool>("upload");
        QTest::addColumn<bool>("dirtiness");
        QTest::newRow("project root: the whole project's download") << 0 << 0 << 0 << "project" << true << false << false;
        QTest::newRow("controller") << 1 << 0 << 1 << "boards" << true << false << false;
        QTest::newRow("loop") << 4 << 1 << 2 << "loop" << true << true << true;
        QTest::newRow("zone node") << 10 << 0 << 0 << "zone" << true << true << false;
        // A kind without a view must also switch all three actions off, not leave them as an
        // earlier node had them.
        QTest::newRow("kind without a view") << 2 << 1 << 1 << "none" << false << false << false;
    }

    void treeClickShowsTheNodesView()
    {
        QFETCH(int, kind);
        QFETCH(int, number);
        QFETCH(int, controller);
        QFETCH(QString, shown);
        QFETCH(bool, download);
        QFETCH(bool, upload);
        QFETCH(bool, dirtiness);
        CRecordingMessageSink sink;
        MainWindow window;
        QVERIFY(window.project());
        window.onTreeClick(kind, number, controller);
        // Actions are looked up by their caption, with the mnemonic's ampersand where there is
        // one, so a changed caption has to be changed here too.
        QCOMPARE(window.action("&下载")->isEnabled(), download);
        QCOMPARE(window.action("&上传")->isEnabled(), upload);
        QCOMPARE(window.action("探测器脏度")->isEnabled(), dirtiness);
        QWidget *view = window.currentView();
        if (shown == "none") {
            // There is no view to examine for this row, and the checks below would use a null
            // pointer.
            QVERIFY(!view);
            return;
        }
        QVERIFY(view);
        // isHidden looks at the widget's own state. isVisible would also need the window on
        // screen, and the test does not call show().
        QVERIFY(!view->isHidden());
        QVERIFY(window.rightSplitter()->indexOf(view) >= 0);
        auto *table = qobject_cast<QAbstractItemView *>(view);
        QVERIFY(table && table->model());
        if (shown == "project") {
            QCOMPARE(view, window.definitionView(0));
            QVERIFY(window.isProjectView());
            QCOMPARE(int(CGlobal::instance()->selectedControllerId()), 0);
            QVERIFY(!window.action("控制器背景")->isEnabled());
            QCOMPARE(table->model()->rowCount(), 2);
        } else if (shown == "boards") {
            // QCOMPARE wants both sides of one type, hence the cast to the base class here and for
            // the managers below.
            QCOMPARE(view, static_cast<QWidget *>(window.boardsView()));
            QVERIFY(window.isControllerView());
        } else if (shown == "loop") {
            QCOMPARE(view, window.definitionView(4));
            QCOMPARE(window.currentController()->controllerId(), 2);
            QCOMPARE(window.currentManager(), static_cast<CManager *>(window.currentController()->deviceManager()));
            QVERIFY(table->model()->rowCount() > 0);
        } else if (shown == "zone") {
            QCOMPARE(view, window.definitionView(10));
            QVERIFY(window.isZoneView());
            QCOMPARE(window.currentManager(), window.zoneManager());
        }
        // Every click hides what the one before showed.
        window.onTreeClick(0, 0, 0);
        // The closing click goes to the project root itself, so in that row the same view is
        // rightly shown again.
        if (shown != "project")
            QVERIFY(view->isHidden());
    }

    void closingTheProjectDropsItsViews()
    {
        CRecordingMessageSink sink;
        MainWindow window;
        window.onTreeClick(4, 1, 1);
        // A QPointer turns null when its widget is deleted. This lets the test tell a deleted view
        // from a merely hidden one, where a raw pointer would dangle.
        QPointer<QWidget> loopView = window.definitionView(4);
        QPointer<QWidget> boards = window.boardsView();
        QVERIFY(loopView && boards);
        window.slotClosePrj();
        QVERIFY(loopView.isNull());
        QVERIFY(boards.isNull());
        QVERIFY(!window.linkageManager());
        // A late click of the old tree finds no project and changes nothing.
        window.onTreeClick(4, 1, 1);
        QVERIFY(!window.currentView());
    }

    void orvxHandKeyPanelsShareOnePicture()
    {
        {
            // The inner block ends the life of the QSettings object, whose destructor writes
            // pending values out, so the file is complete before the window is built.
            QSettings settings(m_app->filePath("Config.ini"), QSettings::IniFormat);
            settings.setIniCodec("GBK");
            settings.setValue("System/prjtype", "Orvx");
            settings.setValue("System/password", "pw");
        }
        // The marker line carries type 240, the value projectType() must report once the window is
        // open.
        QVERIFY(m_app->writeFile("Projects/P1/P1.prj", QProject::markerLine("P1", 240).toLatin1()));
        CRecordingMessageSink sink;
        MainWindow window;
        QVERIFY(window.treeView());
        QCOMPARE(window.projectType(), 240);
        window.onTreeClick(3, 1, 1);
        QPointer<QWidgetHandKeySetOrvx> picture = window.handKeyWidget();
        QVERIFY(picture);
        QCOMPARE(window.currentView(), static_cast<QWidget *>(picture.data()));
        QVERIFY(!picture->isHidden());
        QCOMPARE(picture->title(), QString("ZCP 1#"));
        window.onTreeClick(3, 2, 1);
        // The second panel must reuse the same widget: the pointer stays equal while the title
        // moves from 1# to 2#.
        QCOMPARE(window.handKeyWidget(), picture.data());
        QCOMPARE(picture->title(), QString("ZCP 2#"));
        // The picture stands in for the ordinary view of kind 3, which must not appear beside it.
        QVERIFY(window.definitionView(3)->isHidden());
        window.onTreeClick(0, 0, 0);
        QVERIFY(picture->isHidden());
        // The configuration object is shared by the tests of this process, so the type is set to
        // 250 before the next test builds its window.
        CConfig::instance()->m_nControllerType = 250;
    }

    // The save question answered, the node clicked is shown at once: a
    // blank right-hand side until a second click looked like lost work.
    void unsavedEditsSavedShowTheClickedNode()
    {
        CRecordingMessageSink sink;
        MainWindow window;
        window.onTreeClick(4, 1, 1);
        // An edit the loop's manager can take back, as its notice tells the window.
        CGlobal::instance()->setModified(true);
        window.receiveUnDoEvent(true);
        // The question is asked inside the next click, so its answer has to be waiting beforehand.
        sink.queueAnswer(0);
        window.onTreeClick(10, 0, 0);
        QVERIFY(sink.texts().contains("有数据修改，是否保存"));
        QVERIFY(!CGlobal::instance()->isModified());
        QVERIFY(!window.definitionView(10)->isHidden());
        // Clicking the node already shown must not leave its view hidden.
        window.onTreeClick(10, 0, 0);
        QVERIFY(!window.definitionView(10)->isHidden());
    }

    // Rows are model indexes, first and last are device numbers: rows 3 to 7 give 4 to 8. An empty
    // selection stands for the whole table, 1 to 10, and four selected cells of row 2 still make
    // one record, 3 to 3.
    void downloadRecordsOfTheSelection_data()
    {
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::newRow("rows 3 to 7") << QList<int>{3, 4, 5, 6, 7} << 1 << 4 << 8;
        QTest::newRow("nothing selected") << QList<int>{} << 1 << 1 << 10;
        QTest::newRow("several columns of one row") << QList<int>{2} << 4 << 3 << 3;
    }

    void downloadRecordsOfTheSelection()
    {
        QFETCH(QList<int>, rows);
        QFETCH(int, columns);
        QFETCH(int, first);
        QFETCH(int, last);
        CRecordingMessageSink sink;
        MainWindow window;
        window.onTreeClick(4, 1, 1);
        auto *view = qobject_cast<CPanelView *>(window.currentView());
        QVERIFY(view);
        // A loop table of ten devices: loop in column 0, device number in column 1.
        QStandardItemModel model(10, 4);
        numberRows(model, 1);
        // The table is connected after the click, which supplies the view, and before the
        // selection, whose indexes belong to this model.
        view->connectManager(&model);
        for (int row : rows)
            view->selectionModel()->select(
                QItemSelection(model.index(row, 0), model.index(row, columns - 1)), QItemSelectionModel::Select);
        QSignalSpy spy(&window, &MainWindow::sendEvent);
        onlyTheWindowsRecords(window);
        window.downloadSelection();
        QCOMPARE(spy.count(), 1);
        // The first index is the emission, the second the argument of the signal.
        const CEvent event = spy.at(0).at(0).value<CEvent>();
        QCOMPARE(event.m_nCommand, 0);
        QCOMPARE(event.m_nIoKey, 4);
        // The cast makes the types match for QCOMPARE and lets a failure print numbers instead of
        // characters.
        QCOMPARE(int(event.m_uchControllerId), 1);
        QCOMPARE(int(event.m_uchKind), 4);
        QCOMPARE(int(event.m_uchAddress), 1);
        QCOMPARE(int(event.m_uchFirst), first);
        QCOMPARE(event.m_nLast, last);
    }

    void eachRunOfTheSelectionIsAStep_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<QStringList>("steps");
        // Four kinds with two selections each make eight rows. Rows 1 and 4 do not touch and
        // become "2-2" and "5-5"; rows 0 to 2 with 6 and 7 become "1-3" and "7-8".
        for (int kind : {4, 6, 7, 8}) {
            const QString name = QString::number(kind);
            QTest::newRow(qPrintable(name + ", rows apart")) << kind << QList<int>{1, 4} << QStringList{"2-2", "5-5"};
            QTest::newRow(qPrintable(name + ", two ranges"))
                << kind << QList<int>{0, 1, 2, 6, 7} << QStringList{"1-3", "7-8"};
        }
    }

    // Rows apart of a definition table go out as a step for each run of
    // adjacent rows, from its first number to its last: the rows between
    // are in none.
    void eachRunOfTheSelectionIsAStep()
    {
        QFETCH(int, kind);
        QFETCH(QList<int>, rows);
        QFETCH(QStringList, steps);
        CRecordingMessageSink sink;
        MainWindow window;
        window.onTreeClick(kind, 1, 1);
        auto *view = qobject_cast<CPanelView *>(window.currentView());
        QVERIFY(view);
        QStandardItemModel model(10, 4);
        numberRows(model, 1);
        view->connectManager(&model);
        // Each row is selected by a call of its own and only in column 1, so joining neighbours
        // into one run is left to downloadSelection.
        for (int row : rows)
            view->selectionModel()->select(QItemSelection(model.index(row, 1), model.index(row, 1)),
                                           QItemSelectionModel::Select);
        QSignalSpy spy(&window, &MainWindow::sendEvent);
        onlyTheWindowsRecords(window);
        window.downloadSelection();
        QStringList sent;
        for (const QList<QVariant> &emitted : qAsConst(spy)) {
            const CEvent event = emitted.at(0).value<CEvent>();
            QCOMPARE(int(event.m_uchKind), kind);
            // The steps are compared as an ordered list, so runs sent in another order fail as
            // well.
            sent << QString("%1-%2").arg(event.m_uchFirst).arg(event.m_nLast);
        }
        QCOMPARE(sent, steps);
    }

    void busPanelKeyText()
    {
        // The four records cover the forms of a key's text: a range with start and end, an
        // undefined key, zone and device both 0, and a zone with device 0.
        execute({"insert into KeyInfo (type, ControllerID, PanelNo, KeyNo, KeyType, DeviceType, ZoneNo, "
                 "DeviceNumber, EndZoneNo, EndDeviceNumber) values (0, 1, 2, 1, 1, 21, '10', '3', '10', '5')",
                 "insert into KeyInfo (type, ControllerID, PanelNo, KeyNo, KeyType, DeviceType) "
                 "values (0, 1, 2, 2, 0, 0)",
                 "insert into KeyInfo (type, ControllerID, PanelNo, KeyNo, KeyType, DeviceType, ZoneNo, "
                 "DeviceNumber) values (0, 1, 2, 3, 1, 7, '0', '0')",
                 "insert into KeyInfo (type, ControllerID, PanelNo, KeyNo, KeyType, DeviceType, ZoneNo, "
                 "DeviceNumber) values (0, 1, 2, 4, 1, 9, '12', '0')"});
        CRecordingMessageSink sink;
        MainWindow window;
        QStandardItemModel keys(5, 2);
        numberRows(keys, 2);
        // The arguments 1 and 2 match the records' controller and panel. Key 1 reads "1 10 3 10 5
        // 21" (start, end, device type), key 2 "un", key 3 "all 7" and key 4 "12 * 9", joined by
        // plus signs. The table's fifth key has no record and is absent when the row list is
        // empty.
        QCOMPARE(window.busPanelText(&keys, 1, 2, {}), QString("1 10 3 10 5 21+2 un+3 all 7+4 12 * 9"));
        // A key number without a record in the table reads as undefined.
        QCOMPARE(window.busPanelText(&keys, 1, 2, {1, 4}), QString("2 un+5 un"));
    }

    void alarmDisplayRowsGoOutPaced()
    {
        CRecordingMessageSink sink;
        MainWindow window;
        QList<int> pauses;
        // The waiter takes the place of the real pause: 30 rows at 800 ms would otherwise hold the
        // test for 24 seconds.
        window.setWaiter([&pauses](int ms) { pauses << ms; });
        window.onTreeClick(23, 0, 1);
        auto *view = qobject_cast<CPanelView *>(window.currentView());
        QVERIFY(view);
        QStandardItemModel model(30, 2);
        numberRows(model, 3);
        view->connectManager(&model);
        onlyTheWindowsRecords(window);
        QSignalSpy spy(&window, &MainWindow::sendEvent);
        window.downloadSelection();
        QCOMPARE(spy.count(), 30);
        // There is a pause for each of the 30 records, not just the 29 gaps between them.
        QCOMPARE(pauses, QVector<int>(30, 800).toList());
        // With nothing selected the whole table goes out, one record per row, so the last one
        // starts and ends at 30.
        const CEvent last = spy.at(29).at(0).value<CEvent>();
        QCOMPARE(int(last.m_uchAddress), 3);
        QCOMPARE(int(last.m_uchFirst), 30);
        QCOMPARE(last.m_nLast, 30);
        QCOMPARE(int(last.m_uchKind), 23);
    }

    void uploadOfABranchWithoutSelection_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("expected");
        QTest::newRow("loop") << 4 << 120;
        QTest::newRow("multi-line panel") << 6 << 8;
        QTest::newRow("display panel") << 7 << 16;
        QTest::newRow("network node") << 8 << 32;
    }

    // With no selection the upload's range runs from 1 to the limit configured for that kind,
    // whatever the table holds.
    void uploadOfABranchWithoutSelection()
    {
        QFETCH(int, kind);
        QFETCH(int, expected);
        CRecordingMessageSink sink;
        MainWindow window;
        // The four limits differ from one another, so a kind that reads the wrong one fails: kind
        // 4 must end at 120, kind 6 at 8.
        ControllerTypeInfo &limits = CConfig::instance()->m_mapControllerType["A"];
        limits.deviceInLoop = 120;
        limits.mulDeviceInPanel = 8;
        limits.displayInPanel = 16;
        limits.netnodeInPanel = 32;
        window.onTreeClick(kind, 1, 1);
        if (auto *view = qobject_cast<CPanelView *>(window.currentView()))
            view->clearSelection();
        onlyTheWindowsRecords(window);
        QSignalSpy spy(&window, &MainWindow::sendEvent);
        // slotUpLoad asks before it sends, so the answer is queued first.
        sink.queueAnswer(0);
        window.slotUpLoad();
        QCOMPARE(sink.texts(), QStringList({"是否上传信息？"}));
        QCOMPARE(spy.count(), 1);
        const CEvent event = spy.at(0).at(0).value<CEvent>();
        QCOMPARE(event.m_nCommand, 1);
        QCOMPARE(event.m_nIoKey, 4);
        QCOMPARE(event.m_nCount, 52);
        QCOMPARE(int(event.m_uchKind), kind);
        QCOMPARE(int(event.m_uchAddress), 1);
        QCOMPARE(int(event.m_uchFirst), 1);
        QCOMPARE(event.m_nLast, expected);
        // The last number travels twice, as an integer and as text, and both must agree.
        QCOMPARE(event.m_strText2, QString::number(expected));
    }

    void commandRecordsOfTheDialogs_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("forwarded");
        QTest::newRow("download") << 0 << 1;
        QTest::newRow("upload") << 1 << 1;
        QTest::newRow("delete") << 3 << 1;
        QTest::newRow("command 4") << 4 << 0;
    }

    // Commands 0, 1 and 3 must be sent on once through sendEvent, while command 4 must not reach
    // it.
    void commandRecordsOfTheDialogs()
    {
        QFETCH(int, command);
        QFETCH(int, forwarded);
        CRecordingMessageSink sink;
        MainWindow window;
        onlyTheWindowsRecords(window);
        QSignalSpy spy(&window, &MainWindow::sendEvent);
        CEvent event;
        event.m_nCommand = command;
        event.m_uchControllerId = 1;
        window.receiveEvent(QVariant::fromValue(event));
        QCOMPARE(spy.count(), forwarded);
    }

    void undoFollowsTheViews()
    {
        CRecordingMessageSink sink;
        MainWindow window;
        window.receiveUnDoEvent(true);
        window.receiveUnDoEvent(true);
        QVERIFY(window.action("&撤销")->isEnabled());
        // disconnect serves as a probe, since it returns true only if it broke a connection. The
        // first call finds the link to slotUndo, and the second confirms that none is left.
        QVERIFY(QObject::disconnect(window.action("&撤销"), &QAction::triggered, &window, &MainWindow::slotUndo));
        QVERIFY(!QObject::disconnect(window.action("&撤销"), &QAction::triggered, &window, &MainWindow::slotUndo));
        // The probe above removed the link, so a new true notice comes before the false one, which
        // must leave the action disabled and unconnected.
        window.receiveUnDoEvent(true);
        window.receiveUnDoEvent(false);
        QVERIFY(!window.action("&撤销")->isEnabled());
        QVERIFY(!QObject::disconnect(window.action("&撤销"), &QAction::triggered, &window, &MainWindow::slotUndo));
    }
};

// Supplies main() with the QApplication that widgets need. The moc output is included below
// because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(tst_CfgWindowWiring)
#include "tst_cfgwindowwiring.moc"
