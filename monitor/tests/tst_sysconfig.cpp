/*
 * Checks how the client's settings, catalogue and name files become lookup tables, and the small
 * rules for codes, colours and waiting that build on nothing but their arguments. Tests through
 * CClientFixture load a whole published folder into the CSysConfig singleton; tests through
 * CTempAppFolder give one written file to an XmlLoadConfig and read it back. A file that is
 * absent, malformed or nested too deeply has to end in empty tables, and a save that fails has to
 * leave the disk as it was.
 */
#include "CClientFixture.h"
#include "CEventConfig.h"
#include "CSysConfig.h"
#include "ClientFunctions.h"
#include "XmlLoadConfig.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QtTest>

class tst_SysConfig : public QObject
{
    Q_OBJECT

private slots:
    void loadFillsTablesFromThePublishedFolder()
    {
        CClientFixture fixture;
        fixture.loadDefaults();
        const CSysConfig &config = CSysConfig::instance();
        QCOMPARE(config.m_strProjectDir, fixture.path() + "/Project/Client");
        // Device type 5 stands in two families of the sample settings, so the table holds two
        // entries under one key. A plain value(5) would give just one of them.
        QCOMPARE(config.m_hashDeviceTypes.values(5).size(), 2);
        QCOMPARE(config.m_hashDeviceTypeNames.value(4), QStringLiteral("电源"));
        QVERIFY(config.eventConfig().m_mapDeviceEvents.contains(1));
        QVERIFY(config.m_pNameDocument);
        QVERIFY(config.m_hashControllers.isEmpty());
    }

    void missingFilesLeaveEmptyTables()
    {
        CClientFixture fixture;
        // The two failures look different afterwards: the empty name file leaves no document at
        // all, while the broken settings leave a document object that reports itself as not
        // loaded. Code that reads m_pNameDocument therefore has to test the pointer first.
        fixture.load(QByteArray(), "<S><Broken>", QByteArray());
        const CSysConfig &config = CSysConfig::instance();
        QVERIFY(config.m_hashDeviceTypes.isEmpty());
        QVERIFY(config.m_hashDeviceTypeNames.isEmpty());
        QVERIFY(!config.m_pNameDocument);
        QVERIFY(!config.m_pSettingsDocument->isLoaded());
        QVERIFY(config.eventConfig().m_mapDeviceEvents.isEmpty());
        QCOMPARE(config.deviceValueUnit(1, 5), 0);
        QVERIFY(QFileInfo(fixture.path() + "/Project/Client").isDir());
    }

    void deeplyNestedFilesAreRefusedLikeMalformedOnes()
    {
        CClientFixture fixture;
        // The catalogue is well formed here, so the last check shows that refusing the other two
        // files does not stop it from being loaded.
        fixture.load(CClientFixture::catalogue(), CClientFixture::deeplyNested(), CClientFixture::deeplyNested());
        const CSysConfig &config = CSysConfig::instance();
        QVERIFY(!config.m_pSettingsDocument->isLoaded());
        QVERIFY(config.m_hashDeviceTypes.isEmpty());
        QVERIFY(config.m_pNameDocument);
        QVERIFY(!config.m_pNameDocument->isLoaded());
        QVERIFY(config.m_hashDeviceTypeNames.isEmpty());
        QVERIFY(config.eventConfig().m_mapDeviceEvents.contains(1));
    }

    // Every sibling of one name stands for the first family of that name;
    // reading that family once per sibling made the table grow with the
    // square of the file.
    void repeatedFamilyNamesAreReadOnce()
    {
        const int typesPerFamily = 100;
        // As many as a settings file may hold within its limits.
        const int repetitions = 150;
        // The 150 copies of F must yield 100 entries, not 15000. The single G family adds one more
        // for id 7, which makes 101 in all and two entries under 7.
        QByteArray family = "<F><ControllerType type=\"1\"/><DeviceType>";
        for (int id = 0; id < typesPerFamily; ++id)
            family += "<Type id=\"" + QByteArray::number(id) + "\" show=\"1\" type=\"2\"/>";
        family += "</DeviceType></F>";
        CTempAppFolder folder;
        folder.writeFile("SysSet.xml", "<S>" + family.repeated(repetitions) + "<G><DeviceType><Type id=\"7\"/>"
                                       "</DeviceType></G><!-- c --></S>");
        const XmlLoadConfig document(folder.filePath("SysSet.xml"));
        const auto types = document.readDeviceTypes();
        QCOMPARE(types.size(), typesPerFamily + 1);
        QCOMPARE(types.values(7).size(), 2);
        QCOMPARE(types.value(42).m_listControllerTypes, QList<qint32>{1});
    }

    void deviceTypesKeepOneEntryPerFamily()
    {
        CTempAppFolder folder;
        folder.writeFile("SysSet.xml", CClientFixture::settings());
        const XmlLoadConfig document(folder.filePath("SysSet.xml"));
        const auto types = document.readDeviceTypes();
        // values() lists the entry inserted last first, so last() is the first family in the file
        // (controller types 1 and 250) and first() is the second one (31).
        const DeviceTypeEntry smoke = types.values(5).last();
        QCOMPARE(smoke.m_strName, QStringLiteral("感烟探测器"));
        QCOMPARE(smoke.m_listControllerTypes, (QList<qint32>{1, 250}));
        QCOMPARE(smoke.m_nPicture, 9);
        QCOMPARE(smoke.m_strUnit, QStringLiteral("ppm"));
        QCOMPARE(types.values(5).first().m_listControllerTypes, QList<qint32>{31});
    }

    void controllerTypeWithoutAttributeIsZero()
    {
        CTempAppFolder folder;
        // The family does name a controller type, but without its number. It has to count as type
        // 0 instead of being dropped, or the list would be empty.
        folder.writeFile("SysSet.xml", "<S><F><ControllerType/><DeviceType><Type id=\"3\"/></DeviceType></F></S>");
        const XmlLoadConfig document(folder.filePath("SysSet.xml"));
        QCOMPARE(document.readDeviceTypes().value(3).m_listControllerTypes, QList<qint32>{0});
    }

    void deviceValueUnit_data()
    {
        QTest::addColumn<int>("controllerType");
        QTest::addColumn<int>("deviceType");
        QTest::addColumn<int>("unit");
        // The controller type picks the family: device type 5 gives 3 under controller type 1 and
        // 2 under 31. Controller type 7 is in neither family and gets 0, the same answer as for a
        // type that is not shown or not known.
        QTest::newRow("first family") << 1 << 5 << 3;
        QTest::newRow("second family") << 31 << 5 << 2;
        QTest::newRow("family lacks controller") << 7 << 5 << 0;
        QTest::newRow("not shown") << 1 << 60 << 0;
        QTest::newRow("unknown type") << 1 << 99 << 0;
        QTest::newRow("shown without type") << 1 << 61 << 0;
    }

    void deviceValueUnit()
    {
        QFETCH(int, controllerType);
        QFETCH(int, deviceType);
        QFETCH(int, unit);
        CClientFixture fixture;
        QByteArray settings = CClientFixture::settings();
        // Puts a type 61 in front of type 60 that is shown but has an empty type attribute, for
        // the last row. An empty number must come out as 0.
        settings.replace("<Type id=\"60\"", "<Type id=\"61\" show=\"1\" type=\"\"/><Type id=\"60\"");
        fixture.load(CClientFixture::catalogue(), settings);
        QCOMPARE(CSysConfig::instance().deviceValueUnit(controllerType, deviceType), unit);
    }

    void innerNamesLaterIdReplaces()
    {
        CTempAppFolder folder;
        folder.writeFile("n.xml", "<R><DevType><Type id=\"3\" Name=\"a\"/><Type id=\"3\" Name=\"b\"/></DevType></R>");
        QCOMPARE(XmlLoadConfig(folder.filePath("n.xml")).readInnerDeviceTypes().value(3), QStringLiteral("b"));
    }

    void appSettingsReadAndWrite()
    {
        CTempAppFolder folder;
        // The section Two exists, even twice, but has no AppSettings element; Absent does not
        // exist. Both make setAppSetting() return false, and it does not create what is missing.
        folder.writeFile("s.xml", "<S><Main><AppSettings a=\"1\" b=\"x\"/></Main><Two/><Two/></S>");
        XmlLoadConfig document(folder.filePath("s.xml"));
        QCOMPARE(document.appSettings("Main").value("b"), QStringLiteral("x"));
        QVERIFY(document.setAppSetting("Main", "a", "2"));
        QVERIFY(!document.setAppSetting("Two", "a", "2"));
        QVERIFY(!document.setAppSetting("Absent", "a", "2"));
        // A second document reads the file anew, which proves that setAppSetting() wrote to the
        // disk and did not just change its own copy.
        QCOMPARE(XmlLoadConfig(folder.filePath("s.xml")).appSettings("Main").value("a"), QStringLiteral("2"));
        XmlLoadConfig missing(folder.filePath("none.xml"));
        QVERIFY(!missing.setAppSetting("Main", "a", "3"));
        QVERIFY(!missing.save());
        QVERIFY(!QFileInfo::exists(folder.filePath("none.xml")));
    }

    // With namespace processing a name such as "pi:cture" (its prefix never
    // declared) lost its prefix part and was written back under another name.
    void saveKeepsNamesItDoesNotUnderstand()
    {
        CTempAppFolder folder;
        folder.writeFile("s.xml", "<S><Main><AppSettings a=\"1\"/></Main><Type id=\"1\" pi:cture=\"16\"/></S>");
        XmlLoadConfig document(folder.filePath("s.xml"));
        QVERIFY(document.setAppSetting("Main", "a", "2"));
        // setContent() is called without namespace processing, so the attribute is found under its
        // raw name with the colon in it.
        QDomDocument saved;
        QVERIFY(saved.setContent(folder.readFile("s.xml")));
        const QDomElement type = saved.documentElement().firstChildElement("Type");
        QCOMPARE(type.attribute("pi:cture"), QStringLiteral("16"));
        QCOMPARE(XmlLoadConfig(folder.filePath("s.xml")).appSettings("Main").value("a"), QStringLiteral("2"));
    }

    void textThatWouldNotLoadAgainKeepsTheOldFile()
    {
        CTempAppFolder folder;
        const QByteArray original = "<S><Main><AppSettings a=\"1\"/></Main></S>";
        folder.writeFile("s.xml", original);
        XmlLoadConfig document(folder.filePath("s.xml"));
        // An XML name may neither begin with a digit nor contain spaces, so the changed text could
        // not be parsed again. The old file has to stay byte for byte.
        QVERIFY(!document.setAppSetting("Main", "1 no name", "2"));
        QCOMPARE(folder.readFile("s.xml"), original);
    }

    void colorToStyleSheet()
    {
        // Two hex digits per channel, padded with zero: 10, 0, 255 become 0a, 00, ff. The alpha of
        // 3 in the next check does not show in the text.
        QCOMPARE(CSysConfig::colorToStyleSheet(QColor(10, 0, 255), false), QStringLiteral("0a00ff"));
        QCOMPARE(CSysConfig::colorToStyleSheet(QColor(10, 0, 255, 3), true),
                 QStringLiteral("background-color:#0a00ff;color:black"));
    }

    void matchCodePattern_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("match");
        // A star stands for exactly one character, so 0101* takes 01019 but neither 0101 nor
        // 010199. A pattern with a star also ignores case, while one without is compared exactly.
        QTest::newRow("star is one character") << "0101*" << "01019" << true;
        QTest::newRow("star not two") << "0101*" << "010199" << false;
        QTest::newRow("star not zero") << "0101*" << "0101" << false;
        QTest::newRow("exact is case sensitive") << "ab12" << "AB12" << false;
        QTest::newRow("exact") << "ab12" << "ab12" << true;
        QTest::newRow("star ignores case") << "ab*" << "AB1" << true;
        QTest::newRow("eight characters") << "0102030*" << "0102030A" << true;
        QTest::newRow("longer code") << "0102030*" << "010203011" << false;
        QTest::newRow("question mark literal without star") << "01?" << "012" << false;
    }

    void matchCodePattern()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, code);
        QFETCH(bool, match);
        QCOMPARE(::matchCodePattern(pattern, code), match);
    }

    void delayRunsPendingEvents()
    {
        bool ran = false;
        QTimer::singleShot(0, this, [&ran] { ran = true; });
        delayMsec(1);
        QVERIFY(ran);
    }

    // The client waits this way while a window settles or a tool tip shows:
    // an idle wait must leave the processor to the rest of the machine.
    void delayWaitsWithoutSpinning()
    {
        int wakes = 0;
        // awake() is emitted when the event dispatcher returns from a call that may have blocked,
        // so the count tells how often the wait ran round. The lambda holds a reference to the
        // local counter, hence the disconnect() below.
        const QMetaObject::Connection counting = connect(QAbstractEventDispatcher::instance(),
                                                         &QAbstractEventDispatcher::awake, this, [&wakes] { ++wakes; });
        QElapsedTimer waited;
        waited.start();
        delayMsec(300);
        disconnect(counting);
        // One millisecond less than asked for is let pass as rounding. Fewer than 50 wakes in 300
        // ms means at least 6 ms of sleep on average, which a polling loop would miss by far.
        QVERIFY2(waited.elapsed() >= 299, qPrintable(QString::number(waited.elapsed())));
        QVERIFY2(wakes < 50, qPrintable(QStringLiteral("the loop woke %1 times in an idle wait").arg(wakes)));
    }

    void codeRules()
    {
        QVERIFY(isValueCode(4000));
        QVERIFY(!isValueCode(4001));
        // The codes are no closed range: 7113 is missing between 7112 and 7114, and 7102 to 7110
        // are not all in it either, as the two ends in the next list show.
        for (int code : {7100, 7101, 7111, 7112, 7114, 7115, 7116, 7117, 7118})
            QVERIFY2(usesBaseDeviceCode(code), qPrintable(QString::number(code)));
        for (int code : {7102, 7110, 7113, 7119, 0})
            QVERIFY2(!usesBaseDeviceCode(code), qPrintable(QString::number(code)));
        QString code = QStringLiteral("01020317");
        // toBaseDeviceCode() sets the last two digits to 00 and changes its argument as well as
        // returning it. A caller that still needs the full code has to copy it first.
        QCOMPARE(toBaseDeviceCode(code), QStringLiteral("01020300"));
        QCOMPARE(code, QStringLiteral("01020300"));
        // The values sit on the edges of two ranges: up to 11, with zero and negative numbers
        // included, and 51 to 59.
        for (int type : {-3, 0, 11, 51, 59})
            QVERIFY(isDetectorType(type));
        for (int type : {12, 50, 60})
            QVERIFY(!isDetectorType(type));
    }
};

QTEST_MAIN(tst_SysConfig)
#include "tst_sysconfig.moc"
