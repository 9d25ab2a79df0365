#include "BoxAnswers.h"
#include "WindowJourney.h"
#include "WindowTestProject.h"

#include "QWidgetQuery.h"

#include <QComboBox>
#include <QRegularExpression>
#include <QToolBar>

using namespace WindowJourney;

// A person's work in the main window on a KorSeries project copied from the
// template: the project commands from the 工程管理 menu and their keys.
class tst_CfgViewJourneys : public QObject, private WindowTestProject
{
    Q_OBJECT

    static constexpr const char *Model = "JB-QB-ZYNR1200火灾报警控制器";

    // Controller 1, as uploaded from the controller, is of a shipped model.
    void prepareKorSeriesController()
    {
        execute({QString("update ControllerInfo set Description = '%1' where ControllerID = 1").arg(Model)});
    }

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void publishFromTheProjectMenu_data()
    {
        QTest::addColumn<QString>("madeBefore");
        // A fresh installation has no Project folder at all; one that started
        // once without a project has an empty Project/Server.
        QTest::newRow("no Project folder") << QString();
        QTest::newRow("no published folder") << "Project";
        QTest::newRow("an empty published folder") << "Project/Server";
    }

    // The first 发布工程 has nothing to overwrite and asks nothing; the next
    // one asks before it replaces what was published. The boxes are
    // answered by clicking their buttons.
    void publishFromTheProjectMenu()
    {
        QFETCH(QString, madeBefore);
        QVERIFY(madeBefore.isEmpty() || m_app->makeFolder(madeBefore));
        MainWindow window;
        QVERIFY(shown(window, {1400, 900}));
        QAction *publish = menuEntry(window.projectMenu(), "发布工程");
        QVERIFY(publish);
        QVERIFY(window.mainToolBar()->actions().contains(publish));
        for (const bool again : {false, true}) {
            QObject step;
            const auto asked = BoxAnswers::answerBoxStartingWith(&step, "此操作会覆盖以前发布的工程", "是");
            const auto told = BoxAnswers::answerBoxStartingWith(&step, "发布", "确定");
            QVERIFY(runCommand(&window, "发布工程"));
            QTRY_VERIFY(told->shown);
            QCOMPARE(told->text, QString("发布成功"));
            QCOMPARE(asked->shown, again);
            QVERIFY(QFile::exists(m_app->filePath("Project/Server/ZynFireSystem.db")));
            QVERIFY(QFile::exists(m_app->filePath("Project/Server/P1.prj")));
        }
    }

    // A file where the published folder must go: nothing can be published,
    // and the engineer reads which folder stayed as it was and why.
    void publishThatCannotBeDoneSaysWhy()
    {
        QVERIFY(m_app->writeFile("Project", "not a folder"));
        MainWindow window;
        QVERIFY(shown(window, {1400, 900}));
        const auto told = BoxAnswers::answerBoxStartingWith(&window, "发布", "确定");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^publishing failed:"));
        QVERIFY(runCommand(&window, "发布工程"));
        QTRY_VERIFY(told->shown);
        const QString server = m_app->filePath("Project/Server");
        QCOMPARE(told->text, QString("发布失败，以下目录保持原样：\n%1\n原因：无法创建%1").arg(server));
        QCOMPARE(m_app->readFile("Project"), QByteArray("not a folder"));
    }

    void controllerRecordsFromTheProjectMenu()
    {
        CRecordingMessageSink sink;
        MainWindow window;
        QVERIFY(shown(window, {1400, 900}));
        QAction *records = menuEntry(window.projectMenu(), "控制器记录");
        QVERIFY(records);
        QVERIFY(window.mainToolBar()->actions().contains(records));
        QVERIFY(clickNode(window.treeView(), treeNode(window.treeView(), {"1-A"})));
        QVERIFY(records->isEnabled());
        QString title;
        bool isRecordWindow = false;
        whenModal<QWidget>(&window, [&](QWidget *dialog) {
            title = dialog->windowTitle();
            isRecordWindow = qobject_cast<QWidgetQuery *>(dialog) != nullptr;
            dialog->close();
        });
        QVERIFY(runCommand(&window, "控制器记录"));
        QCOMPARE(title, QString("控制器记录"));
        QVERIFY(isRecordWindow);
    }

    void projectCommandsHaveKeysOfTheirOwn()
    {
        CRecordingMessageSink sink;
        MainWindow window;
        const QStringList placed{"新建工程", "打开工程", "保存工程", "另存工程", "发布工程", "发布控制器数据程序",
                                 "关闭工程", "控制器记录"};
        QMultiHash<QString, QString> owners;
        for (QAction *action : window.findChildren<QAction *>()) {
            for (const QKeySequence &key : action->shortcuts())
                owners.insert(key.toString(), plain(action->text()));
        }
        for (const QString &text : placed) {
            for (const QKeySequence &key : window.action(text)->shortcuts())
                QVERIFY2(owners.count(key.toString()) == 1,
                         qPrintable(key.toString() + " is taken by " + QStringList(owners.values(key.toString())).join(", ")));
        }
        // No key starts two commands: the window would run neither.
        for (const QString &key : owners.uniqueKeys())
            QVERIFY2(owners.count(key) == 1,
                     qPrintable(key + " is taken by " + QStringList(owners.values(key)).join(", ")));
        QCOMPARE(window.action("设备类型")->shortcut(), QKeySequence("Ctrl+Y"));
        QCOMPARE(window.action("保存工程")->shortcut(), QKeySequence(QKeySequence::Save));
        for (const QString &text : placed) {
            QVERIFY2(menuEntry(window.projectMenu(), text), qPrintable(text));
            QVERIFY2(!window.action(text)->shortcut().isEmpty(), qPrintable(text));
        }
    }

    void saveProjectKeyRunsTheDuplicateCheck()
    {
        setDevice(1, 2, "000101", 5);
        setDevice(1, 3, "000101", 5);
        CRecordingMessageSink sink;
        MainWindow window;
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keySequence(&window, QKeySequence(QKeySequence::Save));
        QCOMPARE(sink.texts(), QStringList({"存在重码，请检查！"}));
        QVERIFY(window.failureReport());
    }

    // The select-all key selects a focused table's cells; with the tree
    // focused it saves the project under another name.
    void selectAllKeyOfTablesAndOfTheWindow()
    {
        prepareKorSeriesController();
        CRecordingMessageSink sink;
        MainWindow window;
        QVERIFY(shown(window, {1400, 900}));
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QString asked;
        window.project()->setFolderChooser([&asked](const QString &caption, const QString &) {
            asked = caption;
            return QString();
        });
        TreeView *tree = window.treeView();
        QVERIFY(clickNode(tree, treeNode(tree, {"1-A", "回路", "回路1"})));
        auto *devices = qobject_cast<QAbstractItemView *>(window.definitionView(BranchLoop));
        QVERIFY(devices && devices->isVisible());
        QTest::mouseClick(devices->viewport(), Qt::LeftButton, Qt::NoModifier,
                          devices->visualRect(devices->model()->index(0, 10)).center());
        QTRY_VERIFY(devices->hasFocus());
        QCOMPARE(devices->selectionModel()->selectedIndexes().size(), 1);
        QTest::keySequence(devices, QKeySequence::SelectAll);
        QCOMPARE(devices->selectionModel()->selectedIndexes().size(),
                 devices->model()->rowCount() * devices->model()->columnCount());
        QCOMPARE(asked, QString());

        tree->setFocus();
        QTRY_VERIFY(tree->hasFocus());
        QTest::keySequence(tree, QKeySequence::SelectAll);
        QCOMPARE(asked, QString("请选择工程文件夹所在路径"));
    }

    void busKeyFireDisplayAndNetworkNodeAreMadeStoredAndDownloaded_data()
    {
        QTest::addColumn<bool>("wholeProject");
        QTest::newRow("controller download") << false;
        QTest::newRow("whole-project download") << true;
    }

    // The engineer adds a bus-control panel, makes a loop device a fire
    // display and puts a network card into a slot, all in the window; then
    // defines a key of the panel, the display's zone range and a network
    // node in their views' cells. The definitions are stored, and the
    // downloads carry them.
    void busKeyFireDisplayAndNetworkNodeAreMadeStoredAndDownloaded()
    {
        QFETCH(bool, wholeProject);
        prepareKorSeriesController();
        CRecordingMessageSink sink;
        MainWindow window;
        fastTransfers(window);
        QVERIFY(shown(window, {1400, 900}));
        TreeView *tree = window.treeView();
        const QString controller = "1-A";

        // A bus-control panel through the branch's count.
        QVERIFY(clickNode(tree, treeNode(tree, {controller, "总线控制盘"})));
        auto *boards = qobject_cast<QAbstractItemView *>(window.boardsView());
        QVERIFY(boards && boards->isVisible());
        QVERIFY(chooseInCell(boards, 0, 3, "1"));
        QTRY_COMPARE(childTexts(window, treeNode(tree, {controller, "总线控制盘"})), QStringList{"总线控制盘1"});
        QCOMPARE(value("select count(*) from PanelInfo where ControllerID = 1 and PanelType = 4"), QString("1"));

        QVERIFY(clickNode(tree, treeNode(tree, {controller, "总线控制盘", "总线控制盘1"})));
        auto *keys = qobject_cast<QAbstractItemView *>(window.currentView());
        QVERIFY(keys && keys == window.definitionView(3) && keys->isVisible());
        QCOMPARE(keys->model()->rowCount(), 16);
        const QString type = QString("%1").arg(CConfig::instance()->m_mapDeviceType.firstKey(), 3, 10, QChar('0'));
        // The type list shows "code-name" entries.
        QVERIFY(chooseInCell(keys, 1, 2, type, Qt::MatchStartsWith));
        QVERIFY(chooseInCell(keys, 1, 3, "000002"));
        QTRY_COMPARE_WITH_TIMEOUT(value("select ifnull(KeyType, 'null') || ',' || ifnull(DeviceType, 'null') || ',' || ifnull(ZoneNo, 'null') "
                                         "from KeyInfo where ControllerID = 1 and PanelNo = 1 and KeyNo = 2"),
                                  QString("5,%1,000002").arg(type.toInt()), 5000);

        // Device 5 of loop 1 becomes a fire display through its type cell.
        QVERIFY(clickNode(tree, treeNode(tree, {controller, "回路", "回路1"})));
        auto *devices = qobject_cast<QAbstractItemView *>(window.definitionView(BranchLoop));
        QVERIFY(devices && devices->isVisible());
        QVERIFY(chooseInCell(devices, 4, 4, "010-火灾显示盘"));
        QTRY_COMPARE_WITH_TIMEOUT(value("select DeviceType from DeviceInfo where ControllerID = 1 and LoopId = 1 "
                                         "and DevOneCode = 5"),
                                  QString("10"), 5000);

        QVERIFY(clickNode(tree, treeNode(tree, {controller, "火灾显示盘"})));
        auto *displays = qobject_cast<QAbstractItemView *>(window.currentView());
        QVERIFY(displays && displays == window.definitionView(23) && displays->isVisible());
        QCOMPARE(displays->model()->rowCount(), 1);
        // The end of the range first: a start beyond the end is refused.
        QVERIFY(chooseInCell(displays, 0, 5, "000004"));
        QVERIFY(chooseInCell(displays, 0, 4, "000003"));
        QTRY_COMPARE_WITH_TIMEOUT(value("select config3 || '-' || config4 from DeviceInfo where ControllerID = 1 "
                                         "and LoopId = 1 and DevOneCode = 5"),
                                  QString("3-4"), 5000);

        // A network card in the controller's first network slot brings its nodes.
        QVERIFY(clickNode(tree, treeNode(tree, {controller, "回路"})));
        QVERIFY(boards->isVisible());
        int networkSlot = -1;
        for (int row = 0; row < boards->model()->rowCount() && networkSlot < 0; ++row) {
            if (boards->model()->index(row, 1).data().toString() == "C1/C2")
                networkSlot = row;
        }
        QVERIFY(networkSlot >= 0);
        QVERIFY(chooseInCell(boards, networkSlot, 2, "联网卡"));
        QTRY_VERIFY(treeNode(tree, {controller, "网络节点"}).isValid());
        const QStringList cards = childTexts(window, treeNode(tree, {controller, "网络节点"}));
        QVERIFY2(!cards.isEmpty(), "no network node list");
        QVERIFY(clickNode(tree, treeNode(tree, {controller, "网络节点", cards.first()})));
        auto *nodes = qobject_cast<QAbstractItemView *>(window.currentView());
        QVERIFY(nodes && nodes == window.definitionView(BranchNetNode) && nodes->isVisible());
        QVERIFY(nodes->model()->rowCount() > 0);
        QVERIFY(typeInCell(nodes, 0, 6, "Gate"));
        QTRY_COMPARE_WITH_TIMEOUT(value("select count(*) from DeviceInfo where Description = 'Gate'"), QString("1"), 5000);

        // Back on the panel the typed key is still there.
        QVERIFY(clickNode(tree, treeNode(tree, {controller, "总线控制盘", "总线控制盘1"})));
        QCOMPARE(window.definitionView(3)->model()->index(1, 3).data().toString(), QString("000002"));

        QVERIFY(clickNode(tree, wholeProject ? treeNode(tree, {}) : treeNode(tree, {controller})));
        sink.clear();
        sink.queueAnswer(0);
        QVERIFY(runCommand(&window, "下载"));
        QCOMPARE(sink.texts().value(0), wholeProject ? QString("是否下载所有控制器信息？")
                                                     : QString("是否要下载本控制器下全部节点?"));
        // Key 2 of panel 1 goes out with its type, start zone and all devices.
        QTRY_VERIFY_WITH_TIMEOUT(!m_fake->commands().filter("@Download$1$104&4&1&1&1&1 un+2 000002 * 1+3 un+").isEmpty(),
                                 10000);
        if (wholeProject)
            QTRY_VERIFY_WITH_TIMEOUT(!m_fake->commands().filter("113&4&1&1&000001&").isEmpty(), 10000);
        // The display goes once, as a fire display with its zones 3 to 4,
        // not a second time among the loop's plain devices.
        QTRY_VERIFY_WITH_TIMEOUT(!sink.texts().filter(QRegularExpression("^下载完成")).isEmpty(), 20000);
        QVERIFY(!m_fake->commands().filter("101&7&1&1&6&").isEmpty());
        const QRegularExpression displayRecord("101&7&1&1&5&\\d{8}&10&3&[^&]*&4&");
        QCOMPARE(m_fake->commands().filter(displayRecord).size(), 1);
        QCOMPARE(m_fake->commands().filter("101&7&1&1&5&").size(), 1);
        m_fake->clearCommands();
        QVERIFY(clickNode(tree, treeNode(tree, {controller, "火灾显示盘"})));
        sink.clear();
        sink.queueAnswer(0);
        QVERIFY(runCommand(&window, "下载"));
        QCOMPARE(sink.texts().value(0), QString("是否下载信息？"));
        QTRY_COMPARE_WITH_TIMEOUT(m_fake->commands().filter(displayRecord).size(), 1, 10000);
    }
};

QTEST_MAIN(tst_CfgViewJourneys)
#include "tst_cfgviewjourneys.moc"
