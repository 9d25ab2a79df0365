/*
 * Checks the designer's main window and the device numbers it derives, using a complete small
 * project made of a project file, a layout, a type catalogue and a database. init() writes these
 * files and points the CGlobal singleton at their folder; a test may then alter them before
 * openWindow() builds the window and waits for its start-up load. The palette offers the
 * database's devices that the project has not placed yet, narrowed by the filters, so many tests
 * compare its codes with rows of the database. As CGlobal, the message handler and the default
 * database connection outlive a window, init() and cleanup() reset them around every test.
 */
#include "CDevice.h"
#include "CDeviceCode.h"
#include "CDeviceContainer.h"
#include "CDeviceList.h"
#include "CGlobal.h"
#include "CMessageSink.h"
#include "CMyApplication.h"
#include "CProject.h"
#include "CProjectWidget.h"
#include "CTestFiles.h"
#include "ProjectDatabase.h"
#include "DeviceNumberRows.h"
#include "MainWindow.h"

#include <QAction>
#include <QComboBox>
#include <QGraphicsScene>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

namespace {

// Returns the success of the statements, which init() checks. Controllers 1 to 4 have the types
// 240, 250, 234 and 77, the last of them unknown to the designer, so that each way of building a
// code has its own controller.
bool makeDatabase(const QString &path)
{
    // Row 4 of controller 1 is the device that kLayout has already placed, under a newer
    // description. The row of controller 2 with panelNo 7 and type 1 belongs to the direct-control
    // panel. The last column, IsOnline, decides about the grey entries.
    return executeOnDatabase(path, {
        "create table ControllerInfo (controllerId int, controllertype int, controllerName text, Description text)",
        "create table DeviceInfo (ControllerID int, LoopId int, DevOneCode int, DeviceType int, DeviceTypeName text,"
        " DevProperty int, ZoneNo text, Description text, DeviceNumber text, panelNo int, type int,"
        " ZoneLocalNo int, KeyNo int, IsOnline int)",
        "create table ZoneInfo (ZoneNo text, Description text, controllerId int)",
        "create table PanelInfo (paneltype text, panelname text, ControllerID int, panelNo int)",
        "create table RepeaterInfo (KeyNo int, Description text, Number text, panelNo int, ControllerID int)",
        "insert into ControllerInfo values (1, 240, 'Main', 'first'), (2, 250, 'East', 'second'),"
        " (3, 234, 'West', 'third'), (4, 77, 'Odd', 'unknown type')",
        "insert into ZoneInfo values ('000012', 'Hall', 1), ('000013', 'Stairs', 2)",
        "insert into PanelInfo values ('6', '1', 1, 1), ('6', '1', 2, 1), ('6', '1', 3, 1), ('6', '1', 4, 1),"
        " ('11', '7', 2, 7)",
        "insert into DeviceInfo values"
        " (1, 1, 1, 7, '0', 0, '000012', 'online', '', 0, 0, 1, 0, 1),"
        " (1, 1, 2, 7, '0', 0, '000012', 'offline', '', 0, 0, 2, 0, 0),"
        " (1, 1, 3, 7, '0', 0, '000000', 'zone zero', '', 0, 0, 3, 0, 1),"
        " (1, 1, 4, 7, '0', 0, '000012', 'fresh wording', '', 0, 0, 4, 0, 1),"
        " (2, 1, 1, 9, '0', 0, '000013', 'vex', '', 0, 0, 1, 0, 0),"
        " (2, 7, 8, 9, '0', 0, '000013', 'direct', '', 7, 1, 2, 0, 0),"
        " (3, 1, 5, 2, '0', 0, '000000', 'ks', '000000001', 0, 0, 0, 0, 1),"
        " (4, 1, 6, 3, '0', 0, '000012', 'odd', '0401006', 0, 0, 0, 0, 1)"});
}

// Places one device, 0000120407: zone 000012, number 04 in the zone, type 07. Its mark and its
// type name "07-" are deliberately out of date, so that a test can see the load replace them from
// the database and the catalogue.
const QByteArray kLayout =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root>\n"
    "<project name=\"Site\" width=\"1024\" height=\"768\" backpic=\"\" backcolor=\"255\" bIsDisplaybyUser=\"0\">\n"
    "<zone name=\"A\" type=\"3\" backcolor=\"0\" description=\"\" picpath=\"\" height=\"768\" left=\"10\" top=\"10\" "
    "width=\"1024\" username=\"\">\n"
    "<device controllerid=\"1\" devicenumber=\"0000120407\" deviceTypeid=\"7\" devicetypename=\"07-\" devprop=\"0\" "
    "height=\"16\" imageid=\"0\" left=\"40\" loopnumber=\"1\" mark=\"old wording\" onecode=\"4\" top=\"30\" width=\"16\" "
    "zonenumber=\"12\" hideico=\"0\" controllertype=\"240\" type=\"0\"/>\n"
    "</zone>\n</project>\n</Root>\n";

// The type ids 1, 3 and 7 leave gaps, so a position in the type filter is not a type id. MaxZone
// has to arrive in CGlobal as 500.
const QByteArray kSysSet = "<Root><OrvxFireController><DeviceType><Type id=\"1\" name=\"Heat\" picture=\"1\"/>"
                           "<Type id=\"3\" name=\"Button\" picture=\"3\"/><Type id=\"7\" name=\"Smoke\" picture=\"7\"/>"
                           "</DeviceType></OrvxFireController>"
                           "<ShareSetting><SysSettings MaxZone=\"500\"/></ShareSetting></Root>";

// Sorted, so that comparisons do not depend on the order in the palette; expected lists have to be
// written in sorted order too.
QStringList paletteCodes(const CDeviceList *palette)
{
    QStringList codes;
    for (int index = 0; index < palette->topLevelItemCount(); ++index)
        codes.append(palette->topLevelItem(index)->text(CDeviceList::Code));
    codes.sort();
    return codes;
}

// Debug messages logged while a recorder is installed, by category.
QStringList g_traces;

// qInstallMessageHandler() takes a plain function pointer that cannot capture anything, hence the
// global list. Messages other than debug ones are dropped while this handler is installed.
void recordTrace(QtMsgType type, const QMessageLogContext &context, const QString &)
{
    if (type == QtDebugMsg)
        g_traces.append(QString::fromLatin1(context.category ? context.category : "default"));
}

// Refreshes the palette through every controller and loop a person can
// choose, and clicks the project's page in the tree.
void browsePaletteAndTree(MainWindow *window)
{
    // Key presses change the filters the way a person does. Home selects the first entry and each
    // Down the next, and count() is read again on every pass.
    for (QComboBox *filter : {window->controllerFilter(), window->loopFilter()}) {
        for (int index = 0; index < filter->count(); ++index)
            QTest::keyClick(filter, index == 0 ? Qt::Key_Home : Qt::Key_Down);
    }
    QTreeWidget *tree = window->projectTree();
    // Item views receive mouse events on their viewport, and visualItemRect() is given in its
    // coordinates.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                      tree->visualItemRect(tree->topLevelItem(0)).center());
}

} // namespace

class TestDesignerMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void deviceCodes_data();
    void deviceCodes();
    void siteDeviceNumbers_data();
    void siteDeviceNumbers();
    void startStateBeforeAnyProject();
    void toolBarsHoldTheirActions();
    void projectLoadsTreeFiltersAndPalette();
    void paletteRowsPerController_data();
    void paletteRowsPerController();
    void typeFilterListsNamedTypes_data();
    void typeFilterListsNamedTypes();
    void treeClickShowsThePageAndCanvasFollows();
    void placingAndRefreshing();
    void closeEmptiesEverything();
    void refreshesTraceOnlyWhenAskedTo();
    void unreadableDatabaseGivesEmptyPaletteAndMessage();
    void noDatabaseGivesEmptyPalette();
    void exitNamesTheProjectFolderInLastProject();
    void directControlPanelOfVexProjects();

private:
    // The caller owns the window; the tests hold it in a QScopedPointer so that it is deleted even
    // when a check returns early.
    MainWindow *openWindow();

    // Created by init() and deleted by cleanup(), so it is valid during a test and dangling
    // between two tests.
    QTemporaryDir *m_pFolder = nullptr;
    QStringList m_messages;
};

void TestDesignerMainWindow::init()
{
    m_pFolder = new QTemporaryDir;
    const QString dir = m_pFolder->path();
    QVERIFY(CTestFiles::write(dir + "/Site.prj", "Site,NZynOrvxCfg_V1.0"));
    QVERIFY(CTestFiles::write(dir + "/config.xml", kLayout));
    QVERIFY(CTestFiles::write(dir + "/SysSet.xml", kSysSet));
    QVERIFY(makeDatabase(dir + "/ZynFireSystem.db"));
    CGlobal *global = CGlobal::instance();
    // The start-up load takes the project folder from here, so this has to be set before a window
    // is built.
    global->m_strProjectDir = dir;
    global->m_listProjects.clear();
    m_messages.clear();
    // Records the text without the title. The answer 0 means yes, which lets the question on
    // leaving go through.
    CMessageSink::setHandler([this](const CMessageSink::Message &message) {
        m_messages.append(message.text);
        return 0;
    });
}

void TestDesignerMainWindow::cleanup()
{
    CMessageSink::resetHandler();
    // Dropped before the folder is deleted, so that the next test does not meet a connection to
    // this test's database file.
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    delete m_pFolder;
}

MainWindow *TestDesignerMainWindow::openWindow()
{
    // A load that has run is recognised by the title, which stays "MainWindow" until a project is
    // open. After two seconds without it there is just a warning, and the test goes on to its own
    // comparisons.
    auto *window = new MainWindow;
    // The start-up load runs once the event loop does.
    if (!QTest::qWaitFor([window] { return window->windowTitle() != QLatin1String("MainWindow"); }, 2000))
        qWarning("the start-up load did not run");
    return window;
}

void TestDesignerMainWindow::deviceCodes_data()
{
    QTest::addColumn<int>("controllerType");
    QTest::addColumn<QString>("deviceCode");
    QTest::addColumn<QString>("zoneCode");
    QTest::addColumn<bool>("skipped");
    // Zone 000012, zone-local number 04 and type 07 give 0000120407; the zone code is the same
    // without the type.
    QTest::newRow("240") << 240 << "0000120407" << "00001204" << false;
    // As for 240, but number and type take three digits each: 000012, 004, 007.
    QTest::newRow("250") << 250 << "000012004007" << "000012004" << false;
    // Controller 01, loop 03 and device 005 followed by 00; the zone plays no part, and both codes
    // are the same.
    QTest::newRow("234") << 234 << "010300500" << "010300500" << false;
    // Number based: second and seventh columns; skipped on the default code.
    QTest::newRow("number based") << 230 << "00000000312" << "5007" << true;
    // The zone code is DevOneCode 5 followed by the type as three digits, 007.
    QTest::newRow("other") << 77 << "00000007" << "5007" << false;
}

void TestDesignerMainWindow::deviceCodes()
{
    QFETCH(int, controllerType);
    QFETCH(QString, deviceCode);
    QFETCH(QString, zoneCode);
    QFETCH(bool, skipped);
    // Columns in the configuration tool's order: ControllerID, LoopId, ...
    QSqlRecord row;
    // The order matters as well as the names, because the number based code reads columns by
    // position: LoopId 3 and ZoneNo 12 form the end of 00000000312.
    const QList<std::pair<const char *, QVariant>> columns = {
        {"ControllerID", 1}, {"LoopId", 3}, {"DevOneCode", 5}, {"DeviceType", 7}, {"DeviceTypeName", "0"},
        {"DevProperty", 0}, {"ZoneNo", "000012"}, {"DeviceNumber", "000000"}, {"ZoneLocalNo", 4}};
    for (const auto &column : columns) {
        row.append(QSqlField(QLatin1String(column.first), column.second.type()));
        row.setValue(QLatin1String(column.first), column.second);
    }
    QCOMPARE(CDeviceCode::deviceCode(row, controllerType), deviceCode);
    QCOMPARE(CDeviceCode::zoneCode(row, controllerType), zoneCode);
    QCOMPARE(CDeviceCode::skipped(row, controllerType), skipped);
}

// The number a placed device gets is the code its controller reports, for
// the rows the server's decoders are tested with.
void TestDesignerMainWindow::siteDeviceNumbers_data()
{
    QTest::addColumn<int>("controllerType");
    QTest::addColumn<QString>("zoneNo");
    QTest::addColumn<int>("zoneLocal");
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<QString>("number");
    for (const DeviceNumberRow &row : deviceNumberRows())
        QTest::newRow(row.name) << row.series << row.zoneNo << row.zoneLocal << row.deviceType << row.number;
}

void TestDesignerMainWindow::siteDeviceNumbers()
{
    QFETCH(int, controllerType);
    QFETCH(QString, zoneNo);
    QFETCH(int, zoneLocal);
    QFETCH(int, deviceType);
    QFETCH(QString, number);
    // Three columns are enough here, since the numbers of these rows are built from zone,
    // zone-local number and type.
    QSqlRecord row;
    const QList<std::pair<const char *, QVariant>> columns = {
        {"ZoneNo", zoneNo}, {"ZoneLocalNo", zoneLocal}, {"DeviceType", deviceType}};
    for (const auto &column : columns) {
        row.append(QSqlField(QLatin1String(column.first), column.second.type()));
        row.setValue(QLatin1String(column.first), column.second);
    }
    QCOMPARE(CDeviceCode::deviceCode(row, controllerType), number);
    QVERIFY(!CDeviceCode::skipped(row, controllerType));
}

void TestDesignerMainWindow::startStateBeforeAnyProject()
{
    // A folder without a project file: nothing loads.
    QTemporaryDir empty;
    CGlobal::instance()->m_strProjectDir = empty.path();
    MainWindow window;
    // The start-up load is queued for the event loop. Without this call the checks would pass
    // simply because it had not run yet.
    QCoreApplication::processEvents();
    QCOMPARE(window.windowTitle(), QStringLiteral("MainWindow"));
    QVERIFY(!window.action("actionUndo")->isEnabled());
    QVERIFY(!window.action("actionRedo")->isEnabled());
    QCOMPARE(window.canvas()->scene(), window.placeholderScene());
    QCOMPARE(window.placeholderScene()->backgroundBrush().color(), QColor(0, 0, 255));
    QCOMPARE(window.palette()->topLevelItemCount(), 0);
    // QCOMPARE needs both sides to have the same type, hence the cast to the base class.
    QCOMPARE(CLayoutShell::current(), static_cast<CLayoutShell *>(&window));
    QCOMPARE(theMainWindow, &window);
    // An id that belongs to no loaded controller gives 0.
    QCOMPARE(MainWindow::controllerTypeOf(12345), 0);
}

void TestDesignerMainWindow::toolBarsHoldTheirActions()
{
    QTemporaryDir empty;
    CGlobal::instance()->m_strProjectDir = empty.path();
    MainWindow window;
    // Collects the object names of the actions on every tool bar, so the checks do not depend on
    // which bar holds an action.
    QStringList placed;
    for (QToolBar *bar : window.findChildren<QToolBar *>()) {
        for (QAction *action : bar->actions())
            placed.append(action->objectName());
    }
    QVERIFY(!placed.contains("actionProjectNew"));
    QVERIFY(!placed.contains("actionAddLine"));
    QVERIFY(placed.contains("actionZoneZIN"));
    QVERIFY(!window.action("actionAbout")->isVisible());
    QVERIFY(!window.action("actionAddFolder")->isVisible());
    QCOMPARE(window.action("actionUndo")->shortcut(), QKeySequence("Ctrl+Z"));
    QStringList buttons;
    for (QToolButton *button : window.findChildren<QToolButton *>()) {
        // The whole button opens its menu, not only its arrow.
        if (button->menu() && button->popupMode() == QToolButton::InstantPopup)
            buttons.append(button->text());
    }
    buttons.sort();
    QCOMPARE(buttons, (QStringList{"工程管理", "设备图标大小"}));
    // A null pixmap would mean that the picture is missing from the resources or cannot be
    // decoded.
    QVERIFY(!QPixmap(":/editicon/res/zoom_in.png").isNull());
    QVERIFY(!QPixmap(":/editicon/res/zoom_out.png").isNull());
}

void TestDesignerMainWindow::projectLoadsTreeFiltersAndPalette()
{
    QScopedPointer<MainWindow> window(openWindow());
    QCOMPARE(window->windowTitle(), QStringLiteral("ZynLumo Graphic Designer"));
    // Loading fills the tree but shows no page; the canvas keeps the placeholder until a tree node
    // is clicked.
    QCOMPARE(window->canvas()->scene(), window->placeholderScene());
    QCOMPARE(window->projectTree()->topLevelItemCount(), 1);
    QCOMPARE(window->projectTree()->topLevelItem(0)->childCount(), 1);
    QCOMPARE(window->controllerFilter()->count(), 4);
    // The entries carry the controller id as their data: index 1 is controller 2, whose type is
    // 250.
    QCOMPARE(window->controllerFilter()->itemData(1).toInt(), 2);
    QCOMPARE(MainWindow::controllerTypeOf(2), 250);
    QCOMPARE(window->loopFilter()->itemText(0), QStringLiteral("全部回路"));
    // The entry for all loops plus loop 1, the one loop in which controller 1 has devices.
    QCOMPARE(window->loopFilter()->count(), 2);
    // The zone number is kept as an integer, so "000012" becomes 12.
    QCOMPARE(window->zoneFilter()->itemData(1).toInt(), 12);
    QVERIFY(window->statusBar()->currentMessage().endsWith(m_pFolder->path()));
    QCOMPARE(CGlobal::instance()->m_nMaxZone, 500);
    QVERIFY(m_messages.isEmpty());
}

void TestDesignerMainWindow::paletteRowsPerController_data()
{
    // This is the position in the controller filter, not the id: position 0 is controller 1.
    QTest::addColumn<int>("controller");
    QTest::addColumn<QStringList>("codes");
    // 240: zone 0 left out, the placed device absent; 250 three digits;
    // 234 listed although its number starts with zeros; unknown type: default code.
    QTest::newRow("240") << 0 << QStringList{"00001201", "00001202"};
    QTest::newRow("250") << 1 << QStringList{"000013001"};
    QTest::newRow("234") << 2 << QStringList{"030100500"};
    QTest::newRow("unknown type") << 3 << QStringList{"6003"};
}

void TestDesignerMainWindow::paletteRowsPerController()
{
    QFETCH(int, controller);
    QFETCH(QStringList, codes);
    // Has to be announced before the window loads, and the test fails if the warning does not
    // come. It appears for each row, since all controllers are read whichever one is chosen.
    QTest::ignoreMessage(QtWarningMsg, "controller 4 has the unknown controller type 77");
    QScopedPointer<MainWindow> window(openWindow());
    window->controllerFilter()->setCurrentIndex(controller);
    QCOMPARE(paletteCodes(window->palette()), codes);
}

void TestDesignerMainWindow::typeFilterListsNamedTypes_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QStringList>("codes");
    // The catalogue names types 1, 3 and 7; controller 1 also holds a device
    // of the unnamed type 2 (number 6) and a button (number 5).
    QTest::newRow("all") << "全部设备类型" << QStringList{"00001201", "00001202", "00001205", "00001206"};
    QTest::newRow("named type after a gap") << "03-Button" << QStringList{"00001205"};
    QTest::newRow("last named type") << "07-Smoke" << QStringList{"00001201", "00001202"};
    QTest::newRow("type without devices") << "01-Heat" << QStringList{};
}

void TestDesignerMainWindow::typeFilterListsNamedTypes()
{
    QFETCH(QString, entry);
    QFETCH(QStringList, codes);
    // Added before the window opens, so that the load finds them. With zone 000012 and the
    // zone-local numbers 5 and 6 they appear as 00001205 and 00001206.
    QVERIFY(executeOnDatabase(m_pFolder->path() + "/ZynFireSystem.db",
                              {"insert into DeviceInfo values"
                               " (1, 1, 5, 3, '0', 0, '000012', 'button', '', 0, 0, 5, 0, 1),"
                               " (1, 1, 6, 2, '0', 0, '000012', 'unnamed type', '', 0, 0, 6, 0, 1)"}));
    QScopedPointer<MainWindow> window(openWindow());
    QComboBox *types = window->typeFilter();
    QStringList entries;
    for (int index = 0; index < types->count(); ++index)
        entries.append(types->itemText(index));
    // Type 2 has a device but no name in the catalogue, so it gets no entry; its device can be
    // seen under the entry for all types.
    QCOMPARE(entries, (QStringList{"全部设备类型", "01-Heat", "03-Button", "07-Smoke"}));

    // Chosen by text because positions and ids differ: type 3 is at position 2 and type 7 at
    // position 3.
    types->setCurrentIndex(types->findText(entry));
    QCOMPARE(types->currentText(), entry);
    QCOMPARE(paletteCodes(window->palette()), codes);
}

void TestDesignerMainWindow::treeClickShowsThePageAndCanvasFollows()
{
    QScopedPointer<MainWindow> window(openWindow());
    CProject *project = CGlobal::instance()->m_listProjects.first();
    // The placed device took the database's wording.
    CDevice *placed = project->m_hashAllDevices.value("0000120407");
    QVERIFY(placed);
    QCOMPARE(placed->m_strMark, QStringLiteral("fresh wording"));
    QCOMPARE(placed->m_strDeviceTypeName, QStringLiteral("07-Smoke"));

    QTreeWidgetItem *zoneNode = window->projectTree()->topLevelItem(0)->child(0);
    window->treeClicked(zoneNode, 0);
    QCOMPARE(window->currentTreeItem(), zoneNode);
    QCOMPARE(window->canvas()->m_pCurrentTreeItem, zoneNode);
    QVERIFY(window->canvas()->scene() != window->placeholderScene());
    QCOMPARE(window->canvas()->scene(), window->currentScene());
    // A null item must leave the chosen page as it is.
    window->treeClicked(nullptr, 0);
    QCOMPARE(window->currentTreeItem(), zoneNode);
}

void TestDesignerMainWindow::placingAndRefreshing()
{
    QScopedPointer<MainWindow> window(openWindow());
    // Device 01 of zone 000012 with type 07, built as 0000120107.
    QVERIFY(window->paletteRecord("0000120107"));
    CDevice *taken = window->takePaletteRecord();
    QVERIFY(taken);
    const QString code = taken->m_strDeviceNumber;
    CProject *project = CGlobal::instance()->m_listProjects.first();
    // A device in this hash counts as placed, so the refresh leaves it out and one of the two
    // palette entries remains.
    project->m_hashAllDevices.insert(code, taken);
    window->refreshPalette();
    QCOMPARE(window->palette()->topLevelItemCount(), 1);
    QVERIFY(!window->paletteRecord(code));
    // Taken out of the hash before it is deleted, or the refresh below would meet a dangling
    // pointer. The palette then lists the device again from the database.
    project->m_hashAllDevices.remove(code);
    delete taken;
    window->refreshPalette();
    QCOMPARE(window->palette()->topLevelItemCount(), 2);
    // Offline devices of the zone-based families are shown grey.
    CDevice *offline = window->paletteRecord("0000120207");
    QVERIFY(offline);
    for (int index = 0; index < window->palette()->topLevelItemCount(); ++index) {
        QTreeWidgetItem *entry = window->palette()->topLevelItem(index);
        const bool grey = entry->foreground(0).color() == QColor(Qt::gray);
        // Comparing the two conditions checks both directions: the offline device is grey, and the
        // online one is not.
        QCOMPARE(grey, entry->text(CDeviceList::Description) == QLatin1String("offline"));
    }
}

void TestDesignerMainWindow::closeEmptiesEverything()
{
    QScopedPointer<MainWindow> window(openWindow());
    window->actionSlotProjectClose();
    QVERIFY(CGlobal::instance()->m_listProjects.isEmpty());
    QCOMPARE(window->projectTree()->topLevelItemCount(), 0);
    QCOMPARE(window->palette()->topLevelItemCount(), 0);
    QCOMPARE(window->controllerFilter()->count(), 0);
    QCOMPARE(window->canvas()->scene(), window->placeholderScene());
    // Controller 1 had the type 240 while the project was open; closing must forget the types too.
    QCOMPARE(MainWindow::controllerTypeOf(1), 0);
}

void TestDesignerMainWindow::refreshesTraceOnlyWhenAskedTo()
{
    QTest::ignoreMessage(QtWarningMsg, "controller 4 has the unknown controller type 77");
    QScopedPointer<MainWindow> window(openWindow());
    // The tree needs to be laid out on screen for the mouse click to hit its node.
    window->show();
    g_traces.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordTrace);
    // Without rules the designer's traces are there, all in its own category.
    browsePaletteAndTree(window.data());
    const QStringList traced = g_traces;
    // With the rules the programs start with, a refresh traces nothing.
    QLoggingCategory::setFilterRules(CMyApplication::logRules());
    g_traces.clear();
    browsePaletteAndTree(window.data());
    const QStringList tracedByProgram = g_traces;
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);

    // The checks come after the filter rules and the message handler are restored. A failing check
    // returns at once and would otherwise leave the recorder installed for the following tests.
    QVERIFY(!traced.isEmpty());
    // filter() keeps the entries containing the category name, so the lists are equal just when no
    // trace came from another category.
    QCOMPARE(traced.filter(QStringLiteral("zyn.designer")), traced);
    QCOMPARE(tracedByProgram, QStringList());
}

void TestDesignerMainWindow::unreadableDatabaseGivesEmptyPaletteAndMessage()
{
    // Replaces the database that init() made. The failure costs the palette and the filters, but
    // the project tree still loads from the layout.
    QVERIFY(CTestFiles::write(m_pFolder->filePath("ZynFireSystem.db"), "this is no database"));
    QScopedPointer<MainWindow> window(openWindow());
    QCOMPARE(window->palette()->topLevelItemCount(), 0);
    QCOMPARE(window->controllerFilter()->count(), 0);
    QCOMPARE(window->projectTree()->topLevelItemCount(), 1);
    QCOMPARE(m_messages, QStringList{QStringLiteral("外部数据库导入失败！")});
}

void TestDesignerMainWindow::noDatabaseGivesEmptyPalette()
{
    // Here the file is absent rather than unreadable; the project opens without devices to offer.
    QVERIFY(QFile::remove(m_pFolder->filePath("ZynFireSystem.db")));
    QScopedPointer<MainWindow> window(openWindow());
    QCOMPARE(window->palette()->topLevelItemCount(), 0);
    QCOMPARE(window->controllerFilter()->count(), 0);
    QCOMPARE(window->projectTree()->topLevelItemCount(), 1);
}

void TestDesignerMainWindow::exitNamesTheProjectFolderInLastProject()
{
    QScopedPointer<MainWindow> window(openWindow());
    QTemporaryDir application;
    CGlobal *global = CGlobal::instance();
    const QString realApplication = global->m_strApplicationDir;
    // The window writes lastProject.prj into the application folder, so a temporary one stands in
    // for the real folder.
    global->m_strApplicationDir = application.path();
    // The first answer (yes) confirms leaving; nothing was changed, so no
    // save question follows.
    window->show();
    const bool closed = window->close();
    // Put back before the first check, because a failing check leaves the function and the
    // singleton would keep a path that no longer exists.
    global->m_strApplicationDir = realApplication;
    QVERIFY(closed);
    QCOMPARE(m_messages, QStringList{QStringLiteral("是否退出系统?")});
    QCOMPARE(CTestFiles::read(application.filePath("lastProject.prj")), m_pFolder->path().toUtf8());
}

void TestDesignerMainWindow::directControlPanelOfVexProjects()
{
    // Overwrites the tag before the window opens; the family of the project, and with it the
    // title, follows from this file.
    QVERIFY(CTestFiles::write(m_pFolder->filePath("Site.prj"), "Site,NZynVexCfg_V1.0"));
    QScopedPointer<MainWindow> window(openWindow());
    QCOMPARE(window->windowTitle(), QStringLiteral("Malvo图形组态工具"));
    window->controllerFilter()->setCurrentIndex(1);
    // The panel's device 000013002 is missing here, as it is listed under the panel's own entry
    // and not among the loop devices.
    QCOMPARE(paletteCodes(window->palette()), QStringList{"000013001"});
    const int last = window->loopFilter()->count() - 1;
    QCOMPARE(window->loopFilter()->itemText(last), QStringLiteral("直控盘"));
    // A type is chosen first, so that the check after switching to the panel can show the type
    // filter going back to its first entry.
    window->typeFilter()->setCurrentIndex(1);
    window->loopFilter()->setCurrentIndex(last);
    QCOMPARE(window->typeFilter()->currentIndex(), 0);
    QCOMPARE(paletteCodes(window->palette()), QStringList{"000013002"});
    // Offline, but a direct-control panel device of the Vex family stays black.
    QVERIFY(window->palette()->topLevelItem(0)->foreground(0).color() != QColor(Qt::gray));
}

QTEST_MAIN(TestDesignerMainWindow)
#include "tst_designer_mainwindow.moc"
