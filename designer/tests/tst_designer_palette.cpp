/*
 * Follows a device from the palette list to a zone: entries are kept sorted, dragged as a payload
 * that names the device, and removed once the drag ends as a move. The last test joins these steps
 * by sending real drag events to a view whose shell answers from a real palette. The number in the
 * payload is the link, since the receiving side uses it to find the full record in the list.
 */
#include "CDevice.h"
#include "CDeviceList.h"
#include "CDragPayload.h"
#include "CFakeLayoutShell.h"
#include "CProject.h"
#include "CWidgetDevices.h"
#include "CZone.h"

#include <QComboBox>
#include <QMimeData>
#include <QTreeWidget>
#include <QtTest>

namespace {

// The mark is built from the number, so a record can be recognised wherever it turns up. Lists are
// handed these records and the tests do not free them afterwards.
CDevice *device(const QString &number, int controller)
{
    auto *record = new CDevice;
    record->m_strDeviceNumber = number;
    record->m_nControllerId = controller;
    record->m_nControllerType = 240;
    record->m_strMark = "at " + number;
    return record;
}

// A main window whose palette is the real list.
class CPaletteShell : public CFakeLayoutShell
{
public:
    // Looks up by number and leaves the entry in place; `takePaletteRecord` removes the current
    // entry and hands the record over.
    CDevice *paletteRecord(const QString &deviceNumber) override { return m_palette.deviceList()->record(deviceNumber); }
    CDevice *takePaletteRecord() override { return m_palette.deviceList()->takeCurrentRecord(); }

    CWidgetDevices m_palette;
};

} // namespace

class TestDesignerPalette : public QObject
{
    Q_OBJECT
private slots:
    void panelHasItsFiltersAndList();
    void listIsSortedByCode();
    void dragCarriesTheCurrentDevice();
    void aMoveTakesTheEntryOtherEndsKeepIt_data();
    void aMoveTakesTheEntryOtherEndsKeepIt();
    void takeCurrentRecord();
    void dropFromThePaletteOnAZone();
};

void TestDesignerPalette::panelHasItsFiltersAndList()
{
    CWidgetDevices panel;
    QCOMPARE(panel.controllerCombo()->objectName(), QStringLiteral("comboBoxControler"));
    QCOMPARE(panel.zoneCombo()->objectName(), QStringLiteral("comboBoxZone"));
    QCOMPARE(panel.loopCombo()->objectName(), QStringLiteral("comboBoxLoop"));
    QCOMPARE(panel.typeCombo()->objectName(), QStringLiteral("comboBoxType"));
    QCOMPARE(panel.deviceList()->headerItem()->text(5), QString::fromUtf8("回路号/盘号"));
    // Eight columns make index 7 the last one, the column in which the sorting test expects the
    // mark.
    QCOMPARE(panel.deviceList()->columnCount(), 8);
}

void TestDesignerPalette::listIsSortedByCode()
{
    CDeviceList list;
    // Added out of order on purpose; the list must come out as 0101, 0102, 0103.
    for (const char *number : {"0103", "0101", "0102"})
        list.addDevice(device(number, 1), QIcon());
    QCOMPARE(list.topLevelItem(0)->text(0), QStringLiteral("0101"));
    QCOMPARE(list.topLevelItem(2)->text(0), QStringLiteral("0103"));
    QCOMPARE(list.topLevelItem(0)->text(7), QStringLiteral("at 0101"));
}

void TestDesignerPalette::dragCarriesTheCurrentDevice()
{
    CDeviceList list;
    // With no current entry there is nothing to drag, and the result is null.
    QVERIFY(!list.currentDragData());
    list.addDevice(device("0101", 1), QIcon());
    list.addDevice(device("0102", 1), QIcon());
    list.setCurrentItem(list.topLevelItem(1));
    QScopedPointer<QMimeData> data(list.currentDragData());
    QString number;
    QVERIFY(CDragPayload::readPalette(data.data(), &number));
    QCOMPARE(number, QStringLiteral("0102"));
}

void TestDesignerPalette::aMoveTakesTheEntryOtherEndsKeepIt_data()
{
    QTest::addColumn<int>("action");
    // The number of entries left also tells whether the dragged one survived: 2 means "0101" is
    // still there, 1 means it went.
    QTest::addColumn<int>("left");
    QTest::newRow("move") << int(Qt::MoveAction) << 1;
    QTest::newRow("no drop") << int(Qt::IgnoreAction) << 2;
    QTest::newRow("copy") << int(Qt::CopyAction) << 2;
}

void TestDesignerPalette::aMoveTakesTheEntryOtherEndsKeepIt()
{
    QFETCH(int, action);
    QFETCH(int, left);
    CDeviceList list;
    list.addDevice(device("0101", 1), QIcon());
    list.addDevice(device("0102", 1), QIcon());
    // The entry is passed in explicitly and no current item is set, so the removal has to follow
    // the dragged entry and not the selection.
    list.dragEnded(list.topLevelItem(0), Qt::DropAction(action));
    QCOMPARE(list.topLevelItemCount(), left);
    QCOMPARE(list.record("0101") != nullptr, left == 2);
    QVERIFY(list.record("0102"));
}

void TestDesignerPalette::takeCurrentRecord()
{
    CDeviceList list;
    QVERIFY(!list.takeCurrentRecord());
    list.addDevice(device("0101", 1), QIcon());
    list.addDevice(device("0102", 1), QIcon());
    list.setCurrentItem(list.topLevelItem(1));
    // Taking removes the entry and passes ownership to the caller, hence the scoped pointer. On an
    // empty list the call gives null.
    QScopedPointer<CDevice> taken(list.takeCurrentRecord());
    QCOMPARE(taken->m_strDeviceNumber, QStringLiteral("0102"));
    QCOMPARE(list.topLevelItemCount(), 1);
}

void TestDesignerPalette::dropFromThePaletteOnAZone()
{
    CPaletteShell shell;
    shell.m_view.resize(400, 300);
    auto *project = new CProject(3);
    project->m_nProjectWidth = 300;
    project->m_nProjectHeight = 200;
    // Set before the zone is created, as the zone is not handed its project directly.
    CGlobal::instance()->m_listProjects = {project};
    auto *zone = new CZone("Z");
    project->m_listItems = {zone};
    project->m_listZones = {zone};
    project->makeTreeItem();
    project->buildTree();
    zone->buildScene(nullptr);
    CDeviceList *list = shell.m_palette.deviceList();
    list->addDevice(device("0101", 1), QIcon());
    list->setCurrentItem(list->topLevelItem(0));

    QScopedPointer<QMimeData> data(list->currentDragData());
    // Drop events carry view coordinates, so the scene point 50, 50 is converted after the view
    // has its size.
    const QPoint at = shell.m_view.mapFromScene(QPointF(50, 50));
    QDragEnterEvent enter(at, Qt::MoveAction, data.data(), Qt::LeftButton, Qt::NoModifier);
    // The enter event goes first, as in a real drag. `sendEvent` delivers at once, so the outcome
    // of the drop can be read on the next line.
    QCoreApplication::sendEvent(shell.m_view.viewport(), &enter);
    QDropEvent drop(at, Qt::MoveAction, data.data(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(shell.m_view.viewport(), &drop);
    QVERIFY(drop.isAccepted());
    // No real drag loop runs here, so the test reports the end itself, passing on the action the
    // drop settled on. A move empties the list.
    list->dragEnded(list->topLevelItem(0), drop.dropAction());

    QCOMPARE(list->topLevelItemCount(), 0);
    // Controller 1 followed by number "0101" gives the key "10101".
    CDevice *placed = zone->m_hashDevices.value("10101");
    QVERIFY(placed);
    // The mark shows that the zone received the palette's data and not just the dragged number.
    QCOMPARE(placed->m_strMark, QStringLiteral("at 0101"));
    CGlobal::instance()->m_listProjects.clear();
    // Frees the zone and its contents before the project itself, once the global list no longer
    // refers to it.
    project->deleteItems();
    delete project;
}

QTEST_MAIN(TestDesignerPalette)
#include "tst_designer_palette.moc"
