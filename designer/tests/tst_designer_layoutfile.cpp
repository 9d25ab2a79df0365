#include "CCanvasRange.h"
#include "CDevice.h"
#include "CDeviceAttributes.h"
#include "CFakeLayoutShell.h"
#include "CGlobal.h"
#include "CLayoutFile.h"
#include "CProject.h"
#include "CSceneBuilder.h"
#include "CTestFiles.h"
#include "CZone.h"
#include "Folder.h"
#include "XMLProject.h"
#include "XMLProjectWriter.h"

#include "CRecordingMessageSink.h"

#include <QBuffer>
#include <QGraphicsScene>
#include <QImage>

#include <limits>
#include <QTemporaryDir>
#include <QTreeWidgetItem>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {

const char *const kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

QByteArray writeOpenProjects()
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    XMLProjectWriter writer;
    writer.writeProject(&buffer);
    return buffer.data();
}

XMLProject *readInto(const QByteArray &content, XMLProject *reader)
{
    QBuffer buffer;
    buffer.setData(content);
    buffer.open(QIODevice::ReadOnly);
    reader->read(&buffer);
    return reader;
}

CProject *firstProject()
{
    return CGlobal::instance()->m_listProjects.value(0);
}

CDevice *onlyDevice(const QByteArray &deviceElement)
{
    XMLProject reader;
    readInto(QByteArray("<Root><project><zone name=\"Z\">") + deviceElement + "</zone></project></Root>", &reader);
    CZone *zone = firstProject()->m_listZones.value(0);
    return zone && zone->m_hashDevices.size() == 1 ? zone->m_hashDevices.begin().value() : nullptr;
}

// Drops the open projects the way a new read does.
void closeProjects()
{
    CGlobal *global = CGlobal::instance();
    for (CProject *project : qAsConst(global->m_listProjects)) {
        project->deleteItems();
        delete project;
    }
    global->m_listProjects.clear();
}

// A fresh project folder as the current project for one test; the previous
// one comes back however the test ends.
class ScratchProjectDir
{
public:
    ScratchProjectDir() : m_saved(CGlobal::instance()->m_strProjectDir)
    {
        CGlobal::instance()->m_strProjectDir = m_dir.path();
    }
    ~ScratchProjectDir() { CGlobal::instance()->m_strProjectDir = m_saved; }

    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    QString path() const { return m_dir.path(); }

private:
    QString m_saved;
    QTemporaryDir m_dir;
};

// Writes beyond a size fail as on a full disk, until the guard ends.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_original);
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limited = m_original;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_original);
        std::signal(SIGXFSZ, m_previousHandler);
    }

private:
    struct rlimit m_original;
    void (*m_previousHandler)(int);
};

const QByteArray kSample =
    QByteArray(kHeader) +
    "<Root>\n"
    "    <project name=\"Site\" width=\"1024\" height=\"768\" backpic=\"site.png\" backcolor=\"255\" bIsDisplaybyUser=\"1\">\n"
    "        <folder name=\"F\" picpath=\"f.png\" username=\"bob\" backcolor=\"8421504\" height=\"16\" left=\"92\" top=\"42\" width=\"16\">\n"
    "            <zones name=\"F1\" type=\"3\" backcolor=\"16711680\" description=\"first floor\" picpath=\"\" height=\"768\" left=\"-8\" top=\"-8\" width=\"1024\" username=\"\">\n"
    "                <device controllerid=\"2\" devicenumber=\"0201001\" deviceTypeid=\"12\" devicetypename=\"012-Manual &amp; &quot;call&quot;\" devprop=\"0\" height=\"16\" imageid=\"12\" left=\"12\" loopnumber=\"1\" mark=\"Hall &lt;A&gt;\" onecode=\"1\" top=\"22\" width=\"16\" zonenumber=\"000003\" hideico=\"0\" controllertype=\"200\" type=\"0\"/>\n"
    "            </zones>\n"
    "        </folder>\n"
    "        <zone name=\"A\" type=\"3\" backcolor=\"0\" description=\"\" picpath=\"a.png\" height=\"768\" left=\"292\" top=\"142\" width=\"1024\" username=\"carol\">\n"
    "            <device controllerid=\"1\" devicenumber=\"000012\" deviceTypeid=\"0\" devicetypename=\"16777215|||Arial,9,-1,5,50,0,0,0,0,0\" devprop=\"0\" height=\"20\" imageid=\"0\" left=\"40\" loopnumber=\"99\" mark=\"Exit\" onecode=\"0\" top=\"30\" width=\"60\" zonenumber=\"000000\" hideico=\"0\" controllertype=\"999\" type=\"0\"/>\n"
    "            <device controllerid=\"1\" devicenumber=\"01010203\" deviceTypeid=\"7\" devicetypename=\"07-Smoke\" devprop=\"3\" height=\"15\" imageid=\"5\" left=\"93\" loopnumber=\"2\" mark=\"\" onecode=\"3\" top=\"43\" width=\"15\" zonenumber=\"1234567\" hideico=\"1\" controllertype=\"240\" type=\"1\"/>\n"
    "        </zone>\n"
    "        <folder name=\"G\" picpath=\"\" username=\"\" backcolor=\"0\" height=\"16\" left=\"-8\" top=\"-8\" width=\"16\"/>\n"
    "    </project>\n"
    "</Root>\n";

} // namespace

class TestDesignerLayoutFile : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void newProjectFile();
    void sampleReadsIntoTheModel();
    void sampleWritesBackByteIdentical();
    void writerFollowsTheTreeOrder();
    void emptyProjectListWritesBareRoot();
    void deviceNumberRules_data();
    void deviceNumberRules();
    void rewrittenNumbersAreStable();
    void writerRegistersLoopsExceptNinetyNine();
    void colours_data();
    void colours();
    void numbersReadAsToInt_data();
    void numbersReadAsToInt();
    void missingAttributesTakeDefaults();
    void typeNames_data();
    void typeNames();
    void textLook_data();
    void textLook();
    void registrations();
    void unexpectedElementsAreSkipped();
    void zoneKindComesFromTheElement();
    void deepUnknownNestingIsSkipped();
    void mergeReadAppendsAndRegistersAgain();
    void missingPicturesAreListed();
    void picturesOutsideTheProjectAreRefused();
    void hugeNumbersAreClamped_data();
    void hugeNumbersAreClamped();
    void writerKeepsPlacesInRange();
    void loadWritesNewLayoutWhenMissing();
    void malformedFileIsReportedAndKept_data();
    void malformedFileIsReportedAndKept();
    void malformedFileWithoutBackupIsNotSavedOver();
    void everyTruncationReadsSafely();
    void failedSaveKeepsOldFileAndModifiedFlag();
    void unopenableSaveIsReported();
    void unreadableLayoutIsNotSavedOver();
    void messageTextShowsTenMessages();

private:
    QTemporaryDir m_app;
};

void TestDesignerLayoutFile::initTestCase()
{
    CGlobal *global = CGlobal::instance();
    global->m_strApplicationDir = m_app.path();
    global->m_strProjectDir = m_app.filePath("Projects/Site");
    QVERIFY(QDir().mkpath(global->m_strProjectDir));
    QVERIFY(CTestFiles::write(global->m_strProjectDir + "/a.png", "picture"));
}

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

void TestDesignerLayoutFile::cleanup()
{
    closeProjects();
}

void TestDesignerLayoutFile::newProjectFile()
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    XMLProjectWriter writer;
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
    QCOMPARE(project->m_listFolders.at(0)->m_nTreeIndex, 0);
    QCOMPARE(project->m_listFolders.at(1)->m_nTreeIndex, 2);
    QCOMPARE(project->m_listZones.size(), 2);

    Folder *folder = project->m_listFolders.first();
    QCOMPARE(folder->m_strUserName, QStringLiteral("bob"));
    QCOMPARE(folder->m_pDevice->m_nX, 100);
    QCOMPARE(folder->m_pDevice->m_nY, 50);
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
    QCOMPARE(project->m_hashAllDevices.value("01010203"), smoke);
    CDevice *text = zone->m_hashDevices.value("1000012");
    QCOMPARE(text->m_nTextColor, 0xffffff);
    QCOMPARE(text->m_strFont, QStringLiteral("Arial,9,-1,5,50,0,0,0,0,0"));
    QCOMPARE(CGlobal::instance()->m_nLastTextNo, 12);
    QVERIFY(reader.m_listMessages.isEmpty());
}

void TestDesignerLayoutFile::sampleWritesBackByteIdentical()
{
    XMLProject reader;
    readInto(kSample, &reader);
    firstProject()->makeTreeItem();
    firstProject()->buildTree();
    CGlobal::instance()->m_bModified = true;
    const QByteArray written = writeOpenProjects();
    QCOMPARE(QString::fromUtf8(written), QString::fromUtf8(kSample));
    QVERIFY(!CGlobal::instance()->m_bModified);

    // Without the tree the file still keeps every zone and folder.
    XMLProject again;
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
    QVERIFY(folderG > 0 && zoneA > folderG);

    // A zone written from a folder and from the top level keeps its attributes.
    QVERIFY(written.contains("<zones name=\"F1\" type=\"3\""));
}

void TestDesignerLayoutFile::emptyProjectListWritesBareRoot()
{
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
    QTest::newRow("31 last 6") << 31 << "12345678" << false << 0 << "345678";
    QTest::newRow("233 first 6") << 233 << "12345678" << false << 1 << "123456";
    QTest::newRow("230 as is") << 230 << "12345678" << false << 2 << "12345678";
    QTest::newRow("31 short stays") << 31 << "1234" << false << 0 << "1234";
    QTest::newRow("31 six unchanged extended") << 31 << "123456" << true << 0 << "123456";
    QTest::newRow("252 as is") << 252 << "123456" << true << 0 << "123456";
    QTest::newRow("234 rebuilt, last 6") << 234 << "x" << false << 2 << "200500";
    QTest::newRow("234 rebuilt, extended") << 234 << "x" << true << 0 << "010200500";
    QTest::newRow("250 type id appended") << 250 << "12345678" << true << 0 << "12345678007";
    QTest::newRow("250 six, mode 0") << 250 << "123456" << true << 0 << "001123456";
    QTest::newRow("250 six, mode 1") << 250 << "123456" << true << 1 << "123456001";
    QTest::newRow("250 six, mode 2") << 250 << "123456" << true << 2 << "123456";
    QTest::newRow("999 six, mode 0") << 999 << "000012" << true << 0 << "001000012";
    QTest::newRow("240 not extended") << 240 << "123456" << false << 0 << "123456";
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
    device.m_nControllerId = 1;
    device.m_nLoopNumber = 2;
    device.m_nOneCode = 5;
    device.m_nDeviceTypeId = 7;
    QCOMPARE(XMLProjectWriter::fileDeviceNumber(&device, extend, mode), written);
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
    QVERIFY(first.contains("devicenumber=\"040100700\""));
    QCOMPARE(writeOpenProjects(), first);
    XMLProject again;
    readInto(first, &again);
    QCOMPARE(writeOpenProjects(), first);
    QStringList loops = CGlobal::instance()->m_strListLoops;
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
    CGlobal::instance()->clearLoops();
    writeOpenProjects();
    QCOMPARE(CGlobal::instance()->m_strListLoops, QStringList{"5"});
}

void TestDesignerLayoutFile::colours_data()
{
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QString>("text");
    QTest::newRow("red") << QColor(255, 0, 0) << "255";
    QTest::newRow("blue") << QColor(0, 0, 255) << "16711680";
    QTest::newRow("white") << QColor(255, 255, 255) << "16777215";
    QTest::newRow("mixed") << QColor(1, 2, 3) << "197121";
    QTest::newRow("black") << QColor(0, 0, 0) << "0";
}

void TestDesignerLayoutFile::colours()
{
    QFETCH(QColor, color);
    QFETCH(QString, text);
    QCOMPARE(XMLProjectWriter::colorText(color), text);
    QCOMPARE(XMLProject::readColor(text), color);
}

void TestDesignerLayoutFile::numbersReadAsToInt_data()
{
    QTest::addColumn<QString>("text");
    for (const char *text : {"12", "-5", "0", "007", " 7 ", "abc", "", "-", "1-2", "+3", "0x10", "123456789",
                             "1234567890", "-2147483648", "99999999999", "\u0663"})
        QTest::newRow(text) << QString::fromUtf8(text);
}

void TestDesignerLayoutFile::numbersReadAsToInt()
{
    QFETCH(QString, text);
    QCOMPARE(CDeviceAttributes::toNumber(QStringRef(&text)), text.toInt());
}

void TestDesignerLayoutFile::missingAttributesTakeDefaults()
{
    CDevice *device = onlyDevice("<device width=\"abc\" left=\"-\" controllerid=\"\"/>");
    QVERIFY(device);
    QCOMPARE(device->m_nWidth, 0);
    QCOMPARE(device->m_nX, 0);
    QCOMPARE(device->m_nControllerId, 0);
    QCOMPARE(device->m_strDeviceTypeName, QStringLiteral("000-"));
    QVERIFY(device->m_strMark.isEmpty());
    CZone *zone = firstProject()->m_listZones.first();
    QCOMPARE(zone->m_backColor, QColor(Qt::black));
    QCOMPARE(zone->m_nType, 3);
    QVERIFY(!firstProject()->m_hashDevices.contains("Z"));
}

void TestDesignerLayoutFile::typeNames_data()
{
    QTest::addColumn<QByteArray>("attributes");
    QTest::addColumn<QString>("typeName");
    QTest::newRow("vex prefix") << QByteArray("controllertype=\"250\" deviceTypeid=\"7\" devicetypename=\"Smoke\"") << "007-Smoke";
    QTest::newRow("orvx prefix") << QByteArray("controllertype=\"240\" deviceTypeid=\"7\" devicetypename=\"Smoke\"") << "07-Smoke";
    QTest::newRow("already prefixed") << QByteArray("controllertype=\"250\" deviceTypeid=\"7\" devicetypename=\"007-Smoke\"") << "007-Smoke";
    QTest::newRow("missing name") << QByteArray("controllertype=\"250\" deviceTypeid=\"7\"") << "007-";
}

void TestDesignerLayoutFile::typeNames()
{
    QFETCH(QByteArray, attributes);
    QFETCH(QString, typeName);
    CDevice *device = onlyDevice("<device " + attributes + "/>");
    QVERIFY(device);
    QCOMPARE(device->m_strDeviceTypeName, typeName);
}

void TestDesignerLayoutFile::textLook_data()
{
    QTest::addColumn<QByteArray>("typeName");
    QTest::addColumn<int>("color");
    QTest::addColumn<QString>("font");
    QTest::newRow("colour only") << QByteArray("255|||") << 255 << "";
    QTest::newRow("prefixed colour and font") << QByteArray("abc-255|||Arial,9") << 255 << "Arial,9";
    QTest::newRow("empty") << QByteArray("") << 0 << "";
}

void TestDesignerLayoutFile::textLook()
{
    QFETCH(QByteArray, typeName);
    QFETCH(int, color);
    QFETCH(QString, font);
    CDevice *device = onlyDevice("<device controllertype=\"999\" devicenumber=\"000003\" devicetypename=\"" + typeName + "\"/>");
    QVERIFY(device);
    QCOMPARE(device->m_nTextColor, color);
    QCOMPARE(device->m_strFont, font);
    QCOMPARE(device->m_strDeviceNumber, QStringLiteral("000003"));
    QCOMPARE(CGlobal::instance()->m_nLastTextNo, 3);
}

void TestDesignerLayoutFile::registrations()
{
    XMLProject reader;
    readInto("<Root>"
             "<project><zone name=\"Z\">"
             "<device controllerid=\" 3 \" controllertype=\"250\" devicenumber=\"1\" loopnumber=\"07\"/>"
             "<device controllerid=\"3\" controllertype=\"250\" devicenumber=\"2\" loopnumber=\"7\"/>"
             "<device controllerid=\"3\" controllertype=\"250\" devicenumber=\"2\" loopnumber=\"7\" mark=\"later\"/>"
             "<device controllerid=\"0\" controllertype=\"999\" devicenumber=\"000001\" loopnumber=\"99\"/>"
             "</zone></project>"
             "<project><zone name=\"Y\"><device controllerid=\"3\" controllertype=\"250\" devicenumber=\"9\"/>"
             "<device controllerid=\"5\" controllertype=\"240\" devicenumber=\"8\"/></zone></project>"
             "</Root>",
             &reader);
    QCOMPARE(reader.m_listControllerIds, (QStringList{"3", "0", "5"}));
    CProject *first = CGlobal::instance()->m_listProjects.value(0);
    CProject *second = CGlobal::instance()->m_listProjects.value(1);
    QVERIFY(first && second);
    QCOMPARE(first->m_mapControllers.keys(), (QStringList{"0", "3"}));
    QCOMPARE(first->m_mapControllers.value("3")->nControllerType, 250);
    QCOMPARE(second->m_mapControllers.keys(), QStringList{"5"});
    QCOMPARE(CGlobal::instance()->m_strListLoops, (QStringList{"07", "7"}));
    CZone *zone = first->m_listZones.first();
    QCOMPARE(zone->m_hashDevices.size(), 3);
    QCOMPARE(zone->m_hashDevices.value("32")->m_strMark, QStringLiteral("later"));
}

void TestDesignerLayoutFile::unexpectedElementsAreSkipped()
{
    XMLProject reader;
    readInto("<Root><project name=\"P\"><note><zone name=\"hidden\"/></note>"
             "<folder name=\"F\"><zone name=\"wrong\"><device devicenumber=\"lost\"/></zone>"
             "<zones name=\"ok\"><device devicenumber=\"kept\"><extra><device devicenumber=\"inner\"/></extra></device>"
             "</zones></folder></project></Root>",
             &reader);
    CProject *project = firstProject();
    QCOMPARE(project->m_listZones.size(), 1);
    QCOMPARE(project->m_listZones.first()->name(), QStringLiteral("ok"));
    QCOMPARE(project->m_hashAllDevices.keys(), QStringList{"kept"});
    QCOMPARE(reader.errorLine(), 0);
}

void TestDesignerLayoutFile::deepUnknownNestingIsSkipped()
{
    // Nesting deep enough to exhaust the stack of a recursive skip.
    const int depth = 1000000;
    const QByteArray content = "<Root><project name=\"P\"><x>" + QByteArray("<x>").repeated(depth)
        + QByteArray("</x>").repeated(depth) + "</x><zone name=\"after\"/></project></Root>";
    XMLProject reader;
    readInto(content, &reader);
    QCOMPARE(reader.errorLine(), 0);
    QCOMPARE(firstProject()->m_listZones.size(), 1);
}

void TestDesignerLayoutFile::zoneKindComesFromTheElement()
{
    // A zone whose "type" says folder must still be written as a zone, or
    // its devices would be lost with the next save.
    XMLProject reader;
    readInto("<Root><project name=\"P\"><zone name=\"Z\" type=\"2\"><device controllerid=\"1\" devicenumber=\"7\"/>"
             "</zone><folder name=\"F\"><zones name=\"Y\" type=\"1\"/></folder></project></Root>",
             &reader);
    const QByteArray written = writeOpenProjects();
    QVERIFY(written.contains("<zone name=\"Z\" type=\"3\""));
    QVERIFY(written.contains("devicenumber=\"7\""));
    QVERIFY(written.contains("<zones name=\"Y\" type=\"3\""));
}

void TestDesignerLayoutFile::mergeReadAppendsAndRegistersAgain()
{
    const QByteArray file = "<Root><project name=\"P\"><zone name=\"Z\"><device controllerid=\"3\" devicenumber=\"1\"/>"
                            "</zone></project></Root>";
    XMLProject reader;
    readInto(file, &reader);
    CGlobal::instance()->m_bModified = true;
    QBuffer buffer;
    buffer.setData(file);
    buffer.open(QIODevice::ReadOnly);
    XMLProject merge;
    QVERIFY(merge.readMerge(&buffer));
    QCOMPARE(CGlobal::instance()->m_listProjects.size(), 2);
    CProject *merged = CGlobal::instance()->m_listProjects.at(1);
    QCOMPARE(merged->m_nProjectKind, 0);
    QVERIFY(merged->m_mapControllers.contains("3"));
    QVERIFY(CGlobal::instance()->m_bModified);
}

void TestDesignerLayoutFile::missingPicturesAreListed()
{
    XMLProject reader;
    readInto("<Root><project><zone name=\"A\" picpath=\"a.png\"/><zone name=\"B\" picpath=\"floor1.jpg\"/>"
             "<folder name=\"F\" picpath=\"gone.png\"><zones name=\"C\" picpath=\"c.png\"/></folder></project></Root>",
             &reader);
    QCOMPARE(reader.m_listMessages,
             (QStringList{QString::fromUtf8("文件:floor1.jpg不存在"), QString::fromUtf8("文件:c.png不存在")}));
    QCOMPARE(firstProject()->m_listZones.size(), 3);
}

void TestDesignerLayoutFile::picturesOutsideTheProjectAreRefused()
{
    // A real picture one folder above the project: it exists, but a layout
    // file must not reach it.
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(m_app.filePath("Projects/outside.png")));
    XMLProject reader;
    readInto("<Root><project><zone name=\"A\" picpath=\"../outside.png\"/>"
             "<zone name=\"B\" picpath=\"a.png\"/></project></Root>",
             &reader);
    QCOMPARE(reader.m_listMessages, QStringList{QString::fromUtf8("文件:../outside.png不存在")});
    QCOMPARE(firstProject()->m_listZones.size(), 2);

    QGraphicsScene scene;
    QCOMPARE(CSceneBuilder::addPicture(&scene, "../outside.png"), QSize());
    QVERIFY(scene.items().isEmpty());
    QVERIFY(picture.save(CGlobal::instance()->m_strProjectDir + "/inside.png"));
    QCOMPARE(CSceneBuilder::addPicture(&scene, "inside.png"), QSize(4, 3));
}

void TestDesignerLayoutFile::hugeNumbersAreClamped_data()
{
    const int limit = CCanvasRange::maxExtent;
    QTest::addColumn<QByteArray>("element");
    QTest::addColumn<QRect>("symbol");
    QTest::addColumn<bool>("onOverview");
    // The symbol's centre and size as read; a zone keeps its default size.
    QTest::newRow("zone at the largest int") << QByteArray("<zone name=\"S\" left=\"2147483647\" top=\"100\"/>")
                                             << QRect(limit, 108, 16, 16) << true;
    QTest::newRow("zone at the smallest int") << QByteArray("<zone name=\"S\" left=\"-2147483648\" top=\"100\"/>")
                                              << QRect(-limit + 8, 108, 16, 16) << false;
    QTest::newRow("folder of the largest size")
        << QByteArray("<folder name=\"S\" left=\"10\" top=\"2147483647\" width=\"2147483647\" height=\"16\"/>")
        << QRect(10 + limit / 2, limit, limit, 16) << true;
    QTest::newRow("folder of negative size")
        << QByteArray("<folder name=\"S\" left=\"10\" top=\"10\" width=\"-2147483648\" height=\"-4\"/>")
        << QRect(10, 10, 0, 0) << true;
    QTest::newRow("device") << QByteArray("<zone name=\"Z\"><device controllerid=\"1\" devicenumber=\"S\" "
                                          "left=\"2147483647\" top=\"-2147483647\" width=\"2147483647\" height=\"20\"/></zone>")
                            << QRect(limit, -limit + 10, limit, 20) << false;
}

void TestDesignerLayoutFile::hugeNumbersAreClamped()
{
    QFETCH(QByteArray, element);
    QFETCH(QRect, symbol);
    QFETCH(bool, onOverview);
    XMLProject reader;
    readInto("<Root><project width=\"2147483647\" height=\"-1\">" + element + "</project></Root>", &reader);
    CProject *project = firstProject();
    QCOMPARE(project->m_nProjectWidth, CCanvasRange::maxExtent);
    QCOMPARE(project->m_nProjectHeight, 0);
    const CDevice *record = project->m_hashAllDevices.value("S");
    if (!record)
        record = project->m_listZones.isEmpty() ? project->m_listFolders.value(0)->m_pDevice
                                                : project->m_listZones.first()->m_pDevice;
    QCOMPARE(QRect(record->m_nX, record->m_nY, record->m_nWidth, record->m_nHeight), symbol);
    // A wrapped place used to drop a placed symbol from the overview page.
    QCOMPARE(project->m_hashDevices.contains("S"), onOverview);

    // Written back, every number is again within the range and reads the same.
    const QByteArray written = writeOpenProjects();
    XMLProject again;
    readInto(written, &again);
    QCOMPARE(writeOpenProjects(), written);
}

void TestDesignerLayoutFile::writerKeepsPlacesInRange()
{
    XMLProject reader;
    readInto("<Root><project><zone name=\"Z\"><device controllerid=\"1\" devicenumber=\"D\"/></zone></project></Root>",
             &reader);
    CDevice *device = firstProject()->m_hashAllDevices.value("D");
    QVERIFY(device);
    // Places an edit could leave beyond the range: the corner is computed
    // without overflow and clamped like the rest.
    device->m_nX = std::numeric_limits<int>::min();
    device->m_nWidth = std::numeric_limits<int>::max();
    device->m_nY = std::numeric_limits<int>::max();
    device->m_nHeight = -2;
    const QString written = QString::fromUtf8(writeOpenProjects());
    const QString limit = QString::number(CCanvasRange::maxExtent);
    QVERIFY2(written.contains(QStringLiteral("left=\"-%1\"").arg(limit)), qPrintable(written));
    QVERIFY2(written.contains(QStringLiteral("width=\"%1\"").arg(limit)), qPrintable(written));
    QVERIFY2(written.contains(QStringLiteral("top=\"%1\"").arg(limit)), qPrintable(written));
    QVERIFY2(written.contains(QStringLiteral("height=\"0\"")), qPrintable(written));
}

void TestDesignerLayoutFile::loadWritesNewLayoutWhenMissing()
{
    ScratchProjectDir project;
    CGlobal::instance()->m_strProjectFile = "Hotel.prj";
    const QStringList messages = CLayoutFile::load();
    QVERIFY(messages.isEmpty());
    QVERIFY(CTestFiles::read(project.filePath("config.xml")).contains("<project name=\"Hotel\" width=\"1024\""));
    QCOMPARE(firstProject()->m_strName, QStringLiteral("Hotel"));
}

void TestDesignerLayoutFile::malformedFileIsReportedAndKept_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("zonesRead");
    QTest::newRow("broken tag") << QByteArray("<Root>\n<project name=\"P\">\n<zone name=\"A\"/>\n<zone name=\"B\"\n</project>\n</Root>\n") << 5 << 1;
    QTest::newRow("truncated") << QByteArray("<Root>\n<project name=\"P\">\n<zone name=\"A\">\n<device") << 4 << 1;
    QTest::newRow("empty") << QByteArray() << 1 << 0;
}

void TestDesignerLayoutFile::malformedFileIsReportedAndKept()
{
    QFETCH(QByteArray, content);
    QFETCH(int, line);
    QFETCH(int, zonesRead);
    CRecordingMessageSink sink;
    ScratchProjectDir project;
    QVERIFY(CTestFiles::write(project.filePath("config.xml"), content));
    const QStringList messages = CLayoutFile::load();
    QVERIFY(messages.size() >= 2);
    QVERIFY2(messages.first().contains(QString::number(line)), qPrintable(messages.first()));
    QCOMPARE(CLayoutFile::damagedBackup(), project.filePath("config.xml.bak"));
    QCOMPARE(CTestFiles::read(project.filePath("config.xml.bak")), content);
    QCOMPARE(firstProject() ? firstProject()->m_listZones.size() : 0, zonesRead);

    // Saving the partly read layout over the file needs the operator's yes.
    QVERIFY(!CLayoutFile::save(nullptr));
    QCOMPARE(sink.messages().size(), 1);
    QCOMPARE(sink.messages().first().icon, CMessageSink::Question);
    QCOMPARE(CTestFiles::read(project.filePath("config.xml")), content);
    sink.queueAnswer(0);
    QVERIFY(CLayoutFile::save(nullptr));
    QVERIFY(CTestFiles::read(project.filePath("config.xml")).startsWith(kHeader));
    QVERIFY(CLayoutFile::damagedBackup().isEmpty());
    QCOMPARE(CTestFiles::read(project.filePath("config.xml.bak")), content);
}

void TestDesignerLayoutFile::malformedFileWithoutBackupIsNotSavedOver()
{
    // Large enough that no copy of it fits under the limit, while the few
    // zones read before the error would.
    const QByteArray content = "<Root>\n<project name=\"P\">\n<zone name=\"A\"/>\n<!--" + QByteArray(4000, 'x')
        + "-->\n<zone name=\"B\"\n</project>\n</Root>\n";
    CRecordingMessageSink sink;
    ScratchProjectDir project;
    QVERIFY(CTestFiles::write(project.filePath("config.xml"), content));
    {
        FileSizeLimit noRoomForBackup(2000);
        const QStringList messages = CLayoutFile::load();
        QVERIFY(messages.contains(QString::fromUtf8("无法备份原文件")));
        QVERIFY(CLayoutFile::damagedBackup().isEmpty());
        QCOMPARE(firstProject()->m_listZones.size(), 1);

        QVERIFY(!CLayoutFile::save(nullptr));
        QCOMPARE(sink.messages().size(), 1);
        QCOMPARE(sink.messages().first().icon, CMessageSink::Information);
        QCOMPARE(CTestFiles::read(project.filePath("config.xml")), content);
    }

    // Once a copy can be made, the save makes it and then asks.
    sink.queueAnswer(0);
    QVERIFY(CLayoutFile::save(nullptr));
    QCOMPARE(sink.messages().size(), 2);
    QCOMPARE(sink.messages().last().icon, CMessageSink::Question);
    QCOMPARE(CTestFiles::read(project.filePath("config.xml.bak")), content);
    QVERIFY(CTestFiles::read(project.filePath("config.xml")).contains("<zone name=\"A\""));
}

void TestDesignerLayoutFile::everyTruncationReadsSafely()
{
    // A file cut anywhere reads what precedes the cut, reports its line,
    // and never hangs or crashes.
    for (int length = 0; length < kSample.trimmed().size(); ++length) {
        XMLProject reader;
        readInto(kSample.left(length), &reader);
        QVERIFY2(reader.errorLine() > 0, qPrintable(QString::number(length)));
        QVERIFY(!reader.m_listMessages.isEmpty());
        QVERIFY(CGlobal::instance()->m_listProjects.size() <= 1);
    }
}

void TestDesignerLayoutFile::failedSaveKeepsOldFileAndModifiedFlag()
{
    CRecordingMessageSink sink;
    CGlobal *global = CGlobal::instance();
    ScratchProjectDir project;
    const QByteArray old = "<Root><project name=\"Old\"/></Root>";
    QVERIFY(CTestFiles::write(project.filePath("config.xml"), old));
    XMLProject reader;
    readInto(kSample, &reader);
    global->m_bModified = true;

    bool result = true;
    {
        FileSizeLimit fullDisk(64);
        result = CLayoutFile::save(nullptr);
    }
    QVERIFY(!result);
    QCOMPARE(CTestFiles::read(project.filePath("config.xml")), old);
    QVERIFY(global->m_bModified);
    QCOMPARE(sink.messages().size(), 1);
    QCOMPARE(sink.messages().first().title, QString::fromUtf8("提示"));
    QVERIFY(sink.texts().first().startsWith(QString::fromUtf8("保存文件失败")));
    QCOMPARE(QDir(project.path()).entryList(QDir::Files), QStringList{"config.xml"});

    QVERIFY(CLayoutFile::save(nullptr));
    QVERIFY(!global->m_bModified);
    QCOMPARE(CTestFiles::read(project.filePath("config.xml")), kSample);
}

void TestDesignerLayoutFile::unopenableSaveIsReported()
{
    CRecordingMessageSink sink;
    CGlobal *global = CGlobal::instance();
    ScratchProjectDir project;
    QVERIFY(QDir(project.path()).mkdir("config.xml"));
    global->m_bModified = true;
    QVERIFY(!CLayoutFile::save(nullptr));
    QCOMPARE(sink.texts(), QStringList{QString::fromUtf8("无法创建保存文件")});
    QVERIFY(global->m_bModified);
}

void TestDesignerLayoutFile::unreadableLayoutIsNotSavedOver()
{
    CRecordingMessageSink sink;
    ScratchProjectDir project;
    QVERIFY(QDir(project.path()).mkdir("config.xml"));
    QVERIFY(CLayoutFile::load().first().startsWith(QString::fromUtf8("无法打开文件：")));
    QVERIFY(!CLayoutFile::save(nullptr));
    QCOMPARE(sink.texts(), QStringList{QString::fromUtf8("原文件未能完整读入，且无法备份原文件，未保存。")});
    QVERIFY(QFileInfo(project.filePath("config.xml")).isDir());
}

void TestDesignerLayoutFile::messageTextShowsTenMessages()
{
    QStringList messages;
    for (int index = 1; index <= 11; ++index)
        messages.append(QString::number(index));
    QCOMPARE(CLayoutFile::messageText(messages), QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n......"));
    QCOMPARE(CLayoutFile::messageText(messages.mid(0, 2)), QStringLiteral("1\n2"));
}

QTEST_MAIN(TestDesignerLayoutFile)
#include "tst_designer_layoutfile.moc"
