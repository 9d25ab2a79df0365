/*
 * Builds small layouts out of projects, folders, zones and device records and checks that the
 * lists, lookup tables, tree nodes and scenes that refer to the same item stay in step. Each test
 * starts with a fresh project installed in the global project list, and zones or folders created
 * without an explicit project are expected to end up tied to that one. Adding, merging and
 * removing therefore touch several containers at once, and the tests look at them together.
 * Removal detaches items without freeing them, so much of the closing code in the tests is about
 * who deletes what. User names come from settings, which a temporary directory stands in for.
 */
#include "CDevice.h"
#include "CFakeLayoutShell.h"
#include "CGlobal.h"
#include "CProject.h"
#include "CZone.h"
#include "Folder.h"

#include "CRecordingMessageSink.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QSettings>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

namespace {

// The two key fields are set together because `deviceKey()` joins them: controller 3 and number
// "010203" give "3010203". The other fields keep their constructor defaults, and the caller owns
// the record.
CDevice *newDevice(int controller, const QString &number, int controllerType = 250)
{
    auto *device = new CDevice;
    device->m_nControllerId = controller;
    device->m_strDeviceNumber = number;
    device->m_nControllerType = controllerType;
    return device;
}

// A record as the reader leaves it: entered in the zone's and the project's tables.
CDevice *placeStored(CZone *zone, int controller, const QString &number)
{
    CDevice *device = newDevice(controller, number);
    device->m_pItemView = zone;
    device->m_pProject = zone->m_pProject;
    // The two tables use different keys. Controller 1 with number "000001" is filed as "1000001"
    // in the zone but as "000001" in the project, so one number under two controllers would share
    // a single project entry. Controller entries are not made here, which lets a merge test see
    // them appear.
    zone->m_hashDevices.insert(device->deviceKey(), device);
    if (zone->m_pProject)
        zone->m_pProject->m_hashAllDevices.insert(number, device);
    return device;
}

// Reads direct children from top to bottom; the content of a folder needs a second call on the
// folder's own node.
QStringList childNames(QTreeWidgetItem *node)
{
    QStringList names;
    for (int index = 0; index < node->childCount(); ++index)
        names.append(node->child(index)->text(0));
    return names;
}

// An invalid value leaves the whole group removed, which is how a test asks for "no users stored".
// The old group goes first so that nothing from an earlier test survives.
void writeUsers(const QVariant &value)
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "ZYN", "ZynFireServer");
    settings.remove("LoginInfo");
    if (value.isValid())
        settings.setValue("LoginInfo/Users", value);
    settings.sync();
}

} // namespace

// Qt Test runs `initTestCase` once, then `init` and `cleanup` around each test function and each
// data row, so no row sees the project of another.
class TestDesignerModel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void deviceDefaultsAndClone();
    void treeNodesCarryTheirItems();
    void usersFromServerSettings();
    void ownerRule_data();
    void ownerRule();
    void buildTreeRestoresFileOrder();
    void zoneDeviceKeysReplaceEqualKeys();
    void projectSymbolRemovalResetsPosition();
    void childSymbolPlacement_data();
    void childSymbolPlacement();
    void deletedZoneLeavesItsFolder();
    void deletedFolderReleasesItsDevices();
    void mergeRefusesExistingTopLevelZone();
    void mergedZonesRegisterTheirDevices();

private:
    // Lives as long as the test object, so the redirected settings stay usable through the last
    // test.
    QTemporaryDir m_settingsDir;
    CProject *m_pProject = nullptr;
};

void TestDesignerModel::initTestCase()
{
    // The path applies to QSettings objects created afterwards, so it has to be set before `init`
    // makes the first one. It takes effect where native settings are files, as on Linux.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
}

void TestDesignerModel::init()
{
    // Must come before the project is constructed, because the constructor reads the user list.
    writeUsers(QVariant());
    m_pProject = new CProject(3);
    // An uncommon size, so that a zone which takes its width from the project can be recognised by
    // the 800.
    m_pProject->m_nProjectWidth = 800;
    m_pProject->m_nProjectHeight = 600;
    CGlobal::instance()->m_listProjects = {m_pProject};
    // Lowered here so that a test finding it raised knows its own calls did it.
    CGlobal::instance()->m_bModified = false;
}

// Empties the global list first so that it does not hold a deleted project. Deleting the project
// also deletes the zones and folders still listed in it, so a test must take its local objects out
// of those lists before it returns.
void TestDesignerModel::cleanup()
{
    CGlobal::instance()->m_listProjects.clear();
    delete m_pProject;
}

void TestDesignerModel::deviceDefaultsAndClone()
{
    CDevice device;
    QCOMPARE(device.m_nWidth, 16);
    QCOMPARE(device.m_nHeight, 16);
    // Black, so a new label reads on a light plan.
    QCOMPARE(device.m_nTextColor, 0x000000);
    QVERIFY(device.m_bExist);
    QCOMPARE(device.m_nX + device.m_nControllerId + device.m_nImageId + device.m_nZoneNo, 0);

    // The original gets a symbol so that the clone can be seen to drop it: two records must not
    // steer one graphics item. The project link, font, position and existence flag are copied.
    QGraphicsRectItem shown;
    device.m_pGraphicsItem = &shown;
    device.m_pProject = m_pProject;
    device.m_nControllerId = 3;
    device.m_strDeviceNumber = "010203";
    device.m_strFont = "Arial,9";
    device.m_nX = 100;
    device.m_bExist = false;
    QScopedPointer<CDevice> copy(device.clone());
    QVERIFY(!copy->m_pGraphicsItem);
    QCOMPARE(copy->m_pProject, m_pProject);
    QCOMPARE(copy->m_strFont, device.m_strFont);
    QCOMPARE(copy->m_nX, 100);
    QVERIFY(!copy->m_bExist);
    QCOMPARE(copy->deviceKey(), QStringLiteral("3010203"));
}

void TestDesignerModel::treeNodesCarryTheirItems()
{
    m_pProject->m_strName = "Site";
    m_pProject->makeTreeItem();
    Folder folder("F");
    folder.makeTreeItem();
    CZone zone("Z");
    zone.makeTreeItem();

    QCOMPARE(CItemView::fromTreeItem(m_pProject->m_pTreeItem), m_pProject);
    QCOMPARE(CItemView::fromTreeItem(folder.m_pTreeItem), &folder);
    QCOMPARE(CItemView::fromTreeItem(zone.m_pTreeItem), &zone);
    QCOMPARE(m_pProject->m_pTreeItem->text(0), QStringLiteral("Site"));
    // Qt's item flags added up: 41 is enabled (32), accepts drops (8) and selectable (1). The
    // folder's 37 is enabled (32), draggable (4) and selectable (1).
    QCOMPARE(int(m_pProject->m_pTreeItem->flags()), 41);
    QCOMPARE(int(folder.m_pTreeItem->flags()), 37);
    QCOMPARE(CItemView::kindOfTreeItem(folder.m_pTreeItem), 2);
    // A zone node stores a 0 in this slot while a folder node stores nothing, so validity of the
    // value matters as well as its number.
    QCOMPARE(zone.m_pTreeItem->data(2, Qt::UserRole), QVariant(0));
    QVERIFY(!folder.m_pTreeItem->data(2, Qt::UserRole).isValid());
    QVERIFY(!zone.m_pScene);
    QCOMPARE(folder.m_pDevice->m_nDeviceTypeId, 1002);
    QCOMPARE(zone.m_pDevice->m_nDeviceTypeId, 1003);

    // The node outlives its zone here. Looking the zone up through it must give null instead of a
    // dangling pointer, and the node is left for the caller to delete.
    auto *gone = new CZone("gone");
    gone->makeTreeItem();
    QTreeWidgetItem *orphanNode = gone->m_pTreeItem;
    delete gone;
    QVERIFY(!CItemView::fromTreeItem(orphanNode));
    delete orphanNode;

    // Renaming changes the item alone; the node keeps the text written when `makeTreeItem` ran.
    zone.setName("B1");
    QCOMPARE(zone.name(), QStringLiteral("B1"));
    QCOMPARE(zone.m_pTreeItem->text(0), QStringLiteral("Z"));
    // These nodes were not put into a tree widget, so no widget will delete them.
    delete folder.m_pTreeItem;
    delete zone.m_pTreeItem;
}

void TestDesignerModel::usersFromServerSettings()
{
    // Splits into seven pieces. The empty one, "SuperVisor" and "admin_super" drop out, the match
    // on "super" ignoring case and position, while the repeated "bob" stays: four names in stored
    // order.
    writeUsers("alice||bob|SuperVisor|admin_super|carol|bob");
    CProject project(3);
    QCOMPARE(project.m_listUsers, (QStringList{"alice", "bob", "carol", "bob"}));
    writeUsers(QVariant());
    CProject empty(3);
    QVERIFY(empty.m_listUsers.isEmpty());
}

void TestDesignerModel::ownerRule_data()
{
    QTest::addColumn<bool>("displayByUser");
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<QColor>("color");
    // An invalid colour in a row means that the node has no foreground brush at all. "dave"
    // appears twice to show that an unknown owner is marked only while display by user is on.
    QTest::newRow("listed") << true << "bob" << QString::fromUtf8("所属用户[bob]") << QColor(Qt::green);
    QTest::newRow("unknown") << true << "dave" << QString::fromUtf8("所属用户[dave]不存在！") << QColor(Qt::red);
    QTest::newRow("no owner") << true << "" << QString::fromUtf8("用户名以super开始的超级用户可监视所有分区！") << QColor();
    QTest::newRow("display off") << false << "dave" << QString() << QColor();
}

void TestDesignerModel::ownerRule()
{
    QFETCH(bool, displayByUser);
    QFETCH(QString, owner);
    QFETCH(QString, toolTip);
    QFETCH(QColor, color);
    // Replaces what the constructor read, so the rows do not depend on stored settings.
    m_pProject->m_listUsers = QStringList{"alice", "bob"};
    m_pProject->m_bDisplayByUser = displayByUser;
    for (CItemView *item : QList<CItemView *>{new CZone("Z"), new Folder("F")}) {
        // The owner must be set before `makeTreeItem`, which writes the tool tip and colour from
        // it.
        item->m_strUserName = owner;
        item->makeTreeItem();
        QCOMPARE(item->m_pTreeItem->toolTip(0), toolTip);
        const QBrush brush = item->m_pTreeItem->foreground(0);
        // An unset brush still reports black as its colour, so its style is checked first and
        // mapped to the invalid colour used in the rows.
        QCOMPARE(brush.style() == Qt::NoBrush ? QColor() : brush.color(), color);
        delete item->m_pTreeItem;
        delete item;
    }
}

void TestDesignerModel::buildTreeRestoresFileOrder()
{
    QTreeWidget tree;
    auto *a = new CZone("A");
    auto *b = new CZone("B");
    auto *f = new Folder("F");
    auto *g = new Folder("G");
    auto *inner = new CZone("F1");
    // A zone inside a folder appears in the folder's items and in the project's `m_listZones`, but
    // not in the project's `m_listItems`, which holds top-level zones.
    f->m_listItems.append(inner);
    // The index counts zones and folders together. From A, B, placing F at 1 gives A, F, B, and
    // placing G at 3 gives A, F, B, G.
    f->m_nTreeIndex = 1;
    g->m_nTreeIndex = 3;
    m_pProject->m_listItems = {a, b};
    m_pProject->m_listZones = {a, b, inner};
    m_pProject->m_listFolders = {f, g};
    QCOMPARE(m_pProject->topLevelItems(), (QList<CItemView *>{a, f, b, g}));

    m_pProject->m_pTreeWidget = &tree;
    m_pProject->makeTreeItem();
    m_pProject->buildTree();
    QCOMPARE(tree.topLevelItemCount(), 1);
    QCOMPARE(childNames(m_pProject->m_pTreeItem), (QStringList{"A", "F", "B", "G"}));
    QCOMPARE(childNames(f->m_pTreeItem), QStringList{"F1"});
    // The zone had no width of its own set here and takes the project's.
    QCOMPARE(inner->m_nWidth, 800);
    QVERIFY(m_pProject->m_pTreeItem->isExpanded());
    QCOMPARE(m_pProject->topLevelItems(), (QList<CItemView *>{a, f, b, g}));
    // The local tree would delete any node still in it. Taking the root out keeps the nodes alive
    // past the tree, and the widget pointer is cleared because the project outlives it too.
    tree.takeTopLevelItem(0);
    m_pProject->m_pTreeWidget = nullptr;
}

void TestDesignerModel::zoneDeviceKeysReplaceEqualKeys()
{
    CZone zone("Z");
    // Kept as a plain pointer because replacement does not delete the old record; the test frees
    // it at the end.
    CDevice *first = newDevice(3, "010203");
    zone.addDevice(first);
    QCOMPARE(zone.m_hashDevices.value("3010203"), first);
    QCOMPARE(m_pProject->m_hashAllDevices.value("010203"), first);
    QCOMPARE(first->m_pItemView, &zone);
    QVERIFY(m_pProject->m_mapControllers.contains("3"));
    QVERIFY(CGlobal::instance()->m_bModified);

    // The same controller and number give the same key in both tables, so this record takes the
    // place of the first. The controller map is keyed by id and stays at one entry.
    QScopedPointer<CDevice> second(newDevice(3, "010203"));
    zone.addDevice(second.data());
    QCOMPARE(zone.m_hashDevices.size(), 1);
    QCOMPARE(zone.m_hashDevices.value("3010203"), second.data());
    QCOMPARE(m_pProject->m_hashAllDevices.value("010203"), second.data());
    QCOMPARE(m_pProject->m_mapControllers.size(), 1);

    // Both tables must be empty afterwards: the replaced record must not come back. The removed
    // record still belongs to the caller.
    zone.removeDevice(second.data());
    QVERIFY(zone.m_hashDevices.isEmpty());
    QVERIFY(m_pProject->m_hashAllDevices.isEmpty());
    delete first;
}

void TestDesignerModel::projectSymbolRemovalResetsPosition()
{
    CFakeLayoutShell shell;
    CZone zone("Z");
    // Starts away from the origin so that the reset to 0, 0 on removal can be seen.
    zone.m_pDevice->m_nX = 120;
    zone.m_pDevice->m_nY = 80;
    // A page files the symbols of its children by name, unlike a zone, which files devices by key.
    m_pProject->m_hashDevices.insert("Z", zone.m_pDevice);
    m_pProject->buildScene(nullptr);
    QVERIFY(zone.m_pDevice->m_pGraphicsItem);
    QCOMPARE(zone.m_pDevice->m_pGraphicsItem->scene(), m_pProject->m_pScene);

    m_pProject->removeDevice(zone.m_pDevice);
    QCOMPARE(zone.m_pDevice->m_nX, 0);
    QCOMPARE(zone.m_pDevice->m_nY, 0);
    QVERIFY(!m_pProject->m_hashDevices.contains("Z"));
    // Removal takes the graphics item out of the scene without deleting it, so the test has to.
    QVERIFY(!zone.m_pDevice->m_pGraphicsItem->scene());
    delete zone.m_pDevice->m_pGraphicsItem;
}

void TestDesignerModel::childSymbolPlacement_data()
{
    QTest::addColumn<bool>("onFolder");
    QTest::newRow("project page") << false;
    QTest::newRow("folder page") << true;
}

void TestDesignerModel::childSymbolPlacement()
{
    QFETCH(bool, onFolder);
    Folder folder("F");
    CItemView *page = onFolder ? static_cast<CItemView *>(&folder) : m_pProject;
    CZone zone("Z");
    QGraphicsRectItem symbol(-10, -6, 20, 12);
    // Without a pen the bounding rectangle is exactly 20 by 12; a pen width would enlarge it and
    // the size taken over by the record.
    symbol.setPen(Qt::NoPen);
    symbol.setPos(100.7, 50.2);
    CDevice *record = zone.m_pDevice;
    record->m_pGraphicsItem = &symbol;

    page->addDevice(record);
    QCOMPARE(page->m_hashDevices.value("Z"), record);
    // The position is cut to whole numbers, not rounded: 100.7 becomes 100 and 50.2 becomes 50.
    // The size comes from the symbol.
    QCOMPARE(QRect(record->m_nX, record->m_nY, record->m_nWidth, record->m_nHeight), QRect(100, 50, 20, 12));
    QCOMPARE(record->m_pItemView, page);
    QCOMPARE(record->m_pProject, m_pProject);
    QVERIFY(CGlobal::instance()->m_bModified);

    page->removeDevice(record);
    QVERIFY(page->m_hashDevices.isEmpty());
    QCOMPARE(QPoint(record->m_nX, record->m_nY), QPoint(0, 0));
    // The symbol is a local destroyed before the zone, so the record must let go of it first.
    record->m_pGraphicsItem = nullptr;
}

void TestDesignerModel::deletedZoneLeavesItsFolder()
{
    auto *folder = new Folder("F");
    // The project's node comes first so that `addItem` has a parent for the folder's node, which
    // it makes itself.
    m_pProject->makeTreeItem();
    m_pProject->addItem(folder);
    auto *zone = new CZone("Z");
    folder->addItem(zone);
    zone->m_pDevice->m_nX = 50;
    zone->m_pDevice->m_nY = 50;
    folder->m_hashDevices.insert("Z", zone->m_pDevice);
    placeStored(zone, 1, "000001");
    QCOMPARE(folder->m_pTreeItem->childCount(), 1);

    // Detaches the zone from its folder, the folder's symbols, the project's zone list, the device
    // table and the tree. Node, devices and zone remain allocated and are deleted below, devices
    // before the zone whose table lists them.
    zone->removeFromProject();
    QVERIFY(!folder->m_listItems.contains(zone));
    QVERIFY(!folder->m_hashDevices.contains("Z"));
    QVERIFY(!m_pProject->m_listZones.contains(zone));
    QVERIFY(!m_pProject->m_hashAllDevices.contains("000001"));
    QCOMPARE(folder->m_pTreeItem->childCount(), 0);
    delete zone->m_pTreeItem;
    qDeleteAll(zone->m_hashDevices);
    delete zone;
}

void TestDesignerModel::deletedFolderReleasesItsDevices()
{
    auto *folder = new Folder("F");
    m_pProject->makeTreeItem();
    m_pProject->addItem(folder);
    folder->m_pDevice->m_nX = 40;
    folder->m_pDevice->m_nY = 40;
    m_pProject->m_hashDevices.insert("F", folder->m_pDevice);
    QList<CZone *> zones{new CZone("Z1"), new CZone("Z2")};
    for (CZone *zone : zones) {
        folder->addItem(zone);
        // Comes after `addItem`, since the project table is filled only if the zone knows its
        // project. The zone's name serves as the device number, giving two distinct entries.
        placeStored(zone, 2, zone->name());
    }
    QCOMPARE(m_pProject->m_hashAllDevices.size(), 2);

    // Works through the contained zones as well, so their devices and list entries leave the
    // project along with the folder.
    folder->removeFromProject();
    QVERIFY(m_pProject->m_hashAllDevices.isEmpty());
    QVERIFY(m_pProject->m_listZones.isEmpty());
    QVERIFY(m_pProject->m_listFolders.isEmpty());
    QVERIFY(!m_pProject->m_hashDevices.contains("F"));
    QCOMPARE(m_pProject->m_pTreeItem->childCount(), 0);
    delete folder->m_pTreeItem;
    for (CZone *zone : zones) {
        qDeleteAll(zone->m_hashDevices);
        delete zone;
    }
    delete folder;
}

void TestDesignerModel::mergeRefusesExistingTopLevelZone()
{
    CRecordingMessageSink sink;
    auto *existing = new CZone("A");
    m_pProject->m_listItems.append(existing);
    m_pProject->m_listZones.append(existing);
    auto *folder = new Folder("F");
    auto *inner = new CZone("B");
    // "B" exists only inside the folder, which sets up the case below where the same name is
    // accepted at the top level.
    folder->m_listItems.append(inner);
    m_pProject->m_listFolders.append(folder);

    CProject other(0);
    CZone same("A");
    same.m_pProject = &other;
    // A refused zone stays with its own project, and the target's lists do not change.
    QVERIFY(!m_pProject->addZone(&same));
    QCOMPARE(sink.texts(), QStringList{QString::fromUtf8("分区A已经存在，请更改分区名称！")});
    QCOMPARE(sink.messages().first().title, QString::fromUtf8("提示"));
    QCOMPARE(same.m_pProject, &other);
    QCOMPARE(m_pProject->m_listZones.size(), 1);

    CZone innerName("B");
    QVERIFY(m_pProject->addZone(&innerName));
    Folder sameFolder("F");
    QVERIFY(!m_pProject->addFolder(&sameFolder));
    QCOMPARE(sink.texts().last(), QString::fromUtf8("文件夹F已经存在，请更改文件夹名称！"));
    QVERIFY(!m_pProject->addZone(nullptr));
    // This zone is a local, so it must leave both lists before `cleanup` deletes the project and
    // everything still listed in it.
    m_pProject->m_listItems.removeAll(&innerName);
    m_pProject->m_listZones.removeAll(&innerName);
    // The zones and the folder still listed go with the project.
}

void TestDesignerModel::mergedZonesRegisterTheirDevices()
{
    CProject other(0);
    // Appended last so that `removeLastProject` takes this entry out again at the end, before the
    // local project is gone.
    CGlobal::instance()->m_listProjects.append(&other);
    auto *zone = new CZone("M");
    zone->m_pProject = &other;
    CDevice *device = placeStored(zone, 7, "070001");
    auto *folder = new Folder("MF");
    auto *inner = new CZone("MF1");
    inner->m_pProject = &other;
    folder->m_listItems.append(inner);
    CDevice *innerDevice = placeStored(inner, 8, "080001");

    // The devices are known only to the other project's tables so far; the merge must enter them
    // here, repoint their project and add their controllers.
    QVERIFY(m_pProject->addZone(zone));
    QVERIFY(m_pProject->addFolder(folder));
    QCOMPARE(m_pProject->m_hashAllDevices.value("070001"), device);
    QCOMPARE(m_pProject->m_hashAllDevices.value("080001"), innerDevice);
    QCOMPARE(device->m_pProject, m_pProject);
    QCOMPARE(innerDevice->m_pProject, m_pProject);
    QVERIFY(m_pProject->m_mapControllers.contains("7"));
    // The controller entry takes its type from the device, here the helper's default of 250.
    QCOMPARE(m_pProject->m_mapControllers.value("8")->nControllerType, 250);
    QCOMPARE(m_pProject->m_listZones, (QList<CZone *>{zone, inner}));
    QVERIFY(CGlobal::instance()->removeLastProject());
    // What the project took in goes with it.
}

QTEST_MAIN(TestDesignerModel)
#include "tst_designer_model.moc"
