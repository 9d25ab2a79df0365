/*
 * Tests how XMLProject turns a layout document into the project model, the configuration and the
 * pictures of a view. Most tests pass a document to read(), which loads the default settings and
 * runs the reader on a memory buffer with fakes in place of the windows, and then inspect the
 * Loaded object and CSysConfig. The shared Layout mixes visible, hidden and misplaced parts, and
 * several tests count what is left of it. Other tests build short documents of their own for
 * limits, paths, labels and pauses, or call the static helpers directly.
 */
#include "CCanvasRange.h"
#include "CClientFixture.h"
#include "CDevice.h"
#include "CFakeLayoutView.h"
#include "CProject.h"
#include "CSysConfig.h"
#include "CZone.h"
#include "XMLProject.h"

#include <QBuffer>
#include <QtTest>

namespace {

// Display by user is on, so the parts of bob and amy are hidden, while the folder with an empty
// user name is shown. A zone inside a folder has to be written as zones; the plain zone there is
// misplaced. The unknown element has a device inside that must not count, and the second device
// has a child element that must not disturb the devices after it. A change here alters the counts
// expected by many tests.
const QByteArray Layout = R"(<?xml version="1.0" encoding="UTF-8"?>
<Root>
    <project name="大楼" width="1024" height="768" backpic="back.png" backcolor="0" bIsDisplaybyUser="1">
        <zone name="一层" type="3" backcolor="255" picpath="pics/f1.png" height="5" left="10" top="20" width="6">
            <device controllerid="3" devicenumber="010203" deviceTypeid="5" devicetypename="感烟" devprop="2" height="16" imageid="12" left="100" loopnumber="2" mark="东门" onecode="3" top="50" width="31" zonenumber="000012" hideico="0" controllertype="1" type="0"/>
            <device controllerid="3" devicenumber="12345678901" deviceTypeid="7" devicetypename="007-手报" height="0" left="100" loopnumber="1" mark="西门" onecode="4" top="7" width="0" zonenumber="000012" controllertype="250" type="2"><extra/></device>
            <device controllerid="0" devicenumber="000001" deviceTypeid="0" devicetypename="16711680|||Sans,12,-1,5,50,0,0,0,0,0" mark="出口" left="10" top="10" width="20" height="20" controllertype="999"/>
            <device controllerid="5" devicenumber="77" deviceTypeid="9" devicetypename="9-x" loopnumber="2" controllertype="0"/>
            <unknown><device controllerid="9" devicenumber="999999" controllertype="1"/></unknown>
        </zone>
        <zone name="保密" username="bob" picpath="p.png">
            <device controllerid="4" devicenumber="040404" deviceTypeid="5" loopnumber="6" controllertype="31"/>
        </zone>
        <folder name="楼栋" username="" left="1" top="2" width="300" height="200" backcolor="16711680" picpath="b.png">
            <zones name="二层" left="5" top="6" picpath="f2.png">
                <device controllerid="3" devicenumber="020304" deviceTypeid="1" devicetypename="1-温感" loopnumber="2" controllertype="2"/>
            </zones>
            <zone name="错位">
                <device controllerid="8" devicenumber="080808" controllertype="1"/>
            </zone>
            <zones name="隐藏" username="amy">
                <device controllerid="8" devicenumber="090909" controllertype="1"/>
            </zones>
        </folder>
        <folder name="机房" username="bob" width="50" height="50">
            <zones name="机房内" picpath="x.png">
                <device controllerid="5" devicenumber="050505" deviceTypeid="0" loopnumber="4" controllertype="1"/>
            </zones>
        </folder>
    </project>
</Root>
)";

} // namespace

class tst_LayoutReader : public QObject
{
    Q_OBJECT

private:
    CClientFixture m_fixture;

    // What one read produces. The reader is declared last and is therefore destroyed before the
    // project and the fakes it was pointed at.
    struct Loaded
    {
        CProject project;
        CFakeLayoutView view;
        CFakeRegistry topPanel;
        CFakeRegistry systemTree;
        std::unique_ptr<XMLProject> reader;
    };

    // The buffer lives only as long as this call. Afterwards the reader may be asked just for what
    // it has stored, such as errors() and systemsInUse(). A failed check returns from this helper,
    // not from the calling test.
    void read(Loaded &loaded, const QByteArray &layout)
    {
        // The reader also fills CSysConfig, which the whole process shares, so the settings are
        // loaded anew before each read.
        m_fixture.loadDefaults();
        QBuffer buffer;
        buffer.setData(layout);
        QVERIFY(buffer.open(QIODevice::ReadOnly | QIODevice::Text));
        loaded.reader = std::make_unique<XMLProject>(&buffer);
        loaded.reader->read(&loaded.project, &loaded.view, &loaded.topPanel, nullptr, &loaded.systemTree);
    }

private slots:
    void projectAndVisibleZonesAreNumberedInOrder()
    {
        Loaded loaded;
        read(loaded, Layout);
        QCOMPARE(loaded.project.m_strProjectName, QStringLiteral("大楼"));
        QVERIFY(loaded.project.m_bDisplayByUser);
        QCOMPARE(loaded.view.pictureFile, QStringLiteral("back.png"));
        QCOMPARE(loaded.view.width, 1024);
        // Hidden zones use up no number: the zone of bob lies between the first zone and the
        // folder, and the folder still gets 2.
        QCOMPARE(loaded.project.m_mapZones.keys(), (QList<int>{1, 2, 3}));
        QCOMPARE(loaded.project.m_mapZones.value(1)->m_strName, QStringLiteral("一层"));
        QCOMPARE(loaded.project.m_mapZones.value(2)->m_strName, QStringLiteral("楼栋"));
        // A zone inside a folder is numbered after its folder, in the same sequence. It is listed
        // both in the project and among the children of folder 2.
        CZone *floor2 = loaded.project.m_mapZones.value(3);
        QCOMPARE(floor2->m_strName, QStringLiteral("二层"));
        QVERIFY(floor2->m_bInFolder);
        QCOMPARE(loaded.project.m_mapZones.value(2)->m_hashChildZones.keys(), QList<int>{3});
        QVERIFY(loaded.reader->errors().isEmpty());
    }

    void picturesTakeTheirPlacement()
    {
        Loaded loaded;
        read(loaded, Layout);
        QCOMPARE(loaded.view.zones.size(), 3);
        const CFakePicture *zone = loaded.view.zones.at(0);
        // The zone's own width 6 and height 5 are not used: its picture takes the project's 1024
        // by 768. The folder below keeps its own 300 by 200.
        QCOMPARE((QList<int>{zone->number, zone->left, zone->top, zone->width, zone->height}),
                 (QList<int>{1, 10, 20, 1024, 768}));
        // The number 255 fills the lowest byte, which is red here; 16711680 fills the third byte
        // and gives blue for the folder.
        QCOMPARE(zone->color, QColor(255, 0, 0));
        QCOMPARE(zone->background, CSysConfig::instance().m_strProjectDir + "/pics/f1.png");
        QCOMPARE(zone->zone, loaded.project.m_mapZones.value(1));
        const CFakePicture *folder = loaded.view.zones.at(1);
        QCOMPARE((QList<int>{folder->number, folder->left, folder->top, folder->width, folder->height}),
                 (QList<int>{2, 1, 2, 300, 200}));
        QCOMPARE(folder->color, QColor(0, 0, 255));
    }

    void hiddenAndMisplacedContentIsSkippedWhole()
    {
        Loaded loaded;
        read(loaded, Layout);
        for (const char *code : {"04040405", "080808", "090909", "99999901", "05050500"})
            QVERIFY2(!loaded.project.m_hashDevices.contains(code), code);
        // Smoke detector, call point and the device 77 in the first zone, plus one in the folder's
        // zone. The text label is not among them.
        QCOMPARE(loaded.project.m_hashDevices.size(), 4);
        QCOMPARE(loaded.view.zones.at(0)->icons.size(), 3);
        QVERIFY(loaded.view.zones.at(1)->icons.isEmpty());
        QCOMPARE(loaded.view.zones.at(2)->icons.size(), 1);
        // Controllers 4 and 8 appear only on skipped devices, so skipping has to keep them out of
        // the configuration as well.
        QVERIFY(!CSysConfig::instance().m_hashControllers.contains(4));
        QVERIFY(!CSysConfig::instance().m_hashControllers.contains(8));
    }

    void deviceAttributesAndCodes()
    {
        Loaded loaded;
        read(loaded, Layout);
        // The code 010203 has six characters and controller type 1, so type 5 is added as two
        // digits.
        const CDevice *smoke = loaded.project.m_hashDevices.value("01020305");
        QVERIFY(smoke);
        QCOMPARE(smoke->m_uchControllerId, quint8(3));
        QCOMPARE(smoke->m_uchLoopAddress, quint8(3));
        QCOMPARE(smoke->m_uchLoopNumber, quint8(2));
        QCOMPARE(smoke->m_strZoneNo, QStringLiteral("000012"));
        // This is the number given to the zone while reading, not the zonenumber attribute, which
        // stays a text in the line above.
        QCOMPARE(smoke->m_nZoneNo, 1);
        // The layout gives the bare name, and the reader puts the type number in front with three
        // digits. The call point below shows the reverse: its name arrives with 007- and loses it.
        QCOMPARE(smoke->m_strTypeText, QStringLiteral("005-感烟"));
        QCOMPARE(smoke->m_strTypeName, QStringLiteral("感烟"));
        QCOMPARE(smoke->m_strDescription, QStringLiteral("东门"));
        QCOMPARE(smoke->m_strMark2, QStringLiteral("东门"));
        // The centre is left plus half the width in whole numbers: 100 + 31 / 2 = 115. Vertically
        // it is 50 + 16 / 2 = 58.
        QCOMPARE(smoke->m_nCenterX, 115);
        QCOMPARE(smoke->m_nCenterY, 58);
        QCOMPARE(smoke->m_uchDeviceType, quint8(5));
        QCOMPARE(smoke->m_nImageId, 12);
        QCOMPARE(smoke->m_uchDevProp, quint8(2));
        QCOMPARE(smoke->m_uchSystemNo, quint8(1));
        QCOMPARE(smoke->m_pZone, loaded.project.m_mapZones.value(1));

        // This code is found as written, without the type number 7 at its end.
        const CDevice *call = loaded.project.m_hashDevices.value("12345678901");
        QVERIFY(call);
        // With a width of 0 the centre is the left edge itself.
        QCOMPARE(call->m_nCenterX, 100);
        QCOMPARE(call->m_strTypeName, QStringLiteral("手报"));
        QCOMPARE(call->m_nPanelType, 2);

        const CDevice *untyped = loaded.project.m_hashDevices.value("77");
        QVERIFY(untyped);
        // Controller type 0 leads to system number 0, and the device is still kept.
        QCOMPARE(untyped->m_uchSystemNo, quint8(0));
    }

    void deviceCode_data()
    {
        QTest::addColumn<int>("controllerType");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("deviceType");
        QTest::addColumn<QString>("result");
        // Type 5 is padded to two digits: 010203 becomes 01020305. Controller types 240 and 250
        // below leave the same code alone.
        QTest::newRow("six characters") << 1 << "010203" << 5 << "01020305";
        QTest::newRow("type 240 unchanged") << 240 << "010203" << 5 << "010203";
        QTest::newRow("type 250 unchanged") << 250 << "010203" << 5 << "010203";
        QTest::newRow("seven characters") << 1 << "0102030" << 5 << "0102030";
        // Seven characters stay as they are, but nine get the type added, here with all its three
        // digits.
        QTest::newRow("nine characters") << 1 << "010203040" << 123 << "010203040123";
    }

    void deviceCode()
    {
        QFETCH(int, controllerType);
        QFETCH(QString, code);
        QFETCH(int, deviceType);
        QFETCH(QString, result);
        QCOMPARE(XMLProject::deviceCode(quint8(controllerType), code, quint8(deviceType)), result);
    }

    void colours()
    {
        QCOMPARE(XMLProject::colorFromNumber("255"), QColor(255, 0, 0));
        // 16711680 is 0xFF0000. The lowest byte is read as red and the third as blue, so this is
        // blue and not red.
        QCOMPARE(XMLProject::colorFromNumber("16711680"), QColor(0, 0, 255));
        // An empty text and one that is no number both count as 0, which is black.
        QCOMPARE(XMLProject::colorFromNumber(""), QColor(Qt::black));
        QCOMPARE(XMLProject::colorFromNumber("x"), QColor(Qt::black));
    }

    void textLabelLandsOnlyInItsZone()
    {
        Loaded loaded;
        read(loaded, Layout);
        const CFakePicture *zone = loaded.view.zones.at(0);
        // Controller type 999 makes the element a text label. Its text comes from the mark
        // attribute, and its colour and font from the type name, split at the three bars.
        QCOMPARE(zone->labels.size(), 1);
        QCOMPARE(zone->labels.at(0).text, QStringLiteral("出口"));
        // The same 16711680 that makes a folder blue makes a label red: label colours have red in
        // the third byte.
        QCOMPARE(zone->labels.at(0).color, QColor(255, 0, 0));
        // The label is placed by its centre: 10 + 20 / 2 = 20 in both directions.
        QCOMPARE(zone->labels.at(0).position, QPoint(20, 20));
        QCOMPARE(zone->labels.at(0).font.pointSize(), 12);
        CZone *model = loaded.project.m_mapZones.value(1);
        // The label is kept in its zone under 000001 plus 00, but not in the project. The two
        // registries get just the four devices, too.
        QVERIFY(model->m_hashDevices.contains("00000100"));
        QVERIFY(!loaded.project.m_hashDevices.contains("00000100"));
        QCOMPARE(loaded.topPanel.devices.size(), 4);
        QCOMPARE(loaded.systemTree.devices.size(), 4);
    }

    void labelColourAndFont_data()
    {
        QTest::addColumn<QString>("typeText");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<int>("pointSize");
        QTest::newRow("colour and font") << "16711680|||Sans,14,-1,5,50,0,0,0,0,0" << QColor(255, 0, 0) << 14;
        // 16777215 is 0xFFFFFF. With nothing after the bars the size is that of the default font.
        QTest::newRow("no font part") << "16777215|||" << QColor(Qt::white) << QFont().pointSize();
        // The number is taken from behind the dash: 255 is 0x0000FF, which is blue for a label.
        QTest::newRow("prefixed colour") << "text-255|||" << QColor(0, 0, 255) << QFont().pointSize();
        // Without bars there is neither colour nor font: black and the default size.
        QTest::newRow("no colour") << "Sans" << QColor(Qt::black) << QFont().pointSize();
    }

    void labelColourAndFont()
    {
        QFETCH(QString, typeText);
        QFETCH(QColor, colour);
        QFETCH(int, pointSize);
        const QString layout = QStringLiteral("<Root><project><zone><device devicenumber=\"000001\" "
                                              "controllertype=\"999\" mark=\"T\" devicetypename=\"%1\"/>"
                                              "</zone></project></Root>")
                                   .arg(typeText);
        Loaded loaded;
        read(loaded, layout.toUtf8());
        const QList<FakeLabel> labels = loaded.view.zones.at(0)->labels;
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.at(0).color, colour);
        QCOMPARE(labels.at(0).font.pointSize(), pointSize);
    }

    void controllersLoopsAndSystems()
    {
        Loaded loaded;
        read(loaded, Layout);
        const CSysConfig &config = CSysConfig::instance();
        // The numbers stand in the order of their first appearance, each once: 2 comes from three
        // devices, 1 from the call point. Loops 6 and 4 belong to hidden devices.
        QCOMPARE(config.m_listLoopNumbers, (QStringList{"2", "1"}));
        // Controllers 3 and 5. The label names controller 0, which must not be registered.
        QCOMPARE(config.m_hashControllers.keys().size(), 2);
        // The devices of controller 3 carry the types 1, 250 and 2 in that order; the last one
        // read stays.
        QCOMPARE(config.m_hashControllers.value(3)->m_uchControllerType, quint8(2));
        QCOMPARE(config.m_hashControllers.value(3)->m_strControllerId, QStringLiteral("3"));
        QCOMPARE(config.m_hashControllers.value(5)->m_uchControllerType, quint8(0));
        // The device with type 31 is hidden, so its gas system is not in use. The next line shows
        // that its name can still be looked up from the settings.
        QCOMPARE(loaded.reader->systemsInUse().keys(), QStringList{"火灾报警系统"});
        QCOMPARE(loaded.reader->eventName(31), QStringLiteral("气体灭火系统"));
        QVERIFY(loaded.reader->eventName(7).isEmpty());
    }

    void everyZoneShownWithoutDisplayByUser()
    {
        Loaded loaded;
        QByteArray layout = Layout;
        layout.replace("bIsDisplaybyUser=\"1\"", "bIsDisplaybyUser=\"0\"");
        read(loaded, layout);
        // The three visible zones plus the zone and folder of bob, the zone inside that folder and
        // the zone of amy.
        QCOMPARE(loaded.project.m_mapZones.size(), 7);
        QVERIFY(loaded.project.m_hashDevices.contains("05050500"));
        QVERIFY(loaded.project.m_hashDevices.contains("04040405"));
        QVERIFY(loaded.project.m_hashDevices.contains("09090900"));
        // The misplaced zone stays out even now, because it is skipped for its place and not for
        // its user.
        QVERIFY(!loaded.project.m_hashDevices.contains("08080800"));
    }

    void badDocuments_data()
    {
        QTest::addColumn<QByteArray>("layout");
        QTest::addColumn<int>("zones");
        QTest::addColumn<bool>("error");
        QTest::newRow("empty") << QByteArray() << 0 << true;
        // Well-formed but without a project: nothing is read, and that is not reported as an
        // error.
        QTest::newRow("no project") << QByteArray("<Root><zone name=\"a\"/></Root>") << 0 << false;
        // The text ends just after the first zone is closed. That zone is kept although the
        // document is incomplete.
        QTest::newRow("cut short") << Layout.left(Layout.indexOf("<zone name=\"保密\"")) << 1 << true;
        QTest::newRow("garbage") << QByteArray("\x01\x02<<>>") << 0 << true;
        // A layout may cost what a large site's does, no more: the reader
        // stops at the limit, with what it read before it kept.
        const int firstDevice = Layout.indexOf("<device");
        QByteArray attributes;
        for (int i = 0; i < 40000; ++i)
            attributes += " a" + QByteArray::number(i) + "=\"\"";
        // The oversized element goes in front of the first device. The zone around it has been
        // opened by then, so one zone remains along with the error.
        QTest::newRow("a device of 40,000 attributes")
            << QByteArray(Layout).insert(firstDevice, "<device" + attributes + "/>") << 1 << true;
        QTest::newRow("200,000 devices")
            << QByteArray(Layout).insert(firstDevice, QByteArray("<device/>").repeated(200000)) << 1 << true;
    }

    void badDocuments()
    {
        QFETCH(QByteArray, layout);
        QFETCH(int, zones);
        QFETCH(bool, error);
        Loaded loaded;
        read(loaded, layout);
        QCOMPARE(loaded.project.m_mapZones.size(), zones);
        QCOMPARE(!loaded.reader->errors().isEmpty(), error);
    }

    // Sums of huge coordinates and sizes wrapped in 32 bits and moved a
    // symbol off its picture; values are held to the canvas range instead.
    void hugeNumbersAreClampedToTheCanvas_data()
    {
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("width");
        QTest::addColumn<int>("centreX");
        QTest::addColumn<int>("storedWidth");
        // The expected values are written with the constant, so they still hold when the limit
        // changes.
        const int max = CCanvasRange::maxExtent;
        // Left is held to the limit first and half the width added afterwards, so a centre may lie
        // beyond the limit: max + 31 / 2 = max + 15.
        QTest::newRow("largest int left") << "2147483647" << "31" << max + 15 << 31;
        QTest::newRow("largest int width") << "100" << "2147483647" << 100 + max / 2 << max;
        QTest::newRow("both largest") << "2147483647" << "2147483647" << max + max / 2 << max;
        // The lower limit is the negative of the upper one: -max + 2 / 2 = -max + 1.
        QTest::newRow("smallest int left") << "-2147483648" << "2" << -max + 1 << 2;
        // Too large for any integer type, yet it counts as the limit and not as unreadable, which
        // would give 0.
        QTest::newRow("beyond 64 bits") << "99999999999999999999999" << "0" << max << 0;
        // Sizes are held at 0 from below, so the centre stays at left = 100.
        QTest::newRow("negative width") << "100" << "-40" << 100 << 0;
        // Exponent notation is not accepted as a number; both values become 0.
        QTest::newRow("not a number") << "1e9" << "x" << 0 << 0;
        QTest::newRow("ordinary") << "100" << "31" << 115 << 31;
    }

    void hugeNumbersAreClampedToTheCanvas()
    {
        QFETCH(QString, left);
        QFETCH(QString, width);
        QFETCH(int, centreX);
        QFETCH(int, storedWidth);
        // The two texts serve the zone and project as well as the device, so a single read checks
        // the limits of the picture and the device.
        const QString layout = QStringLiteral("<Root><project width=\"%2\" height=\"2147483647\"><zone left=\"%1\">"
                                              "<device devicenumber=\"010203\" controllertype=\"1\" left=\"%1\" "
                                              "width=\"%2\" top=\"2147483647\" height=\"2147483647\"/>"
                                              "</zone></project></Root>")
                                   .arg(left, width);
        Loaded loaded;
        read(loaded, layout.toUtf8());
        // No type number is given, so 00 is added to the six characters.
        const CDevice *device = loaded.project.m_hashDevices.value("01020300");
        QVERIFY(device);
        QCOMPARE(device->m_nCenterX, centreX);
        QCOMPARE(device->m_nWidth, storedWidth);
        QCOMPARE(device->m_nCenterY, CCanvasRange::maxExtent + CCanvasRange::maxExtent / 2);
        const CFakePicture *zone = loaded.view.zones.at(0);
        // Works back from the expected centre to the limited left edge: for the ordinary row 115 -
        // 31 / 2 = 100, and for the largest left max + 15 - 15 = max.
        QCOMPARE(zone->left, qBound(-CCanvasRange::maxExtent, centreX - storedWidth / 2, CCanvasRange::maxExtent));
        QCOMPARE(zone->width, storedWidth);
        QCOMPARE(zone->height, CCanvasRange::maxExtent);
    }

    void picturePathsStayInTheProjectFolder_data()
    {
        QTest::addColumn<QString>("picPath");
        QTest::addColumn<bool>("taken");
        QTest::newRow("plain") << "f1.png" << true;
        QTest::newRow("subfolder") << "pics/f1.png" << true;
        // What counts is where the path ends up. It is kept as written, with the step up still in
        // it.
        QTest::newRow("up and back in") << "pics/../f1.png" << true;
        QTest::newRow("none") << "" << true;
        QTest::newRow("parent") << "../x.png" << false;
        QTest::newRow("far up") << "../../x" << false;
        QTest::newRow("up from a subfolder") << "pics/../../x.png" << false;
        // A comparison of the leading characters alone would take a sibling folder for the project
        // folder when its name merely begins the same.
        QTest::newRow("sibling with the folder's name as prefix") << "../Client2/x.png" << false;
    }

    void picturePathsStayInTheProjectFolder()
    {
        QFETCH(QString, picPath);
        QFETCH(bool, taken);
        // The path is put into a zone and a folder, because both load a picture.
        const QString layout =
            QStringLiteral("<Root><project><zone picpath=\"%1\"/><folder picpath=\"%1\"/></project></Root>").arg(picPath);
        Loaded loaded;
        read(loaded, layout.toUtf8());
        const QString expected = CSysConfig::instance().m_strProjectDir + "/" + picPath;
        QCOMPARE(loaded.view.zones.size(), 2);
        for (const CFakePicture *picture : loaded.view.zones)
            QCOMPARE(picture->background, taken ? expected : QString());
        // A refused path is reported as a missing file, once for the zone and once for the folder,
        // and both pictures are left without background.
        const QString refused = QStringLiteral("文件:") + expected + QStringLiteral("不存在");
        QCOMPARE(loaded.reader->errors(), taken ? QStringList() : (QStringList{refused, refused}));
    }

    void pausesEveryHundredCountedDevices()
    {
        // 250 counted devices among 60 labels and untyped devices: two pauses.
        QByteArray layout = "<Root><project name=\"p\"><zone name=\"z\">";
        for (int i = 0; i < 310; ++i) {
            // Of each 31 devices the first 25 are counted; the other 6 are by turns untyped and
            // labels. Ten such groups make 250 counted devices, 30 untyped ones and 30 labels.
            const int controllerType = i % 31 < 25 ? 1 : (i % 2 == 0 ? 0 : 999);
            // The running number keeps the codes distinct, so no device replaces another in the
            // hash tables.
            layout += QStringLiteral("<device controllerid=\"1\" devicenumber=\"%1\" controllertype=\"%2\"/>")
                          .arg(10000000 + i)
                          .arg(controllerType)
                          .toUtf8();
        }
        layout += "</zone></project></Root>";
        m_fixture.loadDefaults();
        QBuffer buffer(&layout);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        CProject project;
        XMLProject reader(&buffer);
        QList<unsigned int> pauses;
        // Number 100 is the 25th device of the fourth group. Before it come 99 counted and 3 x 3
        // untyped devices, together 108. Before number 200 it is 199 + 7 x 3 = 220.
        QList<int> devicesAtPause;
        // Runs in the middle of read(), which lets the test see how far the project has been
        // filled at each pause.
        reader.setPause([&](unsigned int milliseconds) {
            pauses.append(milliseconds);
            devicesAtPause.append(project.m_hashDevices.size());
        });
        reader.read(&project, nullptr, nullptr, nullptr, nullptr);
        QCOMPARE(pauses, (QList<unsigned int>{10, 10}));
        // The zone holds the labels too, so its count is the full 310.
        QCOMPARE(project.m_mapZones.value(1)->m_hashDevices.size(), 310);
        // Taken while reading: placed devices before the 100th and 200th counted one.
        QCOMPARE(devicesAtPause, (QList<int>{108, 220}));
    }

    void readerWithoutWindowsStillBuildsTheModel()
    {
        m_fixture.loadDefaults();
        QBuffer buffer;
        buffer.setData(Layout);
        buffer.open(QIODevice::ReadOnly);
        CProject project;
        XMLProject reader(&buffer);
        // Each of the window arguments may be null; the counts have to match those of a read with
        // the fakes.
        reader.read(&project, nullptr, nullptr, nullptr, nullptr);
        QCOMPARE(project.m_hashDevices.size(), 4);
        QCOMPARE(project.m_mapZones.size(), 3);
    }
};

QTEST_MAIN(tst_LayoutReader)
#include "tst_layoutreader.moc"
