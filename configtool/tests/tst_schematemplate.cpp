/*
 * Checks a writable copy of the staged project database to see that its tables, views and column
 * types suit the SQL that is used on project files. init makes and opens a new copy before each
 * test and each data row, and cleanup closes it, so what one test writes does not reach the next.
 * The helpers turn a statement into a query or a list of text for the tests to compare.
 * CProjectSchema adds the tables that the template leaves out. The later tests pin down how SQLite
 * compares text with numbers and how a formula term matches an address.
 */
#include "CProjectSchema.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

// The template project database as the build stages it, checked against the
// statements that the configuration tool, the layout designer and the export
// run on a project database. Each test works on its own copy.
class tst_SchemaTemplate : public QObject
{
    Q_OBJECT

private:
    // One folder serves the whole run and is deleted with this object. It is declared before m_db,
    // so the database handle is destroyed first.
    QTemporaryDir m_dir;
    // Handle to the connection named "template". It is usable between init and cleanup; every
    // helper goes through it and not through Qt's default connection.
    QSqlDatabase m_db;

    // ZYN_APP_DIR has to be a quoted string literal supplied by the build, because it is joined to
    // the file name at compile time.
    QString templatePath() const { return QStringLiteral(ZYN_APP_DIR "/ZynFireSystem.db"); }

    // Executes the statement on the test's copy and returns the query placed before its first row,
    // so a caller has to call next() to read anything. A failure does not stop the test: it is
    // logged with the SQL text, and the returned query yields no rows.
    QSqlQuery run(const QString &statement)
    {
        // The query is bound to m_db explicitly. Without the argument it would look for a default
        // connection, which init does not open.
        QSqlQuery query(m_db);
        if (!query.exec(statement))
            qWarning().noquote() << statement << query.lastError().text();
        return query;
    }

    // Reads the first column of every row as text, in the order the statement delivers. Numbers
    // come back as their digits, so a count of none is the list {"0"}, while an empty list means
    // no rows or a failed statement.
    QStringList column(const QString &statement)
    {
        QStringList values;
        // The query lives only as long as this call. One that was still alive in cleanup would
        // keep the connection in use when it is removed.
        QSqlQuery query = run(statement);
        while (query.next())
            values << query.value(0).toString();
        return values;
    }

    QStringList columnNames(const QString &table)
    {
        return column(QStringLiteral("select name from pragma_table_info('%1')").arg(table));
    }

    // The types as text, in the same order as columnNames, so equal positions in the two lists
    // describe the same column. The text is what the create statement says: INT and INTEGER would
    // differ here although SQLite treats both as integer.
    QStringList declaredTypes(const QString &table)
    {
        return column(QStringLiteral("select type from pragma_table_info('%1')").arg(table));
    }

private slots:
    // Qt Test calls this before every test function, and for a function with data before every
    // row. A failed check here skips the test itself.
    void init()
    {
        const QString copy = m_dir.filePath(QStringLiteral("ZynFireSystem.db"));
        // QFile::copy refuses to overwrite, and the file of the previous test is still in the
        // shared folder, so it has to go first.
        QFile::remove(copy);
        QVERIFY2(QFile::copy(templatePath(), copy), qPrintable(templatePath()));
        // The copy takes over the permissions of the source. If the staged template is read-only,
        // the inserts and updates below would fail without this.
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        // The driver is chosen here, the file is set next, and open() comes last, since the file
        // name takes effect only when the connection is opened.
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("template"));
        m_db.setDatabaseName(copy);
        QVERIFY(m_db.open());
    }

    // The order matters. removeDatabase expects that no handle refers to the connection, so the
    // member is first replaced by an empty one. Otherwise Qt warns that the connection is still in
    // use, and the next init would replace a connection that is still referenced.
    void cleanup()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("template"));
    }

    // Names are compared with their exact letter case, so revloginfo has to be spelled in the
    // template just as it is here, although SQL statements may use any case. An additional table
    // would pass unless it is one of the two checked at the end.
    void templateHoldsTheSharedTablesOnly()
    {
        const QStringList tables = m_db.tables(QSql::Tables);
        for (const char *name : {"ControllerInfo", "PanelInfo", "DeviceInfo", "KeyInfo", "LightKeyInfo",
                                 "ZoneInfo", "GroupInfo", "LoopInfo", "RecordInfo", "revloginfo",
                                 "RepeaterInfo", "FormulaInfo_Example", "FormulaInItems_Example",
                                 "FormulaOutItems_Example"})
            QVERIFY2(tables.contains(QLatin1String(name)), name);
        // Views are listed separately from tables. MultiKzinfo and NetNodeInfo have to be views,
        // so that they follow the rows of DeviceInfo without being written to.
        const QStringList views = m_db.tables(QSql::Views);
        QVERIFY(views.contains(QStringLiteral("MultiKzinfo")));
        QVERIFY(views.contains(QStringLiteral("NetNodeInfo")));

        // The tool creates these itself.
        QVERIFY(!CProjectSchema::tableExists(m_db, QStringLiteral("password")));
        // Formula tables carry the controller number as a suffix. A template that already held the
        // set for controller 1 would bring formulas into a new project.
        QVERIFY(!CProjectSchema::tableExists(m_db, QStringLiteral("FormulaInfo_1")));
    }

    // The count is compared as the text "0". A missing table gives an empty list instead, so it
    // fails here too and is not mistaken for an empty one.
    void templateHoldsNoProjectRows()
    {
        for (const char *table : {"ControllerInfo", "PanelInfo", "DeviceInfo", "KeyInfo", "ZoneInfo",
                                  "GroupInfo", "RecordInfo"})
            QCOMPARE(column(QStringLiteral("select count(*) from %1").arg(table)), QStringList{"0"});
    }

    // The export never visits the first table the database lists.
    void firstListedTableIsNotExported()
    {
        // The order of tables in the template file therefore matters. If KeyInfo, for instance,
        // were listed first, the export would leave it out.
        const QStringList exported = {"DeviceInfo", "KeyInfo", "ZoneInfo"};
        QVERIFY(!exported.contains(m_db.tables(QSql::Tables).value(0)));
    }

    // The zone manager sorts by the first column and expects it to be id.
    void zoneIdIsFirstColumn()
    {
        // columnNames keeps the table order, so value(0) is the column that select * returns
        // first. The letter case has to match as well.
        QCOMPARE(columnNames(QStringLiteral("ZoneInfo")).value(0), QStringLiteral("id"));
    }

    // Each row is the common start of two table names: "FormulaInfo" leads to FormulaInfo_Example
    // and FormulaInfo_3.
    void exampleTablesMatchControllerTables_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::newRow("header") << "FormulaInfo";
        QTest::newRow("inputs") << "FormulaInItems";
        QTest::newRow("outputs") << "FormulaOutItems";
    }

    // Compares the example tables stored in the template with the ones CProjectSchema creates in
    // code. Both lists are compared position by position, so a column that is added, moved,
    // renamed or given another type on one side only makes the test fail.
    void exampleTablesMatchControllerTables()
    {
        QFETCH(QString, prefix);
        // Controller 3 is an arbitrary choice, but the number has to agree with the "_3" suffix
        // below. Every data row starts from a new copy, so the tables are created anew each time.
        QVERIFY(CProjectSchema::createFormulaTables(m_db, 3));
        const QString example = prefix + QStringLiteral("_Example");
        const QString controller = prefix + QStringLiteral("_3");
        QCOMPARE(columnNames(example), columnNames(controller));
        QCOMPARE(declaredTypes(example), declaredTypes(controller));
    }

    // Every example needs at least one input and one output item that refer to it by FormulaId. An
    // item that refers to a missing formula is not looked for.
    void exampleFormulasAreComplete()
    {
        const QStringList ids = column(QStringLiteral("Select Id From FormulaInfo_Example Order by Type,id"));
        // Guards the loop below, which would pass without checking anything if the list were
        // empty.
        QVERIFY(ids.size() >= 3);
        for (const QString &id : ids) {
            QVERIFY2(!column(QStringLiteral("select Id from FormulaInItems_Example where FormulaId = %1").arg(id)).isEmpty(),
                     qPrintable(id));
            QVERIFY2(!column(QStringLiteral("select Id from FormulaOutItems_Example where FormulaId = %1").arg(id)).isEmpty(),
                     qPrintable(id));
        }
        // Address columns not in use hold empty text, never NULL.
        for (const char *table : {"FormulaInItems_Example", "FormulaOutItems_Example"})
            QCOMPARE(column(QStringLiteral("select count(*) from %1 where Zone0 is null or DevNum0 is null "
                                           "or Zone1 is null or DevNum1 is null").arg(table)),
                     QStringList{"0"});
    }

    // Holds one row for each shape of statement, with a short label that names it in the test
    // report. The rows do not depend on each other's effects, since each runs on its own copy:
    // "delete controller" leaves nothing missing for the rows after it. A changed column in the
    // template shows up under the labels of the statements that use it.
    void statementShapesRun_data()
    {
        QTest::addColumn<QString>("statement");
        // Each pair is a label and one statement. The SQLite driver runs a single statement per
        // exec, so two must not be chained in one row, though a closing semicolon is fine. Uneven
        // letter case and spacing are part of what is tested, as are forms that SQLite tolerates:
        // count() without an argument, == for =, quoted text as a column alias, and '' used as a
        // false condition. Rows that pass NULL as Id need a key column that accepts it, as an
        // integer primary key does by choosing the next number.
        const char *const statements[][2] = {
            // Project object and its queries
            {"controllers", "select * from ControllerInfo order by ControllerID"},
            {"controllers lower", "select * from ControllerInfo  order by controllerId"},
            {"controller names", "select ControllerName,ControllerId,Description from ControllerInfo where ControllerID ='1'"},
            {"controller exists", "select ControllerID from ControllerInfo where ControllerId=1"},
            {"add controller", "insert into ControllerInfo(ControllerID,ControllerName,Number,Description,ControllerType) values('2','主机','000000002','JB-QB-ZYNR2400火灾报警控制器','250')"},
            {"rename controller", "update ControllerInfo set ControllerName = 'A' where ControllerID='1'"},
            {"renumber controller", "update ControllerInfo set ControllerID = '9' , ControllerName='B' where ControllerID='1'"},
            {"delete controller", "delete from Controllerinfo   where ControllerID=1"},
            {"network entries", "insert into deviceinfo(DevOneCode,type) values(1,4);"},
            {"network entries read", "select * from deviceinfo where type=4"},
            {"network entry name", "update DeviceInfo set Description='主机' where type=4 and DevOneCode='1'"},
            {"new row key", "select last_insert_rowid() newid;"},
            {"zones", "select * from ZoneInfo order by id limit 1000"},
            {"zones lower", "select * from zoneInfo order by id"},
            {"zone range", "select min(ZoneNo) MinZoneNo, max(ZoneNo) MaxZoneNo from (select ZoneNo from ZoneInfo order by id limit 1000)"},
            {"zone names", "select ZoneNo,Description from ZoneInfo order by id limit 1000"},
            {"zone description", "select description,zoneno from zoneinfo where zoneno = '000001'"},
            {"zone renumber", "update ZoneInfo set  ZoneNo = '000005' where zoneno='5'"},
            {"zone delete", "delete from zoneInfo   where ZoneNo = '000005'"},
            {"zone insert", "insert into ZoneInfo(ZoneNo,Description,Mode,PAS,SounderMode,ResounderMode,Silence,AutoSilence,WalkTest) values('000001','Alarm  Zone-0001',0,0,0,0,0,0,0)"},
            {"zones with type", "select ZoneNo,Description from ZoneInfo where ZoneNo in (select ZoneNo from DeviceInfo where CAST(ZoneNo AS int)>0 and DeviceType = 1 group by ZoneNo) order by ZoneNo"},
            {"zones without type", "select ZoneNo,Description from ZoneInfo where ZoneNo in (select ZoneNo from DeviceInfo where CAST(ZoneNo AS int)>0 and DeviceType <> 61 group by ZoneNo) order by ZoneNo"},
            {"zone local numbers", "select ZoneLocalNo,Description from DeviceInfo where DeviceType = 1 and Cast(ZoneNo as int) = 1 and ZoneLocalNo<>'0' group by ZoneLocalNo order by ZoneLocalNo"},
            {"devices in zone", "select Count(1) as count from DeviceInfo where CAST(ZoneNo AS int)>0 and CAST(ZoneNo AS int) = 1 and DeviceType = 1"},
            {"device types", "select DeviceType from DeviceInfo where ControllerID = 1 and (zoneNO<>'000000' and zonelocalno<>'0') group by DeviceType order by DeviceType"},
            {"device type count", "select count(*) as count from DeviceInfo where DeviceType='1'"},
            // Board slots and panels
            {"slot insert", "insert into panelinfo(controllerId,panelNo,panelType,PanelName) values(1, 1,6,99);"},
            {"slot insert short", "insert into panelinfo(controllerId,panelNo,panelType) values(1, 3,7);"},
            {"panel insert", "insert into panelInfo (ControllerID, PanelNo,PanelType,panelname) VALUES ('1','1','3','1')"},
            {"panel insert order", "insert into panelinfo (ControllerID,paneltype, panelno,panelName) VALUES ('1','106','1','0')"},
            {"slot retype", "update  panelinfo set panelType ='106' where controllerId='1' and panelNo='1'"},
            {"panel rename", "update panelInfo set panelname = 1 where ControllerID='1' and PanelNo='1'"},
            {"panel delete", "delete from panelInfo   where PanelNo='1' and ControllerID='1' and paneltype='3'"},
            {"loops", "select * from panelinfo where (panelType=6 or panelType=106) and panelName<>'99'  order by panelno"},
            {"network panel", "select * from panelinfo where panelType=7   order by controllerId"},
            {"display panels", "select * from panelinfo where panelType=12   order by panelno"},
            {"panels of controller", "select panelType ,panelno,panelName from PanelInfo where ControllerId ='1'"},
            {"panel count", "select count() as doubleLoopNumber from PanelInfo where  paneltype='6' and panelname<> '99' and  controllerId='1'"},
            {"panel count star", "select count(*) Count from PanelInfo where ControllerId ='1' and paneltype='11'"},
            {"panel import", "select * from PanelInfo where  panelType=6 or panelType==7 or panelType=8 or panelType=9 or panelType=10 or panelType=99  order by id "},
            {"panel clear", "delete from PanelInfo where paneltype ='6' or paneltype='106' or paneltype='7' or ControllerId <>1"},
            // Devices
            {"paste devices", "insert into DeviceInfo(DevOneCode, loopId, controllerId,zoneno,zonelocalNo,DeviceType,DevProperty,type,keyno,panelno,IsOnline,Description,WalkTestProperty,PASProperty,SilenceProperty,AutoSilenceProperty,Dely,Config1,Config2,Config3,Config4) values('1', '1','1','000001','1','1','00-未定义','0','0','0','1','烟感','0','0','0','0','0','0','0','0','0');"},
            {"import devices", "insert into DeviceInfo(DevOneCode,loopId,controllerId,zoneno,zonelocalNo,DeviceType,DevProperty,type,keyno,panelno,PASProperty) values ('1', '1','1','000001','1','1','00-未定义','0','0','0','0');"},
            {"devices of loop", "select * from DeviceInfo where ControllerID='1' and loopid='1' and type='0' order by DevOneCode"},
            {"loop empty", "select * from DeviceInfo where type = '0' and  loopid ='1' and  ControllerId ='1'"},
            {"device options", "update DeviceInfo set config3='1' , config4='0' where id='1'"},
            {"device by id", "select * from DeviceInfo where id=1"},
            {"devices delete", "delete from DeviceInfo  where ControllerID='1' and loopid='1' and type='0'"},
            {"duplicate codes", "SELECT ZoneNo,ZoneLocalNo,devonecode,loopid,CASE type WHEN 0 THEN 'Loop' WHEN 4 THEN 'NetWork'  WHEN 1 THEN 'MulDevice' END as 'panelName',ControllerID FROM DeviceInfo a"
                                " WHERE ((loopid=1 and controllerId=1 and type=0) or '' or '') and   a.ZoneNo != '000000'  AND (a.ZoneNo||a.ZoneLocalNo)"
                                " in (select   b.ZoneNo||b.ZoneLocalNo  FROM   DeviceInfo b where ((loopid=1 and controllerId=1 and type=0) or '' or '')"
                                "  GROUP BY b.ZoneNo,b.ZoneLocalNo HAVING  count(*) > 1) ORDER BY (a.ZoneNo||a.ZoneLocalNo)"},
            // Keys and groups
            {"key rows", "insert into KeyInfo (type, controllerId, panelNo, keyNo, KeyType) values (1, 1, 1, 1, 0)"},
            {"keys of panel", "select * from KeyInfo where ControllerID = 1 and PanelNo = 1"},
            {"key update", "update KeyInfo set KeyType='1',KeyEventType='2',DeviceType='3',LightColor='1',ZoneNo='000001',DeviceNumber='01',EndZoneNo='000002',EndDeviceNumber='02' where PanelNo='1' and KeyNo='1' and type='2' and ControllerID='1'"},
            {"key import", "insert into KeyInfo(ControllerID,PanelNo,KeyNo,KeyType,ZoneNo,KeyEventType,DeviceNumber,EndZoneNo,EndDeviceNumber,DeviceType,DeviceTypeName,Description,type,LightColor) values('1','1','1','0','000001','0','01','000001','02','0','','','0','0')"},
            {"key marks", "update KeyInfo set KeyType = 9 where id in (1,2)"},
            {"key delete", "delete from keyinfo where PanelNo='1' and ControllerId='1'"},
            {"light keys delete", "delete from LightKeyInfo where KeyNo='1' and ControllerId='1'"},
            {"group insert", "insert into groupinfo(ControllerID,groupid,groupname,Action,FireAlarm,Supervise,Fault,Quarantine)values('1','1','G1','1','0','0','0','0')"},
            {"group flags", "select id,Reset,Silencer,Action,FireAlarm,Supervise,Fault,Quarantine from groupinfo where  groupid = '1'"},
            {"group numbers", "select groupId from groupinfo group by groupId order by groupId"},
            {"group rename", "update groupinfo set groupid='2',groupname='G2' where id='1'"},
            // Renumbering a controller across its tables
            {"renumber devices", "update DeviceInfo set ControllerID = '9' WHERE ControllerID =1"},
            {"renumber groups", "update GroupInfo set ControllerID = '9' WHERE ControllerID =1"},
            {"renumber keys", "update KeyInfo set ControllerID = '9' WHERE ControllerID =1"},
            {"renumber light keys", "update LightKeyInfo set ControllerID = '9' WHERE ControllerID =1"},
            {"renumber loops", "update LoopInfo set ControllerID = '9' WHERE ControllerID =1"},
            {"renumber panels", "update PanelInfo set ControllerID = '9' WHERE ControllerID =1"},
            {"renumber records", "update RecordInfo set ControllerID = '9' WHERE ControllerID =1"},
            {"delete loops", "delete from loopinfo   where ControllerID=1"},
            // Records
            {"record import", "insert into RecordInfo(OperateType, RecordType, RecordName,OccurTime,ControllerId,DeviceNumber,DeviceType,Content,ShowTime) values('1', '1','火警','2026-01-01 10:00:00','1','00000101','1','','2026-01-01 10:00:00');"},
            {"record clear", "delete from RecordInfo "},
            {"records", "select ShowTime,RecordType,OccurTime,RecordName,DeviceNumber,DeviceType,Content,controllerid from recordinfo where OccurTime >= '2026-01-01' order by OccurTime desc"},
            {"record count", "select count(1) from recordinfo where RecordType = 1 or RecordType = 10"},
            {"revision log", "select RevType,RevLog,RevTime from revloginfo where RevTime >= '2026-01-01' and RevTime <= '2026-12-31' order by RevTime desc"},
            // Formulas of a controller and the example set
            {"formula count", "Select count(1) as Count From FormulaInfo_1"},
            {"formula types", "select count(1) as Count,Type from FormulaInfo_1 group by Type"},
            {"formula ids", "select id,Type from FormulaInfo_1 Order by id"},
            {"formula insert", "insert into FormulaInfo_1(Id, ControllerId, Type, Level, CanRestore, Title, Description) values(NULL, 1, 1, 1, 0, 'T', 'D');"},
            {"formula keep id", "insert into FormulaInfo_1(Id, ControllerId, Type, Level, Lifetime, CanRestore, Description, Title) values(7, 1, 1, 1, 0, 0, 'D' , 'T');"},
            {"formula update", "update FormulaInfo_1 set Type = 1 , Level = 2, CanRestore = 0, Title = 'T', Description = 'D' Where Id = 1"},
            {"input insert", "insert into FormulaInItems_1(Id, FormulaId, DevType, State, Zone0, DevNum0, Zone1, DevNum1, InIndex, Sequence, Step) values(NULL,57,12,1,'000101','01','','',1,2,0);"},
            {"output insert", "insert into FormulaOutItems_1(Id, FormulaId, DevType, State, Zone0, DevNum0, Zone1, DevNum1, Sequence, DelayTime, Step, Neighbor) values(NULL,57,904,7,'000101','','','',1,0,0,1);"},
            {"inputs", "select * from FormulaInItems_1 where FormulaId in (Select Id From FormulaInfo_1 Where Type = 1) order by FormulaId,InIndex,Sequence"},
            {"outputs", "select * from FormulaOutItems_1 where FormulaId = 1 order by Sequence"},
            {"inputs delete", "delete from FormulaInItems_1 where FormulaId in (1,2)"},
            {"formula delete", "delete from FormulaInfo_1 where Id = 1"},
            {"formula renumber", "UPDATE FormulaInfo_1 SET ControllerId = 1;"},
            {"formula keys", "select id,PanelNo,KeyNo from KeyInfo where KeyType = 9 and type = 2 and id not in (select k.id from KeyInfo k,FormulaInItems_1 f where f.DevType = 900 and k.PanelNo = f.Zone0 and k.KeyNo = f.DevNum0)"},
            {"formula search", "Select FormulaId, InIndex, Sequence, Code From (Select FormulaId, InIndex, Sequence, (Zone0||DevNum0||Zone1||DevNum1) Code,"
                               "case length(Zone0||DevNum0) when 6 then Zone0||'01' when 8 then Zone0||DevNum0 end s,"
                               "case length(Zone0||DevNum0||Zone1||DevNum1) when 6 then Zone0||'99' when 8 then Zone0||DevNum0 "
                               "when 10 then Zone0||DevNum1 when 12 then Zone1||'99' end e From FormulaInItems_1 Where (DevType = 1 or DevType = 800) "
                               "and FormulaId in (select id from FormulaInfo_1 Where Type = 1)) t Where t.s<='00010105' and t.e>='00010105' order by FormulaId, InIndex, Sequence"},
            {"examples", "Select * From FormulaInfo_Example Order by Type,id"},
            {"example insert", "insert into FormulaInfo_Example(Id, ControllerId, Type, Level, CanRestore, Title, Description) values(NULL, 0, 1, 1, 0, 'T', 'D');"},
            {"example update", "update FormulaInfo_Example set Type = 1 , Level = 1, CanRestore = 0, Title = 'T', Description = 'D' Where Id = 1"},
            {"example items", "delete from FormulaInItems_Example where FormulaId = 99"},
            {"other formula tables", "select name from sqlite_master where name not in ('FormulaInfo_1','FormulaInItems_1','FormulaOutItems_1') and name like 'Formula%' and type='table';"},
            // Password
            {"password read", "select * from password "},
            {"password insert", "insert into  password (password) values ('1234')"},
            {"password copy", "update password set password = '1234'"},
            // Excel export
            {"export loops", "SELECT controllerId as '控制器地址',loopid as '回路',devonecode as '一次码',zoneNo as '分区',ZoneLocalNo as '区内码',devicetype as '设备类型',id as '属性1',id as '属性2',id as '属性3',id as 'PAS',id as '昼夜模式',description as '设备描述' FROM DeviceInfo where type=0 and (loopid=1) and ControllerID=1;"},
            {"export keys", "SELECT controllerId as '1',PanelNo as '2',KeyNo as '3',DeviceType as '4',ZoneNo as '5',DeviceNumber as '6',EndZoneNo as '7',EndDeviceNumber as '8' FROM KeyInfo  where  ( PanelNo=1) and ControllerID=1;"},
            {"export zones", "SELECT zoneno as '分区号',Description as '分区名' FROM ZoneInfo limit 1000;"},
            {"export panel points", "SELECT controllerId,loopid,devonecode,zoneNo,ZoneLocalNo,devicetype,id,description FROM MultiKzinfo where type=1"},
            {"export network nodes", "SELECT controllerId,loopid,devonecode,zoneNo,ZoneLocalNo,devicetype,description FROM NetNodeInfo where type=4"},
            {"export cells", "select * from DeviceInfo where id=1"},
            {"export network card", "select * from PanelInfo where panelType = 7 and controllerId ='1'"},
            // Layout designer
            {"designer controllers", "SELECT controllerId,controllertype,controllerName,description FROM ControllerInfo"},
            {"designer zones", "SELECT ZoneNo,Description FROM ZoneInfo where controllerId = 1"},
            {"designer loops", "select * from PanelInfo where (paneltype ='6' or paneltype='106') and panelname <> 99 and (ControllerID = 1)"},
            {"designer old loops", "select * from LoopInfo where ControllerID = 1"},
            {"designer devices", "SELECT DeviceType,DevProperty,loopid,DevOneCode,ZoneNo,Description,DeviceNumber FROM DeviceInfo where controllerid=1"},
            {"designer panel points", "select controllerId,DevOneCode,PanelNo,ZoneNo,DeviceType,DeviceTypeName,DevProperty,Description,PanelNo ,type from DeviceInfo where type=1 and ControllerID = 1"},
            {"designer device check", "select ControllerId from DeviceInfo where ControllerId=1 and LoopId=1 and DevOneCode=1"},
            {"designer repeaters", "select KeyNo,Description,Number,panelNo from RepeaterInfo where Number!='000000000' and Number!='000000' and ControllerID = 1"},
            {"designer repeater check", "select controllerId from RepeaterInfo where controllerId=1 and KeyNo=1"},
        };
        // The statements contain Chinese text and are stored as plain char arrays, so they are
        // decoded as UTF-8 explicitly. The value has to be a QString to match the type of the
        // "statement" column.
        for (const auto &row : statements)
            QTest::newRow(row[0]) << QString::fromUtf8(row[1]);
    }

    // Passes when SQLite accepts and executes the statement. Neither rows nor values are checked,
    // so an update that matches nothing passes too. An unknown table or column or a broken
    // constraint fails with the database's own message.
    void statementShapesRun()
    {
        QFETCH(QString, statement);
        // Statements on the _1 tables and on password need these two calls first, because the
        // template itself contains neither.
        QVERIFY(CProjectSchema::createFormulaTables(m_db, 1));
        QVERIFY(CProjectSchema::createPasswordTable(m_db));
        // Executes directly and not through run(), which only logs an error, so that a failure
        // ends the test with its text.
        QSqlQuery query(m_db);
        QVERIFY2(query.exec(statement), qPrintable(query.lastError().text()));
    }

    // Columns by the names the readers use, whatever their letter case.
    void namedColumnsAreFound_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("columns");
        QTest::newRow("ControllerInfo") << "controllerinfo" << QStringList{"controllerId", "CONTROLLERNAME", "number", "description", "controllertype", "ControllerCode"};
        QTest::newRow("PanelInfo") << "panelinfo" << QStringList{"id", "controllerId", "panelNo", "paneltype", "panelName"};
        QTest::newRow("DeviceInfo") << "deviceinfo" << QStringList{"devonecode", "loopid", "controllerid", "zoneno", "zonelocalno", "devicetype", "devproperty", "TYPE", "keyno", "panelno", "isonline", "description", "walktestproperty", "pasproperty", "silenceproperty", "autosilenceproperty", "dely", "config1", "config2", "config3", "config4", "ID", "devicenumber", "devicetypename"};
        QTest::newRow("KeyInfo") << "keyinfo" << QStringList{"id", "type", "controllerId", "panelNo", "keyNo", "keytype", "keyeventtype", "devicetype", "lightcolor", "zoneno", "devicenumber", "endzoneno", "enddevicenumber", "devicetypename", "description"};
        QTest::newRow("ZoneInfo") << "zoneinfo" << QStringList{"id", "zoneno", "description", "mode", "pas", "soundermode", "resoundermode", "silence", "autosilence", "walktest", "controllerid"};
        QTest::newRow("GroupInfo") << "groupinfo" << QStringList{"id", "controllerid", "groupid", "groupname", "reset", "silencer", "action", "firealarm", "supervise", "fault", "quarantine"};
        QTest::newRow("RecordInfo") << "recordinfo" << QStringList{"operatetype", "recordtype", "recordname", "occurtime", "controllerid", "devicenumber", "devicetype", "content", "showtime"};
    }

    // The record describes the table's fields and holds no data, so this works on empty tables.
    void namedColumnsAreFound()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, columns);
        const QSqlRecord record = m_db.record(table);
        // An unknown table yields an empty record. Checking this first reports the table and not
        // its first column.
        QVERIFY2(!record.isEmpty(), qPrintable(table));
        // indexOf ignores letter case and returns -1 for an unknown name. The message gives table
        // and column, for instance "zoneinfo.walktest".
        for (const QString &name : columns)
            QVERIFY2(record.indexOf(name) >= 0, qPrintable(table + "." + name));
    }

    // Zone numbers are text padded to six digits, so text order equals numeric order only while
    // the padding is kept. The value 99, stored as "99", shows what happens without it: it sorts
    // after "001000", because '9' is greater than '0'. Queries that need the number have to use
    // CAST.
    void zoneNumbersCompareAsText()
    {
        for (const char *zone : {"000009", "000010", "000100", "001000"})
            run(QStringLiteral("insert into ZoneInfo(ZoneNo) values('%1')").arg(zone));
        // A number written without quotes is stored as text as well.
        run(QStringLiteral("insert into ZoneInfo(ZoneNo) values(99)"));

        // From the left, "000100" and "001000" are greater than "000050", and so is "99". "000009"
        // and "000010" are smaller and drop out.
        QCOMPARE(column(QStringLiteral("select ZoneNo from ZoneInfo where ZoneNo > '000050' order by ZoneNo")),
                 (QStringList{"000100", "001000", "99"}));
        // The smallest text is also the smallest number here, as the padded values start with
        // zeros.
        QCOMPARE(column(QStringLiteral("select min(ZoneNo) from ZoneInfo")), QStringList{"000009"});
        // Against a text column the number 10 is turned into the text "10", which differs from
        // "000010", so nothing is found. The CAST in the next query turns the stored text into a
        // number and finds the zone.
        QCOMPARE(column(QStringLiteral("select ZoneNo from ZoneInfo where ZoneNo = 10")), QStringList{});
        QCOMPARE(column(QStringLiteral("select ZoneNo from ZoneInfo where CAST(ZoneNo AS int) = 10")),
                 QStringList{"000010"});
        // As numbers the order is 99, 100, 1000, so "99" moves from the last place to the first.
        QCOMPARE(column(QStringLiteral("select ZoneNo from ZoneInfo where CAST(ZoneNo AS int) > 50 order by CAST(ZoneNo AS int)")),
                 (QStringList{"99", "000100", "001000"}));
    }

    // Numbers written as quoted text still compare and sort as numbers.
    void integerColumnsCompareAsNumbers()
    {
        // The inner quotes belong to the SQL text: two panels are written as '10' and '9' and one
        // as the bare number 2. Sorted as text they would come out as 10, 2, 9.
        for (const char *panel : {"'10'", "'9'", "2"})
            run(QStringLiteral("insert into PanelInfo(ControllerID,PanelNo,PanelType,PanelName) values('1',%1,'6','99')").arg(panel));
        QCOMPARE(column(QStringLiteral("select PanelNo from PanelInfo order by PanelNo")), (QStringList{"2", "9", "10"}));
        // The rows were inserted with PanelName '99' and ControllerID '1' in quotes, and the query
        // has both without. All three names must count as equal to 99, which leaves none.
        QCOMPARE(column(QStringLiteral("select count(*) from PanelInfo where ControllerID = 1 and panelName <> 99")),
                 QStringList{"0"});
    }

    // A network entry sets just DevOneCode and type, so ControllerID and LoopId have to stay NULL
    // and must not get a default. A comparison such as ControllerID = 1 is not true for NULL, so
    // statements that renumber or delete the devices of one controller pass these rows by.
    void networkEntriesHaveNoOwner()
    {
        // Fills in the codes 1 to 250, one row each, with type 4, the type that the network
        // statements above select.
        for (int n = 1; n <= 250; ++n)
            run(QStringLiteral("insert into deviceinfo(DevOneCode,type) values(%1,%2);").arg(n).arg(4));
        run(QStringLiteral("update DeviceInfo set Description='主机' where type=4 and DevOneCode='5'"));
        QCOMPARE(column(QStringLiteral("select count(*) from NetNodeInfo")), QStringList{"250"});
        QCOMPARE(column(QStringLiteral("select count(*) from DeviceInfo where type=4 and ControllerID is null and LoopId is null")),
                 QStringList{"250"});
        // The quoted '5' has to match the code 5 and nothing else, not 15 or 50, so exactly one of
        // the 250 rows carries the description.
        QCOMPARE(column(QStringLiteral("select DevOneCode from DeviceInfo where Description='主机'")), QStringList{"5"});
    }

    // The five rows differ in type alone, so the type must decide which view shows them. The two
    // rows of type 1 appear in MultiKzinfo and the one of type 4 in NetNodeInfo; types 0 and 3 are
    // in neither, or a count would be higher.
    void viewsYieldPanelPointsAndNetworkEntries()
    {
        for (int type : {0, 1, 1, 3, 4})
            run(QStringLiteral("insert into DeviceInfo(DevOneCode,LoopId,ControllerID,type) values(1,1,1,%1)").arg(type));
        QCOMPARE(column(QStringLiteral("select count(*) from MultiKzinfo")), QStringList{"2"});
        QCOMPARE(column(QStringLiteral("select count(*) from NetNodeInfo")), QStringList{"1"});
    }

    // Input terms by the length of their address: zone, point, points, zones.
    void formulaTermCoversItsRange()
    {
        QVERIFY(CProjectSchema::createFormulaTables(m_db, 1));
        run(QStringLiteral("insert into FormulaInfo_1(Id, ControllerId, Type, Level) values(1, 1, 1, 1)"));
        // Columns are Zone0, DevNum0, Zone1, DevNum1. The terms become 1: 00010101 to 00010199, 2:
        // 00010105 alone, 3: 00010103 to 00010108, 4: 00010106 to 00010108, 5: 00010001 to
        // 00010299. The sixth has 16 digits, which no branch handles, so its end is NULL and it
        // matches no address.
        const char *const terms[][4] = {{"000101", "", "", ""},    {"000101", "05", "", ""},
                                        {"000101", "03", "", "08"}, {"000101", "06", "", "08"},
                                        {"000100", "", "000102", ""}, {"000101", "01", "000101", "09"}};
        // Numbers the terms from 1, so the results below name them by their place in the list.
        int sequence = 0;
        // The four-argument arg() replaces %1 to %4 in one pass. The second arg() then fills the
        // lowest marker left, %5, with the sequence number.
        for (const auto &term : terms)
            run(QStringLiteral("insert into FormulaInItems_1(FormulaId, DevType, State, Zone0, DevNum0, Zone1, DevNum1, InIndex, Sequence, Step) "
                               "values(1, 1, 1, '%1', '%2', '%3', '%4', 1, %5, 0)")
                    .arg(term[0], term[1], term[2], term[3]).arg(++sequence));
        // The start takes point 01 if no point is given. The end depends on the total length: 6
        // digits is a whole zone up to point 99, 8 a single point, 10 a range of points within
        // Zone0, 12 a range of zones up to point 99 of Zone1. The address stands in two places as
        // %1, and one arg() fills both.
        const QString search = QStringLiteral(
            "select Sequence from (select Sequence, "
            "case length(Zone0||DevNum0) when 6 then Zone0||'01' when 8 then Zone0||DevNum0 end s, "
            "case length(Zone0||DevNum0||Zone1||DevNum1) when 6 then Zone0||'99' when 8 then Zone0||DevNum0 "
            "when 10 then Zone0||DevNum1 when 12 then Zone1||'99' end e from FormulaInItems_1) t "
            "where t.s<='%1' and t.e>='%1' order by Sequence");
        // Term 4 starts at point 06 and is too late for 05. Terms 1, 3 and 5 contain the address,
        // and term 2 equals it.
        QCOMPARE(column(search.arg("00010105")), (QStringList{"1", "2", "3", "5"}));
        // Point 01 is the lower limit of a whole zone. Terms 2 and 3 start later, at 05 and 03.
        QCOMPARE(column(search.arg("00010101")), (QStringList{"1", "5"}));
        // Point 99 is the upper limit and still belongs to terms 1 and 5.
        QCOMPARE(column(search.arg("00010199")), (QStringList{"1", "5"}));
        // Zone 000102 is past the end of term 1, 00010199, but within the zone range of term 5.
        QCOMPARE(column(search.arg("00010201")), QStringList{"5"});
    }
};

// Nothing here needs a window, so a QCoreApplication is enough and the tests run without a
// display. The moc file is included below because the Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_GUILESS_MAIN(tst_SchemaTemplate)
#include "tst_schematemplate.moc"
