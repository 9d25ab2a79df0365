#include "BoxAnswers.h"
#include "WindowJourney.h"
#include "WindowTestProject.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSqlRecord>

using namespace WindowJourney;

// What the operator edits in a definition table and takes back with 撤销,
// in the main window on a KorSeries project copied from the template: the
// rows in the database after the undo are those before the edits, field by
// field, and the table shows what is stored.
class tst_CfgUndoJourneys : public QObject, private WindowTestProject
{
    Q_OBJECT

    // Zones 1 to 9, loop 1 of controller 1 with twenty devices, device 5 a
    // fire display over zones 2 to 6, and bus-control panel 1 whose key 1
    // covers zones 1 to 5.
    void prepareProject()
    {
        QStringList rows;
        for (int code = 11; code <= 20; ++code)
            rows << QString("insert into DeviceInfo (DevOneCode, LoopId, ControllerID, ZoneNo, ZoneLocalNo, "
                            "DeviceType, type) values (%1, 1, 1, '000000', %1, 0, 0)")
                        .arg(code);
        rows << "update DeviceInfo set DeviceType = 0 where ControllerID = 1";
        rows << korPanelRows(true) << "delete from ZoneInfo";
        for (int zone = 1; zone <= 9; ++zone)
            rows << QString("insert into ZoneInfo (ZoneNo, Description) values ('%1', 'Hall %2')")
                        .arg(zone, 6, 10, QChar('0'))
                        .arg(zone);
        execute(rows);
    }

    // Every field of the rows, one text per row.
    static QStringList rows(const QString &statement)
    {
        QStringList texts;
        QSqlQuery query(statement);
        while (query.next()) {
            QStringList fields;
            for (int i = 0; i < query.record().count(); ++i)
                fields << query.record().fieldName(i) + "=" + (query.isNull(i) ? "null" : query.value(i).toString());
            texts << fields.join(',');
        }
        return texts;
    }

    // Selects the cells of the column from the first row to the last with
    // the mouse, then chooses the entry from the table's context menu.
    static bool fillFromMenu(QAbstractItemView *view, int first, int last, int column, const QString &entry)
    {
        const QModelIndex from = view->model()->index(first, column);
        const QModelIndex to = view->model()->index(last, column);
        view->scrollTo(from);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(from).center());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, view->visualRect(to).center());
        return CommandClicks::chooseFromContextMenu(view->viewport(), view->visualRect(to).center(), entry);
    }

    // One step: "choose ROW COLUMN ENTRY" steps the cell's list to the entry
    // that starts with ENTRY, "type ROW COLUMN TEXT" types into the cell,
    // "fill FIRST LAST COLUMN ENTRY" fills a block from the context menu.
    static bool edit(QAbstractItemView *view, const QString &step)
    {
        const QStringList words = step.split(' ');
        if (words.value(0) == "choose")
            return chooseInCell(view, words.value(1).toInt(), words.value(2).toInt(), words.value(3),
                                Qt::MatchStartsWith);
        if (words.value(0) == "type")
            return typeInCell(view, words.value(1).toInt(), words.value(2).toInt(), words.value(3));
        if (words.value(0) == "fill")
            return fillFromMenu(view, words.value(1).toInt(), words.value(2).toInt(), words.value(3).toInt(),
                                words.value(4));
        return false;
    }

    // Double-clicks the cell and, when an editor opens, types the keys into
    // it as a person does (no select-all first), then presses Return; false
    // when no editor opens.
    static bool typeOver(QAbstractItemView *view, int row, int column, const QString &text, bool erase = false)
    {
        const QModelIndex cell = doubleClickCell(view, row, column);
        QWidget *editor = view->indexWidget(cell);
        if (!editor)
            return false;
        QWidget *keys = editor;
        if (auto *combo = qobject_cast<QComboBox *>(editor); combo && combo->lineEdit())
            keys = combo->lineEdit();
        if (erase)
            QTest::keyClick(keys, Qt::Key_Delete);
        QTest::keyClicks(keys, text);
        QTest::keyClick(keys, Qt::Key_Return);
        return true;
    }

    static QString device(int code, const QString &field)
    {
        return value(QString("select ifnull(%1, 'null') from DeviceInfo where ControllerID = 1 and LoopId = 1 "
                             "and DevOneCode = %2")
                         .arg(field)
                         .arg(code));
    }

private slots:
    void init()
    {
        setUp();
        prepareProject();
    }
    void cleanup() { tearDown(); }

    void undoPutsBackTheRowsAsTheyWere_data()
    {
        QTest::addColumn<QStringList>("node");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("steps");
        const QStringList loop{"1-A", "回路", "回路1"};
        const QString loopRows = "select * from DeviceInfo where ControllerID = 1 and LoopId = 1 order by DevOneCode";
        const QStringList panel{"1-A", "总线控制盘", "总线控制盘1"};
        const QString keyRows = "select * from KeyInfo where ControllerID = 1 and PanelNo = 1 order by KeyNo";
        QTest::newRow("one row, two types") << loop << loopRows << QStringList{"choose 0 4 023", "choose 0 4 050"};
        QTest::newRow("two rows") << loop << loopRows << QStringList{"choose 9 4 023", "choose 10 4 010"};
        QTest::newRow("a row's type and description")
            << loop << loopRows << QStringList{"choose 3 4 023", "type 3 10 Hall", "choose 3 4 010"};
        QTest::newRow("a block fill") << loop << loopRows << QStringList{"type 2 10 D1", "fill 2 5 10 递增"};
        QTest::newRow("a fire display's range")
            << QStringList{"1-A", "火灾显示盘"}
            << "select * from DeviceInfo where ControllerID = 1 and LoopId = 1 and DevOneCode = 5"
            << QStringList{"choose 0 5 000004", "choose 0 4 000003"};
        QTest::newRow("two keys") << panel << keyRows << QStringList{"choose 4 2 162", "choose 5 2 180"};
        QTest::newRow("a key with its range")
            << panel << keyRows << QStringList{"choose 2 2 162", "choose 2 3 000001", "choose 2 5 000003"};
        // Zone 7's resound mode and name edited, then its number cleared, and
        // zone 9 renumbered (neither is in use): the cleared zone's name
        // comes back with it.
        QTest::newRow("zone cells, a name and a cleared number")
            << QStringList{"分区"} << "select * from ZoneInfo order by id"
            << QStringList{"choose 6 4 1-新火警", "type 6 1 Lobby", "type 8 0 77", "fill 6 6 0 清除"};
    }

    void undoPutsBackTheRowsAsTheyWere()
    {
        QFETCH(QStringList, node);
        QFETCH(QString, stored);
        QFETCH(QStringList, steps);
        CRecordingMessageSink sink;
        MainWindow window;
        QVERIFY(shown(window, {1400, 900}));
        TreeView *tree = window.treeView();
        QVERIFY(clickNode(tree, treeNode(tree, node)));
        auto *view = qobject_cast<QAbstractItemView *>(window.currentView());
        QVERIFY(view && view->isVisible());
        const QStringList before = rows(stored);
        QVERIFY(!before.isEmpty());

        for (const QString &step : steps)
            QVERIFY2(edit(view, step), qPrintable(step));
        QTRY_VERIFY_WITH_TIMEOUT(rows(stored) != before, 5000);
        QVERIFY2(sink.texts().isEmpty(), qPrintable(sink.texts().join('\n')));

        QVERIFY(runCommand(&window, "撤销"));
        QTRY_COMPARE_WITH_TIMEOUT(rows(stored), before, 5000);
        const QStringList afterUndo = shownTexts(view);

        // The table shown anew from the database shows what the undo left.
        QVERIFY(clickNode(tree, treeNode(tree, {"1-A"})));
        QVERIFY(clickNode(tree, treeNode(tree, node)));
        view = qobject_cast<QAbstractItemView *>(window.currentView());
        QVERIFY(view);
        QCOMPARE(afterUndo, shownTexts(view));
        QCOMPARE(rows(stored), before);
    }

    void undoNeverReachesPastASaveOrADownload_data()
    {
        QTest::addColumn<QStringList>("node");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("bound");
        const QString loopRows = "select * from DeviceInfo where ControllerID = 1 and LoopId = 1 order by DevOneCode";
        const QString display = "select * from DeviceInfo where ControllerID = 1 and LoopId = 1 and DevOneCode = 5";
        const QString keyRows = "select * from KeyInfo where ControllerID = 1 and PanelNo = 1 order by KeyNo";
        for (const char *bound : {"保存工程", "下载"}) {
            const QString name = QString::fromUtf8(bound);
            QTest::newRow(qPrintable("device table, " + name))
                << QStringList{"1-A", "回路", "回路1"} << loopRows << "type 1 10 Saved" << "type 2 10 Later" << name;
            QTest::newRow(qPrintable("fire display, " + name))
                << QStringList{"1-A", "火灾显示盘"} << display << "choose 0 5 000004" << "choose 0 4 000003" << name;
            QTest::newRow(qPrintable("keys, " + name)) << QStringList{"1-A", "总线控制盘", "总线控制盘1"} << keyRows
                                                      << "choose 4 2 162" << "choose 5 2 180" << name;
        }
    }

    // An edit saved or downloaded stays: 撤销 after a later edit takes back
    // that edit alone, and is offered only once there is one.
    void undoNeverReachesPastASaveOrADownload()
    {
        QFETCH(QStringList, node);
        QFETCH(QString, stored);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, bound);
        CRecordingMessageSink sink;
        MainWindow window;
        QVERIFY(shown(window, {1400, 900}));
        fastTransfers(window);
        QAbstractItemView *view = showNode(window, node);
        QVERIFY(view);
        const QStringList before = rows(stored);
        QVERIFY2(edit(view, first), qPrintable(first));
        QTRY_VERIFY_WITH_TIMEOUT(rows(stored) != before, 5000);
        const QStringList bounded = rows(stored);

        if (bound == "下载")
            sink.queueAnswer(0);
        QVERIFY(runCommand(&window, bound));
        if (bound == "下载")
            QTRY_VERIFY_WITH_TIMEOUT(!sink.texts().filter("下载完成").isEmpty(), 10000);
        QCOMPARE(rows(stored), bounded);

        view = showNode(window, node);
        QVERIFY(view);
        QVERIFY2(edit(view, second), qPrintable(second));
        QTRY_VERIFY_WITH_TIMEOUT(rows(stored) != bounded, 5000);
        QVERIFY(runCommand(&window, "撤销"));
        QTRY_COMPARE_WITH_TIMEOUT(rows(stored), bounded, 5000);
    }

    void theSaveQuestionDropsWhatItIsToldTo_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("kept");
        // The question's default is 是: Return keeps, Escape says no.
        QTest::newRow("否 clicked") << "否" << false;
        QTest::newRow("是 clicked") << "是" << true;
        QTest::newRow("Return") << "Return" << true;
        QTest::newRow("Escape") << "Escape" << false;
    }

    // Row 3 given zone 2 and left at once for the zone table: the question
    // answered no leaves the project, and the table, as before the edit.
    void theSaveQuestionDropsWhatItIsToldTo()
    {
        QFETCH(QString, answer);
        QFETCH(bool, kept);
        MainWindow window;
        QVERIFY(shown(window, {1400, 900}));
        QApplication::setActiveWindow(&window);
        QAbstractItemView *view = showNode(window, {"1-A", "回路", "回路1"});
        QVERIFY(view);
        const QString zone = "select ZoneNo from DeviceInfo where ControllerID = 1 and LoopId = 1 and DevOneCode = 3";
        const QString before = value(zone);
        QVERIFY(before != "000002");
        QVERIFY(typeInCell(view, 2, 2, "2"));
        QTRY_VERIFY_WITH_TIMEOUT(view->model()->index(2, 2).data().toString().contains("000002"), 5000);
        const auto box = BoxAnswers::answerNextBoxAs(&window, answer);
        // The question comes inside the click: the node the click ends on is not what is checked.
        clickNode(window.treeView(), treeNode(window.treeView(), {"分区"}));
        QTRY_VERIFY(box->shown);
        QCOMPARE(box->text, QString("有数据修改，是否保存"));
        QTRY_COMPARE_WITH_TIMEOUT(value(zone), kept ? QString("000002") : before, 5000);
        // Whatever the answer, the zone table clicked is what the right side shows.
        QWidget *zones = window.definitionView(BranchZone);
        QVERIFY(zones && window.currentView() == zones && zones->isVisible());
        view = showNode(window, {"1-A", "回路", "回路1"});
        QVERIFY(view);
        QCOMPARE(view->model()->index(2, 2).data().toString().contains("000002"), kept);
        QCOMPARE(value(zone), kept ? QString("000002") : before);
    }

    void aSaveByTheQuestionStays_data()
    {
        QTest::addColumn<QString>("takeBack");
        // The second edit taken back by the question answered no, closed, or by 撤销.
        QTest::newRow("是, then 否") << "否";
        QTest::newRow("是, then Escape") << "Escape";
        QTest::newRow("是, then the box closed") << "Closed";
        QTest::newRow("是, then 撤销") << "撤销";
    }

    // Row 12 given zone 3 and saved by answering 是 when the zone table is
    // clicked; row 13 given zone 3 afterwards and taken back: row 12 keeps
    // what the engineer chose to save, in the database and on screen.
    void aSaveByTheQuestionStays()
    {
        QFETCH(QString, takeBack);
        MainWindow window;
        QVERIFY(shown(window, {1400, 900}));
        QApplication::setActiveWindow(&window);
        const QString zone = "select ZoneNo from DeviceInfo where ControllerID = 1 and LoopId = 1 and DevOneCode = %1";
        const QString before = value(zone.arg(13));
        QVERIFY(before != "000003");
        QVERIFY(value(zone.arg(12)) != "000003");

        QAbstractItemView *view = showNode(window, {"1-A", "回路", "回路1"});
        QVERIFY(view);
        QVERIFY(typeInCell(view, 11, 2, "3"));
        QTRY_VERIFY_WITH_TIMEOUT(view->model()->index(11, 2).data().toString().contains("000003"), 5000);
        const auto saved = BoxAnswers::answerNextBox(&window, "是");
        clickNode(window.treeView(), treeNode(window.treeView(), {"分区"}));
        QTRY_VERIFY(saved->shown);
        QCOMPARE(saved->text, QString("有数据修改，是否保存"));
        QTRY_COMPARE_WITH_TIMEOUT(value(zone.arg(12)), QString("000003"), 5000);

        view = showNode(window, {"1-A", "回路", "回路1"});
        QVERIFY(view);
        QVERIFY(typeInCell(view, 12, 2, "3"));
        QTRY_VERIFY_WITH_TIMEOUT(view->model()->index(12, 2).data().toString().contains("000003"), 5000);
        if (takeBack == "撤销") {
            QVERIFY(runCommand(&window, "撤销"));
        } else {
            const auto box = BoxAnswers::answerNextBoxAs(&window, takeBack);
            clickNode(window.treeView(), treeNode(window.treeView(), {"分区"}));
            QTRY_VERIFY(box->shown);
            QCOMPARE(box->text, QString("有数据修改，是否保存"));
        }
        QTRY_COMPARE_WITH_TIMEOUT(value(zone.arg(13)), before, 5000);
        QCOMPARE(value(zone.arg(12)), QString("000003"));

        view = showNode(window, {"1-A", "回路", "回路1"});
        QVERIFY(view);
        QVERIFY(view->model()->index(11, 2).data().toString().contains("000003"));
        QVERIFY(!view->model()->index(12, 2).data().toString().contains("000003"));
        QCOMPARE(value(zone.arg(12)), QString("000003"));
        QCOMPARE(value(zone.arg(13)), before);
    }

    void directPanelKeyEditedTwiceIsUndoneWhole_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("a description typed twice") << QStringList{"type 0 7 Hall", "type 0 7 Lobby"};
        QTest::newRow("a key's zone and description, then its zone again")
            << QStringList{"type 2 2 000003", "type 2 7 Gate", "type 2 2 000005"};
    }

    // A 直控盘 added with the panel count, one key edited twice: 撤销 puts
    // the panel's points back as they were before the first edit.
    void directPanelKeyEditedTwiceIsUndoneWhole()
    {
        QFETCH(QStringList, steps);
        CRecordingMessageSink sink;
        MainWindow window;
        QVERIFY(shown(window, {1400, 900}));
        QAbstractItemView *boards = showNode(window, {"1-A", "直控盘"});
        QVERIFY(boards && boards == window.boardsView());
        QVERIFY(chooseInCell(boards, 0, 3, "1"));
        QTRY_VERIFY(treeNode(window.treeView(), {"1-A", "直控盘", "直控盘1"}).isValid());
        QAbstractItemView *view = showNode(window, {"1-A", "直控盘", "直控盘1"});
        QVERIFY(view && view == window.definitionView(BranchMultiLine));
        const QString stored = "select * from DeviceInfo where ControllerID = 1 and type = 1 order by DevOneCode";
        QTRY_VERIFY(!rows(stored).isEmpty());
        const QStringList before = rows(stored);

        for (const QString &step : steps) {
            const QStringList earlier = rows(stored);
            QVERIFY2(edit(view, step), qPrintable(step));
            QTRY_VERIFY2_WITH_TIMEOUT(rows(stored) != earlier, qPrintable(step), 5000);
        }
        QVERIFY2(sink.texts().isEmpty(), qPrintable(sink.texts().join('\n')));

        QVERIFY(runCommand(&window, "撤销"));
        QTRY_COMPARE_WITH_TIMEOUT(rows(stored), before, 5000);
        view = showNode(window, {"1-A", "直控盘", "直控盘1"});
        QVERIFY(view);
        QCOMPARE(rows(stored), before);
        QCOMPARE(view->model()->index(0, 7).data().toString(), QString());
    }

    void typedZoneIsLookedUp_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("zoneText");
        QTest::addColumn<QString>("said");
        QTest::newRow("six digits") << "000001" << "000001" << "Hall 1(000001)" << "";
        QTest::newRow("without leading zeros") << "7" << "000007" << "Hall 7(000007)" << "";
        QTest::newRow("no such zone") << "999999" << "000003" << "Hall 3(000003)"
                                      << "没有分区999999，未保存。";
        QTest::newRow("a word") << "Hall" << "000003" << "Hall 3(000003)" << "没有分区Hall，未保存。";
        QTest::newRow("the empty entry") << "" << "000000" << "" << "";
    }

    // A zone typed into a device's 分区 cell selects that zone; what names
    // none stores nothing and says so; the empty entry is no zone.
    void typedZoneIsLookedUp()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, zoneText);
        QFETCH(QString, said);
        setDevice(1, 2, "000003", 2);
        CRecordingMessageSink sink;
        MainWindow window;
        QVERIFY(shown(window, {1400, 900}));
        QAbstractItemView *view = showNode(window, {"1-A", "回路", "回路1"});
        QVERIFY(view);
        QCOMPARE(view->model()->index(1, 2).data().toString(), QString("Hall 3(000003)"));
        QVERIFY(typeOver(view, 1, 2, typed, true));
        // The typed entry is taken once the editor has handled its Return.
        QTRY_VERIFY_WITH_TIMEOUT(!view->indexWidget(view->model()->index(1, 2)), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(device(2, "ZoneNo"), stored, 5000);
        QTRY_COMPARE(sink.texts(), said.isEmpty() ? QStringList() : QStringList{said});
        QCOMPARE(view->model()->index(1, 2).data().toString(), zoneText);
        // What the table shows is what a fresh table of the stored rows shows.
        view = showNode(window, {"1-A", "回路", "回路1"});
        QVERIFY(view);
        QCOMPARE(view->model()->index(1, 2).data().toString(), zoneText);
        QCOMPARE(device(2, "ZoneNo"), stored);
    }

    void typedZoneIsTakenInEveryZoneList_data()
    {
        QTest::addColumn<QStringList>("node");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("fire display, start zone")
            << QStringList{"1-A", "火灾显示盘"} << 4
            << "select config3 from DeviceInfo where ControllerID = 1 and LoopId = 1 and DevOneCode = 5" << "3";
        QTest::newRow("bus-control key, start zone")
            << QStringList{"1-A", "总线控制盘", "总线控制盘1"} << 3
            << "select ZoneNo from KeyInfo where ControllerID = 1 and PanelNo = 1 and KeyNo = 1" << "000003";
    }

    // A zone typed as a bare number into the first row's zone list of
    // another table is taken as the device table takes it, and stays shown
    // when the table is shown anew.
    void typedZoneIsTakenInEveryZoneList()
    {
        QFETCH(QStringList, node);
        QFETCH(int, column);
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        CRecordingMessageSink sink;
        MainWindow window;
        QVERIFY(shown(window, {1400, 900}));
        QAbstractItemView *view = showNode(window, node);
        QVERIFY(view);
        QVERIFY(value(stored) != expected);
        QVERIFY(typeOver(view, 0, column, "3", true));
        QTRY_VERIFY_WITH_TIMEOUT(!view->indexWidget(view->model()->index(0, column)), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(value(stored), expected, 5000);
        QCOMPARE(view->model()->index(0, column).data().toString(), QString("000003"));
        QVERIFY2(sink.texts().isEmpty(), qPrintable(sink.texts().join('\n')));
        QVERIFY(clickNode(window.treeView(), treeNode(window.treeView(), {"1-A"})));
        view = showNode(window, node);
        QVERIFY(view);
        QCOMPARE(view->model()->index(0, column).data().toString(), QString("000003"));
    }

    // A KorSeries device's 区内码 is its address: neither a double-click nor
    // Tab from the zone's editor opens an editor on it.
    void korSeriesZoneLocalNumberOpensNoEditor()
    {
        CRecordingMessageSink sink;
        MainWindow window;
        QVERIFY(shown(window, {1400, 900}));
        QAbstractItemView *view = showNode(window, {"1-A", "回路", "回路1"});
        QVERIFY(view);
        const QModelIndex local = view->model()->index(0, 3);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(local).center());
        QVERIFY(!view->indexWidget(local));

        const QModelIndex zone = view->model()->index(0, 2);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(zone).center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(zone).center());
        QWidget *editor = view->indexWidget(zone);
        QVERIFY(editor);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : editor, Qt::Key_Tab);
        QTRY_VERIFY(!view->indexWidget(zone));
        QVERIFY(!view->indexWidget(local));
        QCOMPARE(device(1, "ZoneLocalNo"), QString("1"));
    }

    // The fire display's zones show what is stored, which is what its
    // download sends.
    void fireDisplayShowsItsStoredZones()
    {
        execute({"update DeviceInfo set config3 = '0', config4 = '7' where ControllerID = 1 and LoopId = 1 "
                 "and DevOneCode = 5"});
        CRecordingMessageSink sink;
        MainWindow window;
        QVERIFY(shown(window, {1400, 900}));
        QAbstractItemView *view = showNode(window, {"1-A", "火灾显示盘"});
        QVERIFY(view);
        QCOMPARE(view->model()->rowCount(), 1);
        QCOMPARE(view->model()->index(0, 4).data().toString(), QString("000000"));
        QCOMPARE(view->model()->index(0, 5).data().toString(), QString("000007"));
        QCOMPARE(device(5, "config3"), QString("0"));
    }

    // Typing over a description replaces it: the editor opens with the
    // cell's text selected.
    void typingOverADescriptionReplacesIt()
    {
        execute({"update DeviceInfo set Description = 'D5' where ControllerID = 1 and LoopId = 1 "
                 "and DevOneCode = 5"});
        CRecordingMessageSink sink;
        MainWindow window;
        QVERIFY(shown(window, {1400, 900}));
        QAbstractItemView *view = showNode(window, {"1-A", "回路", "回路1"});
        QVERIFY(view);
        QCOMPARE(view->model()->index(4, 10).data().toString(), QString("D5"));
        QVERIFY(typeOver(view, 4, 10, "C1L1D5"));
        QTRY_COMPARE_WITH_TIMEOUT(device(5, "Description"), QString("C1L1D5"), 5000);
        QCOMPARE(view->model()->index(4, 10).data().toString(), QString("C1L1D5"));
    }

    void aTypeTheCatalogueLacksIsShownAndKept_data()
    {
        QTest::addColumn<Qt::Key>("leaveWith");
        QTest::newRow("editor left with Escape") << Qt::Key_Escape;
        QTest::newRow("editor left with Return") << Qt::Key_Return;
    }

    // A device stored with a type code the KorSeries catalogue lacks shows
    // that code, and its type cell opened and left without a choice keeps
    // it: it never turns into 001-未定义类型 unseen.
    void aTypeTheCatalogueLacksIsShownAndKept()
    {
        QFETCH(Qt::Key, leaveWith);
        const int unknown = 77;
        execute({QString("update DeviceInfo set DeviceType = %1 where ControllerID = 1 and LoopId = 1 and "
                         "DevOneCode = 2")
                     .arg(unknown)});
        CRecordingMessageSink sink;
        MainWindow window;
        QVERIFY(shown(window, {1400, 900}));
        QVERIFY(!CConfig::instance()->m_mapDeviceType.contains(unknown));
        QAbstractItemView *view = showNode(window, {"1-A", "回路", "回路1"});
        QVERIFY(view);
        QCOMPARE(view->model()->index(1, 4).data().toString(), QString("077-未知类型"));
        const QModelIndex cell = doubleClickCell(view, 1, 4);
        auto *combo = qobject_cast<QComboBox *>(view->indexWidget(cell));
        QVERIFY(combo);
        QCOMPARE(combo->currentIndex(), -1);
        QTest::keyClick(combo, leaveWith);
        QTRY_VERIFY(!view->indexWidget(cell));
        QCOMPARE(view->model()->index(1, 4).data().toString(), QString("077-未知类型"));
        // Nothing was edited: no save is on its way, nothing to take back.
        CManager *devices = window.project()->controllerManager(1)->managerForBranch(BranchLoop, 1);
        QVERIFY(devices && !devices->isQuietSavePending());
        QVERIFY(!window.action("&撤销")->isEnabled());
        QCOMPARE(device(2, "DeviceType"), QString::number(unknown));
        QVERIFY(clickNode(window.treeView(), treeNode(window.treeView(), {"1-A"})));
        view = showNode(window, {"1-A", "回路", "回路1"});
        QVERIFY(view);
        QCOMPARE(view->model()->index(1, 4).data().toString(), QString("077-未知类型"));
        QCOMPARE(device(2, "DeviceType"), QString::number(unknown));
        QVERIFY2(sink.texts().filter("有数据修改").isEmpty(), qPrintable(sink.texts().join('\n')));
    }
};

QTEST_MAIN(tst_CfgUndoJourneys)
#include "tst_cfgundojourneys.moc"
