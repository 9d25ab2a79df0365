#include "BoxAnswers.h"
#include "WindowJourney.h"
#include "WindowTestProject.h"

#include "QWidgetFormula.h"
#include "QWidgetFormulaForm.h"
#include "QComboBoxEx.h"
#include "QWidgetQueryFormula.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

// A KorSeries project opened at start (controllers A and B, loop 1 of ten
// devices each) and the engineer's work in its zone table, bus-control
// panel, export and formula query; every box is answered by clicking its
// button, and the outcome read from the project database and the files.
using namespace WindowJourney;
using BoxAnswers::answerNextBox;

class tst_CfgKorRooms : public QObject, private WindowTestProject
{
    Q_OBJECT

    static constexpr const char *Model = "JB-QB-ZYNR1200火灾报警控制器";

    void prepareKorSeriesController()
    {
        execute({QString("update ControllerInfo set Description = '%1' where ControllerID = 1").arg(Model)});
    }

    static void run(const QString &statement)
    {
        QSqlQuery query;
        QVERIFY2(query.exec(statement), qPrintable(statement + ": " + query.lastError().text()));
    }

    // A person's right click on the cell: the press makes it current, the
    // menu opens where the mouse is, and the entry is clicked.
    static bool chooseFromCellMenu(QAbstractItemView *table, int row, int column, const QString &entry)
    {
        const QPoint at = table->visualRect(table->model()->index(row, column)).center();
        QTest::mousePress(table->viewport(), Qt::RightButton, Qt::NoModifier, at);
        QTest::mouseRelease(table->viewport(), Qt::RightButton, Qt::NoModifier, at);
        return CommandClicks::chooseFromContextMenu(table->viewport(), at, entry);
    }

    static constexpr const char *DisplayRange = "select ifnull(config3, '') || '-' || ifnull(config4, '') from "
                                                "DeviceInfo where ControllerID = 1 and LoopId = 1 and DevOneCode = 5";

    // Device 5 of loop 1 made a fire display with its type list.
    static void makeDevice5AFireDisplay(MainWindow &window)
    {
        TreeView *tree = window.treeView();
        QVERIFY(clickNode(tree, treeNode(tree, {"1-A", "回路", "回路1"})));
        auto *devices = qobject_cast<QAbstractItemView *>(window.definitionView(BranchLoop));
        QVERIFY(devices && devices->isVisible());
        QVERIFY(chooseInCell(devices, 4, 4, "010-火灾显示盘"));
        QTRY_COMPARE_WITH_TIMEOUT(value("select DeviceType from DeviceInfo where ControllerID = 1 and LoopId = 1 "
                                        "and DevOneCode = 5"),
                                  QString("10"), 5000);
    }

    // Device 5 of loop 1 made a fire display, and the fire display table
    // opened from the tree; null when a step failed.
    static QAbstractItemView *openFireDisplays(MainWindow &window)
    {
        makeDevice5AFireDisplay(window);
        if (QTest::currentTestFailed())
            return nullptr;
        TreeView *tree = window.treeView();
        // The loop's type change is asked about as the loop is left: kept.
        const auto kept = BoxAnswers::answerNextBox(&window, "是", 3000);
        if (!clickNode(tree, treeNode(tree, {"1-A", "火灾显示盘"})))
            return nullptr;
        auto *displays = qobject_cast<QAbstractItemView *>(window.currentView());
        return displays && displays == window.definitionView(23) && displays->isVisible() ? displays : nullptr;
    }

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void clearingAZoneInUseAsksAndTakesItsName_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("resoundFirst");
        QTest::newRow("kept") << "否" << false;
        QTest::newRow("cleared") << "是" << false;
        QTest::newRow("cleared after a Resound edit") << "是" << true;
    }

    // Zone 000007 of four devices and two formulas: 清除 names what uses it
    // and asks; cleared, its row keeps no name that the unzoned devices
    // would show, and the undo brings number and name back.
    void clearingAZoneInUseAsksAndTakesItsName()
    {
        QFETCH(QString, answer);
        QFETCH(bool, resoundFirst);
        prepareKorSeriesController();
        for (int code = 1; code <= 4; ++code)
            setDevice(1, code, "000007", code);
        MainWindow window;
        QVERIFY(shown(window, {1400, 900}));
        run("insert into FormulaInfo_1 (Id, ControllerId, Type, Level) values (901, 1, 1, 1)");
        run("insert into FormulaInfo_1 (Id, ControllerId, Type, Level) values (902, 1, 1, 1)");
        run("insert into FormulaInItems_1 (ControllerId, FormulaId, DevType, State, Zone0, DevNum0) "
            "values (1, 901, 1, 0, '000007', '01')");
        run("insert into FormulaOutItems_1 (ControllerId, FormulaId, DevType, State, Zone0, DevNum0) "
            "values (1, 902, 13, 0, '000007', '')");
        const QString zoneRow = "select ZoneNo || ',' || ifnull(Description, '') from ZoneInfo where id = 7";
        const QString name = value("select Description from ZoneInfo where id = 7");
        QVERIFY(!name.isEmpty());
        QCOMPARE(value(zoneRow), "000007," + name);

        QVERIFY(clickNode(window.treeView(), child(window, projectNode(window), "分区")));
        auto *zones = qobject_cast<QAbstractItemView *>(window.definitionView(10));
        QVERIFY(zones && zones->isVisible());
        QCOMPARE(zones->model()->index(6, 0).data().toString(), QString("000007"));
        const QString resound = "select ifnull(ResounderMode, 'null') from ZoneInfo where id = 7";
        const QString resoundBefore = value(resound);
        if (resoundFirst) {
            // Another cell of the row is edited before the zone is cleared.
            const QModelIndex cell = doubleClickCell(zones, 6, 4);
            auto *list = qobject_cast<QComboBox *>(zones->indexWidget(cell));
            QVERIFY(list);
            QTest::keyClick(list, list->currentIndex() > 0 ? Qt::Key_Up : Qt::Key_Down);
            // The list is taken as its editor closes: the engineer clicks
            // the name cell of the row (the mode columns beside it are
            // hidden for this family).
            QVERIFY(!zones->visualRect(zones->model()->index(6, 1)).isEmpty());
            QTest::mouseClick(zones->viewport(), Qt::LeftButton, Qt::NoModifier,
                              zones->visualRect(zones->model()->index(6, 1)).center());
            QTRY_VERIFY_WITH_TIMEOUT(value(resound) != resoundBefore, 5000);
        }
        QTest::mouseClick(zones->viewport(), Qt::LeftButton, Qt::NoModifier,
                          zones->visualRect(zones->model()->index(6, 0)).center());
        const auto box = answerNextBox(&window, answer);
        QVERIFY(chooseFromCellMenu(zones, 6, 0, "清除"));
        QTRY_VERIFY(box->shown);
        QVERIFY2(box->text.contains("分区000007：4个设备，2条联动公式"), qPrintable(box->text));
        if (answer == "否") {
            QCOMPARE(zones->model()->index(6, 0).data().toString(), QString("000007"));
            QCOMPARE(value(zoneRow), "000007," + name);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(value(zoneRow), QString("000000,"), 5000);
        QCOMPARE(zones->model()->index(6, 1).data().toString(), QString());

        // 撤销 before the zones are left puts the zone back, name and all.
        QVERIFY(runCommand(&window, "撤销"));
        QTRY_COMPARE_WITH_TIMEOUT(value(zoneRow), "000007," + name, 5000);
        QCOMPARE(zones->model()->index(6, 1).data().toString(), name);
        QCOMPARE(value(resound), resoundBefore);

        // Cleared again and kept when the zones are left: the devices
        // without a zone show no zone's name.
        QTest::mouseClick(zones->viewport(), Qt::LeftButton, Qt::NoModifier,
                          zones->visualRect(zones->model()->index(6, 0)).center());
        const auto again = answerNextBox(&window, "是");
        QVERIFY(chooseFromCellMenu(zones, 6, 0, "清除"));
        QTRY_VERIFY(again->shown);
        QTRY_COMPARE_WITH_TIMEOUT(value(zoneRow), QString("000000,"), 5000);
        const auto kept = answerNextBox(&window, "是");
        QVERIFY(clickNode(window.treeView(), treeNode(window.treeView(), {"1-A", "回路", "回路1"})));
        QVERIFY(kept->shown);
        QCOMPARE(kept->text, QString("有数据修改，是否保存"));
        auto *devices = qobject_cast<QAbstractItemView *>(window.definitionView(BranchLoop));
        QVERIFY(devices && devices->isVisible());
        for (int row = 0; row < devices->model()->rowCount(); ++row) {
            for (int column = 0; column < devices->model()->columnCount(); ++column)
                QVERIFY2(!devices->model()->index(row, column).data().toString().contains(name),
                         qPrintable(QString("row %1 column %2").arg(row).arg(column)));
        }
        QCOMPARE(value(zoneRow), QString("000000,"));
    }

    void loopCardSetToNoneKeepsItsDevices_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("removed");
        QTest::newRow("nothing defined") << QString() << true;
        BoxAnswers::addAnswerRows("loop card");
    }

    // The loop card of L1/L2 (loop 1 of ten typed devices) set to NONE: the
    // engineer is asked, told the ten devices go out of sight and out of
    // downloads but stay in the project; the card put back shows them again.
    void loopCardSetToNoneKeepsItsDevices()
    {
        QFETCH(QString, answer);
        QFETCH(bool, removed);
        const bool defined = !answer.isEmpty();
        prepareKorSeriesController();
        if (!defined)
            execute({"update DeviceInfo set DeviceType = 0 where ControllerID = 1"});
        MainWindow window;
        QVERIFY(shown(window, {1400, 900}));
        // Active as a person's window is: the box takes the focus from the
        // cell editor that asked it.
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        TreeView *tree = window.treeView();
        QVERIFY(clickNode(tree, treeNode(tree, {"1-A", "回路"})));
        auto *boards = qobject_cast<QAbstractItemView *>(window.boardsView());
        QVERIFY(boards && boards->isVisible());
        QCOMPARE(boards->model()->index(0, 1).data().toString(), QString("L1/L2"));
        QCOMPARE(boards->model()->index(0, 2).data().toString(), QString("回路卡"));
        const QModelIndex loops = treeNode(tree, {"1-A", "回路"});
        QCOMPARE(childTexts(window, loops), QStringList{"回路1"});
        const QString typed = "select count(*) from DeviceInfo where ControllerID = 1 and LoopId = 1 and type = 0 "
                              "and DeviceType = 1";
        const QString typedBefore = value(typed);
        QCOMPARE(typedBefore, QString(defined ? "10" : "0"));

        std::shared_ptr<BoxAnswers::Answer> box;
        if (defined)
            box = BoxAnswers::answerNextBoxAs(&window, answer);
        QVERIFY(BoxAnswers::stepCellOnce(boards, 0, 2, Qt::Key_End));
        if (box) {
            QTRY_VERIFY(box->shown);
            QVERIFY(!box->duringStep);
            QVERIFY2(box->text.contains("回路1上有10个已定义的设备") && box->text.contains("不再显示")
                         && box->text.contains("仍保留"),
                     qPrintable(box->text));
        }
        const bool kept = !removed;
        QTRY_COMPARE(boards->model()->index(0, 2).data().toString(), QString(kept ? "回路卡" : "NONE"));
        // The kind is applied from the event loop once the editor has closed.
        QTRY_COMPARE(value("select PanelName from PanelInfo where ControllerID = 1 and PanelNo = 1"),
                     QString(kept ? "1" : "99"));
        QCOMPARE(childTexts(window, treeNode(tree, {"1-A", "回路"})), kept ? QStringList{"回路1"} : QStringList());
        QCOMPARE(value(typed), typedBefore);
        if (kept || !defined)
            return;

        // The card put back brings loop 1 with its ten typed devices.
        QVERIFY(chooseInCell(boards, 0, 2, "回路卡"));
        QTRY_VERIFY(childTexts(window, treeNode(tree, {"1-A", "回路"})).contains("回路1"));
        QCOMPARE(value(typed), typedBefore);
        QCOMPARE(value("select count(*) from DeviceInfo where ControllerID = 1 and LoopId = 1 and type = 0"),
                 QString("10"));
        QVERIFY(clickNode(tree, treeNode(tree, {"1-A", "回路", "回路1"})));
        auto *devices = qobject_cast<QAbstractItemView *>(window.definitionView(BranchLoop));
        QVERIFY(devices && devices->isVisible());
        const QString shownType = devices->model()->index(0, 4).data().toString();
        QVERIFY2(shownType.startsWith("001"), qPrintable(shownType));
    }

    // Device 5 of loop 1 made a fire display, its end zone chosen from the
    // list: a start zone typed as a bare number is stored and stays shown
    // once the engineer clicks elsewhere.
    void fireDisplayTakesATypedZone()
    {
        prepareKorSeriesController();
        MainWindow window;
        QVERIFY(shown(window, {1400, 900}));
        const QString range = DisplayRange;
        QAbstractItemView *displays = openFireDisplays(window);
        QVERIFY(displays);
        QVERIFY(chooseInCell(displays, 0, 5, "000004"));
        QTRY_COMPARE_WITH_TIMEOUT(value(range).section('-', 1), QString("4"), 5000);
        QVERIFY(typeInCell(displays, 0, 4, "1"));
        QTest::mouseClick(displays->viewport(), Qt::LeftButton, Qt::NoModifier,
                          displays->visualRect(displays->model()->index(0, 6)).center());
        QTRY_COMPARE_WITH_TIMEOUT(value(range), QString("1-4"), 5000);
        QCOMPARE(displays->model()->index(0, 4).data().toString(), QString("000001"));
    }

    // A new fire display filled as a person fills it, start zone first: the
    // start is kept while no end is set; an end before the start is refused
    // at its Enter, and the cell shows what is stored.
    void fireDisplayStartZoneTypedFirstIsKept()
    {
        prepareKorSeriesController();
        CRecordingMessageSink sink;
        MainWindow window;
        QVERIFY(shown(window, {1400, 900}));
        const QString range = DisplayRange;
        QAbstractItemView *displays = openFireDisplays(window);
        QVERIFY(displays);
        const QString endBefore = value(range).section('-', 1);
        QVERIFY(endBefore.toInt() == 0);
        // The loop's type change was asked about as the loop was left.
        QCOMPARE(sink.texts(), QStringList{"有数据修改，是否保存"});
        sink.clear();

        QVERIFY(typeInCell(displays, 0, 4, "3"));
        QTRY_COMPARE_WITH_TIMEOUT(value(range), "3-" + endBefore, 5000);
        QCOMPARE(displays->model()->index(0, 4).data().toString(), QString("000003"));
        QVERIFY2(sink.texts().isEmpty(), qPrintable(sink.texts().join('\n')));

        // An end before the start: told at once, nothing stored, the cell shows the stored end.
        QVERIFY(typeInCell(displays, 0, 5, "2"));
        QTRY_VERIFY_WITH_TIMEOUT(!sink.texts().isEmpty() || value(range) != "3-" + endBefore, 3000);
        QCOMPARE(value(range), "3-" + endBefore);
        QCOMPARE(sink.texts(), QStringList{"开始分区不能大于结束分区！"});
        QTRY_COMPARE(displays->model()->index(0, 5).data().toString(),
                     endBefore.isEmpty() ? QString() : QString("%1").arg(endBefore.toInt(), 6, 10, QChar('0')));
        QVERIFY(typeInCell(displays, 0, 5, "6"));
        QTRY_COMPARE_WITH_TIMEOUT(value(range), QString("3-6"), 5000);
        QCOMPARE(sink.texts().size(), 1);
    }

    // Keys 1 to 4 of 总线控制盘1 selected in the start-zone column, key 1 at
    // 000002: 递增 chosen with the right click on key 4 numbers them from
    // the first selected cell.
    void busKeyFillCountsFromTheFirstSelectedCell()
    {
        prepareKorSeriesController();
        MainWindow window;
        QVERIFY(shown(window, {1400, 900}));
        TreeView *tree = window.treeView();
        QVERIFY(clickNode(tree, treeNode(tree, {"1-A", "总线控制盘"})));
        auto *boards = qobject_cast<QAbstractItemView *>(window.boardsView());
        QVERIFY(boards && boards->isVisible());
        QVERIFY(chooseInCell(boards, 0, 3, "1"));
        QTRY_VERIFY(treeNode(tree, {"1-A", "总线控制盘", "总线控制盘1"}).isValid());
        QVERIFY(clickNode(tree, treeNode(tree, {"1-A", "总线控制盘", "总线控制盘1"})));
        auto *keys = qobject_cast<QAbstractItemView *>(window.currentView());
        QVERIFY(keys && keys == window.definitionView(3) && keys->isVisible());
        const QString type = QString("%1").arg(CConfig::instance()->m_mapDeviceType.firstKey(), 3, 10, QChar('0'));
        for (int row = 0; row < 4; ++row)
            QVERIFY(chooseInCell(keys, row, 2, type, Qt::MatchStartsWith));
        QVERIFY(chooseInCell(keys, 0, 3, "000002"));

        QTest::mouseClick(keys->viewport(), Qt::LeftButton, Qt::NoModifier,
                          keys->visualRect(keys->model()->index(0, 3)).center());
        QTest::mouseClick(keys->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                          keys->visualRect(keys->model()->index(3, 3)).center());
        QCOMPARE(keys->selectionModel()->selectedIndexes().size(), 4);
        QVERIFY(chooseFromCellMenu(keys, 3, 3, "递增"));
        QTRY_COMPARE_WITH_TIMEOUT(CTemplateProjectFixture::rows("select ZoneNo from KeyInfo where ControllerID = 1 "
                                                                "and PanelNo = 1 and KeyNo <= 4 order by KeyNo"),
                                  (QStringList{"000002", "000003", "000004", "000005"}), 5000);
    }

    // The name typed into the save dialog without an extension is saved as
    // a workbook.
    void exportNameWithoutExtensionGetsXlsx()
    {
        prepareKorSeriesController();
        MainWindow window;
        QVERIFY(shown(window, {1400, 900}));
        const QString typed = m_app->filePath("site");
        const auto saved = whenModal<QFileDialog>(&window, [typed](QFileDialog *dialog) {
            auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
            if (!name) {
                dialog->reject();
                return;
            }
            QTest::keyClicks(name, typed);
            QTest::keyClick(name, Qt::Key_Return);
        }, 20000);
        const auto done = answerNextBox(&window, "确定");
        QVERIFY(chooseFromTreeMenu(window.treeView(), treeNode(window.treeView(), {"1-A"}), "导出到EXCEL表"));
        QTRY_VERIFY_WITH_TIMEOUT(done->shown, 20000);
        QVERIFY(*saved);
        QCOMPARE(done->text, QString("导出成功！"));
        QVERIFY(QFile::exists(typed + ".xlsx"));
        QVERIFY(!QFile::exists(typed));
    }

    // A query by device type alone says that a zone and a number are
    // needed, and the panel stays open for them.
    void formulaQueryByTypeAloneAsksForZoneAndNumber()
    {
        MainWindow window;
        QVERIFY(shown(window, {1400, 900}));
        QVERIFY(clickNode(window.treeView(), treeNode(window.treeView(), {"1-A"})));
        std::shared_ptr<BoxAnswers::Answer> box;
        bool panelStaysOpen = false;
        // The steps in the modal dialog end by closing it, whatever they find.
        const auto opened = whenModal<QWidgetFormula>(&window, [&](QWidgetFormula *dialog) {
            // The dialog takes input once it has read the formulas, as a person sees.
            // What a slow dialog leaves undone shows in the checks after it.
            static_cast<void>(QTest::qWaitFor([dialog] { return dialog->isEnabled(); }, 20000));
            QTest::mouseClick(dialog->form()->btn_query, Qt::LeftButton);
            QWidgetQueryFormula *panel = dialog->queryPanel();
            if (panel && panel->isVisible()) {
                for (QComboBox *field : {static_cast<QComboBox *>(panel->comboBox_zoneNum),
                                         static_cast<QComboBox *>(panel->comboBox_devNum)}) {
                    field->lineEdit()->selectAll();
                    QTest::keyClick(field->lineEdit(), Qt::Key_Delete);
                }
                box = answerNextBox(dialog, "确定");
                QTest::mouseClick(panel->pButton_ok, Qt::LeftButton);
                static_cast<void>(QTest::qWaitFor([&box] { return box->shown; }));
                panelStaysOpen = panel->isVisible();
            }
            static_cast<void>(QTest::qWaitFor([dialog] { return dialog->isEnabled(); }, 20000));
            QTest::keyClick(dialog, Qt::Key_Escape);
        }, 20000);
        QVERIFY(runCommand(&window, "联动公式"));
        QTRY_VERIFY_WITH_TIMEOUT(*opened, 20000);
        QVERIFY(box && box->shown);
        QCOMPARE(box->text, QString("请输入区号和编号"));
        QVERIFY(panelStaysOpen);
    }
    // Left by its back arrow, 联动公式 gives the window its keys back: Ctrl+S
    // saves the project at once, without a click into the window first.
    void ctrlSWorksAfterLeavingTheFormulas()
    {
        CRecordingMessageSink sink;
        MainWindow window;
        QVERIFY(shown(window, {1400, 900}));
        QApplication::setActiveWindow(&window);
        QVERIFY(clickNode(window.treeView(), treeNode(window.treeView(), {"1-A"})));
        const auto opened = whenModal<QWidgetFormula>(&window, [](QWidgetFormula *dialog) {
            static_cast<void>(QTest::qWaitFor([dialog] { return dialog->isEnabled(); }, 20000));
            QTest::mouseClick(dialog->form()->btnBack, Qt::LeftButton);
        }, 20000);
        QVERIFY(runCommand(&window, "联动公式"));
        QTRY_VERIFY_WITH_TIMEOUT(*opened, 20000);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        // The keys go where a person's keys go: to the active window's focus.
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(&window));
        QWidget *keys = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        QTest::keyClick(keys, Qt::Key_S, Qt::ControlModifier);
        QTRY_COMPARE(sink.texts(), QStringList{"不存在重码！"});
    }
};

QTEST_MAIN(tst_CfgKorRooms)
#include "tst_cfgkorrooms.moc"
