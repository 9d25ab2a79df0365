/*
 * Checks how CFaultConfig turns an XML catalogue into its tables of device types, events, fault
 * names and cards. Most tests write a small catalogue into a temporary folder, construct the
 * reader from its path and look at the tables; the last one goes through the shared instance and
 * the shipped file. Two rules recur: table keys are the low byte of the id, and a section counts
 * only once the DevType section has been met, which is why several bodies begin with an empty one.
 */
#include "CConfig.h"
#include "CFaultConfig.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString writeCatalogue(const QTemporaryDir &dir, const QByteArray &body)
{
    // The file lives as long as the caller's QTemporaryDir, which deletes the folder when it is
    // destroyed, so the directory must be a named variable in the test.
    const QString path = dir.filePath(QStringLiteral("EventConfig.xml"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<EventConfig>" + body + "</EventConfig>");
    // Returning destroys the QFile, which flushes and closes it, so the text is complete on disk
    // before a reader opens the path. An empty path means that the file could not be created.
    return path;
}

} // namespace

class TestFaultConfig : public QObject
{
    Q_OBJECT

private slots:
    void typeNameByLowByte_data();
    void typeNameByLowByte();
    void unreadableFileLeavesEveryTableEmpty_data();
    void unreadableFileLeavesEveryTableEmpty();
    void deviceTypeRecordAndItsEvents();
    void faultNamesKeepDocumentOrder();
    void sectionsCountOnlyAfterTheDeviceTypes();
    void recordEventsAndCards();
    void shippedCatalogueAnswersTheToolsTypeNames();
};

void TestFaultConfig::typeNameByLowByte_data()
{
    QTest::addColumn<QByteArray>("types");
    QTest::addColumn<int>("lookup");
    QTest::addColumn<QString>("name");
    // 261 is 256 + 5, so both types fall on key 5 and the later one in the document wins.
    const QByteArray two = "<Type id=\"5\" Name=\"五\"/><Type id=\"261\" Name=\"二六一\"/>";
    QTest::newRow("later id 261 replaces 5") << two << 5 << QStringLiteral("二六一");
    QTest::newRow("lookup 261 reads key 5") << two << 261 << QStringLiteral("二六一");
    // -1 cut to a byte is 255, the key of this type.
    QTest::newRow("negative lookup is a byte") << QByteArray("<Type id=\"255\" Name=\"末\"/>") << -1
                                               << QStringLiteral("末");
    QTest::newRow("missing id is key 0") << QByteArray("<Type Name=\"无号\"/>") << 0 << QStringLiteral("无号");
    // "x7" does not convert to a number and counts as 0, the same key that a missing id gets.
    QTest::newRow("non-numeric id is key 0") << QByteArray("<Type id=\"x7\" Name=\"坏号\"/>") << 0
                                             << QStringLiteral("坏号");
    QTest::newRow("unknown type is empty") << two << 6 << QString();
}

void TestFaultConfig::typeNameByLowByte()
{
    QFETCH(QByteArray, types);
    QFETCH(int, lookup);
    QFETCH(QString, name);
    QTemporaryDir dir;
    const CFaultConfig catalogue(writeCatalogue(dir, "<DevType>" + types + "</DevType>"));
    QCOMPARE(catalogue.typeName(lookup), name);
    // Looking up an unknown type must not add an empty entry to the table, so its size is compared
    // around the call.
    const int before = catalogue.deviceTypes().size();
    catalogue.typeName(77);
    QCOMPARE(catalogue.deviceTypes().size(), before);
}

void TestFaultConfig::unreadableFileLeavesEveryTableEmpty_data()
{
    QTest::addColumn<QByteArray>("content");
    // Empty content is the signal not to create the file at all.
    QTest::newRow("missing file") << QByteArray();
    QTest::newRow("malformed") << QByteArray("<EventConfig><DevType><Type id=\"1\" Name=\"a\"></DevType>");
    // Well-formed XML, but with 300 nested elements after the device types. The type named "a"
    // comes before them and must still not survive: a failed load leaves nothing behind, not even
    // the part already passed.
    QTest::newRow("nested beyond the guard")
        << QByteArray("<EventConfig><DevType><Type id=\"1\" Name=\"a\"/></DevType>")
               + QByteArray(300, 'x').replace("x", "<a>") + QByteArray(300, 'x').replace("x", "</a>")
               + "</EventConfig>";
}

void TestFaultConfig::unreadableFileLeavesEveryTableEmpty()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("EventConfig.xml"));
    if (!content.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const CFaultConfig catalogue(path);
    QVERIFY(catalogue.deviceTypes().isEmpty());
    QVERIFY(catalogue.deviceEvents().isEmpty());
    QVERIFY(catalogue.faultNames().isEmpty());
    QVERIFY(catalogue.cards().isEmpty());
    // Includes 0 and 255, the two ends of the key range, besides the id used in the contents
    // above.
    for (int type : {0, 1, 5, 255})
        QCOMPARE(catalogue.typeName(type), QString());
}

void TestFaultConfig::deviceTypeRecordAndItsEvents()
{
    QTemporaryDir dir;
    const CFaultConfig catalogue(writeCatalogue(dir,
        "<DevType><Type id=\"12\" Name=\"模块\" LightId=\"3\">"
        "<Event id=\"1\" EventType=\"4\" value=\"2\" Name=\"启动\" LightId=\"7\"/>"
        "<Event id=\"258\" EventType=\"5\" value=\"300\" Name=\"反馈\"/>"
        "</Type></DevType>"));
    const FaultDevTypeInfo type = catalogue.deviceTypes().value(12);
    QCOMPARE(type.id, 12);
    QCOMPARE(type.name, QStringLiteral("模块"));
    QCOMPARE(int(type.lightId), 3);
    // The attribute is absent from the record, so the number falls back to 0.
    QCOMPARE(int(type.faultValue), 0);
    QCOMPARE(type.events.size(), 2);
    QCOMPARE(type.events.value(1).name, QStringLiteral("启动"));
    QCOMPARE(int(type.events.value(1).lightId), 7);
    // id 258 is stored under 2, value 300 keeps its low byte.
    QCOMPARE(type.events.value(2).id, 258);
    QCOMPARE(int(type.events.value(2).eventType), 5);
    // 300 - 256 = 44 is what remains in the byte.
    QCOMPARE(int(type.events.value(2).value), 300 & 0xFF);
}

void TestFaultConfig::faultNamesKeepDocumentOrder()
{
    QTemporaryDir dir;
    const CFaultConfig catalogue(writeCatalogue(dir,
        "<DevType/><DevFaultName><Type id=\"4\" Name=\"按钮\">"
        "<FaultType id=\"3\" Name=\"丙\"/><FaultType id=\"1\" Name=\"甲\"/><FaultType id=\"2\" Name=\"乙\"/>"
        "</Type></DevFaultName>"));
    const FaultNameInfo names = catalogue.faultNames().value(4);
    QCOMPARE(names.name, QStringLiteral("按钮"));
    // The ids run 3, 1, 2, so sorting by id would give another order. The position in the list
    // comes from the document alone.
    QCOMPARE(names.faultNames, (QStringList{"丙", "甲", "乙"}));
}

void TestFaultConfig::sectionsCountOnlyAfterTheDeviceTypes()
{
    QTemporaryDir dir;
    const CFaultConfig catalogue(writeCatalogue(dir,
        "<Board><Card id=\"1\" name=\"单回路\" type=\"106\"/></Board>"
        "<DevType><Type id=\"1\" Name=\"感烟\"/></DevType>"
        "<DevEvent><Event id=\"9\" Name=\"事件\"/></DevEvent>"));
    // The board section stands before the device types and is ignored, while the event section
    // after them is read. Moving a section in the catalogue can therefore empty its table.
    QVERIFY(catalogue.cards().isEmpty());
    QCOMPARE(catalogue.typeName(1), QStringLiteral("感烟"));
    QCOMPARE(catalogue.deviceEvents().value(9).name, QStringLiteral("事件"));
}

void TestFaultConfig::recordEventsAndCards()
{
    QTemporaryDir dir;
    const CFaultConfig catalogue(writeCatalogue(dir,
        "<DevType/>"
        "<DevEvent><Event id=\"3\" Type=\"2\" Name=\"故障\" EventType=\"7\" EventValue=\"1\" DeviceType=\"23\" ZoneId=\"000001\"/></DevEvent>"
        "<Board><Card id=\"2\" name=\"双回路\" No=\"2\" type=\"6\" subType=\"2\"/>"
        "<Card id=\"6\" Name=\"大写不算\" type=\"99\"/></Board>"));
    const DevEventInfo event = catalogue.deviceEvents().value(3);
    QCOMPARE(int(event.type), 2);
    QCOMPARE(int(event.eventType), 7);
    QCOMPARE(int(event.eventValue), 1);
    QCOMPARE(int(event.deviceType), 23);
    // The zone stays text; as a number it would lose its leading zeros.
    QCOMPARE(event.zoneId, QStringLiteral("000001"));
    const CardInfo card = catalogue.cards().value(2);
    QCOMPARE(card.name, QStringLiteral("双回路"));
    QCOMPARE(card.number, QStringLiteral("2"));
    QCOMPARE(int(card.type), 6);
    QCOMPARE(int(card.subType), 2);
    // Attribute names are matched with their case.
    QCOMPARE(catalogue.cards().value(6).name, QString());
    QCOMPARE(int(catalogue.cards().value(6).type), 99);
}

// The one file of the application folder serves the tool too.
void TestFaultConfig::shippedCatalogueAnswersTheToolsTypeNames()
{
    // Set before the first call of instance() in this test, because the shared catalogue is
    // expected to come from this folder. ZYN_APP_DIR has to be a string literal for QStringLiteral
    // to accept it.
    CConfig::instance()->setApplicationFolder(QStringLiteral(ZYN_APP_DIR));
    CFaultConfig *catalogue = CFaultConfig::instance();
    QCOMPARE(CFaultConfig::instance(), catalogue);
    QCOMPARE(catalogue->typeName(1), QStringLiteral("光电感烟探测器"));
    // 1 + 256 has the low byte 1, so the byte rule holds for the shipped file as well.
    QCOMPARE(catalogue->typeName(1 + 256), catalogue->typeName(1));
    QVERIFY(!catalogue->faultNames().value(1).faultNames.isEmpty());
    QCOMPARE(catalogue->cards().value(1).name, QStringLiteral("单回路"));
    QCOMPARE(int(catalogue->cards().value(1).type), 106);
}

// The catalogue needs no window system, so the tests run with a core application.
QTEST_GUILESS_MAIN(TestFaultConfig)
#include "tst_faultconfig.moc"
