/*
 * Tests how CConfig reads a project's SysSet.xml, matches its controller types to the rows of the
 * ControllerInfo table, and writes single settings back. The tests share the one CConfig instance,
 * a temporary application folder and an SQLite database on the default connection. Before each
 * test and data row, init() puts back a known state but loads nothing, so a test first calls
 * loadSysSet() for the file alone or reload() to bring in the controller table as well. The last
 * tests use the shipped SysSet.xml instead of the sample.
 */
#include "CConfig.h"
#include "CDeviceOptionTexts.h"
#include "CTempAppFolder.h"

#include <QDomDocument>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextCodec>
#include <QtTest>

namespace {

// Many values here are odd on purpose, and tests count on them: MaxZone is no number, 300 and 257
// exceed a byte, DevProperty comes with and without its final comma, two properties share a name,
// and event id 05 has a leading zero. The order of the controller types matters too, since the
// last one read sets the shared values.
const char kSysSet[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Root>
    <ShareSetting>
        <SysSettings projectName="大楼" projectNote="一期" MasterController="2" MaxZone="abc" Mode="1" name="old" maxHandKeyPanel="300"/>
    </ShareSetting>
    <OrvxFireController>
        <Controller>
            <ControllerType name="O-500" type="240" ProgramName="Orvx tool" maxLoop="6" FitType="3" deviceInLoop="200" KorSeriesControllerType="0"/>
            <ControllerType name="O-1000" type="240" ProgramName="Orvx big" maxLoop="20" FitType="4" deviceInLoop="200"/>
        </Controller>
        <DeviceType>
            <Type id="1" name="感烟" picture="1" canEdit="true" isGas="0" EventType="257" DevProperty="1,2">
                <DevProperty>
                    <Property id="1" type="2" value="300" name="灵敏度"/>
                    <Property id="9" type="1" value="1" name="灵敏度"/>
                </DevProperty>
            </Type>
            <Type id="16" name="气体灭火" picture="nofile" canEdit="2" isGas="1" EventType="3" DevProperty="3,"/>
            <Type id="44" name="UNDEFINE44" picture="" canEdit="1"/>
            <Type id="300" name="too big" picture="1"/>
        </DeviceType>
        <SlaveType>
            <Type id="4" name="网络节点" picture="18" DevProperty=","/>
        </SlaveType>
        <EventType>
            <Type id="3" led="3" name="启动">
                <EventValue>
                    <Property name="延时启动" Value="3"/>
                </EventValue>
            </Type>
            <Type id="05" name="zero-led"/>
        </EventType>
    </OrvxFireController>
    <VexFireController>
        <Controller>
            <ControllerType name="K-2400" type="250" ProgramName="Kor tool" maxLoop="18" KorSeriesControllerType="0" FitType="7" maxNetNode="32"/>
            <ControllerType name="K-1200" type="250" ProgramName="Kor small" maxLoop="8" KorSeriesControllerType="1" FitType="8"/>
        </Controller>
        <DeviceType>
            <Type id="23" name="光电感烟" picture="1" isPASProperty="1" DevProperty="1,2,3,"/>
        </DeviceType>
        <SlaveType/>
        <EventType/>
    </VexFireController>
</Root>
)";

// Shared settings followed by an element nested depth levels deep.
QByteArray nestedSysSet(int depth)
{
    // The settings come first and are valid, with Mode 0 where the sample has 1. If a reader took
    // them over before noticing the nesting, the changed mode would give it away.
    return "<Root><ShareSetting><SysSettings Mode=\"0\"/></ShareSetting>" + QByteArray("<a>").repeated(depth)
        + QByteArray("</a>").repeated(depth) + "</Root>";
}

// Global because a Qt message handler is a plain function and cannot carry state of its own.
int g_nDebugLines = 0;

// Counts debug lines and swallows everything else, warnings included, so it should be installed
// only around the call being measured.
void countDebugLines(QtMsgType type, const QMessageLogContext &, const QString &)
{
    if (type == QtDebugMsg)
        ++g_nDebugLines;
}

} // namespace

class TestConfigSysSet : public QObject
{
    Q_OBJECT

private:
    // Removed together with its content when the test object goes. It plays the application
    // folder, with the project in Projects/p and the database file beside it.
    CTempAppFolder m_app;
    QString m_strProject;

    CConfig *config() { return CConfig::instance(); }

    // CConfig is a singleton, so whatever one test loads is still there in the next. The shared
    // settings such as project name, mode and highest zone are not reset here; a test that checks
    // them must load them or set them itself.
    void resetConfig(int projectType)
    {
        CConfig *c = config();
        c->m_nControllerType = projectType;
        c->m_mapControllers.clear();
        c->m_mapControllerType.clear();
        c->m_strModelList.clear();
        c->m_strProgramName.clear();
        c->m_nFitType = 0;
        c->m_uchMaxLoop = 0;
        c->m_mapDeviceType.clear();
        c->m_mapSlaveType.clear();
        c->m_mapStatusText.clear();
        // Drops the icons loaded by earlier tests. iconsAreReadOnce depends on it: with a cached
        // default icon left over, its first lookup would not come back empty.
        c->m_hashImage.clear();
        c->m_hashPixmap.clear();
        c->setApplicationFolder(m_app.path());
        c->m_strFolder = m_strProject;
    }

    // A failed QVERIFY in a helper returns from the helper only. The failure is recorded, but the
    // calling test runs on.
    void writeSysSet(const QByteArray &content)
    {
        QVERIFY(m_app.writeFile(QStringLiteral("Projects/p/SysSet.xml"), content));
    }

    QByteArray sysSet() const { return m_app.readFile(QStringLiteral("Projects/p/SysSet.xml")); }

    // Replaces the whole table. A row holds id, name and description, and the description is what
    // gets compared with the name of a controller type. The id is bound as text, which SQLite
    // turns into an integer for the key column, so it has to look like a number.
    void setControllers(const QList<QStringList> &rows)
    {
        QSqlQuery query;
        QVERIFY(query.exec(QStringLiteral("delete from ControllerInfo")));
        for (const QStringList &row : rows) {
            query.prepare(QStringLiteral("insert into ControllerInfo (ControllerID, ControllerName, "
                                         "Description) values (?, ?, ?)"));
            for (const QString &value : row)
                query.addBindValue(value);
            QVERIFY(query.exec());
        }
    }

    // Parses the file anew on each call. An element fetched before a write therefore keeps the old
    // attributes and can be compared with one fetched afterwards.
    QDomElement sharedSettingsOfFile()
    {
        QDomDocument document;
        document.setContent(sysSet());
        return document.documentElement()
            .firstChildElement(QStringLiteral("ShareSetting"))
            .firstChildElement(QStringLiteral("SysSettings"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_app.isValid());
        m_strProject = m_app.filePath(QStringLiteral("Projects/p"));
        QVERIFY(m_app.makeFolder(QStringLiteral("Projects/p")));
        // Without a connection name this becomes the default connection, the one a QSqlQuery built
        // without arguments uses. It has to be open before init() runs for the first time, as that
        // already clears the table.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        db.setDatabaseName(m_app.filePath(QStringLiteral("project.db")));
        QVERIFY(db.open());
        QSqlQuery query;
        QVERIFY(query.exec(QStringLiteral("create table ControllerInfo (ControllerID integer primary "
                                          "key, ControllerName text, Description text)")));
    }

    // Qt Test calls this before every test function and again for every data row, so a row never
    // sees the file or table contents another row left.
    void init()
    {
        resetConfig(240);
        writeSysSet(kSysSet);
        setControllers({});
    }

    void readsSharedSettingsWithNumericFallbacks()
    {
        config()->loadSysSet();
        QCOMPARE(config()->m_strProjectName, QStringLiteral("大楼"));
        QCOMPARE(config()->m_strProjectNote, QStringLiteral("一期"));
        QCOMPARE(int(config()->m_uchMasterController), 2);
        QCOMPARE(config()->m_nMaxZone, 0);                  // "abc" is not a number
        QCOMPARE(int(config()->m_uchMode), 1);
        QCOMPARE(int(config()->m_uchMaxHandKeyPanel), 44);  // low byte of 300
        // The name attribute of the settings says "old", but the controller types are read after
        // it and the last of them, O-1000, sets the name.
        QCOMPARE(config()->m_strName, QStringLiteral("O-1000"));
    }

    // Only 240 selects the OrvxFireController section; 250 and an unrelated code such as 31 both
    // read VexFireController. The program name expected is that of the last type listed in the
    // section.
    void choosesTheFamilySection_data()
    {
        QTest::addColumn<int>("projectType");
        QTest::addColumn<QStringList>("models");
        QTest::addColumn<QString>("programName");
        QTest::addColumn<QList<int>>("deviceTypes");
        QTest::newRow("Orvx") << 240 << QStringList{"O-500", "O-1000"} << "Orvx big"
                              << QList<int>{1, 16, 44, 300};
        QTest::newRow("KorSeries") << 250 << QStringList{"K-2400", "K-1200"} << "Kor small"
                                   << QList<int>{23};
        QTest::newRow("other family reads the KorSeries") << 31 << QStringList{"K-2400", "K-1200"}
                                                          << "Kor small" << QList<int>{23};
    }

    void choosesTheFamilySection()
    {
        QFETCH(int, projectType);
        QFETCH(QStringList, models);
        QFETCH(QString, programName);
        QFETCH(QList<int>, deviceTypes);
        resetConfig(projectType);
        config()->loadSysSet();
        QCOMPARE(config()->m_strModelList, models);
        QCOMPARE(config()->m_strProgramName, programName);
        // Device types are keyed by their full id, so 300 stays 300 here, although a lookup by
        // code later sees only its low byte.
        QCOMPARE(config()->m_mapDeviceType.keys(), deviceTypes);
        QCOMPARE(config()->m_nControllerType, projectType);  // no controller matched
    }

    void matchesControllersToTheirTypes()
    {
        resetConfig(250);
        // Two controllers share K-2400 and one has a model the file does not list. The first must
        // give two separate records, the second none.
        setControllers({{"1", "主机", "K-1200"}, {"2", "分机A", "K-2400"}, {"3", "分机B", "K-2400"},
                        {"4", "其它", "unknown"}});
        config()->reload(m_strProject);

        QCOMPARE(config()->m_mapControllers.size(), 4);
        QCOMPARE(config()->m_mapControllerType.keys(),
                 (QStringList{"主机", "分机A", "分机B"}));
        const ControllerTypeInfo big = config()->m_mapControllerType.value(QStringLiteral("分机B"));
        QCOMPARE(big.model, QStringLiteral("K-2400"));
        QCOMPARE(big.type, 250);
        QCOMPARE(big.maxLoop, 18);
        QCOMPARE(big.maxNetNode, 32);
        QCOMPARE(big.deviceInLoop, 0);  // absent attribute
        // The sample has no attribute of this name, yet the record holds 1, unlike deviceInLoop,
        // which becomes 0 when absent.
        QCOMPARE(big.spare, 1);
        QCOMPARE(config()->m_mapControllerType.value(QStringLiteral("主机")).korSeriesType, 1);
        // The last matching type in document order sets the shared values.
        QCOMPARE(config()->m_nFitType, 8);
        QCOMPARE(int(config()->m_uchMaxLoop), 8);

        // A controller without a matching type gets the default record on lookup.
        QCOMPARE(config()->controllerTypeInfo(QStringLiteral("其它")), 0);
        const ControllerTypeInfo fallback = config()->m_mapControllerType.value(QStringLiteral("其它"));
        QCOMPARE(fallback.type, 250);
        QCOMPARE(fallback.name, QStringLiteral("JB-QB-ZYNR2400火灾报警控制器"));
    }

    // Types are walked in document order, so the later type wins a shared name.
    void controllersOfOneNameShareTheLastMatch()
    {
        resetConfig(250);
        // The rows are in the opposite order to the file: K-2400 is last in the table but first in
        // the file. Expecting K-1200 therefore shows that the file's order decides, not the
        // table's.
        setControllers({{"1", "同名", "K-1200"}, {"2", "同名", "K-2400"}});
        config()->reload(m_strProject);
        QCOMPARE(config()->m_mapControllerType.size(), 1);
        QCOMPARE(config()->m_mapControllerType.value(QStringLiteral("同名")).model, QStringLiteral("K-1200"));
    }

    // Only a matched type sets the shared values once the project has controllers. O-500 matches
    // and gives fit type 3 and 6 loops; the O-1000 after it in the file matches nothing and must
    // not put in its 4 and 20.
    void matchedTypeChangesTheFamily()
    {
        resetConfig(240);
        setControllers({{"1", "c", "O-500"}});
        config()->reload(m_strProject);
        QCOMPARE(config()->m_nControllerType, 240);
        QCOMPARE(config()->m_nFitType, 3);
        QCOMPARE(int(config()->m_uchMaxLoop), 6);
    }

    void loadsTheTypeOfANewController()
    {
        resetConfig(250);
        config()->loadControllerTypes(QStringLiteral("K-1200"), QStringLiteral("新控制器"));
        const ControllerTypeInfo info = config()->m_mapControllerType.value(QStringLiteral("新控制器"));
        QCOMPARE(info.korSeriesType, 1);
        QCOMPARE(info.maxLoop, 8);
        // Unlike reload(), this loader leaves the model name empty in the record it creates.
        QVERIFY(info.model.isEmpty());
        QCOMPARE(config()->m_nFitType, 0);  // untouched by this loader

        // A known controller keeps its record; an entry under the model's
        // own name gives way.
        config()->controllerTypeEntry(QStringLiteral("K-2400"));
        config()->loadControllerTypes(QStringLiteral("K-2400"), QStringLiteral("新控制器"));
        // Still the 8 loops of K-1200 and not the 18 of K-2400, so the second call did not
        // overwrite the record.
        QCOMPARE(config()->m_mapControllerType.value(QStringLiteral("新控制器")).maxLoop, 8);
        config()->loadControllerTypes(QStringLiteral("K-2400"), QStringLiteral("分机"));
        QCOMPARE(config()->m_mapControllerType.keys(), (QStringList{"分机", "新控制器"}));
        QCOMPARE(config()->m_mapControllerType.value(QStringLiteral("分机")).maxLoop, 18);
    }

    // When the query fails, a warning is logged and no controller is matched, but the file itself
    // is still read, so both models are listed.
    void unreadableControllerTableMatchesNothing()
    {
        resetConfig(250);
        setControllers({{"1", "主机", "K-1200"}});
        QSqlQuery query;
        QVERIFY(query.exec(QStringLiteral("alter table ControllerInfo rename to Hidden")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("ControllerInfo cannot be read"));
        config()->reload(m_strProject);
        // The table gets its name back before any check, because a failing check leaves the
        // function at once and every later test would then be without the table.
        QVERIFY(query.exec(QStringLiteral("alter table Hidden rename to ControllerInfo")));
        QVERIFY(config()->m_mapControllers.isEmpty());
        QVERIFY(config()->m_mapControllerType.isEmpty());
        QCOMPARE(config()->m_strModelList.size(), 2);
    }

    void skippingControllerTypesKeepsTheirRecords()
    {
        setControllers({{"1", "c", "O-500"}});
        config()->reload(m_strProject);
        // The section has an empty Controller element and one device type. What survives in the
        // model list and the type map must therefore come from the earlier reload(), while the
        // device types come from this file.
        writeSysSet("<R><OrvxFireController><Controller/><DeviceType><Type id=\"9\" name=\"n\"/>"
                    "</DeviceType></OrvxFireController></R>");
        // With true the controller types are left as they are, and the rest of the section is read
        // as usual.
        config()->loadSysSet(true);
        QVERIFY(config()->m_mapControllerType.contains(QStringLiteral("c")));
        QCOMPARE(config()->m_strModelList.size(), 2);
        QCOMPARE(config()->m_mapDeviceType.keys(), QList<int>{9});

        // A section without controller types empties them but keeps the program name.
        config()->loadSysSet(false);
        // The same file read with false takes the empty Controller element at its word.
        QVERIFY(config()->m_strModelList.isEmpty());
        QVERIFY(config()->m_mapControllerType.isEmpty());
        QCOMPARE(config()->m_strProgramName, QStringLiteral("Orvx big"));

        // Without the family section every catalogue empties.
        writeSysSet("<R><ShareSetting><SysSettings MaxZone=\"5\"/></ShareSetting></R>");
        config()->loadSysSet(false);
        QVERIFY(config()->m_mapControllerType.isEmpty());
        QVERIFY(config()->m_strModelList.isEmpty());
        QVERIFY(config()->m_mapDeviceType.isEmpty());
        QVERIFY(config()->m_mapStatusText.isEmpty());
        QCOMPARE(config()->m_strProgramName, QStringLiteral("Orvx big"));
        QCOMPARE(config()->m_nMaxZone, 5);
    }

    void readsDeviceTypeRecords()
    {
        config()->loadSysSet();
        const DeviceTypeInfo smoke = config()->m_mapDeviceType.value(1);
        QCOMPARE(smoke.canEdit, false);  // "true" is not a number
        QCOMPARE(int(smoke.eventType), 1);  // low byte of 257
        // The reader cuts the last character and then splits at the commas. "1,2" becomes "1," and
        // gives "1" and an empty string, losing the 2; "3," becomes "3" and gives just that. A
        // list needs its final comma to be read in full.
        QCOMPARE(smoke.devProperties, (QStringList{"1", ""}));  // written without the final comma
        // Properties are keyed by name. The two in the sample share one, so the later, with id 9,
        // replaces the one with id 1.
        QCOMPARE(smoke.properties.size(), 1);
        QCOMPARE(int(smoke.properties.value(QStringLiteral("灵敏度")).id), 9);
        const DeviceTypeInfo gas = config()->m_mapDeviceType.value(16);
        // Any number other than zero counts as true, here 2.
        QVERIFY(gas.canEdit);
        QVERIFY(gas.isGas);
        QCOMPARE(gas.devProperties, QStringList{"3"});
        QVERIFY(config()->m_mapDeviceType.value(44).properties.isEmpty());
        // A lone comma is cut to an empty string, and splitting that gives one empty entry rather
        // than an empty list.
        QCOMPARE(config()->m_mapSlaveType.value(4).devProperties, QStringList{""});
    }

    void looksUpDeviceTypes()
    {
        config()->loadSysSet();
        // The code is reduced to a byte before the lookup: 300 - 256 = 44, so the name of type 44
        // is returned although a type 300 is in the map.
        QCOMPARE(config()->deviceTypeName(300), QStringLiteral("UNDEFINE44"));  // low byte
        QCOMPARE(config()->deviceTypeName(7), QStringLiteral("未定义"));
        QCOMPARE(int(config()->deviceEventType(16)), 3);
        QCOMPARE(int(config()->deviceEventType(7)), 0);
        QVERIFY(config()->isGasDeviceType(16));
        QVERIFY(!config()->isGasDeviceType(7));
        QVERIFY(CConfig::isActionDeviceType(28));
        QVERIFY(!CConfig::isActionDeviceType(14));
        // The check looks for the upper-case word anywhere in the name. "xUNDEFINED" counts in
        // spite of the x in front, and the lower-case "undefine" does not.
        DeviceTypeInfo type(1, QStringLiteral("xUNDEFINED"), QString(), false);
        QVERIFY(CConfig::isUndefinedName(type));
        type.name = QStringLiteral("undefine");
        QVERIFY(!CConfig::isUndefinedName(type));
    }

    // The order of choice is the picture named by the type, then for an unknown code a file named
    // after its number, then 00.png. Type 16 is known but its picture file does not exist, so it
    // goes straight to the default.
    void choosesDeviceIcons_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("icon");
        QTest::newRow("picture of the type") << 1 << "1.png";
        QTest::newRow("picture file missing") << 16 << "00.png";
        QTest::newRow("empty picture") << 44 << "00.png";
        QTest::newRow("unknown code with a file of its number") << 7 << "7.png";
        QTest::newRow("unknown code without a file") << 8 << "00.png";
    }

    void choosesDeviceIcons()
    {
        QFETCH(int, code);
        QFETCH(QString, icon);
        for (const char *name : {"devico/00.png", "devico/1.png", "devico/7.png"})
            QVERIFY(m_app.copyFromStaged(QLatin1String(name)));
        config()->loadSysSet();
        QCOMPARE(config()->deviceIconPath(code), m_app.filePath(QStringLiteral("devico/") + icon));
        // Pixmap and image are separate lookups with separate caches, so each is checked.
        QVERIFY(!config()->devicePixmap(code).isNull());
        QVERIFY(!config()->deviceImage(code).isNull());
    }

    // Each icon is read once per process and form: a file that turns up later
    // changes no icon already loaded.
    void iconsAreReadOnce()
    {
        // An earlier test may have copied the default icon here. It must be gone so that the first
        // lookup finds nothing and that empty result is what gets remembered.
        QFile::remove(m_app.filePath(QStringLiteral("devico/00.png")));
        config()->loadSysSet();
        QVERIFY(config()->devicePixmap(8).isNull());
        QVERIFY(m_app.copyFromStaged(QStringLiteral("devico/00.png")));
        QVERIFY(config()->devicePixmap(8).isNull());
        // The image was not asked for while the file was missing, so this is its first read and it
        // succeeds.
        QVERIFY(!config()->deviceImage(8).isNull());
    }

    // A text is looked up by event type and value. An unknown value gives the name of the type, as
    // does 255, and an unknown type gives the general word. Id "05" is not found when asked for as
    // 5, so the general word is expected there and not "zero-led".
    void composesStatusTexts_data()
    {
        QTest::addColumn<int>("eventType");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("value name") << 3 << 3 << "延时启动";
        QTest::newRow("unknown value falls back to the type") << 3 << 12 << "启动";
        QTest::newRow("type name asked with 255") << 3 << 255 << "启动";
        QTest::newRow("id written with a leading zero") << 5 << 255 << "状态";
        QTest::newRow("unknown type") << 9 << 1 << "状态";
    }

    void composesStatusTexts()
    {
        QFETCH(int, eventType);
        QFETCH(int, value);
        QFETCH(QString, text);
        config()->loadSysSet();
        QCOMPARE(config()->statusText(eventType, quint8(value)), text);
    }

    // Empty content stands for a missing file. It also fits the last check of the test, because
    // reading a missing file gives an empty array as well.
    void badFileKeepsEverything_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("unparsable") << QByteArray("<Root><ShareSetting></Root>");
    }

    void badFileKeepsEverything()
    {
        QFETCH(QByteArray, content);
        setControllers({{"1", "c", "O-500"}});
        // Loads a good state first, so there is something a failed load could damage.
        config()->reload(m_strProject);
        const int types = config()->m_mapDeviceType.size();
        const quint8 master = config()->m_uchMasterController;
        if (content.isEmpty())
            QVERIFY(QFile::remove(m_app.filePath(QStringLiteral("Projects/p/SysSet.xml"))));
        else
            writeSysSet(content);

        // One log line for the load and one for each writer.
        for (int i = 0; i < 4; ++i)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("SysSet.xml: cannot (open|parse)"));
        // Accounts for the first of the four warnings; the three writers below each add one. Qt
        // Test also fails the test if an announced message does not appear, so the number must
        // match exactly.
        config()->reload(m_strProject);
        QCOMPARE(config()->m_mapDeviceType.size(), types);
        QCOMPARE(config()->m_uchMasterController, master);
        QVERIFY(config()->m_mapControllerType.contains(QStringLiteral("c")));
        QCOMPARE(config()->m_strProjectName, QStringLiteral("大楼"));

        QVERIFY(!config()->saveMaxZone(77));
        // A refused write must not change the value in memory either. It is 0 because the sample's
        // "abc" was read as 0, and 77 would mean that the setting was taken over before the file
        // was written.
        QCOMPARE(config()->m_nMaxZone, 0);
        QVERIFY(!config()->saveMasterController(QStringLiteral("9")));
        QCOMPARE(config()->m_uchMasterController, master);
        QVERIFY(!config()->saveProjectInfo(m_strProject));
        QCOMPARE(sysSet(), content);
    }

    // The DOM builder recurses per level: a damaged file nested thousands deep
    // is refused like a malformed one before it can exhaust the stack.
    void deeplyNestedFileIsRefused_data()
    {
        QTest::addColumn<int>("depth");
        QTest::newRow("6000 levels") << 6000;
        QTest::newRow("30000 levels") << 30000;
    }

    void deeplyNestedFileIsRefused()
    {
        QFETCH(int, depth);
        // Loads the sample first. The checks below then show its name, mode 1 and four device
        // types surviving, where the nested file would have brought mode 0 and no types.
        config()->loadSysSet();
        const QByteArray nested = nestedSysSet(depth);
        writeSysSet(nested);

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("SysSet.xml: cannot parse .*nested deeper"));
        config()->loadSysSet();
        QCOMPARE(config()->m_strProjectName, QStringLiteral("大楼"));
        QCOMPARE(int(config()->m_uchMode), 1);
        QCOMPARE(config()->m_mapDeviceType.size(), 4);

        // The connection-mode dialog's writer refuses it the same way.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("SysSet.xml: cannot parse .*nested deeper"));
        QVERIFY(!config()->saveConnectionMode(1, m_strProject));
        QCOMPARE(sysSet(), nested);
    }

    // Names are read without namespace processing: a name such as "pi:cture"
    // (its prefix never declared) is kept whole by a write instead of being cut into one the next load
    // refuses, which would turn every setting back to its default.
    void namesWithColonsSurviveAWrite()
    {
        // The prefixes pi and x are declared nowhere, which a parser working with namespaces would
        // reject or split.
        writeSysSet("<Root><ShareSetting><SysSettings MaxZone=\"1\"/></ShareSetting>"
                    "<OrvxFireController><DeviceType><Type id=\"1\" pi:cture=\"16\" name=\"a\"/>"
                    "<x:y6/></DeviceType></OrvxFireController></Root>");
        QVERIFY(config()->saveMaxZone(9));
        QVERIFY(sysSet().contains(" pi:cture=\"16\""));
        QVERIFY(sysSet().contains("<x:y6/>"));
        // Clears the value that the writer left in memory, so the 9 below can only come from the
        // file.
        config()->m_nMaxZone = 0;
        config()->loadSysSet();
        QCOMPARE(config()->m_nMaxZone, 9);
        QCOMPARE(config()->m_mapDeviceType.value(1).name, QStringLiteral("a"));
    }

    // A value XML cannot carry would give a file no program can read again:
    // the writer refuses and the old file stays.
    void textThatWouldNotLoadAgainIsNotWritten()
    {
        const QByteArray before = sysSet();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("SysSet.xml: writing failed .*would not load again"));
        // U+FFFE is not a character XML 1.0 allows, not even escaped, so no way of writing it
        // would give a readable file.
        QVERIFY(!config()->writeProjectInfo(QStringLiteral("楼") + QChar(0xFFFE), QString(), m_strProject));
        QCOMPARE(sysSet(), before);
    }

    // A project of many controllers and types must not flood the log.
    void matchingControllerTypesLogsOneLine()
    {
        resetConfig(250);
        setControllers({{"1", "a", "K-1200"}, {"2", "b", "K-2400"}, {"3", "c", "K-2400"},
                        {"4", "d", "x"}});
        // Set to zero only after the preparation, so that the count covers reload() alone.
        g_nDebugLines = 0;
        const QtMessageHandler previous = qInstallMessageHandler(countDebugLines);
        config()->reload(m_strProject);
        // The previous handler goes back in before the checks, so that messages after this point
        // are no longer swallowed.
        qInstallMessageHandler(previous);
        // Three of the four controllers match, which would show up as more than one line if each
        // match were logged.
        QCOMPARE(config()->m_mapControllerType.size(), 3);
        QCOMPARE(g_nDebugLines, 1);
    }

    void writersChangeOnlyTheirAttribute_data()
    {
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<QString>("value");
        QTest::newRow("MaxZone") << "MaxZone" << "512";
        QTest::newRow("MasterController") << "MasterController" << "7";
        // The ampersand and the angle brackets have to be escaped on writing and come back
        // unchanged on reading.
        QTest::newRow("projectName") << "projectName" << "新名称 & <引号>";
        QTest::newRow("Mode") << "Mode" << "0";
    }

    void writersChangeOnlyTheirAttribute()
    {
        QFETCH(QString, attribute);
        QFETCH(QString, value);
        const QDomElement before = sharedSettingsOfFile();

        if (attribute == QLatin1String("MaxZone")) {
            QVERIFY(config()->saveMaxZone(value.toInt()));
            QCOMPARE(config()->m_nMaxZone, value.toInt());
        } else if (attribute == QLatin1String("MasterController")) {
            QVERIFY(config()->saveMasterController(value));
            QCOMPARE(int(config()->m_uchMasterController), value.toInt());
        } else if (attribute == QLatin1String("projectName")) {
            // The note passed is the one already in the sample. This writer takes name and note
            // together, and a different note would fail the comparison of the other attributes.
            QVERIFY(config()->writeProjectInfo(value, QStringLiteral("一期"), m_strProject));
        } else {
            QVERIFY(config()->saveConnectionMode(quint8(value.toInt()), m_strProject));
        }

        const QByteArray written = sysSet();
        // Besides the values, the declaration and the indentation of four spaces have to survive
        // the rewrite.
        QVERIFY(written.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root>\n    <ShareSetting>\n"
                                   "        <SysSettings "));
        const QDomElement after = sharedSettingsOfFile();
        QCOMPARE(after.attribute(attribute), value);
        const QDomNamedNodeMap old = before.attributes();
        // The same number of attributes means that none was added or lost; the loop then compares
        // every one except the attribute written.
        QCOMPARE(after.attributes().size(), old.size());
        for (int i = 0; i < old.size(); ++i) {
            const QString name = old.item(i).nodeName();
            if (name != attribute)
                QCOMPARE(after.attribute(name), before.attribute(name));
        }
        // The catalogues are untouched by a settings writer.
        resetConfig(240);
        // Reads the written file into emptied maps, so the counts below come from the file and not
        // from memory.
        config()->loadSysSet();
        QCOMPARE(config()->m_mapDeviceType.size(), 4);
        QCOMPARE(config()->m_strModelList.size(), 2);
    }

    // With no project open the writers touch no file, not even one in the
    // working directory.
    void writersWithoutAProjectFolderWriteNothing()
    {
        const QByteArray content = m_app.readFile(QStringLiteral("Projects/p/SysSet.xml"));
        const QString previous = QDir::currentPath();
        // The working directory becomes the project folder on purpose. With an empty folder name,
        // a path put together carelessly would be relative and would find the SysSet.xml lying
        // here.
        QVERIFY(QDir::setCurrent(m_strProject));
        config()->m_strFolder.clear();
        // One warning for each of the four writers called below.
        for (int i = 0; i < 4; ++i)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("SysSet.xml: cannot open"));
        const bool zoneSaved = config()->saveMaxZone(12);
        const bool masterSaved = config()->saveMasterController(QStringLiteral("3"));
        const bool infoSaved = config()->saveProjectInfo(QString());
        const bool modeSaved = config()->saveConnectionMode(0, QString());
        // The results are kept in variables and the directory is put back before they are checked,
        // since a failing check would leave the function with the wrong working directory for the
        // tests that follow.
        QVERIFY(QDir::setCurrent(previous));
        QVERIFY(!zoneSaved && !masterSaved && !infoSaved && !modeSaved);
        QCOMPARE(m_app.readFile(QStringLiteral("Projects/p/SysSet.xml")), content);
    }

    // The writer changes the SysSettings elements below the first ShareSetting, including the one
    // nested inside another element. The one in the second ShareSetting keeps its 3.
    void countedWritersReachEverySharedSettings()
    {
        writeSysSet("<R><ShareSetting><SysSettings MaxZone=\"1\"/><g><SysSettings MaxZone=\"2\"/>"
                    "</g></ShareSetting><ShareSetting><SysSettings MaxZone=\"3\"/></ShareSetting></R>");
        QVERIFY(config()->saveMaxZone(40));
        QDomDocument document;
        QVERIFY(document.setContent(sysSet()));
        const QDomNodeList all = document.elementsByTagName(QStringLiteral("SysSettings"));
        QCOMPARE(all.at(0).toElement().attribute(QStringLiteral("MaxZone")), QStringLiteral("40"));
        QCOMPARE(all.at(1).toElement().attribute(QStringLiteral("MaxZone")), QStringLiteral("40"));
        QCOMPARE(all.at(2).toElement().attribute(QStringLiteral("MaxZone")), QStringLiteral("3"));
    }

    // A file without shared settings is no error: the call succeeds, the value is set in memory,
    // and the document is written back with its content and an XML declaration but without the new
    // value.
    void writerWithoutSharedSettingsKeepsTheDocument()
    {
        writeSysSet("<R><Other a=\"1\"/></R>");
        QVERIFY(config()->saveMaxZone(64));
        QCOMPARE(config()->m_nMaxZone, 64);
        QDomDocument document;
        QVERIFY(document.setContent(sysSet()));
        QCOMPARE(document.documentElement().firstChildElement().attribute(QStringLiteral("a")),
                 QStringLiteral("1"));
        QVERIFY(sysSet().startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    }

    // Files of other encodings are read as declared and written back in UTF-8.
    void writerRewritesAnotherEncodingAsUtf8()
    {
        QTextCodec *gbk = QTextCodec::codecForName("GBK");
        // Whether Qt offers this codec depends on how it was built; without it the file below
        // could not be made.
        QVERIFY(gbk);
        // The text is converted to the encoding it declares. Written as UTF-8 under this
        // declaration, the name would be read back as something else.
        writeSysSet(gbk->fromUnicode(QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<Root><ShareSetting>"
            "<SysSettings projectName=\"大楼\" MaxZone=\"1\"/></ShareSetting></Root>\n")));
        config()->loadSysSet();
        QCOMPARE(config()->m_strProjectName, QStringLiteral("大楼"));

        QVERIFY(config()->saveMaxZone(20));
        const QByteArray written = sysSet();
        QVERIFY(written.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
        QVERIFY(written.contains(QStringLiteral("projectName=\"大楼\"").toUtf8()));
        // Emptied so that the name has to come from the rewritten file.
        config()->m_strProjectName.clear();
        config()->loadSysSet();
        QCOMPARE(config()->m_strProjectName, QStringLiteral("大楼"));
        QCOMPARE(config()->m_nMaxZone, 20);
    }

    // The monitoring client takes its systems and control right from the
    // published copy of this file; a settings writer keeps them.
    void shippedSettingsCarryTheClientSections()
    {
        // Brings the shipped file into the temporary folder, so that the write below changes a
        // copy.
        QVERIFY(m_app.copyFromStaged(QStringLiteral("SysSet.xml")));
        writeSysSet(m_app.readFile(QStringLiteral("SysSet.xml")));
        QVERIFY(config()->saveMaxZone(500));
        QDomDocument document;
        QVERIFY(document.setContent(sysSet()));
        const QDomElement root = document.documentElement();

        // A QMap keeps its keys sorted and single, so the series can be compared with a fixed list
        // however often and in whatever order the systems name them.
        QMap<int, QString> seriesNames;
        const QDomNodeList systems =
            root.firstChildElement(QStringLiteral("SystemType")).elementsByTagName(QStringLiteral("System"));
        for (int i = 0; i < systems.size(); ++i) {
            QVERIFY(!systems.at(i).toElement().attribute(QStringLiteral("name")).isEmpty());
            QVERIFY(systems.at(i).toElement().attribute(QStringLiteral("Data")).toInt() > 0);
            for (QDomElement series = systems.at(i).firstChildElement(); !series.isNull();
                 series = series.nextSiblingElement())
                seriesNames.insert(series.attribute(QStringLiteral("Value")).toInt(),
                                   series.attribute(QStringLiteral("Name")));
        }
        QCOMPARE(seriesNames.keys(), (QList<int>{240, 250}));
        QVERIFY(!seriesNames.value(240).isEmpty() && !seriesNames.value(250).isEmpty());
        const QDomElement control = root.firstChildElement(QStringLiteral("OperatingAuthority"))
                                        .firstChildElement(QStringLiteral("Control"));
        QCOMPARE(control.attribute(QStringLiteral("allow")), QStringLiteral("1"));

        // Every child of the root counts as a family to the client: only the
        // two series may list controller types.
        for (QDomElement child = root.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
            const bool family = child.tagName() == QLatin1String("OrvxFireController")
                || child.tagName() == QLatin1String("VexFireController");
            // Read both ways: a family section must list at least one controller type, and any
            // other child of the root must list none at any depth.
            QCOMPARE(child.elementsByTagName(QStringLiteral("ControllerType")).isEmpty(), !family);
        }
    }

    void shippedSettingsCoverBothSeries_data()
    {
        QTest::addColumn<int>("projectType");
        QTest::newRow("Orvx") << 240;
        QTest::newRow("KorSeries") << 250;
    }

    void shippedSettingsCoverBothSeries()
    {
        QFETCH(int, projectType);
        resetConfig(projectType);
        // ZYN_APP_DIR is set at build time. The shipped file is read in place here, so this test
        // must not call any of the writers.
        config()->setApplicationFolder(QStringLiteral(ZYN_APP_DIR));
        config()->m_strFolder = QStringLiteral(ZYN_APP_DIR);
        config()->loadSysSet();
        QVERIFY(!config()->m_strModelList.isEmpty());
        QVERIFY(!config()->m_mapSlaveType.isEmpty());
        // Getting anything but the general word shows that event type 1 has a name of its own in
        // this section.
        QVERIFY(config()->statusText(1, 255) != QStringLiteral("状态"));
        // A device type that has option texts but is missing from the file would have options
        // nobody can reach, so each code must be in both.
        for (const QString &code : CDeviceOptionTexts::typesWithOptions(projectType))
            QVERIFY2(config()->m_mapDeviceType.contains(code.toInt()), qPrintable(code));
        for (const DeviceTypeInfo &type : qAsConst(config()->m_mapDeviceType)) {
            // Every shipped type must name a picture that exists. An empty name would ask for
            // "devico/.png" and fail, although at run time the default icon would step in.
            const QString icon = QStringLiteral(ZYN_APP_DIR "/devico/") + type.picture
                + QStringLiteral(".png");
            QVERIFY2(QFileInfo::exists(icon), qPrintable(icon));
        }
        for (const ControllerTypeInfo &info : qAsConst(config()->m_mapControllerType))
            QCOMPARE(info.type, projectType);
        if (projectType == 240) {
            for (int code : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 51, 52})
                QVERIFY(config()->m_mapDeviceType.value(code).isPASProperty);
        }
    }
};

// QPixmap needs a GUI application object, which this macro creates when the test is built with the
// Gui or Widgets module.
QTEST_MAIN(TestConfigSysSet)
#include "tst_configsysset.moc"
