/*
 * Plays whole editing sessions against a MainWindow and checks each result where it ends up: in
 * the tree, in the project database, in the messages shown and in the commands the fake controller
 * receives. A test first puts its configuration or a stored project on disk, because the window
 * reads them as it is built. Answers to questions are queued in the message sink before the action
 * that asks them. Results that come through the event loop, such as quiet saves and downloads, are
 * polled with a time-out, while the rest is compared at once.
 */
#include "Addcntdialog.h"
#include "ClipboardWindow.h"
#include "NewProjectJourney.h"
#include "QWidgetHandKeyDefineOrvx.h"
#include "QWidgetHandKeySetOrvx.h"
#include "WindowJourney.h"
#include "WindowTestProject.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

// The engineer's workflows in the real main window, built as the program
// builds it: the tree's context menu, the dialogs' own buttons and the
// tables' cell editors, checked in the project database and in the bytes
// the fake controller receives.
using namespace WindowJourney;

// The folder, the project database and the fake controller come from the private base. The tests
// create the message sink before the window, so that the window is destroyed first and the sink is
// still there for anything said while it closes.
class tst_CfgJourneys : public QObject, private WindowTestProject
{
    Q_OBJECT

private:
    // P1 of controllers of a shipped model, each with loop 1 of ten described
    // devices in the zone of the controller's number; controller 1 also has
    // an empty loop 2.
    void makeLastProject()
    {
        // The base class makes the project, and the statements then reshape its rows. The zone
        // number is five zeros and the controller's number, so device 3 of controller 2 gets zone
        // 000002, description d2-3, number n2-3 and type name T3; six digits come out as long as
        // the controller number has one digit. The added panel row is what gives controller 1 its
        // loop 2, which has no device rows.
        WindowTestProject::makeLastProject();
        QVERIFY(QFile::copy(m_app->filePath("SysSet.xml"), m_app->filePath("Projects/P1/SysSet.xml")));
        execute({"update ControllerInfo set Description = 'JB-QB-ZYNR2400火灾报警控制器'",
                 "update DeviceInfo set ZoneNo = '00000' || ControllerID, Description = 'd' || ControllerID || '-' "
                 "|| DevOneCode, DeviceNumber = 'n' || ControllerID || '-' || DevOneCode, DeviceTypeName = 'T' "
                 "|| DevOneCode",
                 "insert into PanelInfo (ControllerID, PanelNo, PanelType, PanelName) values (1, 2, 6, '2')"});
    }

    void newProject(MainWindow &window, const QString &name, const QString &password = QString())
    {
        // A failed QVERIFY returns from this helper and not from the test that called it: the
        // failure is recorded, but the test's next lines still run. The same holds for
        // addController and editCell.
        QVERIFY(NewProjectJourney::newProject(window, name, password));
    }

    void addController(MainWindow &window, const QString &model)
    {
        QVERIFY2(NewProjectJourney::addController(window, model), qPrintable(model));
    }

    // Types a text into a table cell through its own editor.
    static void editCell(QAbstractItemView *view, int row, int column, const QString &text)
    {
        QVERIFY2(typeInCell(view, row, column, text), "no line editor in the cell");
    }

    // Each row comes back as one string with its columns joined by commas, which is how the
    // expected values below are written.
    static QStringList rows(const QString &statement) { return CTemplateProjectFixture::rows(statement); }

private slots:
    void init()
    {
        // Only the folder is prepared here, since each test chooses between a fresh configuration
        // and a stored project. The password flag lives in a singleton that outlasts a test, so it
        // is put back to false before each one.
        setUpFolder();
        CGlobal::instance()->passwordMatches = false;
    }

    void cleanup() { tearDown(); }

    void korSeriesFromNewProjectToDownload()
    {
        // The series has to be written before the window is constructed; the window offers its
        // models and tree branches by it.
        writeConfig("Kor");
        CRecordingMessageSink sink;
        MainWindow window;
        QVERIFY(shown(window, {1400, 900}));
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
        // Selecting the branch brings up the slot table on the right, whose view is then fetched.
        QVERIFY(clickNode(window.treeView(), loops));
        auto *boards = qobject_cast<QAbstractItemView *>(window.boardsView());
        QVERIFY(boards && boards->isVisible());
        QCOMPARE(boards->model()->index(0, 1).data().toString(), QString("L1/L2"));
        QCOMPARE(boards->model()->index(0, 2).data().toString(), QString("NONE"));
        const QPoint slot = boards->visualRect(boards->model()->index(0, 2)).center();
        // A click selects the slot and the double click opens its editor. The combo box is a child
        // of the viewport, and it exists just while the cell is being edited.
        QTest::mouseClick(boards->viewport(), Qt::LeftButton, Qt::NoModifier, slot);
        QTest::mouseDClick(boards->viewport(), Qt::LeftButton, Qt::NoModifier, slot);
        auto *kinds = boards->viewport()->findChild<QComboBox *>();
        QVERIFY2(kinds, "no slot kind editor");
        QCOMPARE(kinds->currentText(), QString("NONE"));
        // One step up from NONE reaches the loop card, so this also depends on the order of the
        // entries in the list.
        QTest::keyClick(kinds, Qt::Key_Up);
        QCOMPARE(kinds->currentText(), QString("回路卡"));
        QTRY_COMPARE(childTexts(window, loops), (QStringList{"回路1", "回路2"}));
        QCOMPARE(boards->model()->index(0, 2).data().toString(), QString("回路卡"));

        // A device of loop 1 gets its description through the cell editor.
        QVERIFY(clickNode(window.treeView(), child(window, loops, "回路1")));
        auto *devices = qobject_cast<QAbstractItemView *>(window.definitionView(BranchLoop));
        QVERIFY(devices && devices->isVisible());
        // Row 0 is device 1 and column 10 its description. The text reaches the database through a
        // delayed save, hence the five seconds of polling.
        editCell(devices, 0, 10, "Hall");
        QTRY_COMPARE_WITH_TIMEOUT(value("select Description from DeviceInfo where ControllerID = 1 and LoopId = 1 "
                                        "and DevOneCode = 1"),
                                  QString("Hall"), 5000);

        // Zone 2 takes a number no zone has; zone 3 may not take it too.
        QVERIFY(clickNode(window.treeView(), child(window, projectNode(window), "分区")));
        auto *zones = qobject_cast<QAbstractItemView *>(window.definitionView(10));
        QVERIFY(zones && zones->isVisible());
        QCOMPARE(zones->model()->index(1, 0).data().toString(), QString("000002"));
        // Row 1 is the zone with id 2. The row is found by id afterwards because its zone number
        // is what changes.
        editCell(zones, 1, 0, "001234");
        QTRY_COMPARE_WITH_TIMEOUT(value("select ZoneNo from ZoneInfo where id = 2"), QString("001234"), 5000);
        // The typed 1234 counts as 001234, the number zone 2 has just taken. The refusal therefore
        // shows that numbers are compared after filling up to six digits and not as typed.
        editCell(zones, 2, 0, "1234");
        // Loop 1's description was asked about when the loop was left (and kept: the default answer).
        QTRY_COMPARE(sink.texts(), (QStringList{"有数据修改，是否保存", "分区号不能重复"}));
        // A refused number must leave no trace: the cell and the stored row both still hold
        // 000003.
        QCOMPARE(zones->model()->index(2, 0).data().toString(), QString("000003"));
        QCOMPARE(value("select ZoneNo from ZoneInfo where id = 3"), QString("000003"));

        // The whole project goes to the controller, zones included.
        fastTransfers(window);
        QVERIFY(clickNode(window.treeView(), projectNode(window)));
        sink.clear();
        // Queued before the command, because the question is asked while the command runs. Answer
        // 0 lets the download go ahead.
        sink.queueAnswer(0);
        sink.queueAnswer(0);
        QVERIFY(runCommand(&window, "下载"));
        QCOMPARE(sink.texts().value(0), QString("是否下载所有控制器信息？"));
        // The third field is the controller and the fourth the zone, so this is zone 2 of
        // controller 1 under its new number. Zone 1's record is looked for without waiting, as it
        // must have arrived by the time zone 2's has.
        QTRY_VERIFY_WITH_TIMEOUT(!m_fake->commands().filter("113&4&1&2&001234&").isEmpty(), 10000);
        QVERIFY(!m_fake->commands().filter("113&4&1&1&000001&").isEmpty());
    }

    // The project reopened at start has its zone map: a duplicate number is
    // refused, and the whole-project download carries the zones.
    void zonesOfTheProjectOpenedAtStart()
    {
        // The stored project has to be on disk before the window is built, since it is the window
        // that reopens it.
        makeLastProject();
        CRecordingMessageSink sink;
        MainWindow window;
        QVERIFY(shown(window, {1400, 900}));
        QVERIFY(window.openedAtStart());
        QVERIFY(clickNode(window.treeView(), child(window, projectNode(window), "分区")));
        auto *zones = qobject_cast<QAbstractItemView *>(window.definitionView(10));
        QVERIFY(zones && zones->isVisible());
        // 1 stands for 000001, which zone 1 in the row above already has. This can be refused only
        // if the existing zones were read at opening, as nothing has been edited yet.
        editCell(zones, 1, 0, "1");
        QTRY_COMPARE(sink.texts(), QStringList{"分区号不能重复"});
        editCell(zones, 1, 0, "001234");
        QTRY_COMPARE_WITH_TIMEOUT(value("select ZoneNo from ZoneInfo where id = 2"), QString("001234"), 5000);
        // Still a single zone with that number: the refused edit was not stored beside zone 1.
        QCOMPARE(value("select count(*) from ZoneInfo where ZoneNo = '000001'"), QString("1"));

        fastTransfers(window);
        QVERIFY(clickNode(window.treeView(), projectNode(window)));
        sink.clear();
        sink.queueAnswer(0);
        QVERIFY(runCommand(&window, "下载"));
        QCOMPARE(sink.texts().value(0), QString("是否下载所有控制器信息？"));
        // Zones belong to the project and not to one controller, so zone 2 must go out to
        // controller 1 and to controller 2 alike, and zone 1 to controller 2 as well.
        for (const char *record : {"113&4&1&2&001234&", "113&4&2&2&001234&", "113&4&2&1&000001&"})
            QTRY_VERIFY2_WITH_TIMEOUT(!m_fake->commands().filter(record).isEmpty(), record, 10000);
    }

    // A new Orvx project gets a controller with its loops and panels; a
    // hand-key panel is added, one of its LEDs is defined in the editor that
    // opens on top of the panel picture, and the controller's download
    // carries that LED.
    void orvxNewProjectToHandKeyLedDownload()
    {
        // A fresh installation: no workstation password yet.
        writeConfig("Orvx");
        // No answer is queued: creating the project and adding the controller must pass without a
        // message, which the empty list further down confirms.
        CRecordingMessageSink sink;
        MainWindow window;
        QVERIFY(shown(window, {1400, 900}));
        newProject(window, "orvx", "ws");
        QCOMPARE(value("select password from password"), QString("ws"));
        addController(window, "Orvx Fire Control panel");
        QCOMPARE(rows("select ControllerID, Description from ControllerInfo"),
                 QStringList{"1,Orvx Fire Control panel"});
        const QModelIndex controller = child(window, projectNode(window), "1-");
        QVERIFY(controller.isValid());
        const QStringList branches = childTexts(window, controller);
        QVERIFY2(branches.contains("回路") && branches.contains("显示盘") && branches.contains("手动盘"),
                 qPrintable(branches.join(',')));
        QVERIFY(child(window, projectNode(window), "分区").isValid());
        QVERIFY(sink.texts().isEmpty());

        // The hand-key branch takes one panel through its count cell.
        const QModelIndex panels = child(window, controller, "手动盘");
        QVERIFY(clickNode(window.treeView(), panels));
        auto *boards = qobject_cast<QAbstractItemView *>(window.boardsView());
        QVERIFY(boards && boards->isVisible());
        // Column 3 of the first row holds the number of panels; choosing 1 creates the panel's row
        // in the database and its node in the tree.
        QVERIFY(chooseInCell(boards, 0, 3, "1"));
        QTRY_COMPARE(childTexts(window, panels).size(), 1);
        QCOMPARE(value("select count(*) from PanelInfo where ControllerID = 1 and PanelType = 3"), QString("1"));

        // LED 3 of the panel picture opens the editor above the picture.
        QVERIFY(clickNode(window.treeView(), child(window, panels, "手动盘")));
        QWidgetHandKeySetOrvx *picture = window.handKeyWidget();
        QVERIFY(picture && picture->isVisible());
        QPushButton *led = picture->ledButton(3);
        // The picture is laid out after it is shown. Until then the button has no size and its
        // centre would be no use as a point to click.
        QTRY_VERIFY(!led->size().isEmpty());
        // Events sent straight to a widget arrive even when another one covers it, so widgetAt
        // first proves that the LED is on top. The OK button of the editor is checked in the same
        // way.
        QCOMPARE(QApplication::widgetAt(led->mapToGlobal(led->rect().center())), led);
        QTest::mouseClick(led, Qt::LeftButton);
        QWidgetHandKeyDefineOrvx *editor = picture->defineEditor();
        QVERIFY(editor->isVisible());
        auto *ok = editor->findChild<QPushButton *>("btn_ok");
        const QPoint okCentre = ok->mapToGlobal(ok->rect().center());
        QCOMPARE(QApplication::widgetAt(okCentre), ok);

        // A zone indicator: zone 5, its trouble state, a green light.
        auto *function = editor->findChild<QComboBox *>("comboBox_function");
        QVERIFY(stepTo(function, "区指示"));
        auto *zone = editor->findChild<QComboBox *>("comboBox_zone_zoneNum");
        QVERIFY(zone->isVisible());
        // The zone box is filled by typing. Its old text is selected first, so that 5 replaces it
        // instead of being added to it; the zone is stored as 000005.
        QTest::mouseDClick(zone->lineEdit(), Qt::LeftButton);
        zone->lineEdit()->selectAll();
        QTest::keyClicks(zone->lineEdit(), "5");
        QVERIFY(stepTo(editor->findChild<QComboBox *>("comboBox_zone_event"), "FAULT/DISABLE"));
        // A colour panel offers the colours; a single-colour one lights its
        // odd LEDs red.
        auto *green = editor->findChild<QRadioButton *>("radioButton_green");
        // The stored light colour is 3 for green and 1 for red. LED 3 is odd, so on a panel
        // without colour choice the expected value is 1.
        const QString colour = green->isVisible() ? "3" : "1";
        if (green->isVisible())
            QTest::mouseClick(green, Qt::LeftButton);
        QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(!editor->isVisible());
        QVERIFY(sink.texts().isEmpty());
        // The stored row reads function 2, state 3, zone 000005 and then the colour. The same
        // values in the same order are expected in the download.
        QCOMPARE(rows("select KeyType, KeyEventType, ZoneNo, LightColor from KeyInfo where ControllerID = 1 and "
                      "PanelNo = 1 and Type = 1 and KeyNo = 3"),
                 QStringList{"2,3,000005," + colour});
        // The state chosen as FAULT/DISABLE in the editor is written TROUBLE/DISABLE on the
        // picture, above the zone number.
        QCOMPARE(picture->ledLabel(3)->text(), QString("TROUBLE/DISABLE\n000005"));

        // The controller's download carries the LED in its panel's LED record.
        fastTransfers(window);
        QVERIFY(clickNode(window.treeView(), controller));
        sink.clear();
        sink.queueAnswer(0);
        QVERIFY(runCommand(&window, "下载"));
        QCOMPARE(sink.texts().value(0), QString("是否要下载本控制器下全部节点?"));
        // The record lists the LEDs joined by plus signs, each with its number first and un for
        // one that is not defined. With green, LED 3 reads 3 2 3 000005 3 between the undefined
        // LEDs 2 and 4. The plus signs are escaped because the text is a regular expression.
        QTRY_VERIFY_WITH_TIMEOUT(
            !m_fake->commands().filter(QRegularExpression("104&4&1&1&1&1 un\\+2 un\\+3 2 3 000005 " + colour + "\\+4 un"))
                 .isEmpty(),
            10000);
    }

    // The model is put into the dialog's own list, so that the normal path through OK meets a name
    // the tool has no definition for. One message naming the model is expected, with no controller
    // row and no new node.
    void unknownModelIsReportedAndNothingAdded()
    {
        writeConfig("Kor");
        CRecordingMessageSink sink;
        MainWindow window;
        QVERIFY(shown(window, {1400, 900}));
        newProject(window, "site");
        QVERIFY(chooseFromTreeMenu(window.treeView(), projectNode(window), "添加控制器"));
        auto *dialog = window.treeView()->findChild<Addcntdialog *>();
        QVERIFY(dialog);
        auto *models = dialog->findChild<QComboBox *>("cmbType");
        models->addItem("无此型号");
        QVERIFY(stepTo(models, "无此型号"));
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
        QVERIFY(shown(window, {1400, 900}));
        const QModelIndex loops = child(window, child(window, projectNode(window), "1-"), "回路");
        QVERIFY(chooseFromTreeMenu(window.treeView(), child(window, loops, "回路1"), "拷贝回路"));
        bool listed = false;
        // Registered before the menu entry is chosen, because the paste dialog is modal and holds
        // up the test's own code until it closes. The result is kept in listed and verified after
        // the dialog has gone.
        whenModal<QWidget>(&window, [&listed](QWidget *dialog) {
            // One loop was copied, so one entry must be offered. A button narrower than its size
            // hint would cut the text off.
            const QList<QRadioButton *> entries = dialog->findChildren<QRadioButton *>();
            // The entry shows its whole text.
            listed = entries.size() == 1 && entries.first()->text() == "控制器号：1回路1"
                     && entries.first()->width() >= entries.first()->sizeHint().width();
            if (!entries.isEmpty())
                QTest::mouseClick(entries.first(), Qt::LeftButton);
            QTest::mouseClick(dialog->findChild<QPushButton *>("Paste_Button"), Qt::LeftButton);
            QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_2"), Qt::LeftButton);
        });
        // The answer to the question whether to paste onto the current loop; the closing message
        // needs none.
        sink.queueAnswer(0);
        QVERIFY(chooseFromTreeMenu(window.treeView(), child(window, loops, "回路2"), "粘贴回路"));
        QVERIFY(listed);
        QCOMPARE(sink.texts(), (QStringList{"是否将1#控制器  回路1粘贴到当前回路", "粘贴完成"}));
        // The loop number is left out, since it is the one thing that has to differ between the
        // source and the pasted rows.
        const QString columns = "DevOneCode, ZoneNo, ZoneLocalNo, DeviceType, Description, DeviceNumber, DeviceTypeName";
        const QStringList source = rows("select " + columns + " from DeviceInfo where ControllerID = 1 and "
                                        "LoopId = 1 order by DevOneCode");
        // Without this count, two empty results would compare as equal and the paste would seem to
        // have worked.
        QCOMPARE(source.size(), 10);
        QCOMPARE(rows("select " + columns + " from DeviceInfo where ControllerID = 1 and LoopId = 2 "
                      "order by DevOneCode"),
                 source);
    }

    // A stored project holds the 250 project-wide network-node entries beside
    // the node rows of controller 2's network card: it opens with its
    // controllers, both kept as they are and nothing added.
    void storedNodeRowsStayWhenTheProjectOpens()
    {
        makeLastProject();
        QStringList statements{"insert into PanelInfo (ControllerID, PanelNo, PanelType, PanelName) "
                               "values (2, 9, 7, '1')"};
        // These rows name neither a controller nor a loop, so both columns stay null, and that is
        // how the check below tells them from controller 2's rows. The second loop uses the codes
        // 1 to 32 again, this time with controller 2 and loop 1.
        for (int node = 1; node <= 250; ++node)
            statements << QString("insert into DeviceInfo (DevOneCode, type) values (%1, 4)").arg(node);
        for (int node = 1; node <= 32; ++node)
            statements << QString("insert into DeviceInfo (DevOneCode, LoopId, ControllerID, ZoneNo, type) "
                                  "values (%1, 1, 2, '000000', 4)")
                              .arg(node);
        execute(statements);
        CRecordingMessageSink sink;
        MainWindow window;
        QVERIFY(shown(window, {1400, 900}));
        QCOMPARE(childTexts(window, projectNode(window)), (QStringList{"1-A", "2-B", "分区"}));
        // The project-wide entries are kept, none added beside them.
        QCOMPARE(value("select count(*) from DeviceInfo where type = 4 and ControllerID is null"), QString("250"));
        QCOMPARE(value("select count(*) from DeviceInfo where type = 4 and ControllerID = 2 and LoopId = 1"),
                 QString("32"));
        // Type 0 marks the ordinary devices: two controllers with ten each. Node rows mistaken for
        // devices, or devices added at opening, would change the number.
        QCOMPARE(value("select count(*) from DeviceInfo where type = 0"), QString("20"));
        QVERIFY2(sink.texts().isEmpty(), qPrintable(sink.texts().join('\n')));
    }

    // The zones are either written by the tool or stored beforehand, and the last row has the
    // database refuse the deletion with the 2000 zones in place.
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
        // The zone table is emptied so that its size depends on the data row alone. Both
        // controllers get a row in the two side tables: controller 2's must go with it, and
        // controller 1's must survive.
        QStringList statements{"delete from ZoneInfo", "insert into LightKeyInfo (ControllerID, KeyNo) values (2, 1)",
                               "insert into LightKeyInfo (ControllerID, KeyNo) values (1, 1)",
                               "insert into RecordInfo (ControllerID, RecordName) values (2, 'r')",
                               "insert into RecordInfo (ControllerID, RecordName) values (1, 'r')"};
        // The loop does nothing when no zones are to be stored. Otherwise id 7, for instance,
        // becomes zone 000007 with the description z7.
        for (int id = 1; stored && id <= 2000; ++id)
            statements << QString("insert into ZoneInfo (id, ZoneNo, Description) values (%1, '%2', 'z%1')")
                              .arg(id)
                              .arg(id, 6, 10, QLatin1Char('0'));
        // The trigger aborts the deletion of the controller's own row. Whatever was removed from
        // other tables before that has to be restored, which the counts verify.
        if (refused)
            statements << "create trigger keep before delete on ControllerInfo begin select raise(abort, 'kept'); end";
        execute(statements);
        CRecordingMessageSink sink;
        MainWindow window;
        QVERIFY(shown(window, {1400, 900}));
        // With an empty zone table the window writes 1000 zones as it opens; stored zones are left
        // at their 2000.
        QCOMPARE(value("select count(*) from ZoneInfo"), QString(stored ? "2000" : "1000"));
        // The zone table has been shown, as an engineer does before deleting.
        QVERIFY(clickNode(window.treeView(), child(window, projectNode(window), "分区")));
        QVERIFY(window.definitionView(10)->isVisible());

        const QModelIndex controller = child(window, projectNode(window), "2-");
        QVERIFY(clickNode(window.treeView(), controller));
        QVERIFY(window.boardsView()->isVisible());
        sink.queueAnswer(0);
        QVERIFY(chooseFromTreeMenu(window.treeView(), controller, "删除控制器"));
        // Objects given to deleteLater wait for the event loop. Sending these events now destroys
        // them before the checks, so that what follows looks at the window without them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Counted in a fixed order: the controller, its devices, its light key, its record and its
        // own formula table. The two expected lists below follow that order.
        const QStringList counts = {
            value("select count(*) from ControllerInfo where ControllerID = 2"),
            value("select count(*) from DeviceInfo where ControllerID = 2"),
            value("select count(*) from LightKeyInfo where ControllerID = 2"),
            value("select count(*) from RecordInfo where ControllerID = 2"),
            value("select count(*) from sqlite_master where name = 'FormulaInfo_2'")};
        if (refused) {
            // The refusal is told after the question. All five counts keep their values from
            // before, ten devices included, and the tree and the controller's manager in memory
            // stay as well.
            QCOMPARE(sink.texts(), (QStringList{"是否删除2-B", "控制器2未能删除，工程未改变。"}));
            QCOMPARE(counts, (QStringList{"1", "10", "1", "1", "1"}));
            QCOMPARE(childTexts(window, projectNode(window)), (QStringList{"1-A", "2-B", "分区"}));
            QVERIFY(window.project()->controllerManager(2));
            return;
        }
        QCOMPARE(sink.texts(), QStringList{"是否删除2-B"});
        QCOMPARE(counts, (QStringList{"0", "0", "0", "0", "0"}));
        // Controller 1's rows in the shared tables are still there, so the deletion kept to the
        // one controller.
        QCOMPARE(value("select count(*) from LightKeyInfo where ControllerID = 1"), QString("1"));
        QCOMPARE(value("select count(*) from RecordInfo where ControllerID = 1"), QString("1"));
        QCOMPARE(childTexts(window, projectNode(window)), (QStringList{"1-A", "分区"}));
        QVERIFY(!window.project()->controllerManager(2));
        // The right side no longer shows the deleted controller's counts but
        // the project's remaining controllers, with the project node selected.
        QVERIFY(!window.boardsView()->isVisible());
        QVERIFY(window.isProjectView());
        QCOMPARE(window.treeView()->currentIndex(), projectNode(window));
        auto *projectView = qobject_cast<QAbstractItemView *>(window.currentView());
        QVERIFY(projectView && projectView == window.definitionView(0) && projectView->isVisible());
        // One row is left in the project's table, that of controller 1.
        QCOMPARE(projectView->model()->rowCount(), 1);
    }
};

// QTEST_MAIN supplies the main function with an application object, which the widgets need. The
// moc output is included below because the Q_OBJECT class is defined in a source file and not in a
// header.
QTEST_MAIN(tst_CfgJourneys)
#include "tst_cfgjourneys.moc"
