// The two exports that drive the workbook writer: the selected controller's
// definitions with the project's zones, and the event records.

#include "QWriteToExcel.h"

#include "CConfig.h"
#include "CGlobal.h"
#include "CMessageSink.h"

#include <QCoreApplication>
#include <QDebug>
#include <QProgressDialog>
#include <QSqlQuery>
#include <QWidget>

namespace {

// Names are compared exactly, case included. Being listed gives a table its caption and progress
// step; whether it also gets a sheet is decided in exportProject.
const QStringList kProjectTables{"DeviceInfo", "KeyInfo", "ZoneInfo",
                                 "NetNodeInfo", "MultiKzinfo", "FormulaInfo"};

} // namespace

// Each arg() call fills the lowest-numbered marker left, so the headers must stand in marker order
// and be as many as the markers. A header must not contain a marker such as "%1" itself, as the
// next call would fill it.
QString QWriteToExcel::withHeaders(QString statement, const QStringList &headers) const
{
    // Filled one by one: "%1" would otherwise also match the start of "%10".
    for (const QString &header : headers)
        statement = statement.arg(header);
    return statement;
}

QStringList QWriteToExcel::projectTables() const
{
    // Lists ordinary tables without views or system tables. The size of this list is also the
    // range of the progress bar.
    return m_projectDB.tables(QSql::Tables);
}

void QWriteToExcel::startProgress(int tables)
{
    m_progress = new QProgressDialog(m_mainWindow);
    m_progress->setWindowTitle(tr("导出Excel"));
    m_progress->setRange(0, tables);
    m_progress->setLabelText(tr("正在处理..."));
    // Modality takes effect when a window is shown, so it is set before show().
    m_progress->setModal(true);
    m_progress->setCancelButtonText(tr("取消"));
    m_progress->show();
    // Enlarges the dialog around its centre, using the size it has once shown. With x 100 and
    // width 200 the new width is 320 and x becomes 100 + 100 - 160 = 40.
    const int w = m_progress->width();
    const int h = m_progress->height();
    const int newWidth = int(w * 1.6);
    const int newHeight = int(h * 1.6);
    m_progress->setGeometry(m_progress->x() + w / 2 - newWidth / 2,
                            m_progress->y() + h / 2 - newHeight / 2, newWidth, newHeight);
}

// Returns false once the user has cancelled. Without a dialog there is nothing to cancel, so the
// export goes on.
bool QWriteToExcel::stepProgress(int value)
{
    if (!m_progress)
        return true;
    m_progress->setValue(value);
    QCoreApplication::processEvents();
    // Handling events may have destroyed the dialog along with its parent; the QPointer is then
    // null and has to be tested again.
    return !m_progress || !m_progress->wasCanceled();
}

// Tables that are skipped take no step, so the bar may still be short of its end here. Reaching
// the maximum also makes the dialog reset and hide, which is QProgressDialog's default.
void QWriteToExcel::finishProgress(int tables)
{
    if (m_progress)
        m_progress->setValue(tables);
}

bool QWriteToExcel::finishWorkbook()
{
    if (!m_workbook.isOpen())
        return false;
    // The file is closed before the missing sheets are counted, so the sheets that succeeded are
    // saved even when the result is false.
    if (!m_workbook.close()) {
        qWarning().noquote() << "the workbook" << m_fileName << "cannot be written:" << m_workbook.errorText();
        return false;
    }
    if (m_nMissingSheets > 0) {
        qWarning().noquote() << "the workbook" << m_fileName << "lacks" << m_nMissingSheets << "sheet(s)";
        return false;
    }
    return true;
}

// Opens the workbook, visits the project's tables in the order the database lists them and then
// saves. True means that the file was written and no attempted sheet failed.
bool QWriteToExcel::exportProject(const QString &fileName)
{
    m_fileName = fileName;
    m_rowCount = 0;
    m_nMissingSheets = 0;
    if (!openWorkbook(m_fileName)) {
        qWarning() << "失败退出";
        return false;
    }
    // Read anew for each export, as the selection may have changed since the constructor ran.
    m_controllerId = CGlobal::instance()->selectedControllerId();
    const QStringList tables = projectTables();
    startProgress(tables.size());
    const int family = CConfig::instance()->controllerType();
    const QMap<QString, QString> captions = CGlobal::instance()->tableCaptions();

    // Every table is visited, the first one the database lists included.
    for (int i = 0; i < tables.size(); ++i) {
        // convertCell reads this name to choose how device types are shown, so it must be set
        // before a sheet is written.
        m_tableName = tables.at(i);
        if (!kProjectTables.contains(m_tableName))
            continue;
        const QString caption = captions.value(m_tableName);
        qDebug().noquote() << "正在处理表" << caption << m_tableName;
        if (m_progress)
            m_progress->setLabelText(tr("正在处理表: ") + caption);
        // Listed tables that match none of these branches get no sheet. KeyInfo is one of them
        // unless the family is 250.
        if (m_tableName == QLatin1String("DeviceInfo"))
            writeDeviceSheets(family);
        else if (m_tableName == QLatin1String("KeyInfo") && family == 250)
            writeKeySheet();
        else if (m_tableName == QLatin1String("ZoneInfo"))
            writeZoneSheet();
        // Cancel is noticed here, after a whole table. The sheets finished by then are still saved
        // below.
        if (!stepProgress(i + 1))
            break;
    }
    finishProgress(tables.size());
    const bool written = finishWorkbook();
    qDebug() << "处理表头0";
    // An export without data rows is still a written file: the user is told, but the result stays
    // true.
    if (written && m_rowCount < 1) {
        CMessageSink::information(m_mainWindow, tr("警告"), tr("没有数据可以导出!"), tr("确定"));
        qDebug() << "处理表头1";
    }
    return written;
}

// Writes the loop devices first and then, depending on the family, the panel or the node devices.
// An empty board filter means that the controller has no such boards; the sheet is then left out
// without counting as missing.
void QWriteToExcel::writeDeviceSheets(int family)
{
    const QString n = QString::number(m_controllerId);
    const QString loops = boardFilter(m_controllerId, 4);
    if (!loops.isEmpty()) {
        // The id is selected five times under different headings; cellKind turns each heading into
        // another property text of the same device. The filter is a chain of "or" terms and needs
        // its brackets, since "and" binds more tightly and would otherwise tie the type and
        // controller tests to single terms.
        const QString sql = withHeaders(
            QStringLiteral("SELECT controllerId as '%1',loopid as '%2',devonecode as '%3',zoneNo as '%4',"
                           "ZoneLocalNo as '%5',devicetype as '%6',id as '%7',id as '%8',id as '%9',"
                           "id as '%10',id as '%11',description as '%12' FROM "),
            {tr("控制器地址"), tr("回路"), tr("一次码"), tr("分区"), tr("区内码"), tr("设备类型"),
             tr("属性1"), tr("属性2"), tr("属性3"), QStringLiteral("PAS"), tr("昼夜模式"), tr("设备描述")})
            + QStringLiteral("DeviceInfo where type=0 and (") + loops + QStringLiteral(") and ControllerID=")
            + n + QLatin1Char(';');
        qDebug().noquote() << "sql--DeviceInfo-  Excel------" << sql;
        writeSheet(sql, tr("回路信息表"));
    }
    if (family == 250) {
        const QString panels = boardFilter(m_controllerId, 2);
        if (panels.isEmpty())
            return;
        // Two id columns here, because this sheet shows just the first and second property texts.
        const QString sql = withHeaders(
            QStringLiteral("SELECT controllerId as '%1',loopid as '%2',devonecode as '%3',zoneNo as '%4',"
                           "ZoneLocalNo as '%5',devicetype as '%6',id as '%7',id as '%8',description as '%9' FROM "),
            {tr("控制器地址"), tr("盘号"), tr("键号"), tr("分区"), tr("区内码"), tr("设备类型"),
             tr("输出属性"), tr("检线使能"), tr("设备描述")})
            + QStringLiteral("DeviceInfo where type=1 and (") + panels + QStringLiteral(") and ControllerID=")
            + n + QLatin1Char(';');
        qDebug().noquote() << "sql----" << sql;
        writeSheet(sql, tr("直控盘信息表"));
    } else if (family == 240) {
        const QString nodes = boardFilter(m_controllerId, 8);
        if (nodes.isEmpty())
            return;
        // No id column is selected, so no property text is computed for nodes; the device type is
        // the one converted cell.
        const QString sql = withHeaders(
            QStringLiteral("SELECT controllerId as '%1',loopid as '%2',devonecode as '%3',zoneNo as '%4',"
                           "ZoneLocalNo as '%5',devicetype as '%6',description as '%7' FROM "),
            {tr("控制器地址"), tr("节点号"), tr("节点"), tr("分区"), tr("区内码"), tr("设备类型"), tr("设备描述")})
            + QStringLiteral("DeviceInfo  where type=4 and (") + nodes + QStringLiteral(") and ControllerID=")
            + n + QLatin1Char(';');
        qDebug().noquote() << "sql----" << sql;
        writeSheet(sql, tr("网络节点信息表"));
    }
}

// The filter numbers PanelNo here, as KeyInfo rows belong to panels and not to loops. With no
// panels the sheet is left out.
void QWriteToExcel::writeKeySheet()
{
    const QString keys = boardFilter(m_controllerId, 3);
    if (keys.isEmpty())
        return;
    const QString sql = withHeaders(
        QStringLiteral("SELECT controllerId as '%1',PanelNo as '%2',KeyNo as '%3',DeviceType as '%4',"
                       "ZoneNo as '%5',DeviceNumber as '%6',EndZoneNo as '%7',EndDeviceNumber as '%8' FROM "),
        {tr("控制器地址"), tr("盘号"), tr("键值"), tr("设备类型"), tr("起始分区"), tr("起始设备编号"),
         tr("结束分区"), tr("结束设备编号")})
        + QStringLiteral("KeyInfo  where  (") + keys + QStringLiteral(") and ControllerID=")
        + QString::number(m_controllerId) + QLatin1Char(';');
    qDebug().noquote() << "sql----" << sql;
    writeSheet(sql, tr("总线控制盘") + tr("信息表"));
}

// The zones are the project's own, so there is no controller condition. The limit is at least 1: a
// maximum of 0 still asks for one row.
void QWriteToExcel::writeZoneSheet()
{
    const int maxZone = CConfig::instance()->m_nMaxZone;
    const QString sql = withHeaders(QStringLiteral("SELECT zoneno as '%1',Description as '%2' FROM "),
                                    {tr("分区号"), tr("分区名")})
        + QStringLiteral("ZoneInfo limit ") + QString::number(maxZone < 1 ? 1 : maxZone) + QLatin1Char(';');
    qDebug().noquote() << "sql----" << sql;
    writeSheet(sql, tr("分区信息表"));
}

// Builds the "or" chain that restricts a sheet to the boards a controller has. An empty result
// means none were found, or that branchKind is unknown, and callers then skip the sheet.
QString QWriteToExcel::boardFilter(int controllerId, int branchKind)
{
    CGlobal *global = CGlobal::instance();
    // panelCount() takes no controller, so panelCounts() has to be called with it first.
    global->panelCounts(controllerId);
    QString condition;
    // A count of 3 on loopid gives " loopid=1 or loopid=2 or loopid=3"; a count of 0 leaves the
    // condition empty.
    const auto numbered = [&](const QString &column, int count) {
        for (int i = 1; i <= count; ++i)
            condition += (i == 1 ? QStringLiteral(" ") : QStringLiteral(" or ")) + column
                + QLatin1Char('=') + QString::number(i);
    };
    switch (branchKind) {
    case 3:
        numbered(QStringLiteral("PanelNo"), global->panelCount(3));
        break;
    case 2:
        numbered(QStringLiteral("loopid"), global->panelCount(2));
        break;
    case 4: {
        const BoardMap boards = m_boardMapLookup ? m_boardMapLookup(controllerId) : BoardMap();
        for (auto it = boards.cbegin(); it != boards.cend(); ++it) {
            // Loop numbers come in pairs starting at an odd slot, so even slots are passed over; a
            // double-loop board adds its second loop itself.
            if (it.key() % 2 == 0)
                continue;
            const QString first = QString::number(it->firstLoop);
            // A double-loop board in slot 1 and a single-loop board in slot 3 give "loopid=1 or
            // loopid=2 or loopid=3". Other types, 99 among them, add nothing.
            if (it->type == 6) {
                condition += (condition.isEmpty() ? QStringLiteral("loopid=") : QStringLiteral(" or loopid="))
                    + first + QStringLiteral(" or loopid=") + QString::number(it->firstLoop + 1);
            } else if (it->type == 106) {
                condition += (condition.isEmpty() ? QStringLiteral(" loopid=") : QStringLiteral(" or loopid="))
                    + first;
            }
        }
        break;
    }
    case 8: {
        QSqlQuery query(m_projectDB);
        query.prepare(QStringLiteral("select * from PanelInfo where panelType = 7 and controllerId = ?"));
        query.addBindValue(QString::number(controllerId));
        // The row's content is not read: one matching panel is enough, and the condition is then
        // the fixed loop 1.
        if (query.exec() && query.next())
            condition = QStringLiteral("  loopid=1 ");
        break;
    }
    default:
        break;
    }
    return condition;
}

// Takes the same path as exportProject but writes the record table alone. The statement has no
// controller condition, so the records of all controllers go into the sheet.
bool QWriteToExcel::exportRecords(const QString &fileName, int controllerType)
{
    Q_UNUSED(controllerType)
    m_fileName = fileName;
    m_nMissingSheets = 0;
    if (!openWorkbook(m_fileName)) {
        qWarning() << "失败退出1111";
        return false;
    }
    m_controllerId = CGlobal::instance()->selectedControllerId();
    const QStringList tables = projectTables();
    startProgress(tables.size());
    const QMap<QString, QString> captions = CGlobal::instance()->tableCaptions();
    for (int i = 0; i < tables.size(); ++i) {
        m_tableName = tables.at(i);
        if (m_tableName != QLatin1String("RecordInfo"))
            continue;
        const QString caption = captions.value(m_tableName);
        qDebug().noquote() << "正在处理表" << caption << m_tableName;
        if (m_progress)
            m_progress->setLabelText(tr("正在处理表: ") + caption);
        // Undefined types are left out of the map, so convertCell falls back to the stored number
        // for them.
        m_deviceTypeNames.clear();
        const QMap<int, DeviceTypeInfo> &types = CConfig::instance()->m_mapDeviceType;
        for (auto it = types.cbegin(); it != types.cend(); ++it) {
            if (!CConfig::isUndefinedName(it.value()))
                m_deviceTypeNames.insert(it->id, it->name);
        }
        // Sorted by OccurTime, newest first, although the time column shows ShowTime.
        const QString sql = withHeaders(
            QStringLiteral("select ControllerID as '%1',ShowTime as '%2',RecordName as '%3',"
                           "DeviceNumber as '%4',DeviceType as '%5',Content  as '%6' from "),
            {tr("控制器地址"), tr("时间"), tr("信息类型"), tr("设备编码"), tr("设备类型"), tr("内容")})
            + m_tableName + QStringLiteral("  order by OccurTime desc ;");
        qDebug().noquote() << "sql----" << sql;
        // The sheet takes the table's own name, not its caption.
        writeSheet(sql, m_tableName);
        if (!stepProgress(i + 1))
            break;
    }
    finishProgress(tables.size());
    const bool written = finishWorkbook();
    qDebug() << "处理表头0";
    qDebug() << "处理表头1";
    return written;
}
