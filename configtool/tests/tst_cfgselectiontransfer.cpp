#include "NewProjectJourney.h"
#include "SimulatorWindowFixture.h"
#include "WindowJourney.h"

#include <QMessageBox>
#include <QRegularExpression>

// The rows an engineer selects in a table, and those alone, go to the
// controller simulator with 下载 and come back from it with 上传, whatever
// the selection's shape: one row, a range, rows apart, several ranges,
// rows reached with the mouse and its Shift and Ctrl keys or with the
// keyboard.  After each transfer the database and the simulator are read
// record for record: the rows left out are untouched both ways, and the
// table shows what the database holds.
using namespace WindowJourney;
using BoxAnswers::answerNextBox;

class tst_CfgSelectionTransfer : public QObject, private SimulatorWindowFixture
{
    Q_OBJECT

    static constexpr int description = 10;

    // The KorSeries project of the test template, its window open and in
    // front.
    bool korProjectInFront()
    {
        execute({"update ControllerInfo set Description = 'JB-QB-ZYNR1200火灾报警控制器'"});
        openWindow();
        if (QTest::currentTestFailed())
            return false;
        QApplication::setActiveWindow(m_window.get());
        return true;
    }

    // The project of the series downloaded whole to controller 1's
    // simulator, its loop 1 in front: the KorSeries project of the test
    // template, the Orvx one made in the window.
    bool downloadedProject(const QString &series)
    {
        if (series == "orvx") {
            if (!orvxProjectDownloaded())
                return false;
        } else {
            if (!korProjectInFront())
                return false;
            if (!startSimulator(1, keepFile(1)) || !download("1-", "是否要下载本控制器下全部节点?", "下载完成")
                || !m_sim.waitForOutput("record(s) of controller 1 taken"))
                return false;
        }
        return clickNode(m_window->treeView(), loop1Node("1-")) && devicesShown();
    }

    // Bus-control panel 1's keys as the simulator keeps them, one text a key.
    QStringList keptKeys() const
    {
        for (const QString &line : kept(keepFile(1))) {
            const QStringList f = line.section('$', 2).chopped(1).split('&');
            if (f.value(0) == "104" && f.value(3) == "1")
                return f.value(5).split('+');
        }
        return {};
    }

    // The project of the series with its loop 1 in front, and controller 1's
    // simulator holding nothing.
    bool emptyControllerAndLoop(const QString &series)
    {
        if (series == "orvx") {
            writeConfig("Orvx");
            openWindow();
            if (QTest::currentTestFailed() || !NewProjectJourney::orvxProjectWithOneController(*m_window)
                || !NewProjectJourney::doubleLoopCard(*m_window))
                return false;
        } else if (!korProjectInFront()) {
            return false;
        }
        return startSimulator(1, keepFile(1), series) && clickNode(m_window->treeView(), loop1Node("1-"))
            && devicesShown();
    }

    // Descriptions typed into the first rows of the loop and saved; the
    // loop shown again.
    bool describedAndSaved(int rows, const QString &text)
    {
        QAbstractItemView *devices = devicesShown();
        for (int row = 0; row < rows; ++row) {
            const QString typed = QString("%1 %2").arg(text).arg(row);
            if (!devices || !typeInCell(devices, row, description, typed))
                return false;
            // A person reads the cell before going on to the next.
            const QModelIndex cell = devices->model()->index(row, description);
            if (!QTest::qWaitFor([&] { return cell.data().toString() == typed && !devices->indexWidget(cell); }, 5000))
                return false;
        }
        return clickSaving(projectChild("分区")) && clickNode(m_window->treeView(), loop1Node("1-")) && devicesShown();
    }

    static void clickRow(QAbstractItemView *devices, int row, Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        QTest::mouseClick(devices->viewport(), Qt::LeftButton, keys,
                          devices->visualRect(devices->model()->index(row, 1)).center());
    }

    // The rows chosen the way the shape names, as a person chooses them.
    static void choose(QAbstractItemView *devices, const QString &shape)
    {
        devices->setFocus();
        if (shape == "one row") {
            clickRow(devices, 3);
        } else if (shape == "a range by Shift+click") {
            clickRow(devices, 1);
            clickRow(devices, 3, Qt::ShiftModifier);
        } else if (shape == "rows apart by Ctrl+click") {
            clickRow(devices, 0);
            clickRow(devices, 2, Qt::ControlModifier);
        } else if (shape == "two ranges by Shift and Ctrl") {
            clickRow(devices, 0);
            clickRow(devices, 1, Qt::ShiftModifier);
            clickRow(devices, 3, Qt::ControlModifier);
            clickRow(devices, 4, Qt::ControlModifier | Qt::ShiftModifier);
        } else if (shape == "a range by the keyboard") {
            clickRow(devices, 2);
            QTest::keyClick(devices, Qt::Key_Down, Qt::ShiftModifier);
            QTest::keyClick(devices, Qt::Key_Down, Qt::ShiftModifier);
        } else if (shape == "the keyboard and Ctrl+click") {
            clickRow(devices, 0);
            QTest::keyClick(devices, Qt::Key_Down, Qt::ShiftModifier);
            clickRow(devices, 3, Qt::ControlModifier);
        }
    }

    // The first and third rows of the table in front chosen with a click
    // and a Ctrl+click.  A click on a row already selected keeps the
    // selection: where the first may be, the row between is clicked before.
    bool firstAndThirdChosen(bool rowBetweenFirst = false)
    {
        auto *shown = qobject_cast<QAbstractItemView *>(m_window->currentView());
        if (!shown)
            return false;
        shown->setFocus();
        if (rowBetweenFirst)
            clickRow(shown, 1);
        choose(shown, "rows apart by Ctrl+click");
        return selectedRows(shown) == QList<int>{0, 2};
    }

    static QList<int> selectedRows(QAbstractItemView *devices)
    {
        QList<int> rows;
        for (const QModelIndex &cell : devices->selectionModel()->selectedIndexes()) {
            if (!rows.contains(cell.row()))
                rows << cell.row();
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    // Row by row, the selected rows of one list and the others of the other.
    static QStringList merged(const QStringList &selectedFrom, const QStringList &othersFrom, const QList<int> &selected)
    {
        QStringList rows;
        for (int row = 0; row < othersFrom.size(); ++row)
            rows << (selected.contains(row) ? selectedFrom.value(row) : othersFrom.value(row));
        return rows;
    }

    // The table in front as it reads now and as it reads built afresh from
    // the database.
    void compareWithTableAfresh()
    {
        QAbstractItemView *devices = devicesShown();
        QVERIFY(devices);
        const QStringList shown = shownTexts(devices);
        const auto kept = answerNextBox(m_window.get(), "是", 3000);
        QVERIFY(clickNode(m_window->treeView(), projectChild("分区")));
        QVERIFY(clickNode(m_window->treeView(), loop1Node("1-")));
        QVERIFY(devicesShown());
        QCOMPARE(shown, shownTexts(devicesShown()));
    }

private slots:
    void init() { setUpWithSimulator(); }
    void cleanup() { tearDownWithSimulator(); }

    void theSelectedRowsAloneGoBothWays_data()
    {
        QTest::addColumn<QString>("series");
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QList<int>>("rows");
        for (const char *series : {"kor", "orvx"}) {
            const auto add = [series](const char *shape, const QList<int> &rows) {
                QTest::newRow(qPrintable(QString("%1, %2").arg(series, shape))) << QString(series) << QString(shape) << rows;
            };
            add("one row", {3});
            add("a range by Shift+click", {1, 2, 3});
            add("rows apart by Ctrl+click", {0, 2});
            add("two ranges by Shift and Ctrl", {0, 1, 3, 4});
            add("a range by the keyboard", {2, 3, 4});
            add("the keyboard and Ctrl+click", {0, 1, 3});
        }
    }

    // Six rows described anew and saved after the whole loop went to the
    // controller; the selection downloaded: the controller takes its rows
    // and keeps its own of the others, the tool tells as many records as
    // were selected.  The six described anew again and saved; the same
    // selection uploaded: the project takes the controller's rows for the
    // selected ones and keeps its own of the others.
    void theSelectedRowsAloneGoBothWays()
    {
        QFETCH(QString, series);
        QFETCH(QString, shape);
        QFETCH(QList<int>, rows);
        QVERIFY(downloadedProject(series));
        const QStringList controllerHeld = loopRows(1, 1);
        QTRY_COMPARE_WITH_TIMEOUT(keptLoopRows(1), controllerHeld, 5000);
        // The upload's own pauses run as in the program.
        CManager::resetWaiter();

        QVERIFY(describedAndSaved(6, "Local"));
        const QStringList local = loopRows(1, 1);
        for (int row = 0; row < 6; ++row)
            QVERIFY(local.value(row) != controllerHeld.value(row));
        choose(devicesShown(), shape);
        QCOMPARE(selectedRows(devicesShown()), rows);
        const auto done = transfer("下载", "是否下载信息？", "下载完成");
        QVERIFY(done);
        QVERIFY2(done->text.contains(QString("控制器已收下%1条记录").arg(rows.size())), qPrintable(done->text));
        QTRY_COMPARE_WITH_TIMEOUT(keptLoopRows(1), merged(local, controllerHeld, rows), 5000);
        QCOMPARE(loopRows(1, 1), local);
        const QStringList controllerNow = keptLoopRows(1);

        QVERIFY(describedAndSaved(6, "Again"));
        const QStringList again = loopRows(1, 1);
        choose(devicesShown(), shape);
        QCOMPARE(selectedRows(devicesShown()), rows);
        const auto uploaded = uploadShown("上传完成");
        QVERIFY(uploaded);
        QVERIFY2(uploaded->text.startsWith("上传完成"), qPrintable(uploaded->text));
        QTRY_COMPARE_WITH_TIMEOUT(loopRows(1, 1), merged(controllerNow, again, rows), 10000);
        QCOMPARE(keptLoopRows(1), controllerNow);
        compareWithTableAfresh();
        QCOMPARE(loopRows(1, 1), merged(controllerNow, again, rows));
    }

    void anUploadedEmptyAddressReadsEmpty_data()
    {
        QTest::addColumn<QString>("series");
        QTest::addColumn<QString>("type");
        QTest::newRow("kor") << "kor" << "023";
        QTest::newRow("orvx") << "orvx" << "003";
    }

    // A device given a type in the window and saved, at an address the
    // controller holds empty, uploaded alone: every cell of the table reads
    // as the table built afresh from the database reads, the type cell empty.
    void anUploadedEmptyAddressReadsEmpty()
    {
        QFETCH(QString, series);
        QFETCH(QString, type);
        constexpr int row = 5;
        QVERIFY(emptyControllerAndLoop(series));
        QAbstractItemView *devices = devicesShown();
        QVERIFY(chooseInCell(devices, row, 4, type, Qt::MatchStartsWith));
        QVERIFY(clickSaving(projectChild("分区")));
        QVERIFY(clickNode(m_window->treeView(), loop1Node("1-")));
        devices = devicesShown();
        QVERIFY(devices);
        QVERIFY(devices->model()->index(row, 4).data().toString().startsWith(type));
        CManager::resetWaiter();
        clickRow(devices, row);
        const auto uploaded = uploadShown("上传完成");
        QVERIFY(uploaded);
        QVERIFY2(uploaded->text.startsWith("上传完成"), qPrintable(uploaded->text));
        QTRY_COMPARE_WITH_TIMEOUT(loopRows(1, 1).value(row).section('|', 3, 3), QString("0"), 10000);
        QCOMPARE(devicesShown()->model()->index(row, 4).data().toString(), QString());
        compareWithTableAfresh();
    }

    // KorSeries: a fire display made in the loop's table and saved, at an
    // address where the controller holds no display; uploaded from the
    // 火灾显示盘 node: the address is left empty, as an upload of the loop
    // leaves it, and the display table lists it no more.
    void aDisplayTheControllerLacksIsLeftEmpty()
    {
        constexpr int row = 4;
        QVERIFY(emptyControllerAndLoop("kor"));
        QVERIFY(chooseInCell(devicesShown(), row, 4, "010", Qt::MatchStartsWith));
        const QModelIndex displays = child(*m_window, projectChild("1-"), "火灾显示盘");
        QVERIFY(clickSaving(displays));
        auto *view = qobject_cast<QAbstractItemView *>(m_window->currentView());
        QVERIFY(view && view->isVisible());
        QCOMPARE(view->model()->rowCount(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(loopRows(1, 1).value(row).section('|', 3, 3), QString("10"), 5000);

        CManager::resetWaiter();
        const auto uploaded = uploadShown("上传完成");
        QVERIFY(uploaded);
        QVERIFY2(uploaded->text.startsWith("上传完成"), qPrintable(uploaded->text));
        QTRY_COMPARE_WITH_TIMEOUT(loopRows(1, 1).value(row).section('|', 3, 3), QString("0"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(qobject_cast<QAbstractItemView *>(m_window->currentView())->model()->rowCount(), 0,
                                  5000);
        const QStringList afterDisplays = loopRows(1, 1);

        // The loop's own upload of the address changes nothing more.
        QVERIFY(clickNode(m_window->treeView(), loop1Node("1-")));
        clickRow(devicesShown(), row);
        const auto again = uploadShown("上传完成");
        QVERIFY(again);
        QVERIFY2(again->text.startsWith("上传完成"), qPrintable(again->text));
        QTest::qWait(1500);
        QCOMPARE(loopRows(1, 1), afterDisplays);
    }

    // KorSeries: bus-control panel 1's sixteen keys downloaded undefined;
    // keys 1 to 4 then given a device type in the window and saved; keys 1
    // and 3 selected with Ctrl+click and downloaded: the controller takes
    // those two alone.  Keys 1 to 4 given another type and saved, the same
    // two uploaded: they are the controller's again, keys 2 and 4 keep the
    // window's, and the table reads as built afresh.
    void theSelectedKeysAloneGoBothWays()
    {
        execute(korPanelRows(false));
        openWindow();
        QApplication::setActiveWindow(m_window.get());
        QVERIFY(startSimulator(1, keepFile(1)));
        QVERIFY(download("1-", "是否要下载本控制器下全部节点?", "下载完成"));
        QVERIFY(m_sim.waitForOutput("record(s) of controller 1 taken"));
        QTRY_COMPARE_WITH_TIMEOUT(keptKeys().size(), 16, 5000);
        const QStringList controllerHeld = keptKeys();
        const QModelIndex panel = child(*m_window, child(*m_window, projectChild("1-"), "总线控制盘"), "总线控制盘1");
        const auto typed = [&](const QString &type) {
            if (!clickNode(m_window->treeView(), panel))
                return false;
            auto *keys = qobject_cast<QAbstractItemView *>(m_window->currentView());
            for (int row = 0; row < 4; ++row) {
                if (!keys || !chooseInCell(keys, row, 2, type, Qt::MatchStartsWith))
                    return false;
            }
            return clickSaving(loop1Node("1-")) && clickNode(m_window->treeView(), panel);
        };

        QVERIFY(typed("023"));
        const QStringList local = keyRows();
        QVERIFY(firstAndThirdChosen());
        const auto done = transfer("下载", "是否下载信息？", "下载完成");
        QVERIFY(done);
        QVERIFY2(done->text.contains("控制器已收下1条记录"), qPrintable(done->text));
        QTRY_VERIFY_WITH_TIMEOUT(keptKeys() != controllerHeld, 5000);
        const QStringList controllerNow = keptKeys();
        for (int key = 0; key < 16; ++key)
            QCOMPARE(controllerNow.value(key) != controllerHeld.value(key), key == 0 || key == 2);

        QVERIFY(typed("024"));
        const QStringList again = keyRows();
        for (int key = 0; key < 4; ++key)
            QVERIFY(again.value(key) != local.value(key));
        CManager::resetWaiter();
        QVERIFY(firstAndThirdChosen());
        const auto uploaded = uploadShown("上传手动盘完成");
        QVERIFY(uploaded);
        QVERIFY2(uploaded->text.startsWith("上传手动盘完成"), qPrintable(uploaded->text));
        QTRY_COMPARE_WITH_TIMEOUT(keyRows(), merged(local, again, {0, 2}), 10000);
        QCOMPARE(keptKeys(), controllerNow);
        // The table reads as it reads built afresh from the database.
        const QStringList shown = shownTexts(qobject_cast<QAbstractItemView *>(m_window->currentView()));
        const auto kept = answerNextBox(m_window.get(), "是", 3000);
        QVERIFY(clickNode(m_window->treeView(), loop1Node("1-")));
        QVERIFY(clickNode(m_window->treeView(), panel));
        QCOMPARE(shown, shownTexts(qobject_cast<QAbstractItemView *>(m_window->currentView())));
        QCOMPARE(keyRows(), merged(local, again, {0, 2}));
    }

    // KorSeries: addresses 2, 4, 6 and 8 of loop 1 made fire displays in the
    // window and downloaded with the controller; each display's end zone
    // then changed in the 火灾显示盘 table and saved; the first and the
    // third selected with Ctrl+click and downloaded: the controller takes
    // those two alone.  Changed again and saved, the same two uploaded: the
    // project takes the controller's for those two alone.
    void theSelectedDisplaysAloneGoBothWays()
    {
        QVERIFY(emptyControllerAndLoop("kor"));
        for (int row : {1, 3, 5, 7})
            QVERIFY(chooseInCell(devicesShown(), row, 4, "010", Qt::MatchStartsWith));
        QVERIFY(clickSaving(projectChild("分区")));
        QVERIFY(download("1-", "是否要下载本控制器下全部节点?", "下载完成"));
        QVERIFY(m_sim.waitForOutput("record(s) of controller 1 taken"));
        const QStringList controllerHeld = loopRows(1, 1);
        QTRY_COMPARE_WITH_TIMEOUT(keptLoopRows(1), controllerHeld, 5000);
        const QList<int> displays{1, 3, 5, 7};
        const QModelIndex node = child(*m_window, projectChild("1-"), "火灾显示盘");

        const auto changed = [&](const QString &zone) {
            if (!clickNode(m_window->treeView(), node))
                return false;
            auto *view = qobject_cast<QAbstractItemView *>(m_window->currentView());
            if (!view || view->model()->rowCount() != 4)
                return false;
            for (int row = 0; row < 4; ++row) {
                if (!chooseInCell(view, row, 5, zone, Qt::MatchStartsWith))
                    return false;
            }
            return clickSaving(loop1Node("1-")) && clickNode(m_window->treeView(), node);
        };
        const QList<int> chosen{displays.at(0), displays.at(2)};

        QVERIFY(changed("000002"));
        const QStringList local = loopRows(1, 1);
        for (int row : displays)
            QVERIFY(local.value(row) != controllerHeld.value(row));
        QVERIFY(firstAndThirdChosen());
        const auto done = transfer("下载", "是否下载信息？", "下载完成");
        QVERIFY(done);
        QVERIFY2(done->text.contains("控制器已收下2条记录"), qPrintable(done->text));
        QTRY_COMPARE_WITH_TIMEOUT(keptLoopRows(1), merged(local, controllerHeld, chosen), 5000);
        const QStringList controllerNow = keptLoopRows(1);

        QVERIFY(changed("000003"));
        const QStringList again = loopRows(1, 1);
        CManager::resetWaiter();
        QVERIFY(firstAndThirdChosen());
        const auto uploaded = uploadShown("上传完成");
        QVERIFY(uploaded);
        QVERIFY2(uploaded->text.startsWith("上传完成"), qPrintable(uploaded->text));
        QTRY_COMPARE_WITH_TIMEOUT(loopRows(1, 1), merged(controllerNow, again, chosen), 10000);
        QCOMPARE(keptLoopRows(1), controllerNow);
    }

    void theSelectedZonesAloneGoBothWays_data()
    {
        QTest::addColumn<QString>("series");
        QTest::newRow("kor") << "kor";
        QTest::newRow("orvx") << "orvx";
    }

    // The zone table's first and third rows selected with Ctrl+click, with
    // the fake controller on the link: 下载 sends those two zones and no
    // other, 上传 asks for those two and no other.
    void theSelectedZonesAloneGoBothWays()
    {
        QFETCH(QString, series);
        m_fake = std::make_unique<CFakeController>();
        QVERIFY(m_fake->bind({8090, 7758, 7759}));
        m_fake->setToolFilePort(8092);
        if (series == "orvx") {
            writeConfig("Orvx");
            openWindow();
            QVERIFY(NewProjectJourney::orvxProjectWithOneController(*m_window));
        } else {
            openWindow();
            QApplication::setActiveWindow(m_window.get());
        }
        QVERIFY(clickNode(m_window->treeView(), projectChild("分区")));
        auto *zones = qobject_cast<QAbstractItemView *>(m_window->currentView());
        QVERIFY(zones && zones->isVisible() && zones->model()->rowCount() > 3);
        static const QRegularExpression zoneRecord("113&4&\\d+&(\\d+)&");
        static const QRegularExpression zoneQuery("^@Query\\$1\\$13&(\\d+)&");
        const auto positions = [](const QStringList &texts, const QRegularExpression &pattern) {
            QStringList found;
            for (const QString &text : texts) {
                for (auto it = pattern.globalMatch(text); it.hasNext();)
                    found << it.next().captured(1);
            }
            return found;
        };

        QVERIFY(firstAndThirdChosen(true));
        m_fake->clearCommands();
        const auto done = transfer("下载", "是否下载信息？", "下载完成");
        QVERIFY(done);
        QVERIFY2(done->text.contains("控制器已收下2条记录"), qPrintable(done->text));
        QCOMPARE(positions(m_fake->downloads(), zoneRecord), (QStringList{"1", "3"}));

        QVERIFY(firstAndThirdChosen(true));
        m_fake->clearCommands();
        m_fake->setQueryAnswers(13, {"@Upload$1$213&9&3&000003&2&Zone 3&0*0*0*0&2&2&0&0@"});
        // The answer to the second request is the last: the upload ends, and says so.
        const auto uploaded = uploadShown("上传完成");
        QVERIFY(uploaded);
        QCOMPARE(uploaded->text, QString("上传完成！"));
        QVERIFY(CGlobal::instance()->m_bTransferStopped);
        QCOMPARE(positions(m_fake->commands(), zoneQuery), (QStringList{"1", "3"}));
    }
};

QTEST_MAIN(tst_CfgSelectionTransfer)
#include "tst_cfgselectiontransfer.moc"
