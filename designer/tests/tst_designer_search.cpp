/*
 * Tests the device search at three levels: the row model alone, the search dialog over a project
 * built in memory, and the find and missing-device commands of a main window. SearchProject turns
 * a table of Placed rows into zones and devices, QDeviceList is opened on that project, and
 * codes() reads the listed rows back for comparison. Messages go to a handler that init() installs
 * before a test and cleanup() removes after it. CGlobal is one instance shared by the tests, so
 * the type names a test needs are inserted before its dialog is built and cleared again
 * afterwards.
 */
#include "CDevice.h"
#include "CDialogCheck.h"
#include "CDialogFind.h"
#include "CDeviceContainer.h"
#include "CGlobal.h"
#include "CProject.h"
#include "CProjectWidget.h"
#include "CWindowFixture.h"
#include "CZone.h"
#include "QDeviceList.h"
#include "QDeviceListModel.h"
#include "QDeviceTable.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

namespace {

// One row of test data. The kind separates loop devices (0), multi-line devices (1) and display
// panels (2), and controller 99 marks a text label.
struct Placed
{
    const char *code;
    int controller;
    int loop;
    int kind;
    const char *type;
    const char *zone;
};

// A project of the given kind with its zones and placed devices; the test owns it.
class SearchProject
{
public:
    // Devices are registered in both places the code looks them up: the hash of their zone and the
    // table of the project. A zone is created when a row first names it, so the six rows of
    // kDevices give two zones, Hall and Stairs.
    SearchProject(int projectKind, const QList<Placed> &devices)
        : project(projectKind)
    {
        for (const Placed &placed : devices) {
            CZone *zone = zoneNamed(QString::fromUtf8(placed.zone));
            auto *device = new CDevice;
            device->m_strDeviceNumber = QString::fromUtf8(placed.code);
            device->m_nControllerId = placed.controller;
            // Text labels carry controller 99 together with controller type 999; other devices get
            // 240.
            device->m_nControllerType = placed.controller == 99 ? 999 : 240;
            device->m_nLoopNumber = placed.loop;
            device->m_nType = placed.kind;
            device->m_strDeviceTypeName = QString::fromUtf8(placed.type);
            // The type number is the part before the dash, so "07-Smoke" gives 7. The empty type
            // of a text gives 0, because toInt() returns 0 when it cannot convert.
            device->m_nDeviceTypeId = device->m_strDeviceTypeName.section('-', 0, 0).toInt();
            device->m_strMark = "mark " + device->m_strDeviceNumber;
            device->m_pItemView = zone;
            // The key is built from the controller id and the device number, so both have to be
            // set before this line.
            zone->m_hashDevices.insert(device->deviceKey(), device);
            project.registerDevice(device);
        }
    }
    // A dialog declared after the fixture is destroyed before it, as locals go in reverse order,
    // so the devices outlast the dialog that lists them.
    ~SearchProject() { project.deleteItems(); }

    // Returns the zone of that name, or adds a new one to the project, so rows that share a zone
    // name end up in the same CZone.
    CZone *zoneNamed(const QString &name)
    {
        for (CZone *zone : project.m_listZones) {
            if (zone->name() == name)
                return zone;
        }
        auto *zone = new CZone(name);
        project.addZone(zone);
        return zone;
    }

    CProject project;
};

// Five devices with ten-digit codes and one text label with six. The last three devices share
// controller 2, loop 1 and zone Stairs and differ in their kind, so a filter that ignores the kind
// would list too many.
const QList<Placed> kDevices = {{"0000120101", 1, 1, 0, "01-Heat", "Hall"},
                                {"0000120102", 1, 2, 0, "07-Smoke", "Hall"},
                                {"0000130103", 2, 1, 0, "07-Smoke", "Stairs"},
                                {"0000130104", 2, 1, 1, "07-Smoke", "Stairs"},
                                {"0000130105", 2, 1, 2, "40-Panel", "Stairs"},
                                {"000001", 99, 99, 0, "", "Hall"}};

// Collects the device codes of the model in sorted order, so that comparisons do not depend on the
// order in which the dialog lists its rows.
QStringList codes(const QDeviceListModel *model)
{
    QStringList shown;
    for (int row = 0; row < model->rowCount(); ++row)
        shown << model->index(row, QDeviceListModel::DeviceCode).data().toString();
    std::sort(shown.begin(), shown.end());
    return shown;
}

// Picks an entry the way a user does. QComboBox emits activated() only for user interaction, not
// for setCurrentIndex(), so the signal is sent by hand.
void choose(QComboBox *combo, const QString &text)
{
    const int index = combo->findText(text);
    // A missing entry records a failure and leaves this helper only; the calling test goes on with
    // the choice unchanged.
    QVERIFY2(index >= 0, qPrintable(text));
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

} // namespace

class TestDesignerSearch : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs init() and cleanup() around each test function, and for data-driven tests around
    // each row.
    void init();
    void cleanup();

    void modelRows();
    void modelIsCleanUnderTheTester();
    void loopEntriesAndTypesByKind_data();
    void loopEntriesAndTypesByKind();
    void firstListLeavesOutTexts();
    void filters_data();
    void filters();
    void search_data();
    void search();
    void pickAcceptsOnlyKnownCodes();
    void findShowsTheDeviceOnItsZone();
    void findWithoutProjectOrPick();
    void missingDevicesAreListedAndDeletedOnRequest_data();
    void missingDevicesAreListedAndDeletedOnRequest();
    void findDialogTakesElevenDigits();

private:
    // Texts caught by the handler from init(). The tests that open a main window read
    // fixture.m_messages of their CWindowFixture instead.
    QStringList m_messages;
};

void TestDesignerSearch::init()
{
    m_messages.clear();
    // The handler captures this and answers 0 to each message, so no test waits for a message to
    // be confirmed.
    CMessageSink::setHandler([this](const CMessageSink::Message &message) {
        m_messages.append(message.text);
        return 0;
    });
    CGlobal::instance()->m_strListLoops = QStringList{"1", "2"};
}

void TestDesignerSearch::cleanup()
{
    // The handler refers to this test object, so it is taken out before the next test sets its
    // own.
    CMessageSink::resetHandler();
    // The list holds plain pointers: clearing it forgets the projects but deletes none of them.
    CGlobal::instance()->m_listProjects.clear();
}

// Covers the defaults of new rows, the roles that are accepted, the headers and the limits for
// inserting and removing rows.
void TestDesignerSearch::modelRows()
{
    QDeviceListModel model;
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.columnCount(), 6);
    QVERIFY(model.insertRows(0, 3));
    QCOMPARE(model.index(0, 0).data(), QVariant(0));
    QCOMPARE(model.index(0, QDeviceListModel::Controller).data().toString(), QStringLiteral("0"));
    QCOMPARE(model.index(0, QDeviceListModel::Zone).data().toString(), QString());
    // Column 0 holds a number: the text "000012" is stored as 12 and loses its leading zeros.
    QVERIFY(model.setData(model.index(0, 0), "000012"));
    QCOMPARE(model.index(0, 0).data(), QVariant(12));
    // Marks the last of the three rows, so that the removal below can show which row survived.
    QVERIFY(model.setData(model.index(2, QDeviceListModel::DeviceCode), "third"));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QVERIFY(!model.setData(model.index(0, 1), "x", Qt::DisplayRole));
    // There are six columns, 0 to 5, so column 6 is just past the end and must be refused.
    QVERIFY(!model.setData(model.index(0, 6), "x"));
    QCOMPARE(changed.count(), 0);
    // Values are written with the default edit role but read with the display role; asking for the
    // edit role gives an invalid QVariant.
    QVERIFY(!model.index(0, 1).data(Qt::EditRole).isValid());
    QVERIFY(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    QCOMPARE(model.flags(QModelIndex()), Qt::NoItemFlags);
    QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
    QCOMPARE(model.headerData(4, Qt::Horizontal).toString(), QStringLiteral("图形分区"));
    QCOMPARE(model.headerData(5, Qt::Horizontal).toString(), QStringLiteral("控制器号"));
    // Removing rows 0 and 1 moves the marked row 2 up to row 0.
    QVERIFY(model.removeRows(0, 2));
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.index(0, QDeviceListModel::DeviceCode).data().toString(), QStringLiteral("third"));
    // Rows that do not exist are neither announced nor removed.
    QVERIFY(!model.removeRows(1, 1));
    // With one row left, 0 and 1 are the positions where a row could be inserted; 5 lies beyond
    // the end.
    QVERIFY(!model.insertRows(5, 1));
    QCOMPARE(model.rowCount(), 1);
}

// Runs a series of inserts, edits and removals while QAbstractItemModelTester watches the signals
// and the structure of the model.
void TestDesignerSearch::modelIsCleanUnderTheTester()
{
    QDeviceListModel model;
    // In this mode a broken model rule is reported as a failure of the running test.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    for (int row = 0; row < 4; ++row) {
        model.insertRows(model.rowCount(), 1);
        for (int column = 0; column < 6; ++column)
            model.setData(model.index(row, column), QStringLiteral("%1").arg(row * 10 + column));
    }
    model.insertRows(1, 2);
    model.removeRows(0, 3);
    // The rows go from 4 to 6 with the insert and to 3 with the first removal. Five rows are then
    // asked for from row 2, where one exists; that one goes and 2 remain.
    model.removeRows(2, 5);
    QCOMPARE(model.rowCount(), 2);
}

// Each project kind has its own set of loop entries, its own code length of 10 or 11, and its own
// width for type numbers: kind 4 writes 001 where kinds 2 and 3 write two digits.
void TestDesignerSearch::loopEntriesAndTypesByKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("loops");
    QTest::addColumn<QString>("firstType");
    QTest::addColumn<int>("codeLength");
    QTest::newRow("3") << 3 << QStringList{"全部", "1", "2"} << "01-Heat" << 10;
    QTest::newRow("4") << 4 << QStringList{"全部", "1", "2", "多线制"} << "001-Ion" << 11;
    QTest::newRow("2") << 2 << QStringList{"全部", "1", "2", "多线制", "显示盘"} << "02-Bell" << 11;
}

void TestDesignerSearch::loopEntriesAndTypesByKind()
{
    QFETCH(int, kind);
    QFETCH(QStringList, loops);
    QFETCH(QString, firstType);
    QFETCH(int, codeLength);
    CGlobal *global = CGlobal::instance();
    // Each project kind reads its type names from its own table. Type 1 is expected as the first
    // type entry although 7 is inserted before it, so the entries must be ordered by number.
    global->m_hashDeviceTypeName.insert("OrvxFireController", {{7, "Smoke"}, {1, "Heat"}});
    global->m_hashDeviceTypeName.insert("VexFireController", {{1, "Ion"}});
    global->m_hashDeviceTypeName.insert("NController", {{2, "Bell"}});
    SearchProject fixture(kind, {});
    QDeviceList dialog(&fixture.project);
    QStringList shown;
    for (int index = 0; index < dialog.comboLoop->count(); ++index)
        shown << dialog.comboLoop->itemText(index);
    QCOMPARE(shown, loops);
    QCOMPARE(dialog.comboDevType->itemText(1), firstType);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("设备信息列表"));
    // The code input takes digits and "*" up to the code length only.
    QTest::keyClicks(dialog.lineEditCode, "12ab*" + QString(codeLength, '3'));
    // For length 10 the keys are "12ab*" and ten times "3". The letters are dropped, "12*" takes
    // three places and only seven of the digits still fit.
    QCOMPARE(dialog.lineEditCode->text(), QString("12*" + QString(codeLength - 3, '3')));
    global->m_hashDeviceTypeName.clear();
}

// A new dialog lists the devices before a search is made. The text label is absent from the rows,
// and its controller 99 from the controller choices.
void TestDesignerSearch::firstListLeavesOutTexts()
{
    SearchProject fixture(3, kDevices);
    QDeviceList dialog(&fixture.project);
    QCOMPARE(codes(dialog.resultModel()).size(), 5);
    QVERIFY(!codes(dialog.resultModel()).contains("000001"));
    QStringList controllers;
    for (int index = 0; index < dialog.comboCtr->count(); ++index)
        controllers << dialog.comboCtr->itemText(index);
    QCOMPARE(controllers, (QStringList{"全部", "1", "2"}));
    QList<int> numbers;
    for (int row = 0; row < dialog.resultModel()->rowCount(); ++row)
        numbers << dialog.resultModel()->index(row, 0).data().toInt();
    // The serial numbers are read in row order here, not sorted, so they must run from 1 without a
    // gap.
    QCOMPARE(numbers, (QList<int>{1, 2, 3, 4, 5}));
}

void TestDesignerSearch::filters_data()
{
    QTest::addColumn<QString>("controller");
    QTest::addColumn<QString>("loop");
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QStringList>("expected");
    // Texts have no type among the type items, so no choice lists them.
    QTest::newRow("all") << "全部" << "全部" << "全部"
                         << QStringList{"0000120101", "0000120102", "0000130103", "0000130104", "0000130105"};
    QTest::newRow("controller 2") << "2" << "全部" << "全部" << QStringList{"0000130103", "0000130104", "0000130105"};
    // Devices 0000130104 and 0000130105 also lie on loop 1, but their kinds 1 and 2 keep them out.
    QTest::newRow("loop 1 takes loop devices only") << "全部" << "1" << "全部" << QStringList{"0000120101", "0000130103"};
    QTest::newRow("zone") << "全部" << "全部" << "Hall" << QStringList{"0000120101", "0000120102"};
    QTest::newRow("multi-line") << "全部" << "多线制" << "全部" << QStringList{"0000130104"};
    // Display panels ignore the controller and zone choices.
    QTest::newRow("display panels") << "1" << "显示盘" << "Hall" << QStringList{"0000130105"};
}

// Uses project kind 2, whose loop choices include both multi-line devices and display panels.
void TestDesignerSearch::filters()
{
    QFETCH(QString, controller);
    QFETCH(QString, loop);
    QFETCH(QString, zone);
    QFETCH(QStringList, expected);
    CGlobal *global = CGlobal::instance();
    // The numbers 1, 7 and 40 are the type numbers that SearchProject derives for kDevices, so
    // each device except the text has a type entry.
    global->m_hashDeviceTypeName.insert("NController", {{1, "Heat"}, {7, "Smoke"}, {40, "Panel"}});
    SearchProject fixture(2, kDevices);
    QDeviceList dialog(&fixture.project);
    // The dialog has taken the names over by now. Clearing them before the checks keeps them out
    // of later tests even when a check fails and returns early.
    global->m_hashDeviceTypeName.clear();
    dialog.comboCtr->setCurrentIndex(dialog.comboCtr->findText(controller));
    dialog.comboZone->setCurrentIndex(dialog.comboZone->findText(zone));
    // The loop is chosen last because choose() sends the activated() signal, by which time the
    // controller and zone choices must be in place.
    choose(dialog.comboLoop, loop);
    QStringList shown = codes(dialog.resultModel());
    QCOMPARE(shown, expected);
}

// An empty message column means that the search must stay silent. An unknown full code empties the
// list without a word, while a wildcard pattern without a match reports it and keeps the rows.
void TestDesignerSearch::search_data()
{
    QTest::addColumn<QString>("loop");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("expected");
    const QStringList all = {"0000120101", "0000120102", "0000130103", "0000130104", "0000130105"};
    QTest::newRow("too short keeps the rows") << "全部" << "00001201" << "请输入正确的10位设备编码！" << all;
    QTest::newRow("empty keeps the rows") << "全部" << "   " << "请输入正确的10位设备编码！" << all;
    QTest::newRow("exact code") << "全部" << "0000120102" << "" << QStringList{"0000120102"};
    QTest::newRow("unknown exact code lists nothing") << "全部" << "0000999999" << "" << QStringList{};
    QTest::newRow("wildcards") << "全部" << "00001301**" << "" << QStringList{"0000130103", "0000130104", "0000130105"};
    QTest::newRow("wildcards within a loop") << "1" << "**********" << "" << QStringList{"0000120101", "0000130103"};
    QTest::newRow("wildcards on multi-line") << "多线制" << "**********" << "" << QStringList{"0000130104"};
    QTest::newRow("wildcards matching nothing keeps the rows") << "全部" << "9*********"
                                                                << "输入的10位设备编码不存在，请重新输入！" << all;
}

void TestDesignerSearch::search()
{
    QFETCH(QString, loop);
    QFETCH(QString, code);
    QFETCH(QString, message);
    QFETCH(QStringList, expected);
    SearchProject fixture(3, kDevices);
    QDeviceList dialog(&fixture.project);
    dialog.comboLoop->setCurrentIndex(dialog.comboLoop->findText(loop));
    // A project of kind 3 offers no multi-line entry, so the findText() above gave -1 and no entry
    // is selected. The test adds one with the kMultiLine value and selects it.
    if (loop == QStringLiteral("多线制")) {
        dialog.comboLoop->addItem(loop, QDeviceList::kMultiLine);
        dialog.comboLoop->setCurrentIndex(dialog.comboLoop->count() - 1);
    }
    dialog.lineEditCode->setText(code);
    // click() runs the connected search before it returns, so messages and rows can be checked at
    // once.
    dialog.pushButtonSearch->click();
    QCOMPARE(m_messages, message.isEmpty() ? QStringList{} : QStringList{message});
    QCOMPARE(codes(dialog.resultModel()), expected);
}

// Feeds viewdevice() three codes through the same row: an unknown one of full length, one that is
// too short, and the real one.
void TestDesignerSearch::pickAcceptsOnlyKnownCodes()
{
    SearchProject fixture(3, kDevices);
    QDeviceList dialog(&fixture.project);
    QDeviceListModel *model = dialog.resultModel();
    dialog.resultView()->setCurrentIndex(model->index(0, 1));
    // The real code is kept before the row is overwritten, since the test does not assume which
    // device comes first.
    const QString code = model->index(0, 1).data().toString();
    model->setData(model->index(0, 1), "0000000000");
    dialog.viewdevice(model->index(0, 1));
    QCOMPARE(m_messages, QStringList{"设备编码不存在，请重新打开！"});
    // Rejected is also the result of a dialog that has not been closed yet, so this shows that the
    // pick was not accepted.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    model->setData(model->index(0, 1), "short");
    m_messages.clear();
    dialog.viewdevice(model->index(0, 1));
    QVERIFY(m_messages.isEmpty());
    model->setData(model->index(0, 1), code);
    dialog.viewdevice(model->index(0, 1));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.pickedKey(), code);
    QCOMPARE(QDeviceList::PadNumber(12, 6), QStringLiteral("000012"));
    // The width is a minimum: 12 is padded to six digits, but the seven digits of 1234567 are not
    // cut.
    QCOMPARE(QDeviceList::PadNumber(1234567, 6), QStringLiteral("1234567"));
}

// Picks a device of a zone that is not on display and expects the window to switch to that zone
// with the device selected.
void TestDesignerSearch::findShowsTheDeviceOnItsZone()
{
    CWindowFixture fixture;
    MainWindow *window = fixture.open();
    CProject *project = CGlobal::instance()->m_listProjects.first();
    // Zone C, the first child of the folder that follows zone A under the project.
    QTreeWidgetItem *zoneC = window->projectTree()->topLevelItem(0)->child(1)->child(0);
    auto *zone = static_cast<CZone *>(CItemView::fromTreeItem(zoneC));
    auto *device = new CDevice;
    device->m_nControllerId = 1;
    device->m_strDeviceNumber = "0000120107";
    device->m_strDeviceTypeName = "07-Smoke";
    device->m_nX = 50;
    device->m_nY = 60;
    device->m_pItemView = zone;
    zone->m_hashDevices.insert(device->deviceKey(), device);
    project->registerDevice(device);

    // The operator double-clicks the only row.
    QTimer::singleShot(0, [] {
        // This runs inside the event loop of the modal dialog. The timer has to be set before
        // actionSlotDeviceFind(), which does not return until the dialog is closed.
        auto *search = qobject_cast<QDeviceList *>(QApplication::activeModalWidget());
        QVERIFY(search);
        search->resultView()->setCurrentIndex(search->resultModel()->index(0, 1));
        search->viewdevice(search->resultModel()->index(0, 1));
    });
    window->actionSlotDeviceFind();
    QCOMPARE(window->currentTreeItem(), zoneC);
    QCOMPARE(window->canvas()->m_pCurrentTreeItem, zoneC);
    QVERIFY(device->m_pGraphicsItem);
    QVERIFY(device->m_pGraphicsItem->isSelected());
    QCOMPARE(device->m_pGraphicsItem->scene(), window->currentScene());
}

// Covers two ways to find nothing: leaving the dialog without a pick, which changes nothing and
// says nothing, and searching with no project open, which gives a message.
void TestDesignerSearch::findWithoutProjectOrPick()
{
    CWindowFixture fixture;
    MainWindow *window = fixture.open();
    QTimer::singleShot(0, [] {
        if (auto *search = qobject_cast<QDeviceList *>(QApplication::activeModalWidget()))
            search->reject();
    });
    window->actionSlotDeviceFind();
    QVERIFY(fixture.m_messages.isEmpty());
    QVERIFY(!window->currentTreeItem());
    window->actionSlotProjectClose();
    // Drops whatever closing the project reported, so that only the message of the search is
    // compared.
    fixture.m_messages.clear();
    window->actionSlotDeviceFind();
    QCOMPARE(fixture.m_messages, QStringList{"没有建立工程!"});
}

void TestDesignerSearch::missingDevicesAreListedAndDeletedOnRequest_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("delete") << "pushButton" << true;
    QTest::newRow("cancel") << "pushButton_2" << false;
}

// Puts a missing and an existing device on zone A, opens the check dialog and presses the button
// named by the data row.
void TestDesignerSearch::missingDevicesAreListedAndDeletedOnRequest()
{
    QFETCH(QString, button);
    QFETCH(bool, deleted);
    CWindowFixture fixture;
    MainWindow *window = fixture.open();
    CProject *project = CGlobal::instance()->m_listProjects.first();
    QTreeWidgetItem *zoneNode = window->projectTree()->topLevelItem(0)->child(0);
    auto *zone = static_cast<CZone *>(CItemView::fromTreeItem(zoneNode));
    for (const char *code : {"gone", "kept"}) {
        auto *device = new CDevice;
        device->m_nControllerId = 1;
        device->m_strDeviceNumber = code;
        // Only "gone" is marked as missing, so the dialog must list one row and "kept" must
        // survive either button.
        device->m_bExist = QByteArray(code) == "kept";
        device->m_pItemView = zone;
        zone->m_hashDevices.insert(device->deviceKey(), device);
        project->registerDevice(device);
    }
    window->treeClicked(zoneNode, 0);
    // Reset after the set-up, so that the final check sees only what the dialog changed.
    CGlobal::instance()->m_bModified = false;
    // Starts at -1 so that a dialog that never opened cannot pass for one with no rows.
    int rows = -1;
    // rows can be captured by reference because slotDeviceNoExsit() blocks until the dialog has
    // closed, while the variable is still alive.
    QTimer::singleShot(0, [&rows, button] {
        auto *check = qobject_cast<CDialogCheck *>(QApplication::activeModalWidget());
        QVERIFY(check);
        rows = check->tableWidget->rowCount();
        QCOMPARE(check->tableWidget->item(0, 2)->text(), QStringLiteral("gone"));
        check->findChild<QPushButton *>(button)->click();
    });
    window->slotDeviceNoExsit();
    QCOMPARE(rows, 1);
    // The zone finds the device under controller id plus number, "1gone"; the project table uses
    // the number alone. A deletion has to clear both.
    QCOMPARE(zone->m_hashDevices.contains("1gone"), !deleted);
    QCOMPARE(project->m_hashAllDevices.contains("gone"), !deleted);
    QVERIFY(zone->m_hashDevices.contains("1kept"));
    QCOMPARE(CGlobal::instance()->m_bModified, deleted);
    QCOMPARE(window->currentTreeItem(), zoneNode);
}

// Pressing OK on an empty field gives a message and leaves the dialog unaccepted; after a code is
// typed, OK accepts it.
void TestDesignerSearch::findDialogTakesElevenDigits()
{
    CDialogFind dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("查找设备"));
    dialog.pushButtonOk->click();
    QCOMPARE(m_messages, QStringList{"请输入要查询的设备编码"});
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QTest::keyClicks(dialog.lineEdit, "12a3456789012345");
    // Of the 16 keys the letter is dropped, and the remaining 15 digits are cut to the first 11.
    QCOMPARE(dialog.lineEdit->text(), QStringLiteral("12345678901"));
    dialog.pushButtonOk->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

// Supplies main() with a QApplication, which the widgets here need. The moc output is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestDesignerSearch)
#include "tst_designer_search.moc"
