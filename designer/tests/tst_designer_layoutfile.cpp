// The layout file: fixture, new files and the sample read and written back.
#include "tst_designer_layoutfile.h"

// Qt Test calls this once before the first test. The folders are kept in the CGlobal singleton and
// init() does not set them again, so a test that changes them would affect those after it.
void TestDesignerLayoutFile::initTestCase()
{
    CGlobal *global = CGlobal::instance();
    global->m_strApplicationDir = m_app.path();
    global->m_strProjectDir = m_app.filePath("Projects/Site");
    QVERIFY(QDir().mkpath(global->m_strProjectDir));
    QVERIFY(CTestFiles::write(global->m_strProjectDir + "/a.png", "picture"));
}

// Runs before every test and every data row, since CGlobal outlives them. Both flags start as true
// on purpose: a test that finds them false afterwards knows that the read or write cleared them.
// Kind 3 and merge mode 0 are the defaults that tests override where needed.
void TestDesignerLayoutFile::init()
{
    CGlobal *global = CGlobal::instance();
    global->m_nProjectKind = 3;
    global->m_nMergeCodeMode = 0;
    global->m_nLastTextNo = 0;
    global->clearLoops();
    global->m_bModified = true;
    global->m_bNewProject = true;
}

// Runs even after a failed test. Projects left open would be written along with the next test's,
// and the test of an empty list needs none at all.
void TestDesignerLayoutFile::cleanup()
{
    closeProjects();
}

void TestDesignerLayoutFile::newProjectFile()
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    XMLProjectWriter writer;
    // A name outside ASCII shows that the writer encodes it as UTF-8.
    QVERIFY(writer.writeNewProject(&buffer, QString::fromUtf8("酒店")));
    QCOMPARE(buffer.data(), QByteArray(kHeader) + "<Root>\n    <project name=\"" + QString::fromUtf8("酒店").toUtf8()
                                + "\" width=\"1024\" height=\"768\" backpic=\"\"/>\n</Root>\n");

    XMLProject reader;
    readInto(buffer.data(), &reader);
    CProject *project = firstProject();
    QVERIFY(reader.m_bProjectFound);
    QCOMPARE(project->m_nProjectWidth, 1024);
    QCOMPARE(project->m_nProjectHeight, 768);
    QVERIFY(project->m_strPicPath.isEmpty());
    // No colour in the file: the page takes the canvas's colour, not black.
    QCOMPARE(project->m_backColor, QColor(0, 0, 255));
    QVERIFY(!project->m_bDisplayByUser);
    QVERIFY(project->m_listFolders.isEmpty() && project->m_listZones.isEmpty());
    // init() had set both flags, so reading a file is what clears them.
    QVERIFY(!CGlobal::instance()->m_bModified);
    QVERIFY(!CGlobal::instance()->m_bNewProject);
}

void TestDesignerLayoutFile::sampleReadsIntoTheModel()
{
    XMLProject reader;
    readInto(kSample, &reader);
    QCOMPARE(reader.errorLine(), 0);
    CProject *project = firstProject();
    QCOMPARE(project->m_strName, QStringLiteral("Site"));
    QCOMPARE(project->m_backColor, QColor(255, 0, 0));
    QVERIFY(project->m_bDisplayByUser);
    QCOMPARE(project->m_listFolders.size(), 2);
    // The tree index is the position among folders and zones together: the folders have 0 and 2
    // because zone "A" stands between them.
    QCOMPARE(project->m_listFolders.at(0)->m_nTreeIndex, 0);
    QCOMPARE(project->m_listFolders.at(1)->m_nTreeIndex, 2);
    QCOMPARE(project->m_listZones.size(), 2);

    Folder *folder = project->m_listFolders.first();
    QCOMPARE(folder->m_strUserName, QStringLiteral("bob"));
    QCOMPARE(folder->m_pDevice->m_nX, 100);
    QCOMPARE(folder->m_pDevice->m_nY, 50);
    // A placed folder or zone is listed on its parent's page under its name, and the entry is the
    // same object as its own m_pDevice, not a copy.
    QCOMPARE(project->m_hashDevices.value("F"), folder->m_pDevice);
    // A folder written as never placed is not on the overview page.
    QVERIFY(!project->m_hashDevices.contains("G"));

    CZone *inner = static_cast<CZone *>(folder->m_listItems.value(0));
    QCOMPARE(inner->name(), QStringLiteral("F1"));
    QCOMPARE(inner->m_strDescription, QStringLiteral("first floor"));
    QCOMPARE(inner->m_backColor, QColor(0, 0, 255));
    QCOMPARE(folder->m_hashDevices.value("F1"), inner->m_pDevice);
    QCOMPARE(inner->m_pDevice->m_pItemView, folder);
    CDevice *manual = inner->m_hashDevices.value("20201001");
    QVERIFY(manual);
    QCOMPARE(manual->m_strDeviceTypeName, QStringLiteral("012-Manual & \"call\""));
    QCOMPARE(manual->m_strMark, QStringLiteral("Hall <A>"));
    QCOMPARE(manual->m_strText, manual->m_strMark);
    QCOMPARE(manual->m_nX, 20);
    QCOMPARE(manual->m_pItemView, inner);
    QCOMPARE(manual->m_pProject, project);

    CZone *zone = project->m_listZones.value(1);
    // Only the zone at the top level is in m_listItems, although m_listZones has two entries.
    QCOMPARE(project->m_listItems, QList<CItemView *>{zone});
    QCOMPARE(zone->m_nWidth, 1024);
    QCOMPARE(zone->m_pDevice->m_nX, 300);
    QCOMPARE(zone->m_pDevice->m_nY, 150);
    QCOMPARE(project->m_hashDevices.value("A"), zone->m_pDevice);
    CDevice *smoke = zone->m_hashDevices.value("101010203");
    QVERIFY(smoke);
    QCOMPARE(smoke->m_nX, 100);
    QCOMPARE(smoke->m_nY, 50);
    QCOMPARE(smoke->m_nZoneNo, 1234567);
    QCOMPARE(smoke->m_nHideIco, 1);
    QCOMPARE(smoke->m_nDeviceTypeId, 7);
    QCOMPARE(smoke->m_nImageId, 5);
    // One device object is found under two keys: 101010203 in its zone and 01010203, without the
    // leading 1, in the hash of the whole project.
    QCOMPARE(project->m_hashAllDevices.value("01010203"), smoke);
    CDevice *text = zone->m_hashDevices.value("1000012");
    QCOMPARE(text->m_nTextColor, 0xffffff);
    QCOMPARE(text->m_strFont, QStringLiteral("Arial,9,-1,5,50,0,0,0,0,0"));
    // init() set this to 0; reading the text numbered 1000012 raised it to 12, so that later texts
    // can count on from there.
    QCOMPARE(CGlobal::instance()->m_nLastTextNo, 12);
    QVERIFY(reader.m_listMessages.isEmpty());
}

void TestDesignerLayoutFile::sampleWritesBackByteIdentical()
{
    XMLProject reader;
    readInto(kSample, &reader);
    // The node has to exist before buildTree() can fill it.
    firstProject()->makeTreeItem();
    firstProject()->buildTree();
    // Reading has cleared the flag, so it is set again to show that writing clears it too.
    CGlobal::instance()->m_bModified = true;
    const QByteArray written = writeOpenProjects();
    // Compared as strings so that a failure prints readable text instead of hex bytes.
    QCOMPARE(QString::fromUtf8(written), QString::fromUtf8(kSample));
    QVERIFY(!CGlobal::instance()->m_bModified);

    // Without the tree the file still keeps every zone and folder.
    XMLProject again;
    // The output can match only if this read replaces the project that is already open; otherwise
    // two projects would be written.
    readInto(written, &again);
    QCOMPARE(writeOpenProjects(), written);
}

void TestDesignerLayoutFile::writerFollowsTheTreeOrder()
{
    XMLProject reader;
    readInto(kSample, &reader);
    CProject *project = firstProject();
    project->makeTreeItem();
    project->buildTree();
    // Move zone A to the end of the tree: the file follows.
    QTreeWidgetItem *zoneNode = project->m_pTreeItem->takeChild(1);
    project->m_pTreeItem->addChild(zoneNode);
    const QByteArray written = writeOpenProjects();
    const int folderG = written.indexOf("<folder name=\"G\"");
    const int zoneA = written.indexOf("<zone name=\"A\"");
    // indexOf() gives -1 for text that is not found, so these two conditions also fail if either
    // element is missing.
    QVERIFY(folderG > 0 && zoneA > folderG);

    // A zone written from a folder and from the top level keeps its attributes.
    QVERIFY(written.contains("<zones name=\"F1\" type=\"3\""));
}

void TestDesignerLayoutFile::emptyProjectListWritesBareRoot()
{
    // init() set both flags, so a write with no project open must still clear them.
    QCOMPARE(writeOpenProjects(), QByteArray(kHeader) + "<Root/>\n");
    QVERIFY(!CGlobal::instance()->m_bModified);
    QVERIFY(!CGlobal::instance()->m_bNewProject);
}

void TestDesignerLayoutFile::deviceNumberRules_data()
{
    QTest::addColumn<int>("controllerType");
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("extend");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("written");
    // For types 31 and 233, without extension, the mode picks the part that is kept: 12345678
    // gives 345678 in mode 0 and 123456 in mode 1. Type 230 in mode 2 keeps the whole number.
    QTest::newRow("31 last 6") << 31 << "12345678" << false << 0 << "345678";
    QTest::newRow("233 first 6") << 233 << "12345678" << false << 1 << "123456";
    QTest::newRow("230 as is") << 230 << "12345678" << false << 2 << "12345678";
    QTest::newRow("31 short stays") << 31 << "1234" << false << 0 << "1234";
    QTest::newRow("31 six unchanged extended") << 31 << "123456" << true << 0 << "123456";
    QTest::newRow("252 as is") << 252 << "123456" << true << 0 << "123456";
    // Type 234 ignores the stored number and builds one from the device's fields: controller 1,
    // loop 2 and code 5 give 01, 02, 005 and a closing 00, so 010200500. Without extension the
    // last six digits remain, 200500.
    QTest::newRow("234 rebuilt, last 6") << 234 << "x" << false << 2 << "200500";
    QTest::newRow("234 rebuilt, extended") << 234 << "x" << true << 0 << "010200500";
    // With extension, eight digits get the device type id 7 appended as 007. Six digits get the
    // controller id 1 as 001 instead, in front in mode 0 and behind in mode 1, while mode 2 adds
    // nothing.
    QTest::newRow("250 type id appended") << 250 << "12345678" << true << 0 << "12345678007";
    QTest::newRow("250 six, mode 0") << 250 << "123456" << true << 0 << "001123456";
    QTest::newRow("250 six, mode 1") << 250 << "123456" << true << 1 << "123456001";
    QTest::newRow("250 six, mode 2") << 250 << "123456" << true << 2 << "123456";
    QTest::newRow("999 six, mode 0") << 999 << "000012" << true << 0 << "001000012";
    QTest::newRow("240 not extended") << 240 << "123456" << false << 0 << "123456";
    // Extension is on here, but seven digits are neither six nor eight, so the number stays.
    QTest::newRow("200 seven not extended") << 200 << "1234567" << true << 0 << "1234567";
}

void TestDesignerLayoutFile::deviceNumberRules()
{
    QFETCH(int, controllerType);
    QFETCH(QString, number);
    QFETCH(bool, extend);
    QFETCH(int, mode);
    QFETCH(QString, written);
    CDevice device;
    device.m_nControllerType = controllerType;
    device.m_strDeviceNumber = number;
    // These fixed values are where the digits added in the expected numbers come from.
    device.m_nControllerId = 1;
    device.m_nLoopNumber = 2;
    device.m_nOneCode = 5;
    device.m_nDeviceTypeId = 7;
    QCOMPARE(XMLProjectWriter::fileDeviceNumber(&device, extend, mode), written);
    // The number is worked out for the file only; the device keeps its own, so repeated writes
    // start from the same value.
    QCOMPARE(device.m_strDeviceNumber, number);
}

void TestDesignerLayoutFile::rewrittenNumbersAreStable()
{
    // Kind 2 projects extend their numbers: the second write equals the first.
    CGlobal::instance()->m_nProjectKind = 2;
    XMLProject reader;
    readInto("<Root><project name=\"K\"><zone name=\"Z\">"
             "<device controllerid=\"4\" devicenumber=\"123456\" controllertype=\"250\" loopnumber=\"3\"/>"
             "<device controllerid=\"4\" devicenumber=\"87654321\" deviceTypeid=\"9\" controllertype=\"250\"/>"
             "<device controllerid=\"4\" devicenumber=\"junk\" onecode=\"7\" loopnumber=\"1\" controllertype=\"234\"/>"
             "</zone></project></Root>",
             &reader);
    QVERIFY(firstProject()->m_bExtendNumbers);
    const QByteArray first = writeOpenProjects();
    QVERIFY(first.contains("devicenumber=\"004123456\""));
    QVERIFY(first.contains("devicenumber=\"87654321009\""));
    // "junk" is replaced by 04, 01, 007 and 00 from the controller, loop and code.
    QVERIFY(first.contains("devicenumber=\"040100700\""));
    QCOMPARE(writeOpenProjects(), first);
    // Now the extended numbers are themselves the input. They have nine or eleven digits and must
    // not be extended a second time.
    XMLProject again;
    readInto(first, &again);
    QCOMPARE(writeOpenProjects(), first);
    QStringList loops = CGlobal::instance()->m_strListLoops;
    // Sorted so that the check does not depend on the order of registration. The "0" comes from
    // the second device, which has no loopnumber.
    loops.sort();
    QCOMPARE(loops, (QStringList{"0", "1", "3"}));
}

void TestDesignerLayoutFile::writerRegistersLoopsExceptNinetyNine()
{
    XMLProject reader;
    readInto("<Root><project name=\"L\"><zone name=\"Z\">"
             "<device controllerid=\"1\" devicenumber=\"1\" controllertype=\"250\" loopnumber=\"99\"/>"
             "<device controllerid=\"1\" devicenumber=\"2\" controllertype=\"250\" loopnumber=\"05\"/>"
             "<device controllerid=\"1\" devicenumber=\"3\" controllertype=\"250\" loopnumber=\"5\"/>"
             "<device controllerid=\"1\" devicenumber=\"000004\" controllertype=\"999\" loopnumber=\"99\"/>"
             "</zone></project></Root>",
             &reader);
    // Cleared after reading so that the list holds only what the writer registers. Loops are
    // compared as numbers, so "05" and "5" give one entry, and 99 is left out for both controller
    // types.
    CGlobal::instance()->clearLoops();
    writeOpenProjects();
    QCOMPARE(CGlobal::instance()->m_strListLoops, QStringList{"5"});
}

QTEST_MAIN(TestDesignerLayoutFile)
