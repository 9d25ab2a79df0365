/*
 * Writes catalogue and settings files into a temporary folder, has CEventConfig load them, and
 * checks the tables that come out. EventConfig.xml feeds the device and system event tables, and
 * Project/Client/SysSet.xml feeds the systems and the control right. Most tests go through
 * loaded(), so each starts from its own folder and shares no state with the others. The inputs
 * range from the fixture's full catalogue to small hand-written documents for duplicates, and on
 * to missing, malformed and wrongly declared files.
 */
#include "CClientFixture.h"
#include "CEventConfig.h"

#include <QtTest>

class tst_EventCatalogue : public QObject
{
    Q_OBJECT

private:
    // A null array leaves its file unwritten, which is how a test asks for a missing file; an
    // empty but non-null array would still write one. Both files must be in place before load()
    // runs. The config is returned by value, so its tables can be read after the local object is
    // gone.
    static CEventConfig loaded(CTempAppFolder &folder, const QByteArray &catalogue, const QByteArray &settings)
    {
        if (!catalogue.isNull())
            folder.writeFile("EventConfig.xml", catalogue);
        if (!settings.isNull())
            folder.writeFile("Project/Client/SysSet.xml", settings);
        CEventConfig config(folder.path());
        config.load();
        return config;
    }

private slots:
    void deviceEventsCarryTheirCategory()
    {
        CTempAppFolder folder;
        const CEventConfig config = loaded(folder, CClientFixture::catalogue(), CClientFixture::settings());
        QCOMPARE(config.m_mapDeviceEvents.keys(), (QList<qint32>{1, 2, 3, 7, 8, 7111}));
        // Code 3 is an event inside category 1: the name 火警 is the category's, while 监管 and 监管恢复
        // are the texts of the event itself.
        const EventTypeInfo supervision = config.deviceEvent(3);
        QCOMPARE(supervision.m_nCategoryCode, 1);
        QCOMPARE(supervision.m_strName, QStringLiteral("火警"));
        QCOMPARE(supervision.m_strOccurredText, QStringLiteral("监管"));
        QCOMPARE(supervision.m_strSecondText, QStringLiteral("监管恢复"));
        QCOMPARE(supervision.m_color, QColor(255, 0, 0));
        QCOMPARE(supervision.m_strSound, QStringLiteral("fire.wav"));
        QCOMPARE(supervision.m_strTreePicture, QStringLiteral("fire.png"));
        QCOMPARE(supervision.m_nWidth, 16);
        QVERIFY(!supervision.m_onColor.isValid());
        QCOMPARE(config.m_mapCategoryColumns.value(1), 2);
        // value() would give 0 for a key that is absent, so -1 shows that category 2 has an entry
        // of its own holding -1.
        QCOMPARE(config.m_mapCategoryColumns.value(2), -1);
    }

    void propertyZeroIsNotTaken()
    {
        CTempAppFolder folder;
        const CEventConfig config = loaded(folder, CClientFixture::catalogue(), CClientFixture::settings());
        QVERIFY(!config.m_mapDeviceEvents.contains(5));
        QVERIFY(!config.m_mapSystemEvents.contains(30));
        // Looking up a code that is not in the table gives a default entry, with an empty name and
        // an invalid colour.
        const EventTypeInfo absent = config.deviceEvent(5);
        QVERIFY(absent.m_strName.isEmpty());
        QVERIFY(!absent.m_color.isValid());
    }

    void systemEventsAndSystemsAndControlRight()
    {
        CTempAppFolder folder;
        const CEventConfig config = loaded(folder, CClientFixture::catalogue(), CClientFixture::settings());
        QCOMPARE(config.m_mapSystemEvents.keys(), (QList<qint32>{11, 20}));
        QCOMPARE(config.systemEvent(11).m_strName, QStringLiteral("复位"));
        QCOMPARE(config.systemEvent(11).m_onColor, QColor(Qt::red));
        QCOMPARE(config.systemEvent(11).m_offColor, QColor(0x80, 0x80, 0x80));
        QVERIFY(!config.systemEvent(20).m_offColor.isValid());
        // The keys are the values listed inside a system, not the system's own number: key 250
        // belongs to system number 1.
        QCOMPARE(config.m_mapSystems.keys(), (QList<qint32>{1, 31, 250}));
        QCOMPARE(config.m_mapSystems.value(250).m_nSystemNo, 1);
        QCOMPARE(config.m_mapSystems.value(250).m_strName, QStringLiteral("B型"));
        QCOMPARE(config.m_mapSystems.value(31).m_strSecondText, QStringLiteral("气体灭火系统"));
        QVERIFY(config.m_bControlAllowed);
    }

    // Device events come from the first EventType element and system events from the last. Here
    // the first offers 1 and 11 and the last 2 and 12, so the tables hold device event 1 and
    // system event 12, and neither 2 nor 11.
    void firstAndLastEventTypeAreReadApart()
    {
        CTempAppFolder folder;
        const QByteArray catalogue = R"(<C>
            <EventType><DevEvent EventData="1"><E EventData="1" EventProperty="1"/></DevEvent>
                       <SysEvent EventData="11" EventProperty="1"/></EventType>
            <EventType><DevEvent EventData="2"><E EventData="2" EventProperty="1"/></DevEvent>
                       <SysEvent EventData="12" EventProperty="1"/></EventType></C>)";
        const CEventConfig config = loaded(folder, catalogue, QByteArray());
        QCOMPARE(config.m_mapDeviceEvents.keys(), QList<qint32>{1});
        QCOMPARE(config.m_mapSystemEvents.keys(), QList<qint32>{12});
    }

    // Where a code is given twice, the entry later in the document wins. Event 4 stands under
    // categories 1 and 2 and ends up with category 2 and text b; the second Control element, with
    // allow 0, overrides the first.
    void laterEntriesReplaceEarlierOnes()
    {
        CTempAppFolder folder;
        const QByteArray catalogue = R"(<C><EventType>
            <DevEvent EventData="1" name="one"><E EventData="4" EventProperty="1" name="a"/></DevEvent>
            <DevEvent EventData="2" name="two"><E EventData="4" EventProperty="1" name="b"/></DevEvent>
            </EventType></C>)";
        const QByteArray settings = R"(<S><SystemType>
            <System Data="1" name="first"><I Value="240"/><I Value="250"/></System>
            <System Data="2" name="second"><I Value="240"/></System></SystemType>
            <OperatingAuthority><Control allow="1"/><Control allow="0"/></OperatingAuthority></S>)";
        const CEventConfig config = loaded(folder, catalogue, settings);
        QCOMPARE(config.deviceEvent(4).m_nCategoryCode, 2);
        QCOMPARE(config.deviceEvent(4).m_strOccurredText, QStringLiteral("b"));
        QCOMPARE(config.m_mapSystems.value(240).m_strSecondText, QStringLiteral("second"));
        // Replacement goes value by value: the second system takes over 240 only, so 250 stays
        // with the first.
        QCOMPARE(config.m_mapSystems.value(250).m_strSecondText, QStringLiteral("first"));
        QVERIFY(!config.m_bControlAllowed);
    }

    // A catalogue that parses but has no EventType gives empty event tables and does not stop the
    // settings from being read. A catalogue that fails to parse does stop them, as
    // badFilesGiveEmptyTables checks.
    void catalogueWithoutEventTypeStillReadsSystems()
    {
        CTempAppFolder folder;
        const CEventConfig config = loaded(folder, "<C><Other/></C>", CClientFixture::settings());
        QVERIFY(config.m_mapDeviceEvents.isEmpty());
        QVERIFY(config.m_mapSystemEvents.isEmpty());
        QCOMPARE(config.m_mapSystems.size(), 3);
        QVERIFY(config.m_bControlAllowed);
    }

    void badFilesGiveEmptyTables_data()
    {
        QTest::addColumn<QByteArray>("catalogue");
        QTest::addColumn<QByteArray>("settings");
        // True where the catalogue itself is good, so that its device events load although the
        // settings fail.
        QTest::addColumn<bool>("deviceEvents");
        QTest::newRow("catalogue missing") << QByteArray() << CClientFixture::settings() << false;
        QTest::newRow("catalogue malformed") << QByteArray("<C><EventType>") << CClientFixture::settings() << false;
        // The length is given because the first byte is zero: without it the constructor would
        // stop there and make an empty array.
        QTest::newRow("catalogue not xml") << QByteArray("\x00\xff garbage", 11) << CClientFixture::settings() << false;
        QTest::newRow("settings missing") << CClientFixture::catalogue() << QByteArray() << true;
        QTest::newRow("settings malformed") << CClientFixture::catalogue() << QByteArray("<S><SystemType>") << true;
        QTest::newRow("catalogue nested too deep") << CClientFixture::deeplyNested() << CClientFixture::settings()
                                                   << false;
        QTest::newRow("settings nested too deep") << CClientFixture::catalogue() << CClientFixture::deeplyNested()
                                                  << true;
    }

    void badFilesGiveEmptyTables()
    {
        QFETCH(QByteArray, catalogue);
        QFETCH(QByteArray, settings);
        QFETCH(bool, deviceEvents);
        CTempAppFolder folder;
        const CEventConfig config = loaded(folder, catalogue, settings);
        QCOMPARE(!config.m_mapDeviceEvents.isEmpty(), deviceEvents);
        // Holds in every row: bad settings give no systems and no control right, and after a bad
        // catalogue even good settings leave both unset.
        QVERIFY(config.m_mapSystems.isEmpty());
        QVERIFY(!config.m_bControlAllowed);
        // A catalogue not read says why, for the operator's notice.
        QCOMPARE(config.isRead(), deviceEvents);
        // The problem text names EventConfig.xml only when the catalogue failed; a settings
        // failure does not put that name there.
        QCOMPARE(config.problem().contains("EventConfig.xml"), !deviceEvents);
    }

    // A UTF-8 catalogue that declares GBK reads with its names whole.
    void utf8CatalogueDeclaredGbkKeepsItsNames()
    {
        CTempAppFolder folder;
        QByteArray catalogue = CClientFixture::catalogue();
        // Makes sure the replacement below finds its text; otherwise the declaration would stay
        // UTF-8 and the case would not be exercised.
        QVERIFY(catalogue.contains("encoding=\"UTF-8\""));
        catalogue.replace("encoding=\"UTF-8\"", "encoding=\"GBK\"");
        // Must come before the load. It also demands the warning: the test fails if no such
        // message arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("declared as GBK but its text is UTF-8"));
        const CEventConfig config = loaded(folder, catalogue, CClientFixture::settings());
        QCOMPARE(config.deviceEvent(3).m_strName, QStringLiteral("火警"));
        QCOMPARE(config.deviceEvent(3).m_strOccurredText, QStringLiteral("监管"));
    }

    // Loads the staged catalogue with no settings file beside it. The checks ask only for filled
    // tables and a coloured event 1, not for exact codes, so entries can be added to that file
    // without breaking the test.
    void stagedCatalogueLoads()
    {
        CTempAppFolder folder;
        QVERIFY(folder.copyFromStaged("EventConfig.xml"));
        CEventConfig config(folder.path());
        config.load();
        QVERIFY(!config.m_mapDeviceEvents.isEmpty());
        QVERIFY(!config.m_mapSystemEvents.isEmpty());
        QVERIFY(config.m_mapDeviceEvents.contains(1));
        QVERIFY(config.deviceEvent(1).m_color.isValid());
    }

    void attributesOfNonElementsAreEmpty()
    {
        QDomDocument document;
        QVERIFY(document.setContent(QByteArray("<a x=\"1\" y=\"z\"><!-- c -->text</a>")));
        const QDomElement root = document.documentElement();
        const auto attributes = CEventConfig::readAttributes(root);
        QCOMPARE(attributes.value("x"), QStringLiteral("1"));
        QCOMPARE(attributes.size(), 2);
        // The first child is the comment node and the last the text node; neither is an element,
        // so both must give an empty result.
        QVERIFY(CEventConfig::readAttributes(root.firstChild()).isEmpty());
        QVERIFY(CEventConfig::readAttributes(root.lastChild()).isEmpty());
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the moc output has to be included after its
// declaration.
QTEST_MAIN(tst_EventCatalogue)
#include "tst_eventcatalogue.moc"
