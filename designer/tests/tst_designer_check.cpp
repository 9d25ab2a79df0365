/*
 * Exercises the check that compares the placed devices with the project's database: the worker
 * thread, the dialog that lists what it found, and the main window that joins the two. The helpers
 * fill a small SQLite file, put devices into a zone and run the thread to its end, and the tests
 * then read the m_bExist flags and the number of deviceNoExist signals. State passes between test
 * and thread through CGlobal's project list and the default database connection, so both are set
 * before the thread starts and are taken down again in cleanup(). The last test sends the signal
 * through a real window and answers the modal list from a timer.
 */
#include "CCheckThread.h"
#include "CDevice.h"
#include "CDialogCheck.h"
#include "CGlobal.h"
#include "CItemView.h"
#include "CProject.h"
#include "CProjectWidget.h"
#include "CWindowFixture.h"
#include "CZone.h"
#include "ProjectDatabase.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// Rows of the two tables the check asks: (controller, loop, one-code) in
// DeviceInfo and (controller, key) in RepeaterInfo.
bool fillDatabase(const QString &path, bool withTables)
{
    // This gives a readable database that lacks both tables, which is a different case from having
    // no file.
    if (!withTables)
        return executeOnDatabase(path, {"create table Other (a int)"});
    // "if not exists" and the named columns let the same statements run on the copied application
    // database in the last test, whatever further columns its tables have.
    return executeOnDatabase(path, {"create table if not exists DeviceInfo (ControllerID int, LoopId int, DevOneCode int)",
                                    "create table if not exists RepeaterInfo (ControllerID int, KeyNo int)",
                                    "insert into DeviceInfo (ControllerID, LoopId, DevOneCode) values (1, 2, 5), (1, 3, 6)",
                                    "insert into RepeaterInfo (ControllerID, KeyNo) values (1, 7)"});
}

// Puts a new device into the zone's hash and, when the zone has a project, registers it there too.
// Call it after the zone was added to its project. The fields are filled before deviceKey() is
// asked, because the key is built from them: controller 1 with code 0001010001 is looked up later
// as 10001010001.
CDevice *place(CZone *zone, const char *code, int controller, int loop, int oneCode, int controllerType = 240)
{
    auto *device = new CDevice;
    device->m_strDeviceNumber = QString::fromLatin1(code);
    device->m_nControllerId = controller;
    device->m_nLoopNumber = loop;
    device->m_nOneCode = oneCode;
    device->m_nControllerType = controllerType;
    device->m_pItemView = zone;
    zone->m_hashDevices.insert(device->deviceKey(), device);
    if (zone->m_pProject)
        zone->m_pProject->registerDevice(device);
    return device;
}

// Runs the check to its end, flags cleared back on this thread included.
int runCheck()
{
    // Returns the number of deviceNoExist signals, or -1 on a time-out, which matches neither 0
    // nor 1 and so fails the comparison in the caller. Both spies exist before start(), so a quick
    // thread cannot finish unnoticed.
    CCheckThread thread;
    QSignalSpy missing(&thread, &CCheckThread::deviceNoExist);
    QSignalSpy finished(&thread, &QThread::finished);
    thread.start();
    if (!finished.wait(5000))
        return -1;
    // Work the thread has queued for this thread is delivered here; without it the m_bExist flags
    // could be read too early.
    QCoreApplication::processEvents();
    return missing.count();
}

} // namespace

class TestDesignerCheck : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void devicesMissingFromTheDatabaseLoseTheirFlag_data();
    void devicesMissingFromTheDatabaseLoseTheirFlag();
    void unanswerableDatabaseMarksNothing_data();
    void unanswerableDatabaseMarksNothing();
    void dialogFormAndChoice_data();
    void dialogFormAndChoice();
    void checkFeedsTheListThatDeletes();

private:
    // One folder serves the whole run, so what a row writes stays there until init() removes it.
    QTemporaryDir m_folder;
    QString m_database;
};

// Runs before each data row. A database left by the row before would give doubled inserts, and
// would turn the "file missing" row into one that finds a file.
void TestDesignerCheck::init()
{
    m_database = m_folder.filePath(QStringLiteral("ZynFireSystem.db"));
    QFile::remove(m_database);
}

// The global list holds addresses of projects on a test's stack, so it is emptied before the next
// row. The test's own QSqlDatabase is out of scope by now, as removeDatabase() requires of
// connections it drops.
void TestDesignerCheck::cleanup()
{
    CGlobal::instance()->m_listProjects.clear();
    if (QSqlDatabase::contains(QLatin1String(QSqlDatabase::defaultConnection)))
        QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
}

void TestDesignerCheck::devicesMissingFromTheDatabaseLoseTheirFlag_data()
{
    QTest::addColumn<int>("controller");
    QTest::addColumn<int>("loop");
    QTest::addColumn<int>("oneCode");
    QTest::addColumn<int>("controllerType");
    QTest::addColumn<bool>("found");
    QTest::newRow("in DeviceInfo") << 1 << 2 << 5 << 240 << true;
    // One-code 6 does exist for controller 1, but on loop 3, so the loop must be part of the
    // match.
    QTest::newRow("one-code on another loop") << 1 << 2 << 6 << 240 << false;
    QTest::newRow("another controller") << 2 << 2 << 5 << 240 << false;
    // DeviceInfo has no loop 9. The match comes from RepeaterInfo by controller 1 and key 7, where
    // the loop plays no part.
    QTest::newRow("a repeater's key") << 1 << 9 << 7 << 240 << true;
    QTest::newRow("nowhere") << 1 << 1 << 1 << 240 << false;
    // The numbers are in neither table; the controller type alone keeps the flag.
    QTest::newRow("free text") << 99 << 99 << 99 << kTextControllerType << true;
}

void TestDesignerCheck::devicesMissingFromTheDatabaseLoseTheirFlag()
{
    QFETCH(int, controller);
    QFETCH(int, loop);
    QFETCH(int, oneCode);
    QFETCH(int, controllerType);
    QFETCH(bool, found);
    QVERIFY(fillDatabase(m_database, true));
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    database.setDatabaseName(m_database);
    QVERIFY(database.open());

    CProject project(3);
    auto *zone = new CZone(QStringLiteral("Hall"));
    project.addZone(zone);
    CDevice *present = place(zone, "present", 1, 2, 5);
    // In the first row both devices carry 1, 2, 5 and differ only in their codes.
    CDevice *probed = place(zone, "probed", controller, loop, oneCode, controllerType);
    CGlobal::instance()->m_listProjects = {&project};

    // One missing device gives one signal; the present device beside it adds none.
    QCOMPARE(runCheck(), found ? 0 : 1);
    QCOMPARE(probed->m_bExist, found);
    QVERIFY(present->m_bExist);
    // The thread's own connection is gone; the default one stays usable here.
    QCOMPARE(QSqlDatabase::connectionNames(), QStringList{QLatin1String(QSqlDatabase::defaultConnection)});
    QSqlQuery query;
    QVERIFY(query.exec(QStringLiteral("select count(*) from DeviceInfo")) && query.next());
    database.close();
    project.deleteItems();
}

// setUp 0 adds no connection, 1 names a file that is not there, and 2 names a file without the two
// tables.
void TestDesignerCheck::unanswerableDatabaseMarksNothing_data()
{
    QTest::addColumn<int>("setUp");
    QTest::newRow("no default connection") << 0;
    QTest::newRow("file missing") << 1;
    QTest::newRow("tables missing") << 2;
}

void TestDesignerCheck::unanswerableDatabaseMarksNothing()
{
    QFETCH(int, setUp);
    if (setUp == 2)
        QVERIFY(fillDatabase(m_database, false));
    if (setUp > 0) {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        database.setDatabaseName(m_database);
        // SQLite creates a missing file when it opens one for writing; the read-only option makes
        // the open fail instead, so "file missing" stays true.
        database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    }
    CProject project(3);
    auto *zone = new CZone(QStringLiteral("Hall"));
    project.addZone(zone);
    // These are the numbers of the "nowhere" row above, so a database able to answer would clear
    // this flag.
    CDevice *device = place(zone, "d", 1, 1, 1);
    CGlobal::instance()->m_listProjects = {&project};
    // A check that cannot ask must not offer every device for deletion.
    QCOMPARE(runCheck(), 0);
    QVERIFY(device->m_bExist);
    project.deleteItems();
}

// The first column holds object names, which findChild() uses to pick the button.
void TestDesignerCheck::dialogFormAndChoice_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("deleteChosen");
    QTest::newRow("删除") << "pushButton" << true;
    QTest::newRow("取消") << "pushButton_2" << false;
}

void TestDesignerCheck::dialogFormAndChoice()
{
    QFETCH(QString, button);
    QFETCH(bool, deleteChosen);
    CDialogCheck dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("不存在设备列表"));
    QStringList headers;
    for (int column = 0; column < dialog.tableWidget->columnCount(); ++column)
        headers << dialog.tableWidget->horizontalHeaderItem(column)->text();
    QCOMPARE(headers, QStringList({"控制器号", "一次码", "设备编码", "设备类型", "回路号", "分区号", "描述"}));
    QVERIFY(!dialog.deleteChosen());
    CDevice device;
    device.m_nControllerId = 3;
    device.m_nOneCode = 17;
    device.m_strDeviceNumber = QStringLiteral("0003010017");
    device.m_strDeviceTypeName = QStringLiteral("07-Smoke");
    device.m_nLoopNumber = 1;
    device.m_nZoneNo = 12;
    device.m_strMark = QStringLiteral("Hall");
    dialog.addDevice(&device);
    QStringList cells;
    for (int column = 0; column < 7; ++column)
        cells << dialog.tableWidget->item(0, column)->text();
    // The cells follow the header order checked above. Column 2 is the device code, which the last
    // test reads from the list.
    QCOMPARE(cells, QStringList({"3", "17", "0003010017", "07-Smoke", "1", "12", "Hall"}));
    dialog.findChild<QPushButton *>(button)->click();
    // Both buttons accept the dialog, so a caller must ask deleteChosen() and cannot go by the
    // result code.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.deleteChosen(), deleteChosen);
}

void TestDesignerCheck::checkFeedsTheListThatDeletes()
{
    CWindowFixture fixture;
    const QString database = fixture.projectDir() + "/ZynFireSystem.db";
    QVERIFY(QFile::copy(QStringLiteral(ZYN_APP_DIR "/ZynFireSystem.db"), database));
    // A copy takes over the permissions of its source; if that is read-only, the inserts below
    // would fail.
    QVERIFY(QFile::setPermissions(database, QFile::ReadOwner | QFile::WriteOwner));
    QVERIFY(fillDatabase(database, true));
    MainWindow *window = fixture.open();
    CProject *project = CGlobal::instance()->m_listProjects.first();
    QTreeWidgetItem *zoneNode = window->projectTree()->topLevelItem(0)->child(0);
    auto *zone = static_cast<CZone *>(CItemView::fromTreeItem(zoneNode));
    // 1, 2, 5 is a row of DeviceInfo and 1, 1, 1 is not, so just the second device should be
    // listed and deleted.
    place(zone, "0001020005", 1, 2, 5);
    place(zone, "0001010001", 1, 1, 1);
    window->treeClicked(zoneNode, 0);

    QStringList listed;
    // Runs inside the event loop of the modal list: it notes the code of each row and then presses
    // the delete button, which lets the window's slot go on.
    auto answer = [&listed] {
        auto *check = qobject_cast<CDialogCheck *>(QApplication::activeModalWidget());
        QVERIFY(check);
        for (int row = 0; row < check->tableWidget->rowCount(); ++row)
            listed << check->tableWidget->item(row, 2)->text();
        check->pushButton->click();
    };
    CCheckThread thread;
    // The answer is queued before the list opens, so it comes once the list runs.
    QObject::connect(&thread, &CCheckThread::deviceNoExist, window, [answer] { QTimer::singleShot(0, answer); });
    // Slots run in the order they were connected, so this must stay the second connection. Were
    // the list opened first, it would block before the timer was set and nobody would answer it.
    QObject::connect(&thread, &CCheckThread::deviceNoExist, window, &MainWindow::slotDeviceNoExsit);
    QSignalSpy finished(&thread, &QThread::finished);
    thread.start();
    QVERIFY(finished.wait(5000));
    // The thread can finish before the list has been answered, so the result is polled for.
    QTRY_COMPARE(listed, QStringList{"0001010001"});
    // The zone's hash uses the controller number followed by the code, while the project's hash is
    // asked for the bare code.
    QVERIFY(!zone->m_hashDevices.contains("10001010001"));
    QVERIFY(!project->m_hashAllDevices.contains("0001010001"));
    QVERIFY(zone->m_hashDevices.contains("10001020005"));
    QVERIFY(CGlobal::instance()->m_bModified);
}

QTEST_MAIN(TestDesignerCheck)
#include "tst_designer_check.moc"
