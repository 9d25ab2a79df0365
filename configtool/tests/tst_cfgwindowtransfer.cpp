/*
 * Runs the window's check, download, upload and controller commands and judges them by what
 * reaches the fake controller, what the message sink or message boxes said, and what the database
 * and tree hold afterwards. Some tests call onTreeClick and a slot directly; others go through
 * menus, tool-bar commands and keys with the WindowJourney helpers. Questions are answered in one
 * of two ways: a CRecordingMessageSink records the texts and gives queued answers, or BoxAnswers
 * presses a button in a real box. Either answer has to be prepared before the command runs,
 * because the question comes up inside the command. Transfers go on in the event loop, so their
 * results are polled for.
 */
#include "Addcntdialog.h"
#include "BoxAnswers.h"
#include "DialogModifyController.h"
#include "SetPjrMasterController.h"
#include "WindowJourney.h"
#include "WindowTestProject.h"

#include <QComboBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>

// The main window on a project copied from the template: the duplicate-code
// report and gate, whole-controller and whole-project downloads, the
// controller list and project information sent to the fake controller, and
// controllers added and deleted while the project is open.
class tst_CfgWindowTransfer : public QObject, private WindowTestProject
{
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around each data row as well as each test function, so the
    // rows of one test don't build on one another's project or fake controller.
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // A code is compared together with the value given last to setDevice: "000101" and 5 are
    // reported as 00010105. The comparison crosses controllers, so device 4 of controller 2 is
    // listed with devices 2 and 3 of controller 1.
    void duplicateCodesAreReported()
    {
        setDevice(1, 2, "000101", 5);
        setDevice(1, 3, "000101", 5);
        setDevice(2, 4, "000101", 5);
        setDevice(1, 5, "000000", 5);
        CRecordingMessageSink sink;
        MainWindow window;
        // The check runs twice on purpose. The message has to come both times, while the second
        // run must not leave a second "info" dock beside the first.
        window.slotCheckDevice();
        window.slotCheckDevice();
        QCOMPARE(sink.texts(), QStringList({"存在重码，请检查！", "存在重码，请检查！"}));
        const QList<QDockWidget *> docks = window.findChildren<QDockWidget *>("info");
        QCOMPARE(docks.size(), 1);
        QCOMPARE(docks.first()->windowTitle(), QString("重码信息提示窗口"));
        // The first line is the column heading, followed by one line for each of the three devices
        // sharing the code. Device 5 of controller 1, with code 000000, is not among them.
        const QStringList lines = window.failureTexts().mid(0, 4);
        QCOMPARE(lines, QStringList({"控制器,重码     , 位置", "1,   00010105,  Loop1--2", "1,   00010105,  Loop1--3",
                                     "2,   00010105,  Loop1--4"}));
    }

    // A loop row stored without a name (as earlier versions left the first
    // loop of a board made double) is a loop all the same: 检测重码 looks
    // at its devices.
    void duplicatesOnALoopStoredWithoutAName()
    {
        execute({"update PanelInfo set PanelName = NULL where ControllerID = 1 and PanelNo = 1"});
        setDevice(1, 2, "000101", 5);
        setDevice(1, 3, "000101", 5);
        CRecordingMessageSink sink;
        MainWindow window;
        QVERIFY(WindowJourney::shown(window, {1400, 900}));
        QVERIFY(WindowJourney::runCommand(&window, "检测重码"));
        QCOMPARE(sink.texts(), QStringList({"存在重码，请检查！"}));
        // mid(1, 2) skips the heading line. The place still reads Loop1 although the panel's
        // stored name is NULL.
        QCOMPARE(window.failureTexts().mid(1, 2), QStringList({"1,   00010105,  Loop1--2", "1,   00010105,  Loop1--3"}));
    }

    // With nothing to report the engineer still gets a message, but no report pane is made:
    // failureReport() stays null.
    void noDuplicatesNoReport()
    {
        CRecordingMessageSink sink;
        MainWindow window;
        window.slotCheckDevice();
        QCOMPARE(sink.texts(), QStringList({"不存在重码！"}));
        QVERIFY(!window.failureReport());
    }

    void downloadWithDuplicatesAnsweredNoSendsNothing()
    {
        setDevice(1, 2, "000101", 5);
        setDevice(1, 3, "000101", 5);
        CRecordingMessageSink sink;
        MainWindow window;
        // The slot acts on the current selection, so a node has to be selected before slotDownLoad
        // is called. The spy is attached after that and counts what the download itself emits.
        window.onTreeClick(4, 1, 1);
        QSignalSpy spy(&window, &MainWindow::sendEvent);
        // Queued answers are button positions: 0 is Yes and 1 is No, as the rows of
        // wholeControllerDownload_data show.
        sink.queueAnswer(1);
        window.slotDownLoad();
        QCOMPARE(sink.texts(), QStringList({"存在重码，是否确定下载"}));
        QCOMPARE(spy.count(), 0);
        QVERIFY(window.failureReport());
        // The spy covers the window's own signal; this covers the network. The negated wait gives
        // a stray command 300 ms to arrive, since looking at once could miss one still on its way.
        QVERIFY(!m_fake->waitForCommands(1, 300));
    }

    void wholeProjectWithoutMasterSendsNothing()
    {
        CRecordingMessageSink sink;
        MainWindow window;
        // The template project has controllers 1 and 2, so 9 names a master that does not exist.
        // The question is still asked and answered Yes, but the download ends there without a
        // command or a second message.
        CConfig::instance()->m_uchMasterController = 9;
        window.onTreeClick(0, 0, 0);
        sink.queueAnswer(0);
        window.slotDownLoad();
        QCOMPARE(sink.texts(), QStringList({"是否下载所有控制器信息？"}));
        QVERIFY(!m_fake->waitForCommands(1, 300));
    }

    void wholeControllerDownload_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("questions");
        QTest::addColumn<bool>("sent");
        QTest::newRow("single point, Yes") << 0 << 0 << QStringList{"是否要下载本控制器下全部节点?"} << true;
        QTest::newRow("single point, No") << 0 << 1 << QStringList{"是否要下载本控制器下全部节点?"} << false;
        QTest::newRow("whole network") << 1 << 0 << QStringList{} << false;
    }

    // The same slot is run for each mode and answer. Only the single-point mode answered Yes may
    // put an @Download$ command on the network.
    void wholeControllerDownload()
    {
        QFETCH(int, mode);
        QFETCH(int, answer);
        QFETCH(QStringList, questions);
        QFETCH(bool, sent);
        CRecordingMessageSink sink;
        MainWindow window;
        WindowJourney::fastTransfers(window);
        window.onTreeClick(1, 0, 1);
        CConfig::instance()->m_uchMode = quint8(mode);
        sink.queueAnswer(answer);
        window.slotDownLoad();
        // The configuration is one shared instance, and a failing QCOMPARE returns from the test
        // function at once. Mode 0 is therefore put back before the first check, or a failure here
        // would leave mode 1 set for what runs next.
        CConfig::instance()->m_uchMode = 0;
        // Only the leading messages are compared, because a transfer that has started may add
        // messages of its own.
        QCOMPARE(sink.texts().mid(0, questions.size()), questions);
        if (sent)
            QTRY_VERIFY_WITH_TIMEOUT(!m_fake->commands().filter("@Download$").isEmpty(), 5000);
        else
            QVERIFY(!m_fake->waitForCommands(1, 300));
        // The test stops watching as soon as a first command is seen, not when the download is
        // complete. The waiter is reset through a static call, so its state is not tied to this
        // window and would otherwise be carried into the next test.
        CManager::resetWaiter();
    }

    void wholeProjectDownloadFromTheMasterController()
    {
        CRecordingMessageSink sink;
        MainWindow window;
        WindowJourney::fastTransfers(window);
        window.onTreeClick(0, 0, 0);
        CConfig::instance()->m_uchMasterController = 1;
        sink.queueAnswer(0);
        window.slotDownLoad();
        QCOMPARE(sink.texts().value(0), QString("是否下载所有控制器信息？"));
        // The project node was selected, not a controller. The download itself moves the current
        // controller to the master, here controller 1.
        QCOMPARE(window.currentController()->controllerId(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!m_fake->commands().filter("@Download$").isEmpty(), 5000);
        CManager::resetWaiter();
    }

    // In each record the third value is the receiving controller and the fifth the controller
    // described. With controller 2 selected, two records go out, both for receiver 2: one for 1
    // (A) and one for 2 (B). For the whole network the same pair is sent for receiver 1 and again
    // for receiver 2, which makes four records in one command.
    void controllerListReachesTheController_data()
    {
        QTest::addColumn<bool>("network");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("expected");
        QTest::newRow("selected controller")
            << false << 0 << "@Download$2$115&5&2&1&1&1&A&0&0&115&5&2&1&2&1&B&0&0@";
        QTest::newRow("whole network") << true << 0
                                       << "@Download$2$115&5&1&1&1&1&A&0&0&115&5&1&1&2&1&B&0&0&"
                                          "115&5&2&1&1&1&A&0&0&115&5&2&1&2&1&B&0&0@";
        QTest::newRow("answered No") << false << 1 << QString();
    }

    void controllerListReachesTheController()
    {
        QFETCH(bool, network);
        QFETCH(int, answer);
        QFETCH(QString, expected);
        CRecordingMessageSink sink;
        MainWindow window;
        // The last argument is the controller, so controller 2 is the selected one that the first
        // row's records are addressed to.
        window.onTreeClick(1, 0, 2);
        sink.queueAnswer(answer);
        if (network)
            window.slotDownLoadNetControllerInfo();
        else
            window.slotDownLoadControllerInfo();
        QCOMPARE(sink.texts().value(0), QString("是否确定下载网络节点"));
        if (expected.isEmpty()) {
            QVERIFY(!m_fake->waitForCommands(1, 300));
            return;
        }
        // contains() on the list needs a command equal to the whole expected text, so a missing,
        // extra or reordered record fails. The filter() calls elsewhere accept a part of a
        // command.
        QTRY_VERIFY_WITH_TIMEOUT(m_fake->commands().contains(expected), 5000);
    }

    // No answer is queued, and the sink then lets the question pass as agreed. Both messages are
    // compared without waiting, so they have to be there when receivePjrInfo returns, while the
    // 118&2& record may reach the controller later.
    void projectInformationIsReportedAtOnce()
    {
        CRecordingMessageSink sink;
        MainWindow window;
        window.receivePjrInfo();
        QCOMPARE(sink.texts(), QStringList({"是否下载工程信息？", "下载工程信息完成！"}));
        QTRY_VERIFY_WITH_TIMEOUT(!m_fake->commands().filter("118&2&").isEmpty(), 5000);
    }

    // 下载工程信息 from the project node's menu asks first, as every other
    // download does: answered no, nothing leaves the machine.
    void projectInformationIsAskedFirst()
    {
        using namespace WindowJourney;
        MainWindow window;
        QVERIFY(shown(window));
        fastTransfers(window);
        // No recording sink is used here, so a real box opens and its 否 button is pressed. The
        // answer is armed before the menu entry is chosen, as the box may open inside that call.
        const auto asked = BoxAnswers::answerNextBox(&window, "否");
        QVERIFY(chooseFromTreeMenu(window.treeView(), projectNode(window), "下载工程信息"));
        QTRY_VERIFY(asked->shown);
        QCOMPARE(asked->text, QString("是否下载工程信息？"));
        QVERIFY(!m_fake->waitForCommands(1, 500));
        QVERIFY(m_fake->commands().isEmpty());
    }

    // The two failures need different texts: without a heartbeat the engineer is told what to
    // check on the network, while a controller that was found but stays quiet is reported as not
    // answering.
    void uploadWithoutAnAnswerSaysSo_data()
    {
        QTest::addColumn<bool>("heartbeatAnswered");
        QTest::addColumn<QString>("told");
        QTest::newRow("no controller") << false << "上传失败：没有找到控制器1。\n请检查控制器已上电并接入本机所在的网络。";
        QTest::newRow("the query unanswered") << true << "上传失败：控制器没有应答";
    }

    // 上传 of a loop answered 是, and no records come: the engineer is told
    // so, once, instead of waiting in silence.
    void uploadWithoutAnAnswerSaysSo()
    {
        using namespace WindowJourney;
        QFETCH(bool, heartbeatAnswered);
        QFETCH(QString, told);
        // Without a where clause the model is given to each controller of the project, not just to
        // controller 1.
        execute({"update ControllerInfo set Description = 'JB-QB-ZYNR1200火灾报警控制器'"});
        if (!heartbeatAnswered)
            m_fake->setBehaviour(CFakeController::Silent);
        MainWindow window;
        QVERIFY(shown(window, {1400, 900}));
        fastTransfers(window);
        QVERIFY(clickNode(window.treeView(), treeNode(window.treeView(), {"1-A", "回路", "回路1"})));
        // Both answers are armed first: a box may come inside the click.
        const auto asked = BoxAnswers::answerNextBox(&window, "是");
        // This watcher goes by the text, so it passes over the question 是否上传信息？ and takes just the
        // box that starts with 上传失败.
        const auto said =
            BoxAnswers::acceptBoxWhere(&window, [](const QString &text) { return text.startsWith("上传失败"); });
        QVERIFY(runCommand(&window, "上传"));
        QTRY_VERIFY(asked->shown);
        QCOMPARE(asked->text, QString("是否上传信息？"));
        QTRY_VERIFY_WITH_TIMEOUT(said->shown, 10000);
        QCOMPARE(said->text, told);
        // This tells the two failures apart on the network: a controller that answered the
        // heartbeat must have been sent the loop's query, while without a heartbeat no query may
        // go out at all.
        if (heartbeatAnswered)
            QVERIFY(!m_fake->commands().filter("@Query$1$1&4&1&1&").isEmpty());
        else
            QVERIFY(m_fake->commands().filter("@Query$").isEmpty());
    }

    // A controller that answers the heartbeat but never the loop's query:
    // the wait shows from the click on, with its 取消, and ends with the
    // failure within the direct link's bound of 30 s (the link's waits cut
    // to a twentieth here: 1.5 s, where the KorSeries loop's old wait was 9).
    void aSilentQueryIsAWaitInSightWithABound()
    {
        using namespace WindowJourney;
        execute({"update ControllerInfo set Description = 'JB-QB-ZYNR1200火灾报警控制器'"});
        MainWindow window;
        QVERIFY(shown(window, {1400, 900}));
        fastTransfers(window);
        qobject_cast<CIOUDP *>(window.transports().value(4))->setTimeScale(0.05);
        QVERIFY(clickNode(window.treeView(), treeNode(window.treeView(), {"1-A", "回路", "回路1"})));
        bool waitShown = false;
        bool waitCancelable = false;
        QTimer watch;
        // The progress dialog comes and goes while the test is inside other waits, so a timer
        // looks for it every 20 ms and the flags stay set once it was seen. The flags are declared
        // before the timer and so outlive it.
        connect(&watch, &QTimer::timeout, [&] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *dialog = qobject_cast<QProgressDialog *>(widget);
                if (dialog && dialog->isVisible() && dialog->labelText().contains("等待控制器")) {
                    waitShown = true;
                    const auto buttons = dialog->findChildren<QPushButton *>();
                    for (QPushButton *button : buttons)
                        waitCancelable = waitCancelable || (button->isVisible() && button->text() == "取消");
                }
            }
        });
        // Watching starts before the command, otherwise a wait that shows right after the click
        // could be missed.
        watch.start(20);
        const auto asked = BoxAnswers::answerNextBox(&window, "是");
        const auto said =
            BoxAnswers::acceptBoxWhere(&window, [](const QString &text) { return text.startsWith("上传失败"); });
        QVERIFY(runCommand(&window, "上传"));
        QTRY_VERIFY(asked->shown);
        QElapsedTimer waited;
        waited.start();
        QTRY_VERIFY_WITH_TIMEOUT(said->shown, 20000);
        const qint64 told = waited.elapsed();
        QVERIFY(waitShown);
        QVERIFY(waitCancelable);
        // The time runs from the answered question. The limit of 6 s leaves a slow machine room
        // above the expected 1.5 s but stays below the old 9 s. The 20 s allowed for the box is
        // longer on purpose: an answer after, say, 8 s fails here with its measured time instead
        // of as a plain timeout.
        QVERIFY2(told < 6000, qPrintable(QString("told after %1 ms").arg(told)));
        QCOMPARE(said->text, QString("上传失败：控制器没有应答"));
        QVERIFY(!m_fake->commands().filter("@Query$1$1&4&1&1&").isEmpty());
    }

    // The project node's 下载工程信息 with no controller on the network:
    // nothing leaves the machine, so nothing may be reported as done.
    void projectInformationWithoutControllerSaysSo_data()
    {
        QTest::addColumn<bool>("answers");
        QTest::newRow("no controller") << false;
        QTest::newRow("controller answers") << true;
    }

    void projectInformationWithoutControllerSaysSo()
    {
        using namespace WindowJourney;
        QFETCH(bool, answers);
        if (!answers)
            m_fake->setBehaviour(CFakeController::Silent);
        CRecordingMessageSink sink;
        MainWindow window;
        QVERIFY(shown(window));
        fastTransfers(window);
        QVERIFY(chooseFromTreeMenu(window.treeView(), projectNode(window), "下载工程信息"));
        if (answers) {
            QTRY_COMPARE(sink.texts(), QStringList({"是否下载工程信息？", "下载工程信息完成！"}));
            QTRY_VERIFY_WITH_TIMEOUT(!m_fake->commands().filter("118&2&").isEmpty(), 5000);
            return;
        }
        // The failure has to take the place of the completion message. QTRY_COMPARE waits for it,
        // since the missing heartbeat is known only after a while.
        QTRY_COMPARE(sink.texts(), QStringList({"是否下载工程信息？", CIOUDP::noControllerText()}));
        QCOMPARE(sink.messages().last().icon, CMessageSink::Warning);
        // One command is tolerated here, unlike in the tests that wait for a first one. What
        // matters is the next check: no 118&2& record among whatever was received.
        QVERIFY(!m_fake->waitForCommands(2, 300));
        QVERIFY(m_fake->commands().filter("118&2&").isEmpty());
    }

    // The tool-bar 下载 of a controller with no controller on the network:
    // said at once, before any record is prepared, with what to check.
    void toolBarDownloadWithoutControllerSaysSoAtOnce()
    {
        using namespace WindowJourney;
        m_fake->setBehaviour(CFakeController::Silent);
        CRecordingMessageSink sink;
        MainWindow window;
        QVERIFY(shown(window));
        fastTransfers(window);
        QVERIFY(clickNode(window.treeView(), child(window, projectNode(window), "1-")));
        sink.queueAnswer(0);
        QVERIFY(runCommand(&window, "下载"));
        QTRY_COMPARE(sink.texts(), QStringList({"是否要下载本控制器下全部节点?", CIOUDP::noControllerText()}));
        QCOMPARE(sink.messages().last().icon, CMessageSink::Warning);
        QVERIFY(sink.texts().last().contains("Network/HeartbeatAddress"));
        // The extra 300 ms is for late effects: a download that starts after the warning, or a
        // second message, would show up in the two checks that follow.
        QTest::qWait(300);
        QVERIFY(m_fake->commands().filter("@Download$").isEmpty());
        QCOMPARE(sink.texts().size(), 2);
        CManager::resetWaiter();
    }

    // The whole-project download starts from the master controller: the
    // project node's menu opens the dialog that chooses it.
    void masterControllerIsChosenFromTheProjectNode()
    {
        using namespace WindowJourney;
        // The dialog's choice is read back from the project's own SysSet.xml below, so the project
        // gets a copy first. QFile::copy doesn't overwrite; it would fail here if the project
        // already had one.
        QVERIFY(QFile::copy(m_app->filePath("SysSet.xml"), m_app->filePath("Projects/P1/SysSet.xml")));
        CRecordingMessageSink sink;
        MainWindow window;
        QVERIFY(shown(window));
        const QString projectText = projectNode(window).data().toString();
        QVERIFY(chooseFromTreeMenu(window.treeView(), projectNode(window), "修改主控制器"));
        // The dialog is made as a child of the tree view. A QPointer is used because closing may
        // delete it, and the later check has to accept both a deleted and a hidden dialog.
        QPointer<SetPjrMasterController> dialog = window.treeView()->findChild<SetPjrMasterController *>();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), QString("修改主控制器"));
        QCOMPARE(dialog->findChild<QPushButton *>("OKButton")->text(), QString("确定"));
        QCOMPARE(dialog->findChild<QPushButton *>("CancelButton")->text(), QString("取消"));
        QVERIFY(stepTo(dialog->comboBox(), "B"));
        QTest::mouseClick(dialog->findChild<QPushButton *>("OKButton"), Qt::LeftButton);
        QCOMPARE(sink.texts(), QStringList({"修改主控制器成功！"}));
        // The choice is stored and told: the dialog closes.
        QTRY_VERIFY(!dialog || !dialog->isVisible());
        QCOMPARE(int(CConfig::instance()->m_uchMasterController), 2);
        QVERIFY(m_app->readFile("Projects/P1/SysSet.xml").contains("MasterController=\"2\""));
        // The project keeps its name.
        QCOMPARE(projectNode(window).data().toString(), projectText);
    }

    // Through the tree's menu and the add dialog, as the engineer adds and
    // deletes controllers while the project is open.
    void controllersAddedAndDeletedAtRunTime()
    {
        using namespace WindowJourney;
        QVERIFY(QFile::copy(m_app->filePath("SysSet.xml"), m_app->filePath("Projects/P1/SysSet.xml")));
        CRecordingMessageSink sink;
        MainWindow window;
        QVERIFY(shown(window));
        QProject *project = window.project();
        QVERIFY(chooseFromTreeMenu(window.treeView(), projectNode(window), "添加控制器"));
        auto *dialog = window.treeView()->findChild<Addcntdialog *>();
        QVERIFY(dialog);
        auto *numbers = dialog->findChild<QComboBox *>("cmbID");
        // Number 4 with a count of 3 stands for three controllers in a row: 4, 5 and 6. Number 3
        // stays free, as the row and tree checks show.
        numbers->setCurrentIndex(numbers->findText("4"));
        auto *counts = dialog->findChild<QComboBox *>("cmbCount");
        counts->setCurrentIndex(counts->findText("3"));
        QTest::mouseClick(dialog->findChild<QPushButton *>("btnOK"), Qt::LeftButton);
        QTRY_VERIFY(!window.treeView()->findChild<Addcntdialog *>());
        const QString model = "JB-QB-ZYNR2400火灾报警控制器";
        for (int id : {4, 5, 6}) {
            CManagerController *controller = project->controllerManager(id);
            QVERIFY(controller);
            QCOMPARE(controller->controllerName(), QString("%1-%2").arg(id).arg(model));
            QVERIFY(connectedOnce(window, controller));
        }
        QCOMPARE(CTemplateProjectFixture::rows("select ControllerID from ControllerInfo order by ControllerID"),
                 (QStringList{"1", "2", "4", "5", "6"}));
        // A node's text is the number, a dash and the name, as in 1-A. The names of added
        // controllers already begin with their number, so it appears twice: 4-4- and then the
        // model.
        QCOMPARE(childTexts(window, projectNode(window)),
                 (QStringList{"1-A", "2-B", "4-4-" + model, "5-5-" + model, "6-6-" + model, "分区"}));

        QPointer<CManagerController> deleted = project->controllerManager(2);
        sink.queueAnswer(0);
        QVERIFY(chooseFromTreeMenu(window.treeView(), child(window, projectNode(window), "2-"), "删除控制器"));
        // The project and the window have to let go of the controller at once. The object itself
        // may live a little longer, so a current pointer left set would soon point at a deleted
        // object.
        QVERIFY(!project->controllerManager(2));
        QVERIFY(!window.currentController());
        QVERIFY(!window.currentManager());
        // An object given to deleteLater is destroyed when its DeferredDelete event is handled.
        // Sending these events here makes that happen now, so the QPointer shows whether the
        // controller was really deleted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(deleted.isNull());
        QCOMPARE(project->controllerManagers().keys(), QList<int>({1, 4, 5, 6}));
        QCOMPARE(childTexts(window, projectNode(window)).first(), QString("1-A"));
        QVERIFY(!childTexts(window, projectNode(window)).contains("2-B"));
        // The list holds everything said during the test, so it also shows that adding the three
        // controllers brought up no message.
        QCOMPARE(sink.texts(), QStringList{"是否删除2-B"});
    }


    void aDeletedControllerIsNotModified_data()
    {
        // "2" keeps the number and changes just the name; "7" changes both, to a number no
        // controller has.
        QTest::addColumn<QString>("newId");
        QTest::newRow("renamed") << "2";
        QTest::newRow("renumbered") << "7";
    }

    // 修改控制器 opened on controller 2, which is then deleted from the tree
    // while the dialog stays open: its 确定 changes nothing and says so,
    // never that the change succeeded.
    void aDeletedControllerIsNotModified()
    {
        using namespace WindowJourney;
        QFETCH(QString, newId);
        MainWindow window;
        QVERIFY(shown(window, {1400, 900}));
        QVERIFY(chooseFromTreeMenu(window.treeView(), child(window, projectNode(window), "2-"), "修改控制器"));
        QPointer<DialogModifyController> dialog;
        QTRY_VERIFY((dialog = window.treeView()->findChild<DialogModifyController *>()) && dialog->isVisible());
        const auto deleting = BoxAnswers::answerNextBox(&window, "是");
        QVERIFY(chooseFromTreeMenu(window.treeView(), child(window, projectNode(window), "2-"), "删除控制器"));
        QTRY_VERIFY(deleting->shown);
        QCOMPARE(deleting->text, QString("是否删除2-B"));
        QTRY_VERIFY(!window.project()->controllerManager(2));
        // Deleting the controller must not take the open dialog with it, as the rest of the test
        // types into it.
        QVERIFY(dialog);

        auto *id = dialog->findChild<QLineEdit *>("lineId");
        auto *name = dialog->findChild<QLineEdit *>("lineName");
        QTest::mouseClick(id, Qt::LeftButton);
        id->selectAll();
        QTest::keyClicks(id, newId);
        QTest::mouseClick(name, Qt::LeftButton);
        name->selectAll();
        QTest::keyClicks(name, "Renamed");
        const auto told = BoxAnswers::answerNextBox(&window, "确定");
        QTest::mouseClick(dialog->findChild<QPushButton *>("OKButton"), Qt::LeftButton);
        QTRY_VERIFY(told->shown);
        QCOMPARE(told->text, QString("控制器2已经删除，没有作任何修改!"));
        QTRY_VERIFY(!dialog);
        // One count covers the three traces a wrong change could leave: a row with the new name,
        // controller 2 stored again, or a row under the new number 7.
        QCOMPARE(value("select count(*) from ControllerInfo where ControllerName = 'Renamed' or ControllerID = 2 "
                       "or ControllerID = 7"),
                 QString("0"));
        QCOMPARE(childTexts(window, projectNode(window)), (QStringList{"1-A", "分区"}));
    }

    // 检测重码 finds duplicates and shows their pane; 关闭工程 (Ctrl+F4)
    // takes the pane with the project, and leaves no command enabled that
    // needs a project.
    void closingTheProjectTakesItsReportAndCommands()
    {
        using namespace WindowJourney;
        setDevice(1, 2, "000101", 5);
        setDevice(1, 3, "000101", 5);
        MainWindow window;
        QVERIFY(shown(window, {1400, 900}));
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(clickNode(window.treeView(), child(window, projectNode(window), "1-")));
        const auto told = BoxAnswers::answerNextBox(&window, "OK");
        QVERIFY(runCommand(&window, "检测重码"));
        QTRY_VERIFY(told->shown);
        QCOMPARE(told->text, QString("存在重码，请检查！"));
        QTRY_VERIFY(window.failureReport() && window.failureReport()->isVisible());

        // The window in front again once the box is gone, as the engineer has it.
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The key is sent to the window as a shortcut, which Qt runs only for an active window;
        // hence the wait just before.
        QTest::keyClick(&window, Qt::Key_F4, Qt::ControlModifier);
        QTRY_VERIFY(!window.project());
        QVERIFY(!window.failureReport());
        // failureReport() being null does not prove that the pane is gone from sight, so each dock
        // still owned by the window is checked too.
        for (QDockWidget *dock : window.findChildren<QDockWidget *>())
            QVERIFY2(!dock->isVisible(), qPrintable(dock->windowTitle()));
        for (const char *command : {"下载", "上传", "撤销", "联动公式", "设备类型", "探测器脏度", "同步组态", "导出",
                                    "控制器记录", "控制器背景", "发布控制器数据程序", "控制器分组", "检测重码", "保存"}) {
            QAction *action = window.action(QString::fromUtf8(command));
            // Some actions carry a mnemonic, so the lookup by plain text is tried again with "&"
            // in front. An action found under neither text fails the test as well, so a renamed
            // command can't pass as disabled.
            if (!action)
                action = window.action("&" + QString::fromUtf8(command));
            QVERIFY2(action && !action->isEnabled(), command);
        }
    }
};

// QTEST_MAIN makes the application object and runs the private slots as tests. The moc file has to
// be included after the class, because a Q_OBJECT class defined in a source file gets its
// meta-object code this way.
QTEST_MAIN(tst_CfgWindowTransfer)
#include "tst_cfgwindowtransfer.moc"
