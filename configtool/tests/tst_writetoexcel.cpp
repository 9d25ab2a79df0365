/*
 * Tests the Excel export of records and project data by writing workbooks with QWriteToExcel and
 * reading them back through CXlsxSheets. init() gives a test its own application folder, device
 * type catalogue and database on Qt's default connection; the add helpers and run() fill that
 * database, and writer() hands it to a new exporter. The tests then compare sheet names, cells,
 * return values and the messages caught by the sink. cleanup() has to close and remove the
 * connection before the folder goes, so that the next init() can open its own.
 */
#include "CConfig.h"
#include "CGlobal.h"
#include "CRecordingMessageSink.h"
#include "CTempAppFolder.h"
#include "CXlsxSheets.h"
#include "QWriteToExcel.h"

#include <QFile>
#include <QProgressDialog>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <memory>

namespace {

DeviceTypeInfo deviceType(int id, const QString &name, bool pas = false)
{
    DeviceTypeInfo type(id, name, QString(), true);
    type.isPASProperty = pas;
    return type;
}

// Works on the default connection, so openProject() must have run. The statement and the
// database's error are logged because a QVERIFY around the call would report no more than a false
// result.
bool run(const QString &statement)
{
    QSqlQuery query;
    if (!query.exec(statement)) {
        qWarning().noquote() << statement << query.lastError().text();
        return false;
    }
    return true;
}

} // namespace

class TestWriteToExcel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void cellsAreTextWithHeadersApostrophesAndNulls();
    void emptyResultGivesTheHeadersOnly();
    void openingTwiceAndWithoutName();
    void unwritablePathFails();
    void existingWorkbookIsReplaced();
    void overlongTextKeepsItsStart();

    void recordsNewestFirstWithTypeNames();
    void recordExportIsTheSameForBothSeries();
    void recordTableListedFirstIsExported();

    void korProjectSheets();
    void orvxProjectSheets();
    void projectTableListedFirstIsExported();
    void zoneSheetFollowsMaxZone_data();
    void zoneSheetFollowsMaxZone();
    void emptyProjectWarns();
    void missingSheetFailsTheExport_data();
    void missingSheetFailsTheExport();
    void cancelStopsAfterTheCurrentTable();

    void boardFilter_data();
    void boardFilter();
    void propertyText_data();
    void propertyText();
    void korThirdProperty_data();
    void korThirdProperty();

private:
    QString workbookPath(const QString &name) const { return m_app->filePath(name); }
    std::unique_ptr<QWriteToExcel> writer();
    void openProject(const QStringList &tableOrder = {});
    // The defaults are null variants, which are bound as SQL NULL. A device added without config
    // values therefore has no property code, which is not the same as code 0.
    void addDevice(int id, int controller, int loop, int code, int type, int kind,
                   const QVariant &config3 = {}, const QVariant &config4 = {},
                   const QVariant &pas = {}, const QVariant &panelNo = {},
                   const QString &description = {});
    void addPanelRow(int controller, int number, int type, int name = 0);
    void addRecord(const QString &occurTime, int type, const QString &deviceType, const QString &content);

    std::unique_ptr<CTempAppFolder> m_app;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<CRecordingMessageSink> m_sink;
};

void TestWriteToExcel::initTestCase()
{
    // A skip in initTestCase() skips the whole class, not one test.
    if (!CXlsxSheets::unzipAvailable())
        QSKIP("the unzip tool is needed to read the workbooks back");
}

void TestWriteToExcel::init()
{
    m_app = std::make_unique<CTempAppFolder>();
    QVERIFY(m_app->isValid());
    m_window = std::make_unique<QWidget>();
    m_sink = std::make_unique<CRecordingMessageSink>();
    CConfig *config = CConfig::instance();
    config->m_nControllerType = 250;
    config->m_nMaxZone = 200;
    // The catalogue is a singleton, so leftovers are cleared first. Types 7 and 8 carry
    // placeholder names, for which the export is expected to show the bare number, and type 10
    // alone has the PAS property.
    config->m_mapDeviceType.clear();
    config->m_mapDeviceType.insert(5, deviceType(5, QStringLiteral("烟感")));
    config->m_mapDeviceType.insert(7, deviceType(7, QStringLiteral("UNDEFINE7")));
    config->m_mapDeviceType.insert(8, deviceType(8, QStringLiteral("未定义8")));
    config->m_mapDeviceType.insert(10, deviceType(10, QStringLiteral("手报"), true));
    config->m_mapDeviceType.insert(50, deviceType(50, QStringLiteral("温感")));
    // The project export covers the selected controller; korProjectSheets adds a device of
    // controller 2 to see that it is left out.
    CGlobal::instance()->setSelectedControllerId(1);
    openProject();
}

void TestWriteToExcel::cleanup()
{
    m_sink.reset();
    m_window.reset();
    {
        // The inner block ends the life of this handle before removeDatabase(), which warns and
        // leaves queries unusable while a handle to the connection still exists.
        QSqlDatabase db = QSqlDatabase::database();
        db.close();
    }
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    // Goes last, since the folder holds the database file that was open until the connection was
    // closed.
    m_app.reset();
}

void TestWriteToExcel::openProject(const QStringList &tableOrder)
{
    const QString path = m_app->filePath(QStringLiteral("ZynFireSystem.db"));
    if (tableOrder.isEmpty()) {
        // Without an order the staged database is copied as it is. With one, a new file gets just
        // the named tables, in that order.
        QVERIFY(m_app->copyFromStaged(QStringLiteral("ZynFireSystem.db")));
    } else {
        // The template's tables, created in the given order.
        QSqlDatabase templateDb = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("template"));
        templateDb.setDatabaseName(CTempAppFolder::stagedFolder() + QStringLiteral("/ZynFireSystem.db"));
        QVERIFY(templateDb.open());
        QStringList statements;
        {
            for (const QString &table : tableOrder) {
                QSqlQuery query(templateDb);
                // Taking the creation statement from sqlite_master gives the new table the columns
                // of the staged one, without a second copy of the schema here.
                query.prepare(QStringLiteral("select sql from sqlite_master where type = 'table' and name = ?"));
                query.addBindValue(table);
                QVERIFY(query.exec() && query.next());
                statements << query.value(0).toString();
            }
        }
        templateDb.close();
        // Assigning an empty object drops the last handle to the template connection, which must
        // be gone before its name is removed. The queries on it ended with the loop above.
        templateDb = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("template"));
        // Added without a name, this becomes the default connection, the one that run() and the
        // add helpers use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QVERIFY(run(QStringLiteral("PRAGMA synchronous = OFF")));
        for (const QString &statement : statements)
            QVERIFY(run(statement));
        return;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(path);
    QVERIFY(db.open());
    // Test rows need not survive a power cut.
    QVERIFY(run(QStringLiteral("PRAGMA synchronous = OFF")));
}

std::unique_ptr<QWriteToExcel> TestWriteToExcel::writer()
{
    return std::make_unique<QWriteToExcel>(m_window.get(), QSqlDatabase::database());
}

void TestWriteToExcel::addDevice(int id, int controller, int loop, int code, int type, int kind,
                                 const QVariant &config3, const QVariant &config4, const QVariant &pas,
                                 const QVariant &panelNo, const QString &description)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("insert into DeviceInfo(id, ControllerID, LoopId, DevOneCode, ZoneNo, "
                                 "ZoneLocalNo, DeviceType, type, Config3, Config4, PASProperty, PanelNo, "
                                 "Description) values(?, ?, ?, ?, '000001', ?, ?, ?, ?, ?, ?, ?, ?)"));
    // The order must match the placeholders. The code is bound twice, as DevOneCode and as
    // ZoneLocalNo, and the zone is fixed at 000001. The argument type goes to the column
    // DeviceType, while kind goes to the column named type.
    for (const QVariant &value : {QVariant(id), QVariant(controller), QVariant(loop), QVariant(code),
                                  QVariant(code), QVariant(type), QVariant(kind), config3, config4, pas,
                                  panelNo, QVariant(description)})
        query.addBindValue(value);
    QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
}

// The tests use panel type 6 for a double-loop board, 106 for a single-loop board, 11 for a
// direct-control panel, 4 for a bus panel and 7 for a network card. The name stays 0 except for
// 99, which stands for an empty slot.
void TestWriteToExcel::addPanelRow(int controller, int number, int type, int name)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("insert into PanelInfo(ControllerID, PanelNo, PanelType, PanelName) "
                                 "values(?, ?, ?, ?)"));
    for (int value : {controller, number, type, name})
        query.addBindValue(value);
    QVERIFY(query.exec());
}

void TestWriteToExcel::addRecord(const QString &occurTime, int type, const QString &deviceType,
                                 const QString &content)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("insert into RecordInfo(OperateType, RecordType, RecordName, OccurTime, "
                                 "ControllerID, DeviceNumber, DeviceType, Content, ShowTime) "
                                 "values(0, ?, ?, ?, 1, '00000101', ?, ?, ?)"));
    // Bound in placeholder order, with the time used for both OccurTime and ShowTime; the
    // controller is fixed at 1.
    query.addBindValue(type);
    query.addBindValue(QStringLiteral("火警"));
    query.addBindValue(occurTime);
    query.addBindValue(deviceType);
    query.addBindValue(content);
    query.addBindValue(occurTime);
    QVERIFY(query.exec());
}

void TestWriteToExcel::cellsAreTextWithHeadersApostrophesAndNulls()
{
    // The doubled apostrophe is SQL's way to write one, so the stored text is a'b, and that is
    // what the cell must show.
    QVERIFY(run(QStringLiteral("insert into ZoneInfo(ZoneNo, Description) values('000001', 'a''b')")));
    QVERIFY(run(QStringLiteral("insert into ZoneInfo(ZoneNo, Description) values('000002', null)")));
    auto w = writer();
    QVERIFY(w->openWorkbook(workbookPath(QStringLiteral("z.xlsx"))));
    QVERIFY(w->writeSheet(QStringLiteral("select ZoneNo as '分区号', Description as '分区名' from ZoneInfo order by ZoneNo"),
                          QStringLiteral("分区信息表")));
    // The workbook is already open, so the export adds its sheet to it and saves both; the sheet
    // written by hand stays first.
    QVERIFY(w->exportRecords(workbookPath(QStringLiteral("z.xlsx")), 250));
    const CXlsxSheets book(workbookPath(QStringLiteral("z.xlsx")));
    QVERIFY(book.isValid());
    QCOMPARE(book.sheetNames().first(), QStringLiteral("分区信息表"));
    const QList<QStringList> rows = book.rows(QStringLiteral("分区信息表"));
    // The NULL description gives no cell, so the last row reads back with its zone number alone.
    QCOMPARE(rows, (QList<QStringList>{{"分区号", "分区名"}, {"000001", "a'b"}, {"000002"}}));
    // The zone numbers stay text: leading zeros are kept.
    QVERIFY(book.sheetXml(QStringLiteral("分区信息表")).contains("inlineStr"));
}

void TestWriteToExcel::emptyResultGivesTheHeadersOnly()
{
    auto w = writer();
    QVERIFY(w->exportRecords(workbookPath(QStringLiteral("r.xlsx")), 250));
    const CXlsxSheets book(workbookPath(QStringLiteral("r.xlsx")));
    QCOMPARE(book.sheetNames(), QStringList{QStringLiteral("RecordInfo")});
    QCOMPARE(book.rows(QStringLiteral("RecordInfo")),
             (QList<QStringList>{{"控制器地址", "时间", "信息类型", "设备编码", "设备类型", "内容"}}));
    // An export without records is a success without a message, unlike the empty project in
    // emptyProjectWarns.
    QVERIFY(m_sink->messages().isEmpty());
}

void TestWriteToExcel::openingTwiceAndWithoutName()
{
    auto w = writer();
    // An empty name fails while no workbook is open. Once one is open, the same call succeeds, as
    // the last line checks.
    QVERIFY(!w->openWorkbook(QString()));
    QVERIFY(w->openWorkbook(workbookPath(QStringLiteral("a.xlsx"))));
    QVERIFY(w->openWorkbook(QString()));
}

void TestWriteToExcel::unwritablePathFails()
{
    auto w = writer();
    // The parent folders do not exist. The export must fail without creating them and without
    // leaving a progress dialog behind.
    QVERIFY(!w->exportRecords(m_app->filePath(QStringLiteral("missing/folder/r.xlsx")), 250));
    QVERIFY(!w->progressDialog());
    // Here the target path is a folder, which cannot be written as a file.
    QVERIFY(!writer()->exportProject(m_app->path()));
    QVERIFY(!QFile::exists(m_app->filePath(QStringLiteral("missing"))));
}

void TestWriteToExcel::existingWorkbookIsReplaced()
{
    const QString path = workbookPath(QStringLiteral("old.xlsx"));
    QVERIFY(m_app->writeFile(QStringLiteral("old.xlsx"), "not a workbook"));
    QVERIFY(writer()->exportRecords(path, 250));
    QVERIFY(CXlsxSheets(path).isValid());
    // Hidden files are listed too, so a temporary or backup file left beside the workbook with the
    // old name in its own would fail the comparison.
    QCOMPARE(QDir(m_app->path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("old.xlsx")),
             QStringList{QStringLiteral("old.xlsx")});
}

void TestWriteToExcel::overlongTextKeepsItsStart()
{
    addRecord(QStringLiteral("2016-01-02 10:00:00"), 1, QStringLiteral("5"), QString(40000, QLatin1Char('x')));
    const QString path = workbookPath(QStringLiteral("long.xlsx"));
    QVERIFY(writer()->exportRecords(path, 250));
    // An Excel cell holds at most 32767 characters, so the 40000 are cut to that length. Row 1 is
    // the first below the headers, and column 5 is the content.
    QCOMPARE(CXlsxSheets(path).rows(QStringLiteral("RecordInfo")).value(1).value(5), QString(32767, QLatin1Char('x')));
}

void TestWriteToExcel::recordsNewestFirstWithTypeNames()
{
    // Inserted out of time order on purpose, so the expected order, from 3 January 2016 back to 31
    // December 2015, must come from the export's sorting.
    addRecord(QStringLiteral("2016-01-02 10:00:00"), 1, QStringLiteral("5"), QStringLiteral("它's"));
    addRecord(QStringLiteral("2016-01-03 10:00:00"), 1, QStringLiteral("7"), QStringLiteral("b"));
    addRecord(QStringLiteral("2016-01-01 10:00:00"), 1, QStringLiteral("8"), QStringLiteral("c"));
    addRecord(QStringLiteral("2015-12-31 10:00:00"), 1, QStringLiteral("99"), QStringLiteral("d"));
    const QString path = workbookPath(QStringLiteral("r.xlsx"));
    QVERIFY(writer()->exportRecords(path, 250));
    const QList<QStringList> rows = CXlsxSheets(path).rows(QStringLiteral("RecordInfo"));
    QCOMPARE(rows.size(), 5);
    // Type 7 has a catalogue name, but it is the placeholder UNDEFINE7, so the number appears. The
    // same goes for type 8, and for 99, which the catalogue lacks; type 5 shows its name.
    QCOMPARE(rows.at(1), (QStringList{"1", "2016-01-03 10:00:00", "火警", "00000101", "7", "b"}));
    QCOMPARE(rows.at(2), (QStringList{"1", "2016-01-02 10:00:00", "火警", "00000101", "烟感", "它's"}));
    QCOMPARE(rows.at(3).at(4), QStringLiteral("8"));
    QCOMPARE(rows.at(4).at(4), QStringLiteral("99"));
}

void TestWriteToExcel::recordExportIsTheSameForBothSeries()
{
    addRecord(QStringLiteral("2016-01-02 10:00:00"), 1, QStringLiteral("5"), QStringLiteral("x"));
    QVERIFY(writer()->exportRecords(workbookPath(QStringLiteral("a.xlsx")), 250));
    QVERIFY(writer()->exportRecords(workbookPath(QStringLiteral("b.xlsx")), 240));
    const CXlsxSheets a(workbookPath(QStringLiteral("a.xlsx")));
    const CXlsxSheets b(workbookPath(QStringLiteral("b.xlsx")));
    // The raw sheet XML is compared, so a difference in cell format would show up as well as one
    // in the text.
    QCOMPARE(a.sheetXml(QStringLiteral("RecordInfo")), b.sheetXml(QStringLiteral("RecordInfo")));
}

void TestWriteToExcel::recordTableListedFirstIsExported()
{
    {
        QSqlDatabase db = QSqlDatabase::database();
        db.close();
    }
    // init() has already opened the copied database. Its connection and file must be gone before
    // openProject() can build one with another table order under the same name.
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    QFile::remove(m_app->filePath(QStringLiteral("ZynFireSystem.db")));
    openProject({QStringLiteral("RecordInfo"), QStringLiteral("ZoneInfo")});
    // Checks the setup: unless the record table really is listed first, the rest of the test would
    // prove nothing about that case.
    QCOMPARE(QSqlDatabase::database().tables().first(), QStringLiteral("RecordInfo"));
    addRecord(QStringLiteral("2016-01-02 10:00:00"), 1, QStringLiteral("5"), QStringLiteral("x"));
    const QString path = workbookPath(QStringLiteral("r.xlsx"));
    QVERIFY(writer()->exportRecords(path, 250));
    QCOMPARE(CXlsxSheets(path).rows(QStringLiteral("RecordInfo")).size(), 2);
}

void TestWriteToExcel::korProjectSheets()
{
    // Loops 1-2 on a double-loop board, loop 3 on a single-loop board; loop 5
    // has no board and its device is left out, as is controller 2's.
    addPanelRow(1, 1, 6);
    addPanelRow(1, 2, 6);
    addPanelRow(1, 3, 106);
    addPanelRow(1, 1, 11);
    // The type 4 panel makes the bus panel sheet cover panel 1, the panel of the key inserted
    // below.
    addPanelRow(1, 1, 4);
    addDevice(1, 1, 1, 1, 5, 0, {}, {}, 0, 0, QStringLiteral("一楼'大厅"));
    addDevice(2, 1, 3, 2, 10, 0, {}, {}, 1, 0);
    addDevice(3, 1, 5, 1, 5, 0);
    addDevice(4, 2, 1, 1, 5, 0);
    // Kind 1 puts this device on the direct-control sheet instead of the loop sheet, even though
    // its loop and code equal those of device 1.
    addDevice(5, 1, 1, 1, 5, 1, 0, 1);
    QVERIFY(run(QStringLiteral("insert into KeyInfo(ControllerID, PanelNo, KeyNo, DeviceType, ZoneNo, "
                               "DeviceNumber, EndZoneNo, EndDeviceNumber) "
                               "values(1, 1, 3, 5, '000001', '01', '000002', '02')")));
    QVERIFY(run(QStringLiteral("insert into ZoneInfo(ZoneNo, Description) values('000001', '一号楼')")));
    const QString path = workbookPath(QStringLiteral("p.xlsx"));
    auto w = writer();
    QVERIFY(w->exportProject(path));
    const CXlsxSheets book(path);
    QCOMPARE(book.sheetNames(), (QStringList{"回路信息表", "直控盘信息表", "总线控制盘信息表", "分区信息表"}));
    const QList<QStringList> loops = book.rows(QStringLiteral("回路信息表"));
    // The header row plus devices 1 and 2, on loops 1 and 3.
    QCOMPARE(loops.size(), 3);
    QCOMPARE(loops.at(0), (QStringList{"控制器地址", "回路", "一次码", "分区", "区内码", "设备类型",
                                       "属性1", "属性2", "属性3", "PAS", "昼夜模式", "设备描述"}));
    // The type is written as its number padded to three digits, then the catalogue name.
    QCOMPARE(loops.at(1).at(5), QStringLiteral("005-烟感"));
    QCOMPARE(loops.at(1).value(11), QStringLiteral("一楼'大厅"));
    QCOMPARE(loops.at(2).at(1), QStringLiteral("3"));
    // The leading blanks belong to the expected PAS text. It appears because type 10 has the PAS
    // property and the device's value is 1.
    QCOMPARE(loops.at(2).at(9), QStringLiteral("   开"));
    const QList<QStringList> panels = book.rows(QStringLiteral("直控盘信息表"));
    QCOMPARE(panels.size(), 2);
    QCOMPARE(panels.at(0), (QStringList{"控制器地址", "盘号", "键号", "分区", "区内码", "设备类型",
                                        "输出属性", "检线使能", "设备描述"}));
    // The expected texts come from the same lookup, split at the '&' between its parts, so the
    // test follows the property texts instead of repeating them.
    const QStringList panelTexts = CGlobal::instance()->devicePropertyText(1, QStringLiteral("005"),
                                                                             QStringLiteral("0"), QStringLiteral("1"))
                                       .split(QLatin1Char('&'));
    QCOMPARE(panels.at(1).value(6), panelTexts.value(0));
    QCOMPARE(panels.at(1).value(7), panelTexts.value(1));
    QCOMPARE(book.rows(QStringLiteral("总线控制盘信息表")).value(1),
             (QStringList{"1", "1", "3", "005-烟感", "000001", "01", "000002", "02"}));
    QCOMPARE(book.rows(QStringLiteral("分区信息表")).value(1), (QStringList{"000001", "一号楼"}));
    // Data rows are counted over the sheets without their headers: 2 loop devices, 1
    // direct-control key, 1 bus panel key and 1 zone.
    QCOMPARE(w->rowCount(), 5);
    QVERIFY(m_sink->messages().isEmpty());
}

void TestWriteToExcel::orvxProjectSheets()
{
    // Overrides the 250 set by init(), before a writer is created.
    CConfig::instance()->m_nControllerType = 240;
    addPanelRow(1, 1, 6);
    addPanelRow(1, 2, 6);
    addDevice(1, 1, 1, 1, 2, 0, 0, 0);
    addDevice(2, 1, 1, 1, 9, 4, {}, {}, {}, {}, QStringLiteral("节点"));
    addDevice(3, 1, 2, 1, 9, 4);
    // In series 240 neither this key nor the type 3 panel leads to a panel sheet, as the sheet
    // names below show.
    QVERIFY(run(QStringLiteral("insert into KeyInfo(ControllerID, PanelNo, KeyNo) values(1, 1, 1)")));
    addPanelRow(1, 1, 3);
    const QString plain = workbookPath(QStringLiteral("plain.xlsx"));
    QVERIFY(writer()->exportProject(plain));
    // Without a network card the two kind 4 devices get no sheet.
    QCOMPARE(CXlsxSheets(plain).sheetNames(), (QStringList{"回路信息表", "分区信息表"}));
    QCOMPARE(CXlsxSheets(plain).rows(QStringLiteral("回路信息表")).value(1).mid(6, 3),
             (QStringList{"", "Led开启", "定温"}));

    // The type 7 card brings in the network node sheet. It covers loop 1, so device 2 is listed
    // and device 3 on loop 2 is not, which leaves a header and one row.
    addPanelRow(1, 9, 7);
    const QString withCard = workbookPath(QStringLiteral("card.xlsx"));
    QVERIFY(writer()->exportProject(withCard));
    const CXlsxSheets book(withCard);
    QCOMPARE(book.sheetNames(), (QStringList{"回路信息表", "网络节点信息表", "分区信息表"}));
    const QList<QStringList> nodes = book.rows(QStringLiteral("网络节点信息表"));
    QCOMPARE(nodes.size(), 2);
    // Type 9 is not in the catalogue, so its padded number is followed by the text for an
    // undefined type.
    QCOMPARE(nodes.at(1), (QStringList{"1", "1", "1", "000001", "1", "009-未定义", "节点"}));
}

void TestWriteToExcel::projectTableListedFirstIsExported()
{
    {
        QSqlDatabase db = QSqlDatabase::database();
        db.close();
    }
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    QFile::remove(m_app->filePath(QStringLiteral("ZynFireSystem.db")));
    // KeyInfo is not created here, so the export also has to manage without that table while the
    // device table comes first.
    openProject({QStringLiteral("DeviceInfo"), QStringLiteral("PanelInfo"), QStringLiteral("ZoneInfo")});
    addPanelRow(1, 1, 106);
    addDevice(1, 1, 1, 1, 5, 0);
    const QString path = workbookPath(QStringLiteral("p.xlsx"));
    QVERIFY(writer()->exportProject(path));
    QCOMPARE(CXlsxSheets(path).sheetNames(), (QStringList{"回路信息表", "分区信息表"}));
    QCOMPARE(CXlsxSheets(path).rows(QStringLiteral("回路信息表")).size(), 2);
}

void TestWriteToExcel::zoneSheetFollowsMaxZone_data()
{
    QTest::addColumn<int>("maxZone");
    QTest::addColumn<int>("rows");
    // A limit of zero or below still exports the first zone. A limit above the number of zones
    // exports the three that exist.
    QTest::newRow("0: the first zone") << 0 << 1;
    QTest::newRow("-3: the first zone") << -3 << 1;
    QTest::newRow("2 of 3") << 2 << 2;
    QTest::newRow("200: all") << 200 << 3;
}

void TestWriteToExcel::zoneSheetFollowsMaxZone()
{
    QFETCH(int, maxZone);
    QFETCH(int, rows);
    CConfig::instance()->m_nMaxZone = maxZone;
    for (int i = 1; i <= 3; ++i)
        QVERIFY(run(QStringLiteral("insert into ZoneInfo(ZoneNo, Description) values('00000%1', 'z%1')").arg(i)));
    const QString path = workbookPath(QStringLiteral("z.xlsx"));
    QVERIFY(writer()->exportProject(path));
    // One more than the expected zones, for the header row.
    QCOMPARE(CXlsxSheets(path).rows(QStringLiteral("分区信息表")).size(), rows + 1);
}

void TestWriteToExcel::emptyProjectWarns()
{
    const QString path = workbookPath(QStringLiteral("e.xlsx"));
    // An empty project still counts as a success: the user gets one warning, and the file is
    // written with the zone sheet alone.
    QVERIFY(writer()->exportProject(path));
    QCOMPARE(m_sink->texts(), QStringList{QStringLiteral("没有数据可以导出!")});
    QCOMPARE(m_sink->messages().first().title, QStringLiteral("警告"));
    QCOMPARE(CXlsxSheets(path).sheetNames(), QStringList{QStringLiteral("分区信息表")});
}

void TestWriteToExcel::missingSheetFailsTheExport_data()
{
    QTest::addColumn<bool>("records");
    QTest::newRow("project") << false;
    QTest::newRow("records") << true;
}

void TestWriteToExcel::missingSheetFailsTheExport()
{
    QFETCH(bool, records);
    QVERIFY(run(QStringLiteral("insert into ZoneInfo(ZoneNo, Description) values('000001', 'z1')")));
    // The table lost a column its sheet is made from.
    QVERIFY(run(records ? QStringLiteral("alter table RecordInfo rename column Content to Body")
                        : QStringLiteral("alter table ZoneInfo rename column Description to Name")));
    // An expected message that does not arrive fails the test, so these lines check that both
    // warnings are logged. They have to be set up before the export runs.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^export query failed")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("lacks 1 sheet")));
    const QString path = workbookPath(QStringLiteral("m.xlsx"));
    auto w = writer();
    // The return value must tell the caller that a sheet is missing, even if a workbook with the
    // other sheets was written.
    QVERIFY(!(records ? w->exportRecords(path, 250) : w->exportProject(path)));
    if (CXlsxSheets::unzipAvailable())
        QVERIFY(!CXlsxSheets(path).sheetNames().contains(records ? QStringLiteral("RecordInfo")
                                                                 : QStringLiteral("分区信息表")));
}

void TestWriteToExcel::cancelStopsAfterTheCurrentTable()
{
    addPanelRow(1, 1, 106);
    addPanelRow(1, 1, 11);
    addDevice(1, 1, 1, 1, 5, 0);
    addDevice(2, 1, 1, 1, 5, 1);
    QVERIFY(run(QStringLiteral("insert into ZoneInfo(ZoneNo, Description) values('000001', 'z')")));
    // Pressed while the device sheets are written: seen when that table is done.
    QTimer::singleShot(0, m_window.get(), [this] {
        const auto dialogs = m_window->findChildren<QProgressDialog *>();
        for (QProgressDialog *dialog : dialogs)
            dialog->cancel();
    });
    const QString path = workbookPath(QStringLiteral("c.xlsx"));
    QVERIFY(writer()->exportProject(path));
    // Both sheets come from the device table, so they are completed. The zone sheet is not
    // started, and the cancelled export still returns true.
    QCOMPARE(CXlsxSheets(path).sheetNames(), (QStringList{"回路信息表", "直控盘信息表"}));
}

void TestWriteToExcel::boardFilter_data()
{
    QTest::addColumn<QList<QList<int>>>("panels");   // slot, type, name
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("condition");
    // The letter tells a double-loop from a single-loop board and the digit gives the slot.
    const QList<int> d1{1, 6, 0}, d2{2, 6, 0}, s3{3, 106, 0}, s1{1, 106, 0}, d3{3, 6, 0}, d4{4, 6, 0};
    // The text is compared exactly, blanks included. A list that starts with a double-loop board
    // has no leading blank, while one that starts with a single-loop board does.
    QTest::newRow("double then single") << QList<QList<int>>{d1, d2, s3} << 4
                                        << "loopid=1 or loopid=2 or loopid=3";
    QTest::newRow("single then double") << QList<QList<int>>{s1, d3, d4} << 4
                                        << " loopid=1 or loopid=3 or loopid=4";
    // Slots 1 and 2 hold rows with the name 99, so they add no loops and slot 3 alone remains.
    QTest::newRow("empty slot") << QList<QList<int>>{{1, 6, 99}, {2, 6, 99}, s3} << 4 << " loopid=3";
    QTest::newRow("no boards") << QList<QList<int>>{} << 4 << "";
    QTest::newRow("two panels") << QList<QList<int>>{{1, 11, 0}, {2, 11, 0}} << 2 << " loopid=1 or loopid=2";
    QTest::newRow("no panels") << QList<QList<int>>{} << 2 << "";
    QTest::newRow("bus panels") << QList<QList<int>>{{1, 4, 0}, {2, 4, 0}, {3, 4, 0}} << 3
                                << " PanelNo=1 or PanelNo=2 or PanelNo=3";
    // The card sits in slot 9, but the condition names loop 1, not the slot.
    QTest::newRow("network card") << QList<QList<int>>{{9, 7, 0}} << 8 << "  loopid=1 ";
    QTest::newRow("no network card") << QList<QList<int>>{d1} << 8 << "";
    QTest::newRow("other kind") << QList<QList<int>>{d1} << 5 << "";
}

void TestWriteToExcel::boardFilter()
{
    QFETCH(QList<QList<int>>, panels);
    QFETCH(int, kind);
    QFETCH(QString, condition);
    for (const QList<int> &panel : panels)
        addPanelRow(1, panel.at(0), panel.at(1), panel.at(2));
    // These rows belong to controller 2. A filter that ignored the controller would add loop 5 to
    // the expected conditions.
    addPanelRow(2, 5, 106);
    addPanelRow(2, 5, 11);
    QCOMPARE(writer()->boardFilter(1, kind), condition);
}

void TestWriteToExcel::propertyText_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("config3");
    QTest::addColumn<QVariant>("config4");
    QTest::addColumn<QVariant>("pas");
    QTest::addColumn<QVariant>("panelNo");
    QTest::addColumn<QStringList>("texts");   // kinds 1 to 5
    // Kinds 1 to 3 are the property columns, 4 is PAS and 5 the day/night mode. Type 2 has PanelNo
    // 0 but no day/night text, so kind 5 stays empty.
    QTest::newRow("orvx type 2, code 00") << 240 << 2 << QVariant(0) << QVariant(0) << QVariant(0) << QVariant(0)
                                          << QStringList{"", "Led开启", "定温", "   关", ""};
    QTest::newRow("orvx type 1, no code") << 240 << 1 << QVariant() << QVariant() << QVariant(1) << QVariant(1)
                                          << QStringList{"灵敏度1级", "Led正常", "", "   开", "   开"};
    QTest::newRow("orvx PAS type 10") << 240 << 10 << QVariant() << QVariant() << QVariant(1) << QVariant()
                                      << QStringList{"", "", "", "   开", ""};
    QTest::newRow("orvx no PAS type 11") << 240 << 11 << QVariant() << QVariant() << QVariant(1) << QVariant()
                                         << QStringList{"", "", "", "", ""};
    // The NULL PAS value reads as off here, the same text that PanelNo 0 gives for the day/night
    // mode.
    QTest::newRow("day/night 52 off") << 240 << 52 << QVariant() << QVariant() << QVariant() << QVariant(0)
                                      << QStringList{"灵敏度1级", "Led正常", "", "   关", "   关"};
    // PAS is 1 in both kor rows. Type 5 shows nothing because its catalogue entry lacks the PAS
    // property, and type 10 shows it as on.
    QTest::newRow("kor no code") << 250 << 5 << QVariant() << QVariant() << QVariant(1) << QVariant()
                                 << QStringList{"", "", "", "", ""};
    QTest::newRow("kor PAS from catalogue") << 250 << 10 << QVariant() << QVariant() << QVariant(1) << QVariant()
                                            << QStringList{"", "", "", "   开", ""};
}

void TestWriteToExcel::propertyText()
{
    QFETCH(int, family);
    QFETCH(int, type);
    QFETCH(QVariant, config3);
    QFETCH(QVariant, config4);
    QFETCH(QVariant, pas);
    QFETCH(QVariant, panelNo);
    QFETCH(QStringList, texts);
    CConfig::instance()->m_nControllerType = family;
    addDevice(7, 1, 1, 1, type, 0, config3, config4, pas, panelNo);
    auto w = writer();
    QStringList got;
    for (int kind = 1; kind <= 5; ++kind)
        got << w->propertyText(QStringLiteral("7"), kind);
    QCOMPARE(got, texts);
    // No device has id 8, and a missing row must give an empty text.
    QCOMPARE(w->propertyText(QStringLiteral("8"), 2), QString());
}

void TestWriteToExcel::korThirdProperty_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("thirdPart");   // index into the property text, -1 empty
    QTest::newRow("050: its third part") << 50 << 2;
    QTest::newRow("023: its third part") << 23 << 2;
    QTest::newRow("190: none") << 190 << -1;
    QTest::newRow("031: none") << 31 << -1;
    // Type 5 is expected to repeat its second part, index 1, as the third property.
    QTest::newRow("005: the second part again") << 5 << 1;
}

void TestWriteToExcel::korThirdProperty()
{
    QFETCH(int, type);
    QFETCH(int, thirdPart);
    addDevice(7, 1, 1, 1, type, 0, 1, 1);
    // The lookup takes the type as three digits, so 5 becomes 005.
    const QString d3 = QString::number(type).rightJustified(3, QLatin1Char('0'));
    const QString text = CGlobal::instance()->devicePropertyText(0, d3, QStringLiteral("1"), QStringLiteral("1"));
    // A text with this name in it would be split at the name's own '&', and the part numbers below
    // would no longer fit.
    QVERIFY(!text.contains(QLatin1String("FT&RoR")));
    const QStringList parts = text.split(QLatin1Char('&'));
    auto w = writer();
    // value() gives an empty string for a part that is not there, so a short property text
    // compares as empty instead of running past the list.
    QCOMPARE(w->propertyText(QStringLiteral("7"), 1), parts.value(0));
    QCOMPARE(w->propertyText(QStringLiteral("7"), 2), parts.value(1));
    QCOMPARE(w->propertyText(QStringLiteral("7"), 3), thirdPart < 0 ? QString() : parts.value(thirdPart));
}

QTEST_MAIN(TestWriteToExcel)
#include "tst_writetoexcel.moc"
