#include "Addcntdialog.h"
#include "CConfig.h"
#include "CFakeController.h"
#include "CGlobal.h"
#include "CIOUDP.h"
#include "CManager.h"
#include "CPanelView.h"
#include "CRecordingMessageSink.h"
#include "CTemplateProjectFixture.h"
#include "ClipboardWindow.h"
#include "MainWindow.h"
#include "QProject.h"
#include "TreeModel.h"
#include "TreeView.h"
#include "WindowJourney.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

// The engineer's workflows in the real main window, built as the program
// builds it: the tree's context menu, the dialogs' own buttons and the
// tables' cell editors, checked in the project database and in the bytes
// the fake controller receives.
using namespace WindowJourney;

class tst_CfgJourneys : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CTemplateProjectFixture> m_fixture;
    CTempAppFolder *m_app = nullptr;
    std::unique_ptr<CFakeController> m_fake;

    void writeConfig(const QString &series, const QString &password)
    {
        QSettings settings(m_app->filePath("Config.ini"), QSettings::IniFormat);
        settings.setIniCodec("GBK");
        settings.setValue("System/prjtype", series);
        settings.setValue("Network/HeartbeatAddress", "127.0.0.1");
        if (!password.isEmpty())
            settings.setValue("System/password", password);
    }

    // Runs statements on a project database before the window opens it.
    void execute(const QString &database, const QStringList &statements)
    {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "setup");
            db.setDatabaseName(database);
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY(query.exec("begin"));
            for (const QString &statement : statements)
                QVERIFY2(query.exec(statement), qPrintable(statement));
            QVERIFY(query.exec("commit"));
            db.close();
        }
        QSqlDatabase::removeDatabase("setup");
    }

    // Project P1, reopened at start: controllers 1 and 2 with loop 1 of ten
    // devices each in the zone of the controller's number, controller 1 also
    // with an empty loop 2.
    void makeLastProject()
    {
        writeConfig("Kor", QString());
        QVERIFY(m_app->makeFolder("Projects/P1"));
        const QString database = m_app->filePath("Projects/P1/ZynFireSystem.db");
        QVERIFY(QFile::copy(m_app->filePath("ZynFireSystem.db"), database));
        QVERIFY(QFile::copy(m_app->filePath("SysSet.xml"), m_app->filePath("Projects/P1/SysSet.xml")));
        QVERIFY(m_app->writeFile("Projects/P1/P1.prj", QProject::markerLine("P1", 250).toLatin1()));
        QVERIFY(m_app->writeFile("lastProject.prj", "P1"));
        QStringList rows;
        for (int id = 1; id <= 2; ++id) {
            rows << QString("insert into ControllerInfo (ControllerID, ControllerName, Description, ControllerCode) "
                            "values (%1, '%2', 'JB-QB-ZYNR2400火灾报警控制器', 'c%1')")
                        .arg(id)
                        .arg(id == 1 ? "A" : "B")
                 << QString("insert into PanelInfo (ControllerID, PanelNo, PanelType, PanelName) "
                            "values (%1, 1, 6, '1')")
                        .arg(id);
            for (int code = 1; code <= 10; ++code)
                rows << QString("insert into DeviceInfo (DevOneCode, LoopId, ControllerID, ZoneNo, ZoneLocalNo, "
                                "DeviceType, type, Description, DeviceNumber, DeviceTypeName) "
                                "values (%1, 1, %2, '00000%2', %1, 1, 0, 'd%2-%1', 'n%2-%1', 'T%1')")
                            .arg(code)
                            .arg(id);
        }
        rows << "insert into PanelInfo (ControllerID, PanelNo, PanelType, PanelName) values (1, 2, 6, '2')";
        execute(database, rows);
    }

    void newProject(MainWindow &window, const QString &name)
    {
        whenModal([name](QWidget *dialog) {
            QTest::keyClicks(dialog->findChild<QLineEdit *>("lineEdit"), name);
            QTest::mouseClick(dialog->findChild<QPushButton *>("btnOK"), Qt::LeftButton);
        });
        window.action("新建工程")->trigger();
        QVERIFY(window.project());
        QVERIFY(window.treeModel());
    }

    // Adds a controller through the project node's menu with the model offered.
    void addController(MainWindow &window, const QString &model)
    {
        QVERIFY(choose(window, projectNode(window), "&添加控制器"));
        auto *dialog = window.treeView()->findChild<Addcntdialog *>();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        auto *models = dialog->findChild<QComboBox *>("cmbType");
        const int offered = models->findText(model);
        QVERIFY2(offered >= 0, qPrintable(model));
        models->setCurrentIndex(offered);
        QTest::mouseClick(dialog->findChild<QPushButton *>("btnOK"), Qt::LeftButton);
        QTRY_VERIFY(!window.treeView()->findChild<Addcntdialog *>());
    }

    // Types a text into a table cell through its own editor.
    static void editCell(QAbstractItemView *view, int row, int column, const QString &text)
    {
        // The editors closed before are gone first.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QModelIndex cell = view->model()->index(row, column);
        view->scrollTo(cell);
        const QPoint centre = view->visualRect(cell).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
        QLineEdit *editor = nullptr;
        for (QLineEdit *open : view->viewport()->findChildren<QLineEdit *>()) {
            if (open->isVisible())
                editor = open;
        }
        QVERIFY2(editor, "no line editor in the cell");
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
    }

    static QString value(const QString &statement)
    {
        QSqlQuery query(statement);
        return query.next() ? query.value(0).toString() : QStringLiteral("<no row>");
    }

    static QStringList rows(const QString &statement) { return CTemplateProjectFixture::rows(statement); }

    static void fastTransfers(MainWindow &window)
    {
        CManager::setWaiter([](int) {});
        window.setWaiter([](int) {});
        if (auto *udp = qobject_cast<CIOUDP *>(window.transports().value(4)))
            udp->setTimeScale(0.004);
    }

private slots:
    void init()
    {
        m_fixture = std::make_unique<CTemplateProjectFixture>();
        m_app = &m_fixture->app();
        QVERIFY(m_fixture->stage());
        CGlobal::instance()->passwordMatches = false;
        m_fake = std::make_unique<CFakeController>();
        QVERIFY(m_fake->bind({8090, 7758, 7759}));
        m_fake->setToolFilePort(8092);
    }

    void cleanup()
    {
        CManager::resetWaiter();
        m_fake.reset();
        CConfig::instance()->setApplicationFolder(QString());
        CGlobal::instance()->setModified(false);
        m_app = nullptr;
        m_fixture.reset();
    }

    void korSeriesFromNewProjectToDownload()
    {
        writeConfig("Kor", QString());
        CRecordingMessageSink sink;
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        newProject(window, "site");

        addController(window, "JB-QB-ZYNR2400火灾报警控制器");
        QCOMPARE(rows("select ControllerID, ControllerName, Description from ControllerInfo"),
                 QStringList{"1,1-JB-QB-ZYNR2400火灾报警控制器,JB-QB-ZYNR2400火灾报警控制器"});
        // The node shows the number before the controller's name, which starts with it too.
        QCOMPARE(childTexts(window, projectNode(window)),
                 (QStringList{"1-1-JB-QB-ZYNR2400火灾报警控制器", "分区"}));
        const QModelIndex controller = child(window, projectNode(window), "1-");
        QCOMPARE(childTexts(window, controller), (QStringList{"回路", "火灾显示盘", "总线控制盘", "直控盘"}));
        QVERIFY(sink.texts().isEmpty());

        // Slot L1/L2 takes a loop card: loops 1 and 2 appear.
        const QModelIndex loops = child(window, controller, "回路");
        press(window, loops);
        auto *boards = qobject_cast<QAbstractItemView *>(window.boardsView());
        QVERIFY(boards && boards->isVisible());
        QCOMPARE(boards->model()->index(0, 1).data().toString(), QString("L1/L2"));
        QCOMPARE(boards->model()->index(0, 2).data().toString(), QString("NONE"));
        const QPoint slot = boards->visualRect(boards->model()->index(0, 2)).center();
        QTest::mouseClick(boards->viewport(), Qt::LeftButton, Qt::NoModifier, slot);
        QTest::mouseDClick(boards->viewport(), Qt::LeftButton, Qt::NoModifier, slot);
        auto *kinds = boards->viewport()->findChild<QComboBox *>();
        QVERIFY2(kinds, "no slot kind editor");
        QCOMPARE(kinds->currentText(), QString("NONE"));
        QTest::keyClick(kinds, Qt::Key_Up);
        QCOMPARE(kinds->currentText(), QString("回路卡"));
        QTRY_COMPARE(childTexts(window, loops), (QStringList{"回路1", "回路2"}));
        QCOMPARE(boards->model()->index(0, 2).data().toString(), QString("回路卡"));

        // A device of loop 1 gets its description through the cell editor.
        press(window, child(window, loops, "回路1"));
        auto *devices = qobject_cast<QAbstractItemView *>(window.definitionView(BranchLoop));
        QVERIFY(devices && devices->isVisible());
        editCell(devices, 0, 10, "Hall");
        QTRY_COMPARE_WITH_TIMEOUT(value("select Description from DeviceInfo where ControllerID = 1 and LoopId = 1 "
                                        "and DevOneCode = 1"),
                                  QString("Hall"), 5000);

        // Zone 2 takes a number no zone has; zone 3 may not take it too.
        press(window, child(window, projectNode(window), "分区"));
        auto *zones = qobject_cast<QAbstractItemView *>(window.definitionView(10));
        QVERIFY(zones && zones->isVisible());
        QCOMPARE(zones->model()->index(1, 0).data().toString(), QString("000002"));
        editCell(zones, 1, 0, "001234");
        QTRY_COMPARE_WITH_TIMEOUT(value("select ZoneNo from ZoneInfo where id = 2"), QString("001234"), 5000);
        editCell(zones, 2, 0, "1234");
        QTRY_COMPARE(sink.texts(), QStringList{"分区号不能重复"});
        QCOMPARE(zones->model()->index(2, 0).data().toString(), QString("000003"));
        QCOMPARE(value("select ZoneNo from ZoneInfo where id = 3"), QString("000003"));

        // The whole project goes to the controller, zones included.
        fastTransfers(window);
        press(window, projectNode(window));
        sink.clear();
        sink.queueAnswer(0);
        sink.queueAnswer(0);
        window.action("&下载")->trigger();
        QCOMPARE(sink.texts().value(0), QString("是否下载所有控制器信息？"));
        QTRY_VERIFY_WITH_TIMEOUT(!m_fake->commands().filter("113&4&1&2&001234&").isEmpty(), 10000);
        QVERIFY(!m_fake->commands().filter("113&4&1&1&000001&").isEmpty());
    }

    // The project reopened at start has its zone map: a duplicate number is
    // refused, and the whole-project download carries the zones.
    void zonesOfTheProjectOpenedAtStart()
    {
        makeLastProject();
        CRecordingMessageSink sink;
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.openedAtStart());
        press(window, child(window, projectNode(window), "分区"));
        auto *zones = qobject_cast<QAbstractItemView *>(window.definitionView(10));
        QVERIFY(zones && zones->isVisible());
        editCell(zones, 1, 0, "1");
        QTRY_COMPARE(sink.texts(), QStringList{"分区号不能重复"});
        editCell(zones, 1, 0, "001234");
        QTRY_COMPARE_WITH_TIMEOUT(value("select ZoneNo from ZoneInfo where id = 2"), QString("001234"), 5000);
        QCOMPARE(value("select count(*) from ZoneInfo where ZoneNo = '000001'"), QString("1"));

        fastTransfers(window);
        press(window, projectNode(window));
        sink.clear();
        sink.queueAnswer(0);
        window.action("&下载")->trigger();
        QCOMPARE(sink.texts().value(0), QString("是否下载所有控制器信息？"));
        for (const char *record : {"113&4&1&2&001234&", "113&4&2&2&001234&", "113&4&2&1&000001&"})
            QTRY_VERIFY2_WITH_TIMEOUT(!m_fake->commands().filter(record).isEmpty(), record, 10000);
    }

    void orvxNewProjectGetsAControllerWithLoopsAndDisplayPanels()
    {
        writeConfig("Orvx", "ws");
        CGlobal::instance()->passwordMatches = true;
        CRecordingMessageSink sink;
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        newProject(window, "orvx");
        addController(window, "Orvx Fire Control panel");
        QCOMPARE(rows("select ControllerID, Description from ControllerInfo"),
                 QStringList{"1,Orvx Fire Control panel"});
        const QModelIndex controller = child(window, projectNode(window), "1-");
        QVERIFY(controller.isValid());
        const QStringList branches = childTexts(window, controller);
        QVERIFY2(branches.contains("回路") && branches.contains("显示盘"), qPrintable(branches.join(',')));
        QVERIFY(child(window, projectNode(window), "分区").isValid());
        QVERIFY(sink.texts().isEmpty());
    }

    void unknownModelIsReportedAndNothingAdded()
    {
        writeConfig("Kor", QString());
        CRecordingMessageSink sink;
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        newProject(window, "site");
        QVERIFY(choose(window, projectNode(window), "&添加控制器"));
        auto *dialog = window.treeView()->findChild<Addcntdialog *>();
        QVERIFY(dialog);
        auto *models = dialog->findChild<QComboBox *>("cmbType");
        models->addItem("无此型号");
        models->setCurrentIndex(models->count() - 1);
        QTest::mouseClick(dialog->findChild<QPushButton *>("btnOK"), Qt::LeftButton);
        QCOMPARE(sink.texts().size(), 1);
        QVERIFY(sink.texts().first().contains("无此型号"));
        QCOMPARE(value("select count(*) from ControllerInfo"), QString("0"));
        QCOMPARE(childTexts(window, projectNode(window)), QStringList{"分区"});
    }

    void loopPastedOntoAnotherLoop()
    {
        makeLastProject();
        CRecordingMessageSink sink;
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QModelIndex loops = child(window, child(window, projectNode(window), "1-"), "回路");
        QVERIFY(choose(window, child(window, loops, "回路1"), "拷贝回路"));
        bool listed = false;
        whenModal([&listed](QWidget *dialog) {
            const QList<QRadioButton *> entries = dialog->findChildren<QRadioButton *>();
            // The entry shows its whole text.
            listed = entries.size() == 1 && entries.first()->text() == "控制器号：1回路1"
                     && entries.first()->width() >= entries.first()->sizeHint().width();
            if (!entries.isEmpty())
                QTest::mouseClick(entries.first(), Qt::LeftButton);
            QTest::mouseClick(dialog->findChild<QPushButton *>("Paste_Button"), Qt::LeftButton);
            QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_2"), Qt::LeftButton);
        });
        sink.queueAnswer(0);
        QVERIFY(choose(window, child(window, loops, "回路2"), "粘贴回路"));
        QVERIFY(listed);
        QCOMPARE(sink.texts(), (QStringList{"是否将1#控制器  回路1粘贴到当前回路", "粘贴完成"}));
        const QString columns = "DevOneCode, ZoneNo, ZoneLocalNo, DeviceType, Description, DeviceNumber, DeviceTypeName";
        const QStringList source = rows("select " + columns + " from DeviceInfo where ControllerID = 1 and "
                                        "LoopId = 1 order by DevOneCode");
        QCOMPARE(source.size(), 10);
        QCOMPARE(rows("select " + columns + " from DeviceInfo where ControllerID = 1 and LoopId = 2 "
                      "order by DevOneCode"),
                 source);
    }

    void deletingAControllerOfAProjectWithManyZones_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("refused");
        QTest::newRow("zones the tool writes at opening") << false << false;
        QTest::newRow("2000 stored zones") << true << false;
        QTest::newRow("refused by the database") << true << true;
    }

    void deletingAControllerOfAProjectWithManyZones()
    {
        QFETCH(bool, stored);
        QFETCH(bool, refused);
        makeLastProject();
        QStringList statements{"delete from ZoneInfo", "insert into LightKeyInfo (ControllerID, KeyNo) values (2, 1)",
                               "insert into LightKeyInfo (ControllerID, KeyNo) values (1, 1)",
                               "insert into RecordInfo (ControllerID, RecordName) values (2, 'r')",
                               "insert into RecordInfo (ControllerID, RecordName) values (1, 'r')"};
        for (int id = 1; stored && id <= 2000; ++id)
            statements << QString("insert into ZoneInfo (id, ZoneNo, Description) values (%1, '%2', 'z%1')")
                              .arg(id)
                              .arg(id, 6, 10, QLatin1Char('0'));
        if (refused)
            statements << "create trigger keep before delete on ControllerInfo begin select raise(abort, 'kept'); end";
        execute(m_app->filePath("Projects/P1/ZynFireSystem.db"), statements);
        CRecordingMessageSink sink;
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(value("select count(*) from ZoneInfo"), QString(stored ? "2000" : "1000"));
        // The zone table has been shown, as an engineer does before deleting.
        press(window, child(window, projectNode(window), "分区"));
        QVERIFY(window.definitionView(10)->isVisible());

        const QModelIndex controller = child(window, projectNode(window), "2-");
        sink.queueAnswer(0);
        QVERIFY(choose(window, controller, "&删除控制器"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QStringList counts = {
            value("select count(*) from ControllerInfo where ControllerID = 2"),
            value("select count(*) from DeviceInfo where ControllerID = 2"),
            value("select count(*) from LightKeyInfo where ControllerID = 2"),
            value("select count(*) from RecordInfo where ControllerID = 2"),
            value("select count(*) from sqlite_master where name = 'FormulaInfo_2'")};
        if (refused) {
            QCOMPARE(sink.texts(), (QStringList{"是否删除2-B", "控制器2未能删除，工程未改变。"}));
            QCOMPARE(counts, (QStringList{"1", "10", "1", "1", "1"}));
            QCOMPARE(childTexts(window, projectNode(window)), (QStringList{"1-A", "2-B", "分区"}));
            QVERIFY(window.project()->controllerManager(2));
            return;
        }
        QCOMPARE(sink.texts(), QStringList{"是否删除2-B"});
        QCOMPARE(counts, (QStringList{"0", "0", "0", "0", "0"}));
        QCOMPARE(value("select count(*) from LightKeyInfo where ControllerID = 1"), QString("1"));
        QCOMPARE(value("select count(*) from RecordInfo where ControllerID = 1"), QString("1"));
        QCOMPARE(childTexts(window, projectNode(window)), (QStringList{"1-A", "分区"}));
        QVERIFY(!window.project()->controllerManager(2));
    }
};

QTEST_MAIN(tst_CfgJourneys)
#include "tst_cfgjourneys.moc"
