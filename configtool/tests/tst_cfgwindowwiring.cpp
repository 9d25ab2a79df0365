#include "CConfig.h"
#include "CEvent.h"
#include "CFakeController.h"
#include "CGlobal.h"
#include "CIOUDP.h"
#include "CManagerController.h"
#include "CManagerDevice.h"
#include "CPanelView.h"
#include "ControllerTypeInfo.h"
#include "CRecordingMessageSink.h"
#include "CTempAppFolder.h"
#include "MainWindow.h"
#include "QProject.h"

#include <QAction>
#include <QDockWidget>
#include <QSettings>
#include <QSplitter>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QtTest>

#include <memory>

// The main window on a project copied from the template: what a tree click
// shows and enables, the records of a download of selected rows, the
// duplicate-code report, the controller list sent to the fake controller,
// and controllers added and deleted while the project is open.
class tst_CfgWindowWiring : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CTempAppFolder> m_app;
    std::unique_ptr<CFakeController> m_fake;

    QString databasePath() const { return m_app->filePath("Projects/P1/ZynFireSystem.db"); }

    // Runs statements on the project database before the window opens it.
    void execute(const QStringList &statements)
    {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "setup");
            db.setDatabaseName(databasePath());
            QVERIFY(db.open());
            QSqlQuery query(db);
            for (const QString &statement : statements)
                QVERIFY2(query.exec(statement), qPrintable(statement));
            db.close();
        }
        QSqlDatabase::removeDatabase("setup");
    }

    void setDevice(int controller, int code, const QString &zone, int local)
    {
        execute({QString("update DeviceInfo set ZoneNo='%1', ZoneLocalNo=%2 where ControllerID=%3 and "
                         "LoopId=1 and DevOneCode=%4")
                     .arg(zone)
                     .arg(local)
                     .arg(controller)
                     .arg(code)});
    }

    static bool connectedOnce(MainWindow &window, QObject *controller)
    {
        const bool first = QObject::disconnect(&window, SIGNAL(sendEvent(QVariant)), controller,
                                               SLOT(receiveEvent(QVariant)));
        const bool second = QObject::disconnect(&window, SIGNAL(sendEvent(QVariant)), controller,
                                                SLOT(receiveEvent(QVariant)));
        return first && !second;
    }

private slots:
    void init()
    {
        m_app = std::make_unique<CTempAppFolder>();
        QVERIFY(m_app->copyFromStaged("ZynFireSystem.db"));
        QVERIFY(m_app->copyFromStaged("SysSet.xml"));
        CConfig::instance()->setApplicationFolder(m_app->path());
        {
            QSettings settings(m_app->filePath("Config.ini"), QSettings::IniFormat);
            settings.setIniCodec("GBK");
            settings.setValue("System/prjtype", "Kor");
            settings.setValue("Network/HeartbeatAddress", "127.0.0.1");
        }
        QVERIFY(m_app->makeFolder("Projects/P1"));
        QVERIFY(QFile::copy(m_app->filePath("ZynFireSystem.db"), databasePath()));
        QVERIFY(m_app->writeFile("Projects/P1/P1.prj", QProject::markerLine("P1", 250).toLatin1()));
        QVERIFY(m_app->writeFile("lastProject.prj", "P1"));
        QStringList rows;
        for (int id = 1; id <= 2; ++id) {
            rows << QString("insert into ControllerInfo (ControllerID, ControllerName, Description, ControllerCode) "
                            "values (%1, '%2', 'K', 'c%1')")
                        .arg(id)
                        .arg(id == 1 ? "A" : "B")
                 << QString("insert into PanelInfo (ControllerID, PanelNo, PanelType, PanelName) "
                            "values (%1, 1, 6, '1')")
                        .arg(id);
            for (int code = 1; code <= 10; ++code)
                rows << QString("insert into DeviceInfo (DevOneCode, LoopId, ControllerID, ZoneNo, ZoneLocalNo, "
                                "DeviceType, type) values (%1, 1, %2, '000000', %1, 1, 0)")
                            .arg(code)
                            .arg(id);
        }
        execute(rows);
        m_fake = std::make_unique<CFakeController>();
        QVERIFY(m_fake->bind({8090, 7758, 7759}));
        m_fake->setToolFilePort(8092);
    }

    void cleanup()
    {
        m_fake.reset();
        CConfig::instance()->setApplicationFolder(QString());
        CGlobal::instance()->setModified(false);
        m_app.reset();
    }

    void treeClickShowsTheNodesView_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("controller");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("download");
        QTest::addColumn<bool>("upload");
        QTest::addColumn<bool>("dirtiness");
        QTest::newRow("project root") << 0 << 0 << 0 << "project" << false << false << false;
        QTest::newRow("controller") << 1 << 0 << 1 << "boards" << true << false << false;
        QTest::newRow("loop") << 4 << 1 << 2 << "loop" << true << true << true;
        QTest::newRow("zone node") << 10 << 0 << 0 << "zone" << true << true << false;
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
        QCOMPARE(window.action("&下载")->isEnabled(), download);
        QCOMPARE(window.action("&上传")->isEnabled(), upload);
        QCOMPARE(window.action("探测器脏度")->isEnabled(), dirtiness);
        QWidget *view = window.currentView();
        if (shown == "none") {
            QVERIFY(!view);
            return;
        }
        QVERIFY(view);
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
        if (shown != "project")
            QVERIFY(view->isHidden());
    }

    void unsavedEditsSavedKeepTheOldView()
    {
        CRecordingMessageSink sink;
        MainWindow window;
        window.onTreeClick(4, 1, 1);
        CGlobal::instance()->setModified(true);
        sink.queueAnswer(0);
        window.onTreeClick(10, 0, 0);
        QVERIFY(sink.texts().contains("有数据修改，是否保存"));
        QVERIFY(!CGlobal::instance()->isModified());
        QVERIFY(window.definitionView(10)->isHidden());
        window.onTreeClick(10, 0, 0);
        QVERIFY(!window.definitionView(10)->isHidden());
    }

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
        for (int row = 0; row < 10; ++row) {
            model.setData(model.index(row, 0), 1);
            model.setData(model.index(row, 1), row + 1);
        }
        view->connectManager(&model);
        for (int row : rows)
            view->selectionModel()->select(
                QItemSelection(model.index(row, 0), model.index(row, columns - 1)), QItemSelectionModel::Select);
        QSignalSpy spy(&window, &MainWindow::sendEvent);
        // Only the window's own records are looked at here.
        for (CManagerController *controller : window.project()->controllerManagers())
            QObject::disconnect(&window, nullptr, controller, nullptr);
        window.downloadSelection();
        QCOMPARE(spy.count(), 1);
        const CEvent event = spy.at(0).at(0).value<CEvent>();
        QCOMPARE(event.m_nCommand, 0);
        QCOMPARE(event.m_nIoKey, 4);
        QCOMPARE(int(event.m_uchControllerId), 1);
        QCOMPARE(int(event.m_uchKind), 4);
        QCOMPARE(int(event.m_uchAddress), 1);
        QCOMPARE(int(event.m_uchFirst), first);
        QCOMPARE(event.m_nLast, last);
    }

    void busPanelKeyText()
    {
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
        for (int row = 0; row < 5; ++row) {
            keys.setData(keys.index(row, 0), 2);
            keys.setData(keys.index(row, 1), row + 1);
        }
        QCOMPARE(window.busPanelText(&keys, 1, 2, {}), QString("1 10 3 10 5 21+2 un+3 all 7+4 12 * 9"));
        // A key number without a record in the table reads as undefined.
        QCOMPARE(window.busPanelText(&keys, 1, 2, {1, 4}), QString("2 un+5 un"));
    }

    void alarmDisplayRowsGoOutPaced()
    {
        CRecordingMessageSink sink;
        MainWindow window;
        QList<int> pauses;
        window.setWaiter([&pauses](int ms) { pauses << ms; });
        window.onTreeClick(23, 0, 1);
        auto *view = qobject_cast<CPanelView *>(window.currentView());
        QVERIFY(view);
        QStandardItemModel model(30, 2);
        for (int row = 0; row < 30; ++row) {
            model.setData(model.index(row, 0), 3);
            model.setData(model.index(row, 1), row + 1);
        }
        view->connectManager(&model);
        for (CManagerController *controller : window.project()->controllerManagers())
            QObject::disconnect(&window, nullptr, controller, nullptr);
        QSignalSpy spy(&window, &MainWindow::sendEvent);
        window.downloadSelection();
        QCOMPARE(spy.count(), 30);
        QCOMPARE(pauses, QVector<int>(30, 800).toList());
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

    void uploadOfABranchWithoutSelection()
    {
        QFETCH(int, kind);
        QFETCH(int, expected);
        CRecordingMessageSink sink;
        MainWindow window;
        ControllerTypeInfo &limits = CConfig::instance()->m_mapControllerType["A"];
        limits.deviceInLoop = 120;
        limits.mulDeviceInPanel = 8;
        limits.displayInPanel = 16;
        limits.netnodeInPanel = 32;
        window.onTreeClick(kind, 1, 1);
        if (auto *view = qobject_cast<CPanelView *>(window.currentView()))
            view->clearSelection();
        for (CManagerController *controller : window.project()->controllerManagers())
            QObject::disconnect(&window, nullptr, controller, nullptr);
        QSignalSpy spy(&window, &MainWindow::sendEvent);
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
        QCOMPARE(event.m_strText2, QString::number(expected));
    }

    void duplicateCodesAreReported()
    {
        setDevice(1, 2, "000101", 5);
        setDevice(1, 3, "000101", 5);
        setDevice(2, 4, "000101", 5);
        setDevice(1, 5, "000000", 5);
        CRecordingMessageSink sink;
        MainWindow window;
        window.slotCheckDevice();
        window.slotCheckDevice();
        QCOMPARE(sink.texts(), QStringList({"存在重码，请检查！", "存在重码，请检查！"}));
        const QList<QDockWidget *> docks = window.findChildren<QDockWidget *>("info");
        QCOMPARE(docks.size(), 1);
        QCOMPARE(docks.first()->windowTitle(), QString("重码信息提示窗口"));
        const QStringList lines = window.failureTexts().mid(0, 4);
        QCOMPARE(lines, QStringList({"控制器,重码     , 位置", "1,   00010105,  Loop1--2", "1,   00010105,  Loop1--3",
                                     "2,   00010105,  Loop1--4"}));
    }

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
        window.onTreeClick(4, 1, 1);
        QSignalSpy spy(&window, &MainWindow::sendEvent);
        sink.queueAnswer(1);
        window.slotDownLoad();
        QCOMPARE(sink.texts(), QStringList({"存在重码，是否确定下载"}));
        QCOMPARE(spy.count(), 0);
        QVERIFY(window.failureReport());
        QVERIFY(!m_fake->waitForCommands(1, 300));
    }

    void wholeProjectWithoutMasterSendsNothing()
    {
        CRecordingMessageSink sink;
        MainWindow window;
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

    void wholeControllerDownload()
    {
        QFETCH(int, mode);
        QFETCH(int, answer);
        QFETCH(QStringList, questions);
        QFETCH(bool, sent);
        CRecordingMessageSink sink;
        CManager::setWaiter([](int) {});
        MainWindow window;
        window.setWaiter([](int) {});
        if (auto *udp = qobject_cast<CIOUDP *>(window.transports().value(4)))
            udp->setTimeScale(0.004);
        window.onTreeClick(1, 0, 1);
        CConfig::instance()->m_uchMode = quint8(mode);
        sink.queueAnswer(answer);
        window.slotDownLoad();
        CConfig::instance()->m_uchMode = 0;
        QCOMPARE(sink.texts().mid(0, questions.size()), questions);
        if (sent)
            QTRY_VERIFY_WITH_TIMEOUT(!m_fake->commands().filter("@Download$").isEmpty(), 5000);
        else
            QVERIFY(!m_fake->waitForCommands(1, 300));
        CManager::resetWaiter();
    }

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
        QTRY_VERIFY_WITH_TIMEOUT(m_fake->commands().contains(expected), 5000);
    }

    void projectInformationIsReportedAtOnce()
    {
        CRecordingMessageSink sink;
        MainWindow window;
        window.receivePjrInfo();
        QCOMPARE(sink.texts(), QStringList({"下载工程信息完成！"}));
        QTRY_VERIFY_WITH_TIMEOUT(!m_fake->commands().filter("118&2&").isEmpty(), 5000);
    }

    void controllersAddedAndDeletedAtRunTime()
    {
        CRecordingMessageSink sink;
        MainWindow window;
        QProject *project = window.project();
        CEvent added;
        added.m_nCommand = 2;
        added.m_uchControllerId = 4;
        added.m_nCount = 3;
        added.m_strText1 = "4-控制器";
        added.m_strText2 = "K";
        window.receiveControllerEvent(QVariant::fromValue(added));
        for (int id : {4, 5, 6}) {
            CManagerController *controller = project->controllerManager(id);
            QVERIFY(controller);
            QCOMPARE(controller->controllerName(), QString("%1-控制器").arg(id));
            QVERIFY(connectedOnce(window, controller));
        }
        // A first number that exists already: the whole record is ignored.
        added.m_uchControllerId = 2;
        added.m_nCount = 6;
        window.receiveControllerEvent(QVariant::fromValue(added));
        QVERIFY(!project->controllerManager(7));

        QPointer<CManagerController> deleted = project->controllerManager(2);
        window.onTreeClick(4, 1, 2);
        CEvent removal;
        removal.m_nCommand = 3;
        removal.m_uchControllerId = 2;
        removal.m_strText2 = "B";
        window.receiveControllerEvent(QVariant::fromValue(removal));
        QVERIFY(!project->controllerManager(2));
        QVERIFY(!window.currentController());
        QVERIFY(!window.currentManager());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(deleted.isNull());
        // A number the project does not know changes nothing.
        removal.m_uchControllerId = 77;
        window.receiveControllerEvent(QVariant::fromValue(removal));
        QCOMPARE(project->controllerManagers().keys(), QList<int>({1, 4, 5, 6}));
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

    void commandRecordsOfTheDialogs()
    {
        QFETCH(int, command);
        QFETCH(int, forwarded);
        CRecordingMessageSink sink;
        MainWindow window;
        for (CManagerController *controller : window.project()->controllerManagers())
            QObject::disconnect(&window, nullptr, controller, nullptr);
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
        QVERIFY(QObject::disconnect(window.action("&撤销"), &QAction::triggered, &window, &MainWindow::slotUndo));
        QVERIFY(!QObject::disconnect(window.action("&撤销"), &QAction::triggered, &window, &MainWindow::slotUndo));
        window.receiveUnDoEvent(true);
        window.receiveUnDoEvent(false);
        QVERIFY(!window.action("&撤销")->isEnabled());
        QVERIFY(!QObject::disconnect(window.action("&撤销"), &QAction::triggered, &window, &MainWindow::slotUndo));
    }
};

QTEST_MAIN(tst_CfgWindowWiring)
#include "tst_cfgwindowwiring.moc"
