/*
 * Chooses the database file of a folder, opens it as the default connection and builds query texts
 * with their values for run() to execute. openDatabase() comes first: it sets the kind of
 * database, and for Access all builders but zoneQuery() return an empty query, which run()
 * refuses. The project kind then decides whether loops come from PanelInfo or LoopInfo.
 * deviceQuery() and panelDeviceQuery() may run a query of their own while building, so they need
 * the open connection too.
 */
#include "QDatabaseLoad.h"

#include "CGlobal.h"

#include "CMessageSink.h"
#include "DesignerLog.h"

#include <QDebug>
#include <QDir>
#include <QLocale>
#include <QSettings>
#include <QSqlQuery>

namespace {

const char *const kAccessFile = "ZynFireSystem.mdb";
const char *const kSqliteFile = "ZynFireSystem.db";
// The ODBC driver that reads Access files on this platform.
const char *const kAccessOdbcDriver = "MDBTools";

QString accessPassword()
{
    // Was built into the program; a site may now set its own.
    return QSettings().value(QStringLiteral("Database/AccessPassword"), QStringLiteral("qmr5173")).toString();
}

} // namespace

QDatabaseLoad::QDatabaseLoad(QObject *parent)
    : QObject(parent), m_bEnglishSystem(QLocale::system().language() == QLocale::English)
{
}

QString QDatabaseLoad::databaseFileName(const QString &folder)
{
    const QDir dir(folder);
    // The Access file wins when a folder holds both; an empty result means neither is there.
    if (!dir.entryList(QStringList{QLatin1String(kAccessFile)}, QDir::Files).isEmpty())
        return QLatin1String(kAccessFile);
    if (!dir.entryList(QStringList{QLatin1String(kSqliteFile)}, QDir::Files).isEmpty())
        return QLatin1String(kSqliteFile);
    return QString();
}

bool QDatabaseLoad::openDatabase(const QString &folder)
{
    const QString file = databaseFileName(folder);
    const QString path = folder + QLatin1Char('/') + file;
    // The file found decides the driver, not letters in the folder's name,
    // and the project's own file is the one opened.
    const bool access = file == QLatin1String(kAccessFile);
    m_nKind = access ? Access : SQLite;
    const QString connection = QLatin1String(QSqlDatabase::defaultConnection);
    // The member is itself a handle on the default connection, and Qt wants no handles left when
    // removeDatabase() is called, so it is closed and emptied first.
    m_database.close();
    m_database = QSqlDatabase();
    if (QSqlDatabase::contains(connection))
        QSqlDatabase::removeDatabase(connection);
    m_database = QSqlDatabase::addDatabase(access ? QStringLiteral("QODBC") : QStringLiteral("QSQLITE"));
    if (access) {
        m_database.setDatabaseName(QStringLiteral("DRIVER={%1};DBQ=%2;UID=;PWD=%3")
                                       .arg(QLatin1String(kAccessOdbcDriver), path,
                                            m_bEnglishSystem ? accessPassword() : QString()));
        m_database.setConnectOptions(QStringLiteral("SQL_ATTR_ACCESS_MODE=SQL_MODE_READ_ONLY"));
    } else {
        m_database.setDatabaseName(path);
        // The designer only reads; a missing file must not be created empty.
        m_database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    }
    // With no file found, path is just the folder and a slash, so open() is not tried. The
    // previous connection is already gone by now: a failure leaves no database open.
    if (file.isEmpty() || !m_database.open()) {
        CMessageSink::Message message;
        message.icon = CMessageSink::Critical;
        message.title = tr("信息提示");
        message.text = tr("外部数据库导入失败！");
        message.buttons = QStringList{tr("确定")};
        CMessageSink::show(nullptr, message);
        return false;
    }
    return true;
}

bool QDatabaseLoad::run(const Query &query, QSqlQuery *result)
{
    // Placeholders are filled by position, so the values must stand in the order of the question
    // marks. A default-constructed result picks up the default connection when it is made, so make
    // it after openDatabase().
    if (query.isEmpty() || !result->prepare(query.text))
        return false;
    for (const QVariant &value : query.values)
        result->addBindValue(value);
    return result->exec();
}

bool QDatabaseLoad::boardsHoldLoops()
{
    // In kinds 3 and 4 loops are rows of PanelInfo and deviceQuery() compares ZoneNo whole; in the
    // others loops are in LoopInfo and ZoneNo is matched by its start.
    const int projectKind = CGlobal::instance()->m_nProjectKind;
    return projectKind == 3 || projectKind == 4;
}

QDatabaseLoad::Query QDatabaseLoad::controllerQuery() const
{
    if (!fullTexts())
        return Query();
    return {QStringLiteral("SELECT controllerId,controllertype,controllerName,description FROM ControllerInfo"), {}};
}

QDatabaseLoad::Query QDatabaseLoad::zoneQuery(int controller) const
{
    // Controller 0 lists the zones of all controllers. There is no test of the database kind here,
    // so this query is built for an Access file as well.
    if (controller == 0)
        return {QStringLiteral("SELECT ZoneNo,Description FROM ZoneInfo"), {}};
    return {QStringLiteral("SELECT ZoneNo,Description FROM ZoneInfo where controllerId = ?"), {controller}};
}

QDatabaseLoad::Query QDatabaseLoad::loopQuery(int controller) const
{
    if (!fullTexts())
        return Query();
    if (boardsHoldLoops()) {
        return {QStringLiteral("select * from PanelInfo where (paneltype ='6' or paneltype='106') and panelname <> 99 "
                               "and (ControllerID = ?)"),
                {controller}};
    }
    return {QStringLiteral("select * from LoopInfo where ControllerID = ?"), {controller}};
}

void QDatabaseLoad::appendLoopCondition(const Query &panels, Query *query)
{
    QSqlQuery rows;
    QStringList terms;
    if (run(panels, &rows)) {
        // Panels 2 and 5 give " and (loopid = ? or loopid = ?)" and append 2 and 5 to the values;
        // term and value are added together so their order stays the same.
        while (rows.next()) {
            terms.append(QStringLiteral("loopid = ?"));
            query->values.append(rows.value(QStringLiteral("panelNo")));
        }
    }
    query->text += terms.isEmpty() ? QStringLiteral(" and (1 = 0)")
                                   : QStringLiteral(" and (") + terms.join(QStringLiteral(" or ")) + QLatin1Char(')');
}

QDatabaseLoad::Query QDatabaseLoad::deviceQuery(int controller, int loop, const QString &zone, int deviceType) const
{
    if (!fullTexts())
        return Query();
    Query query{QStringLiteral("select * from DeviceInfo where type = 0 and ControllerID = ?"), {controller}};
    // Text and value are appended in pairs from here on, which keeps the values in placeholder
    // order when a condition is left out.
    if (loop > 0) {
        query.text += QStringLiteral(" and LoopId = ?");
        query.values.append(loop);
    }
    // In other project kinds a negative loop adds no condition and so means any loop, as 0 does.
    if (boardsHoldLoops() && loop < 0)
        appendLoopCondition(loopQuery(controller), &query);
    if (deviceType > 0) {
        query.text += QStringLiteral(" and DeviceType = ?");
        query.values.append(deviceType);
    }
    if (zone.toInt() >= 0) {
        if (boardsHoldLoops()) {
            query.text += QStringLiteral(" and ZoneNo = ?");
            query.values.append(zone);
        } else {
            query.text += QStringLiteral(" and ZoneNo like ?");
            // Zone "1005" becomes the pattern "005-%": the last three characters, a dash and
            // anything after it.
            query.values.append(zone.right(3) + QStringLiteral("-%"));
        }
    }
    qCDebug(lcDesigner) << "Query String:" << query.text << query.values;
    return query;
}

QDatabaseLoad::Query QDatabaseLoad::panelDeviceQuery(int controller) const
{
    if (!fullTexts())
        return Query();
    if (!boardsHoldLoops()) {
        return {QStringLiteral("select controllerId,DevOneCode,PanelNo,ZoneNo,DeviceType,DeviceTypeName,DevProperty,"
                               "Description,PanelNo ,type from DeviceInfo where type=1 and ControllerID = ?"),
                {controller}};
    }
    Query query{QStringLiteral("select * from DeviceInfo where type=1 and ControllerID = ?"), {controller}};
    appendLoopCondition({QStringLiteral("select * from PanelInfo where (paneltype ='11' )and (ControllerID = ?)"),
                         {controller}},
                        &query);
    return query;
}

QDatabaseLoad::Query QDatabaseLoad::repeaterQuery(int controller) const
{
    if (!fullTexts())
        return Query();
    return {QStringLiteral("select KeyNo,Description,Number,panelNo from RepeaterInfo where Number!='000000000' and "
                           "Number!='000000' and ControllerID = ?"),
            {controller}};
}

QDatabaseLoad::Query QDatabaseLoad::controllerDeviceQuery(int controller) const
{
    if (!fullTexts())
        return Query();
    return {QStringLiteral("SELECT DeviceType,DevProperty,loopid,DevOneCode,ZoneNo,Description,DeviceNumber FROM "
                           "DeviceInfo where controllerid=?"),
            {controller}};
}

bool QDatabaseLoad::checkControllerTypes() const
{
    static const QList<int> known = {31, 32, 230, 231, 232, 233, 234, 251, 252, 253};
    QSqlQuery rows;
    // No answer counts as a pass: a failed query and the empty one for Access both return true.
    if (!run(controllerQuery(), &rows))
        return true;
    while (rows.next()) {
        // Column 1 is controllertype in controllerQuery(), so the column order there matters. The
        // first unknown type ends the check.
        if (!known.contains(rows.value(1).toInt()))
            return false;
    }
    return true;
}
