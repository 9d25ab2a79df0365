/*
 * Checks that device data from the DeviceInfo table reaches the device elements of a layout XML
 * file, and that a file which cannot be handled is left as it was. A test inserts rows with
 * addDevice, calls sync to run CLayoutDeviceSync over config.xml in a temporary folder, and reads
 * the result back through devices or as raw bytes. The default database connection and the CConfig
 * singleton last for the whole run; init restores the file and empties the table between tests.
 * The last two tests turn to XmlEdit, which loads and saves a whole document.
 */
#include "CConfig.h"
#include "CRecordingMessageSink.h"
#include "CTempAppFolder.h"
#include "CLayoutDeviceSync.h"
#include "XmlEdit.h"

#include <QDomDocument>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

namespace {

// Two zones, one inside a folder; device 1_2_7 is placed in both.
const char kLayout[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<root>
    <project name="p">
        <zone id="1" picpath="a.png">
            <device controllerid="1" loopnumber="2" onecode="7" devicenumber="old" mark="old" x="10"/>
            <device controllerid="1" loopnumber="2" onecode="8" devicenumber="keep" mark="keep"/>
            <device controllerid="1" onecode="9" mark="no loop"/>
        </zone>
        <folder name="f">
            <zone id="2">
                <device controllerid="1" loopnumber="2" onecode="7" mark="old"/>
            </zone>
        </folder>
        <text value="t"/>
    </project>
</root>
)";

} // namespace

class TestLayoutDeviceSync : public QObject
{
    Q_OBJECT

private:
    CTempAppFolder m_app;

    QString layoutPath() const { return m_app.filePath(QStringLiteral("config.xml")); }

    // Passes 2 for project type 240 and 3 otherwise. The expected texts in the data rows show that
    // number as the least width of the zero-padded parts: 7 becomes 07 or 007.
    bool sync(int projectType) const
    {
        CLayoutDeviceSync sync(QSqlDatabase::database(), projectType == 240 ? 2 : 3);
        return sync.rewrite(layoutPath());
    }

    // Parses the file afresh and returns its devices in document order, at whatever depth. With
    // kLayout, index 0 is code 7 in zone 1, 1 is code 8, 2 is the element without a loop, and 3 is
    // code 7 again inside the folder.
    QList<QDomElement> devices() const
    {
        QDomDocument document;
        document.setContent(m_app.readFile(QStringLiteral("config.xml")));
        QList<QDomElement> found;
        const QDomNodeList nodes = document.elementsByTagName(QStringLiteral("device"));
        for (int i = 0; i < nodes.size(); ++i)
            found << nodes.at(i).toElement();
        return found;
    }

    // An invalid QVariant as loop is stored as SQL NULL. The QVERIFY inside returns from this
    // helper alone: a failed insert marks the test as failed, but the caller goes on.
    static void addDevice(int controller, const QVariant &loop, int oneCode, const QString &zone,
                          int zoneLocal, int type, const QString &description, int kind = 0)
    {
        QSqlQuery query;
        query.prepare(QStringLiteral("insert into DeviceInfo (ControllerID, LoopId, DevOneCode, ZoneNo, "
                                     "ZoneLocalNo, DeviceType, Description, type) values (?, ?, ?, ?, ?, ?, ?, ?)"));
        // Values are bound by position, so this list must keep the order of the columns named in
        // the statement.
        for (const QVariant &value : {QVariant(controller), loop, QVariant(oneCode), QVariant(zone),
                                      QVariant(zoneLocal), QVariant(type), QVariant(description),
                                      QVariant(kind)})
            query.addBindValue(value);
        QVERIFY(query.exec());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_app.isValid());
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        db.setDatabaseName(m_app.filePath(QStringLiteral("project.db")));
        QVERIFY(db.open());
        QSqlQuery query;
        QVERIFY(query.exec(QStringLiteral("create table DeviceInfo (DevOneCode integer, LoopId integer, "
                                          "ControllerID integer, ZoneNo text, ZoneLocalNo integer, "
                                          "DeviceType integer, type integer, Description text)")));
        // Type 12 stays in the catalogue for the whole run. Type 77, used further down, is left
        // out and so serves as the unknown type.
        DeviceTypeInfo smoke(12, QStringLiteral("感烟"), QStringLiteral("12"), false);
        CConfig::instance()->m_mapDeviceType.insert(12, smoke);
    }

    // Qt Test runs this before every test function and every data row, so a test may delete or
    // spoil config.xml without upsetting the next one.
    void init()
    {
        QVERIFY(m_app.writeFile(QStringLiteral("config.xml"), kLayout));
        QSqlQuery query;
        QVERIFY(query.exec(QStringLiteral("delete from DeviceInfo")));
    }

    void rewritesTheFiveDeviceAttributes_data()
    {
        QTest::addColumn<int>("projectType");
        QTest::addColumn<int>("zoneLocal");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("typeName");
        // The number is the zone number, the zone-local number and the device type run together:
        // 000123 + 07 + 12 with width 2, 000123 + 007 + 012 with width 3.
        QTest::newRow("Orvx") << 240 << 7 << "0001230712" << "12-感烟";
        QTest::newRow("KorSeries") << 250 << 7 << "000123007012" << "012-感烟";
        // Padding sets a least width and cuts nothing: 123 in a width of 2 gives 000123 + 123 +
        // 12.
        QTest::newRow("Orvx long zone-local number stays whole") << 240 << 123 << "00012312312" << "12-感烟";
    }

    void rewritesTheFiveDeviceAttributes()
    {
        QFETCH(int, projectType);
        QFETCH(int, zoneLocal);
        QFETCH(QString, number);
        QFETCH(QString, typeName);
        CConfig::instance()->m_nControllerType = projectType;
        addDevice(1, 2, 7, QStringLiteral("000123"), zoneLocal, 12, QStringLiteral("大厅"));
        // No element has code 99, and the sync must not add one for this row; the count of 4 and
        // the search for "unplaced" check that.
        addDevice(1, 2, 99, QStringLiteral("000123"), 1, 12, QStringLiteral("unplaced"));
        // The address is that of the element marked "keep", so only the type value 4 can stop this
        // row from being applied.
        addDevice(1, 2, 8, QStringLiteral("000123"), 1, 12, QStringLiteral("network node"), 4);

        CConfig::instance()->m_nControllerType = projectType;
        QVERIFY(sync(projectType));
        const QList<QDomElement> found = devices();
        QCOMPARE(found.size(), 4);
        // The element at 3 starts without a devicenumber, so attributes must be added as well as
        // replaced, and reaching it means going into the folder.
        for (const QDomElement &device : {found.at(0), found.at(3)}) {
            QCOMPARE(device.attribute(QStringLiteral("devicenumber")), number);
            QCOMPARE(device.attribute(QStringLiteral("mark")), QStringLiteral("大厅"));
            QCOMPARE(device.attribute(QStringLiteral("deviceTypeid")), QStringLiteral("12"));
            QCOMPARE(device.attribute(QStringLiteral("devicetypename")), typeName);
            QCOMPARE(device.attribute(QStringLiteral("imageid")), QStringLiteral("12"));
        }
        QCOMPARE(found.at(0).attribute(QStringLiteral("x")), QStringLiteral("10"));
        // Rows of other kinds and elements without a row are left alone.
        QCOMPARE(found.at(1).attributes().size(), 5);
        QCOMPARE(found.at(1).attribute(QStringLiteral("mark")), QStringLiteral("keep"));
        QCOMPARE(found.at(2).attributes().size(), 3);
        QVERIFY(!m_app.readFile(QStringLiteral("config.xml")).contains("unplaced"));
        // Searches the raw bytes, so the untouched element has to keep its exact spelling and not
        // just its meaning.
        QVERIFY(m_app.readFile(QStringLiteral("config.xml")).contains("<text value=\"t\"/>"));
    }

    // An element without a loop number matches a row without a loop; a type
    // missing from the catalogue leaves the type name and picture alone.
    void matchesAMissingLoopAndKeepsUnknownTypes()
    {
        CConfig::instance()->m_nControllerType = 240;
        addDevice(1, QVariant(), 9, QStringLiteral("000001"), 1, 77, QStringLiteral("no type"));
        QVERIFY(sync(240));
        const QDomElement device = devices().at(2);
        QCOMPARE(device.attribute(QStringLiteral("mark")), QStringLiteral("no type"));
        // The type number comes from the row itself, so it is written even though the catalogue
        // has no entry for it.
        QCOMPARE(device.attribute(QStringLiteral("deviceTypeid")), QStringLiteral("77"));
        QVERIFY(!device.hasAttribute(QStringLiteral("devicetypename")));
        QVERIFY(!device.hasAttribute(QStringLiteral("imageid")));
    }

    void missingLayoutFileFailsAndCreatesNone()
    {
        QVERIFY(QFile::remove(layoutPath()));
        // Qt Test fails a test whose expected message does not arrive, so this line also checks
        // the warning. It must stand before the call that logs it.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("layout sync: not rewritten.*cannot open"));
        QVERIFY(!sync(240));
        QVERIFY(!QFileInfo::exists(layoutPath()));
    }

    // A layout that does not read whole, or beyond the limits of a layout,
    // is left as it is: reported, never announced as done.
    void unreadableLayoutFileStays_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("problem");
        QTest::newRow("cut short") << QByteArray("<root><project>") << "Premature end";
        QTest::newRow("nested too deep")
            << QByteArray("<a>").repeated(30000) + QByteArray("</a>").repeated(30000) << "nested deeper";
        QTest::newRow("a document type") << QByteArray("<!DOCTYPE r [<!ENTITY e \"x\">]><r>&e;</r>")
                                         << "not accepted";
    }
    void unreadableLayoutFileStays()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, problem);
        QVERIFY(m_app.writeFile(QStringLiteral("config.xml"), content));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("layout sync: not rewritten.*" + problem));
        QVERIFY(!sync(240));
        QCOMPARE(m_app.readFile(QStringLiteral("config.xml")), content);
        // Looks for leftovers of a write begun beside the target. On Unix a leading dot hides a
        // file, so the listing needs the Hidden flag.
        QCOMPARE(QDir(m_app.path()).entryList({".config.xml*"}, QDir::Files | QDir::Hidden), QStringList{});
    }

    // A rewrite the next reader would refuse is not written: a description
    // longer than one start tag of a layout may be.
    void textTheReadersWouldRefuseIsNotWritten()
    {
        // The description goes into the mark attribute, so this row alone makes one start tag
        // longer than 40000 characters.
        addDevice(1, 2, 7, QStringLiteral("000123"), 1, 12, QString(40000, QLatin1Char('x')));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("layout sync: not rewritten.*would not load again"));
        QVERIFY(!sync(240));
        QCOMPARE(m_app.readFile(QStringLiteral("config.xml")), QByteArray(kLayout));
    }

    // The settings file is still held as a document: a write that cannot be
    // completed is reported, never announced as done.
    void failedWriteIsReported()
    {
        CRecordingMessageSink sink;
        QVERIFY(m_app.writeFile(QStringLiteral("gone/config.xml"), kLayout));
        XmlEdit edit(m_app.filePath(QStringLiteral("gone/config.xml")));
        QVERIFY(edit.isLoaded());
        // The document is already in memory, so removing its folder now makes the save fail
        // although the load succeeded.
        QVERIFY(QDir(m_app.filePath(QStringLiteral("gone"))).removeRecursively());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("XmlEdit: cannot write"));
        QVERIFY(!edit.save());
        QCOMPARE(sink.texts(), QStringList{"无法写入xml配置文件！"});
        QCOMPARE(sink.messages().value(0).title, QStringLiteral("提示："));
    }

    void deeplyNestedDocumentIsRefused()
    {
        QVERIFY(m_app.writeFile(QStringLiteral("config.xml"),
                                QByteArray("<a>").repeated(30000) + QByteArray("</a>").repeated(30000)));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("XmlEdit: not loaded.*nested deeper"));
        XmlEdit edit(layoutPath());
        QVERIFY(!edit.isLoaded());
    }
};

// The Q_OBJECT class is declared in a .cpp file, so its moc output has to be included here, after
// the class.
QTEST_MAIN(TestLayoutDeviceSync)
#include "tst_layoutdevicesync.moc"
