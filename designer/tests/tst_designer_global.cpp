/*
 * Covers the application-wide state in CGlobal: finding the project folder, telling project kinds
 * apart by the .prj text, keeping picture paths inside the project, and mapping device types to
 * symbols. Most tests build their own CGlobal over a temporary folder instead of using the
 * singleton, so they share no state. The symbol tests follow one chain: SysSet.xml maps a device
 * type to an image id, the tool kind decides how that id is padded into a file name, and the icons
 * are read from the devico folder.
 */
#include "CGlobal.h"
#include "CProject.h"
#include "CTestFiles.h"
#include "XmlLoadConfig.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The rectangle covers the whole view box, so the centre pixel of the rendered icon has exactly
// this colour and identifies the file it came from.
QByteArray squareSvg(const char *color)
{
    return QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\" viewBox=\"0 0 8 8\">"
                      "<rect width=\"8\" height=\"8\" fill=\"") + color + "\"/></svg>";
}

QRgb centreOf(const QIcon &icon)
{
    return icon.pixmap(8, 8).toImage().pixel(4, 4);
}

// Type 2 appears in both controller sections with different pictures, type 7 twice in one section
// and first without a picture, and type 9 in a second DeviceType element. These are the cases that
// sysSetTables tells apart.
const QByteArray kSysSet =
    "<?xml version=\"1.0\"?><Root>"
    "<Settings a=\"1\"/>"
    "<NController><DeviceType><Type id=\"1\" picture=\"11\" name=\"Smoke\"/>"
    "<Type id=\"2\" picture=\"12\" name=\"Heat\"/></DeviceType></NController>"
    "<VexFireController><DeviceType><Type id=\"2\" picture=\"22\" name=\"VexHeat\"/>"
    "<Type id=\"7\" name=\"NoPicture\"/><Type id=\"7\" picture=\"27\" name=\"Later\"/></DeviceType>"
    "<DeviceType><Type id=\"9\" picture=\"99\"/></DeviceType></VexFireController>"
    "</Root>";

} // namespace

class TestDesignerGlobal : public QObject
{
    Q_OBJECT
private slots:
    void projectDirFromLastProject_data();
    void projectDirFromLastProject();
    void constructionWithoutLastProjectMakesDefaultFolder();
    void unreadableLastProjectFallsBackToDefaultFolder();
    void pictureFile_data();
    void pictureFile();
    void familyName_data();
    void familyName();
    void checkPrj_data();
    void checkPrj();
    void upperCaseSuffixIsNotRead();
    void openProjectSetsDirFileAndKind();
    void symbolIconsLastInNameOrderWins();
    void fallbackIconFollowsToolKind();
    void sysSetTables();
    void missingSysSetKeepsTables();
    void symbolPathPadding_data();
    void symbolPathPadding();
    void removeLastProjectKeepsTheOnlyProject();
    void treeIconsLoad_data();
    void treeIconsLoad();
    void everyShippedDeviceTypeHasASymbol_data();
    void everyShippedDeviceTypeHasASymbol();
};

void TestDesignerGlobal::projectDirFromLastProject_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");
    QTest::newRow("absolute path") << QByteArray("/site/P1") << "/site/P1";
    QTest::newRow("path with line break") << QByteArray("/site/P1\r\n") << "/site/P1";
    // The length is given because a plain string constructor would stop at the NUL: 8 characters
    // of path, the NUL and 4 of junk make 13.
    QTest::newRow("path up to NUL") << QByteArray("/site/P1\0junk", 13) << "/site/P1";
    // A name without a path is looked up under the Projects folder of the application.
    QTest::newRow("bare project name") << QByteArray("Hotel\n") << "APP/Projects/Hotel";
    QTest::newRow("utf-8 path") << QByteArray("/站点/工程") << QString::fromUtf8("/站点/工程");
    // White space alone counts as no entry and gives the default folder.
    QTest::newRow("empty") << QByteArray("  \n") << "APP/Project/Server";
}

void TestDesignerGlobal::projectDirFromLastProject()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    QCOMPARE(CGlobal::projectDirFromLastProject(content, QStringLiteral("APP")), expected);
}

// Construction creates the project folder it settles on, whether that is the default one or the
// one named in lastProject.prj.
void TestDesignerGlobal::constructionWithoutLastProjectMakesDefaultFolder()
{
    QTemporaryDir app;
    CGlobal global(app.path());
    QCOMPARE(global.m_strProjectDir, app.path() + "/Project/Server");
    QVERIFY(QFileInfo(global.m_strProjectDir).isDir());
    QVERIFY(global.m_bNewProject);
    QVERIFY(!global.m_bModified);
    QCOMPARE(global.m_nIconWidth, 16);

    QVERIFY(CTestFiles::write(app.filePath("lastProject.prj"), app.filePath("Projects/P2").toUtf8() + "\n"));
    // Projects/P2 was not made by the test, so finding it as a folder below shows that the
    // constructor created it.
    CGlobal reread(app.path());
    QCOMPARE(reread.m_strProjectDir, app.filePath("Projects/P2"));
    QVERIFY(QFileInfo(reread.m_strProjectDir).isDir());
}

void TestDesignerGlobal::unreadableLastProjectFallsBackToDefaultFolder()
{
    QTemporaryDir app;
    // A folder of that name cannot be read as a file.
    QVERIFY(QDir(app.path()).mkdir("lastProject.prj"));
    CGlobal global(app.path());
    QCOMPARE(global.m_strProjectDir, app.path() + "/Project/Server");
    QVERIFY(QFileInfo(global.m_strProjectDir).isDir());
}

// An empty expected path means refused. Other rows are relative to the temporary folder, in which
// the project folder is P.
void TestDesignerGlobal::pictureFile_data()
{
    QTest::addColumn<QString>("picPath");
    QTest::addColumn<QString>("inProject");
    QTest::newRow("plain") << "floor1.jpg" << "/P/floor1.jpg";
    QTest::newRow("sub-folder") << "pics/f1.png" << "/P/pics/f1.png";
    QTest::newRow("back and in again") << "pics/../f1.png" << "/P/f1.png";
    // The slash does not make the path absolute: it is joined below the project folder.
    QTest::newRow("leading slash stays inside") << "/etc/passwd" << "/P/etc/passwd";
    QTest::newRow("parent") << "../x.png" << "";
    QTest::newRow("two up") << "../../x" << "";
    // Judged after the dots are resolved: pics/../../x.png comes to ../x.png, which is outside.
    QTest::newRow("up through a sub-folder") << "pics/../../x.png" << "";
    // The target P2 begins with the same letters as P, so a bare comparison of prefixes without a
    // separator would wrongly let it through.
    QTest::newRow("sibling with the folder's name as prefix") << "../P2/x.png" << "";
    QTest::newRow("the folder itself") << "." << "";
    QTest::newRow("empty") << "" << "";
}

void TestDesignerGlobal::pictureFile()
{
    QFETCH(QString, picPath);
    QFETCH(QString, inProject);
    QTemporaryDir app;
    CGlobal global(app.path());
    global.m_strProjectDir = app.path() + "/P";
    QCOMPARE(global.pictureFile(picPath), inProject.isEmpty() ? QString() : app.path() + inProject);
    // Without a project folder there is nothing to resolve against, so the rows accepted above
    // must now give an empty path too.
    global.m_strProjectDir.clear();
    QVERIFY(global.pictureFile(picPath).isEmpty());
}

void TestDesignerGlobal::familyName_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("family");
    // These types share one family, while the four that follow have a family of their own.
    for (int type : {31, 32, 230, 231, 232, 233, 251, 252, 253})
        QTest::addRow("%d", type) << type << "NController";
    QTest::newRow("200") << 200 << "ElecController";
    QTest::newRow("234") << 234 << "KsController";
    QTest::newRow("240") << 240 << "OrvxFireController";
    QTest::newRow("250") << 250 << "VexFireController";
    // A type that is not known falls back to the general name.
    QTest::newRow("0") << 0 << "Controller";
    QTest::newRow("999") << 999 << "Controller";
}

void TestDesignerGlobal::familyName()
{
    QFETCH(int, type);
    QFETCH(QString, family);
    QCOMPARE(CGlobal::familyName(type), family);
}

// The tool kind starts at 2 in each row. The second number is the value expected after the call.
void TestDesignerGlobal::checkPrj_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("toolKind");
    QTest::newRow("ZynCfg") << QByteArray("P,ZynCfg_V1.0,1") << 1 << 1;
    // NZynCfg contains ZynCfg, so a test for the shorter marker alone would confuse this row with
    // the one above.
    QTest::newRow("NZynCfg") << QByteArray("P,NZynCfg_V1.0,1") << 2 << 2;
    QTest::newRow("Orvx") << QByteArray("P,NZynOrvxCfg_V1.0,1") << 3 << 3;
    QTest::newRow("Vex") << QByteArray("P,NZynVexCfg_V1.0,1") << 4 << 4;
    // An unknown marker is reported as 3 but leaves the tool kind at 2, so the returned kind and
    // the stored one can differ.
    QTest::newRow("unknown keeps tool kind") << QByteArray("P,Other_V1,1") << 3 << 2;
    QTest::newRow("case-sensitive") << QByteArray("P,nzynvexcfg_V1,1") << 3 << 2;
    // The marker begins after 200 blanks and a comma, outside the part of the file that is looked
    // at.
    QTest::newRow("beyond 200 bytes") << QByteArray(200, ' ') + ",NZynVexCfg_V1" << 3 << 2;
    // The explicit length of 16 keeps the text behind the NUL in the file, and that text must not
    // be found.
    QTest::newRow("after NUL") << QByteArray("P\0,NZynVexCfg_V1", 16) << 3 << 2;
}

void TestDesignerGlobal::checkPrj()
{
    QFETCH(QByteArray, content);
    QFETCH(int, kind);
    QFETCH(int, toolKind);
    QTemporaryDir app;
    CGlobal global(app.path());
    global.m_nToolKind = 2;
    QVERIFY(CTestFiles::write(app.filePath("P/P.prj"), content));
    QCOMPARE(global.checkPrj(app.filePath("P/P.prj")), kind);
    QCOMPARE(global.m_nToolKind, toolKind);
    // Checking a readable .prj also loads the icons. Entry 0 is there even though this folder has
    // no symbol files.
    QVERIFY(global.m_icos.contains(0));
}

// The content would give kind 4, but a name ending in .PRJ is not read: the result is 3, and the
// tool kind and the icon table stay untouched.
void TestDesignerGlobal::upperCaseSuffixIsNotRead()
{
    QTemporaryDir app;
    CGlobal global(app.path());
    global.m_nToolKind = 1;
    QVERIFY(CTestFiles::write(app.filePath("P/P.PRJ"), "P,NZynVexCfg_V1.0,1"));
    QCOMPARE(global.checkPrj(app.filePath("P/P.PRJ")), 3);
    QCOMPARE(global.m_nToolKind, 1);
    QVERIFY(global.m_icos.isEmpty());
}

// Takes the folder and the bare file name from the path, and the project and tool kind from the
// file's content.
void TestDesignerGlobal::openProjectSetsDirFileAndKind()
{
    QTemporaryDir app;
    CGlobal global(app.path());
    QVERIFY(CTestFiles::write(app.filePath("Projects/Hotel/Hotel.prj"), "Hotel,NZynVexCfg_V1.0,1"));
    global.openProject(QFileInfo(app.filePath("Projects/Hotel/Hotel.prj")));
    QCOMPARE(global.m_strProjectDir, app.filePath("Projects/Hotel"));
    QCOMPARE(global.m_strProjectFile, QStringLiteral("Hotel.prj"));
    QCOMPARE(global.m_nProjectKind, 4);
    QCOMPARE(global.m_nToolKind, 4);
}

// 007.svg and 7.svg both stand for id 7. In name order 007 comes before 7, so the green 7.svg is
// loaded last and replaces the red one.
void TestDesignerGlobal::symbolIconsLastInNameOrderWins()
{
    QTemporaryDir app;
    QVERIFY(CTestFiles::write(app.filePath("devico/007.svg"), squareSvg("#ff0000")));
    QVERIFY(CTestFiles::write(app.filePath("devico/7.svg"), squareSvg("#00ff00")));
    QVERIFY(CTestFiles::write(app.filePath("devico/1234.svg"), squareSvg("#0000ff")));
    QVERIFY(CTestFiles::write(app.filePath("devico/12.png"), "not a symbol"));
    CGlobal global(app.path());
    global.loadDeviceIcons();
    QCOMPARE(global.m_icos.keys().size(), 2);
    QVERIFY(global.m_icos.contains(7));
    // The four-digit name is not taken as a symbol.
    QVERIFY(!global.m_icos.contains(1234));
    QCOMPARE(centreOf(global.m_icos.value(7)), qRgb(0, 255, 0));
}

// Entry 0 comes from 005.svg for tool kind 4 and from 00.svg for kind 3. Loading again after a
// change of kind has to replace the earlier entry.
void TestDesignerGlobal::fallbackIconFollowsToolKind()
{
    QTemporaryDir app;
    QVERIFY(CTestFiles::write(app.filePath("devico/00.svg"), squareSvg("#ff0000")));
    QVERIFY(CTestFiles::write(app.filePath("devico/005.svg"), squareSvg("#00ff00")));
    CGlobal global(app.path());
    global.m_nToolKind = 4;
    global.loadDeviceIcons();
    QCOMPARE(centreOf(global.m_icos.value(0)), qRgb(0, 255, 0));
    // A device type without a symbol shows the fallback.
    QCOMPARE(centreOf(global.cachedDeviceImageId(42, 250)), qRgb(0, 255, 0));
    global.m_nToolKind = 3;
    global.loadDeviceIcons();
    QCOMPARE(centreOf(global.m_icos.value(0)), qRgb(255, 0, 0));
}

void TestDesignerGlobal::sysSetTables()
{
    QTemporaryDir app;
    CGlobal global(app.path());
    QVERIFY(CTestFiles::write(global.m_strProjectDir + "/SysSet.xml", kSysSet));
    global.loadSysSet();

    // The second argument is a controller type, which selects the section by its family: 252 is
    // read from NController and 250 from VexFireController.
    QCOMPARE(global.deviceImageId(1, 252), 11);
    // The section's own entry wins over the inherited one: 22 here, not the 12 that NController
    // gives for type 2.
    QCOMPARE(global.deviceImageId(2, 250), 22);
    // The first entry for type 7 has no picture, so the later one supplies it. The name checked
    // below is also the later one.
    QCOMPARE(global.deviceImageId(7, 250), 27);
    // Only the first DeviceType element of a section counts.
    QCOMPARE(global.deviceImageId(9, 250), 0);
    // Picture tables carry the entries of the sections before them.
    QCOMPARE(global.deviceImageId(1, 250), 11);
    // Zero is the answer for an unknown device type, and in the next check for a controller whose
    // family has no section.
    QCOMPARE(global.deviceImageId(5, 252), 0);
    QCOMPARE(global.deviceImageId(1, 0), 0);

    QCOMPARE(global.deviceTypeNames(250).value(7), QStringLiteral("Later"));
    // Names are not carried over between sections as pictures are, so type 1 is unknown here
    // although its picture is found.
    QVERIFY(!global.deviceTypeNames(250).contains(1));
    QCOMPARE(global.deviceTypeNames(31).value(2), QStringLiteral("Heat"));
    QVERIFY(global.deviceTypeNames(0).isEmpty());
    QVERIFY(global.m_hashDevicePicture.contains("Settings"));
    // Each section sees only the sections before it.
    QCOMPARE(global.m_hashDevicePicture.picture("Settings", 1), 0);
    QCOMPARE(global.m_hashDevicePicture.picture("NController", 1), 11);
    QCOMPARE(global.m_hashDevicePicture.picture("NController", 7), 0);
    QCOMPARE(global.m_hashDevicePicture.picture("VexFireController", 2), 22);
    QCOMPARE(global.m_hashDevicePicture.picture("Unknown", 1), 0);
    // Four pictures are stored: 11 and 12 from the first controller section, 22 and 27 from the
    // second. Inherited entries are found by lookup and not stored again.
    QCOMPARE(global.m_hashDevicePicture.storedEntries(), 4);
}

// A missing file and a damaged one are treated differently: without a file the tables stay as they
// were, while a file that cannot be parsed empties them.
void TestDesignerGlobal::missingSysSetKeepsTables()
{
    QTemporaryDir app;
    CGlobal global(app.path());
    QVERIFY(CTestFiles::write(global.m_strProjectDir + "/SysSet.xml", kSysSet));
    global.loadSysSet();
    QFile::remove(global.m_strProjectDir + "/SysSet.xml");
    global.loadSysSet();
    QCOMPARE(global.deviceImageId(1, 252), 11);

    QVERIFY(CTestFiles::write(global.m_strProjectDir + "/SysSet.xml", "<Root><NController>"));
    global.loadSysSet();
    // The same lookup gave 11 before the damaged file was read.
    QCOMPARE(global.deviceImageId(1, 252), 0);
    QVERIFY(!XmlLoadConfig(global.m_strProjectDir + "/SysSet.xml").isLoaded());

    // A damaged file nested far too deep is refused before it is parsed.
    const int depth = 100000;
    // The tags are balanced, so the depth is the one thing that can cause the refusal.
    QVERIFY(CTestFiles::write(global.m_strProjectDir + "/SysSet.xml",
                              "<Root>" + QByteArray("<x>").repeated(depth) + QByteArray("</x>").repeated(depth) + "</Root>"));
    QVERIFY(!XmlLoadConfig(global.m_strProjectDir + "/SysSet.xml").isLoaded());
    // With the ordinary content back under the same name the file loads again, so the refusal came
    // from the content.
    QVERIFY(CTestFiles::write(global.m_strProjectDir + "/SysSet.xml", kSysSet));
    QVERIFY(XmlLoadConfig(global.m_strProjectDir + "/SysSet.xml").isLoaded());
}

// Tool kind 4 pads an id to three digits and kind 3 to two. An id that is already longer is not
// cut, as 123 shows.
void TestDesignerGlobal::symbolPathPadding_data()
{
    QTest::addColumn<int>("toolKind");
    QTest::addColumn<int>("imageId");
    QTest::addColumn<QString>("file");
    QTest::newRow("vex 5") << 4 << 5 << "/devico/005.svg";
    QTest::newRow("orvx 5") << 3 << 5 << "/devico/05.svg";
    QTest::newRow("orvx 123") << 3 << 123 << "/devico/123.svg";
}

void TestDesignerGlobal::symbolPathPadding()
{
    QFETCH(int, toolKind);
    QFETCH(int, imageId);
    QFETCH(QString, file);
    QTemporaryDir app;
    CGlobal global(app.path());
    global.m_nToolKind = toolKind;
    QCOMPARE(global.symbolPath(imageId), app.path() + file);
}

void TestDesignerGlobal::removeLastProjectKeepsTheOnlyProject()
{
    QTemporaryDir app;
    CGlobal global(app.path());
    // Both projects live on the stack, so removeLastProject may take them out of the list but must
    // not delete them.
    CProject first(3), second(0);
    global.m_listProjects = {&first};
    // With a single project the call is refused and returns false, so the list never becomes empty
    // this way.
    QVERIFY(!global.removeLastProject());
    QCOMPARE(global.m_listProjects.size(), 1);
    global.m_listProjects.append(&second);
    QVERIFY(global.removeLastProject());
    QCOMPARE(global.m_listProjects, QList<CProject *>{&first});
}

void TestDesignerGlobal::treeIconsLoad_data()
{
    QTest::addColumn<QString>("icon");
    QTest::newRow("project") << ":/project/res/Home.ico";
    QTest::newRow("folder") << ":/project/res/building.ico";
    QTest::newRow("zone") << ":/project/res/floor.ico";
}

void TestDesignerGlobal::treeIconsLoad()
{
    QFETCH(QString, icon);
    QTemporaryDir app;
    CGlobal global(app.path());
    // The pixmap is null when the resource is missing and also when its image format cannot be
    // decoded.
    QVERIFY(!QIcon(icon).pixmap(16, 16).isNull());
}

void TestDesignerGlobal::everyShippedDeviceTypeHasASymbol_data()
{
    QTest::addColumn<int>("controllerType");
    QTest::addColumn<int>("toolKind");
    QTest::newRow("Orvx series") << 240 << 3;
    QTest::newRow("Vex series") << 250 << 4;
}

// Walks through the shipped device types of one controller and renders the symbol of each, so a
// type added without a drawable symbol fails here by name.
void TestDesignerGlobal::everyShippedDeviceTypeHasASymbol()
{
    QFETCH(int, controllerType);
    QFETCH(int, toolKind);
    QTemporaryDir project;
    // Built over the temporary folder first, because construction creates a default project folder
    // that should not appear among the staged files. The application folder is switched
    // afterwards.
    CGlobal global(project.path());
    // The symbols as staged for the programs, the device types as shipped.
    global.m_strApplicationDir = QStringLiteral(ZYN_APP_DIR);
    global.m_strProjectDir = project.path();
    global.m_nToolKind = toolKind;
    QVERIFY(QFile::copy(QStringLiteral(ZYN_SOURCE_DIR) + "/data/SysSet.xml", project.filePath("SysSet.xml")));
    global.loadSysSet();
    const QHash<int, QString> types = global.deviceTypeNames(controllerType);
    // Keeps the loop from passing on an empty or nearly empty table.
    QVERIFY(types.size() > 5);
    for (auto it = types.cbegin(); it != types.cend(); ++it) {
        const QString path = global.symbolPath(global.deviceImageId(it.key(), controllerType));
        QSvgRenderer renderer(path);
        QVERIFY2(renderer.isValid(), qPrintable(it.value() + ": " + path));
        QImage image(32, 32, QImage::Format_ARGB32);
        // Starts fully transparent, so a pixel with alpha above 0 must have been painted by the
        // symbol.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        // Painting has to be finished before the pixels are read.
        painter.end();
        bool drawn = false;
        // A file can be valid SVG and still draw nothing, so the image is searched until the first
        // painted pixel.
        for (int y = 0; y < image.height() && !drawn; ++y) {
            for (int x = 0; x < image.width() && !drawn; ++x)
                drawn = qAlpha(image.pixel(x, y)) > 0;
        }
        QVERIFY2(drawn, qPrintable(it.value() + ": " + path));
    }
}

QTEST_MAIN(TestDesignerGlobal)
#include "tst_designer_global.moc"
