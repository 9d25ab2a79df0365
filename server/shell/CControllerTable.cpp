/*
 * Moves controller rows between the database table and the link records the server works with.
 * Loading passes each row through linkInfoFor, which fills a record and then has problemOf judge
 * it, so a row that cannot be linked still comes back, with its problem as text. The changing
 * methods prepare a statement with placeholders, bind the values in the order of those
 * placeholders and execute it through one shared helper. All of them use the database handle given
 * at construction.
 */
#include "CControllerTable.h"

#include "CServerContext.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QtDebug>

namespace {
const int kNetworkType = 240;
const int kSerialType = 250;

// The failure is logged in either case; error may be null for a caller that needs only the result,
// as setOpenBefore does.
bool run(QSqlQuery &query, QString *error)
{
    if (query.exec())
        return true;
    if (error)
        *error = query.lastError().text();
    qWarning() << "Controller table statement failed:" << query.lastError().text();
    return false;
}

// The order here must match the column order in both insert and update, as the placeholders are
// positional. Two columns are filled from values already bound: number takes the ID as text, and
// description repeats the name.
void bindRow(QSqlQuery &query, const CControllerTable::Row &row)
{
    query.addBindValue(row.controllerId);
    query.addBindValue(row.name);
    query.addBindValue(row.type);
    query.addBindValue(QString::number(row.controllerId));
    query.addBindValue(row.name);
    query.addBindValue(row.commValue);
}

// The address between the first "/" and the following ":".
QString networkAddressOf(const QString &commValue)
{
    const int slash = commValue.indexOf(QLatin1Char('/'));
    // Without a slash the result is empty, which problemOf then reports as an invalid address.
    if (slash < 0)
        return QString();
    const QString rest = commValue.mid(slash + 1);
    // "a/b:c" gives "b". With no colon indexOf returns -1, and left(-1) keeps the whole rest, so
    // the port part may be missing.
    return rest.left(rest.indexOf(QLatin1Char(':')));
}
} // namespace

CControllerTable::CControllerTable(const QSqlDatabase &database)
    : m_database(database)
{
}

int CControllerTable::portNumberOf(const QString &commValue)
{
    // Three characters are dropped from the front when USB occurs, so "USB3" leaves "3". Text that
    // is no number, such as a device path, gives 0.
    const QString number = commValue.contains(QLatin1String("USB")) ? commValue.mid(3) : commValue;
    return number.toInt();
}

ControllerLinkInfo *CControllerTable::linkInfoFor(const Row &row)
{
    auto *info = new ControllerLinkInfo;
    info->m_nControllerId = row.controllerId;
    // Only the low byte is kept, and the checks below go by that byte; the message about an
    // unknown type shows the row's full number.
    info->m_nType = row.type & 0xFF;
    info->m_strName = row.name;
    info->m_strCommValue = row.commValue;
    // For a network controller CommValue holds an address, so the port number keeps its default.
    if (info->m_nType != kNetworkType)
        info->m_nComNo = portNumberOf(row.commValue) & 0xFF;
    // This comes last because problemOf reads the type and port number set above. The new record
    // belongs to the caller.
    info->m_strProblem = problemOf(row, *info);
    return info;
}

QString CControllerTable::problemOf(const Row &row, const ControllerLinkInfo &info)
{
    // Checks run from the ID to the type's own settings and stop at the first problem, so a row
    // with two faults shows the second only once the first is corrected.
    if (row.controllerId < 1 || row.controllerId > 255)
        return QCoreApplication::translate("CControllerTable", "控制器号%1超出1-255").arg(row.controllerId);
    if (info.m_nType == kNetworkType) {
        QHostAddress address;
        if (!address.setAddress(networkAddressOf(row.commValue)) || address.protocol() != QAbstractSocket::IPv4Protocol)
            return QCoreApplication::translate("CControllerTable", "IP地址无效: %1").arg(row.commValue);
    } else if (info.m_nType == kSerialType) {
        // A path under /dev/ yields port number 0 from portNumberOf, so it is accepted by its
        // prefix instead.
        if (info.m_nComNo == 0 && !row.commValue.startsWith(QLatin1String("/dev/")))
            return QCoreApplication::translate("CControllerTable", "串口无效: %1").arg(row.commValue);
    } else if (CServerContext::controllerModelName(quint8(info.m_nType)).isEmpty()) {
        // A known type without a link kind of its own is listed, never opened,
        // and has no problem of its own.
        return QCoreApplication::translate("CControllerTable", "未知的控制器类型%1").arg(row.type);
    }
    return QString();
}

QList<ControllerLinkInfo *> CControllerTable::loadLinks() const
{
    QList<ControllerLinkInfo *> links;
    QSqlQuery query(m_database);
    if (!query.exec(QStringLiteral("Select * From ServerControllerInfo order by ControllerID"))) {
        // A failed read returns the same empty list as an empty table; the log is what tells them
        // apart.
        qWarning() << "Controller table cannot be read:" << query.lastError().text();
        return links;
    }
    while (query.next()) {
        Row row;
        row.controllerId = query.value(QStringLiteral("ControllerID")).toInt();
        row.type = query.value(QStringLiteral("ControllerType")).toInt();
        row.name = query.value(QStringLiteral("ControllerName")).toString();
        row.commValue = query.value(QStringLiteral("CommValue")).toString();
        ControllerLinkInfo *info = linkInfoFor(row);
        if (!info->m_strProblem.isEmpty())
            qWarning("Controller %d (%s) cannot be linked: %s", row.controllerId, qPrintable(row.name),
                     qPrintable(info->m_strProblem));
        links.append(info);
    }
    return links;
}

bool CControllerTable::insert(const Row &row, QString *error) const
{
    QSqlQuery query(m_database);
    query.prepare(QStringLiteral("Insert Into ServerControllerInfo "
                                 "(controllerid,controllername,controllertype,number,description,CommValue) "
                                 "values(?,?,?,?,?,?)"));
    bindRow(query, row);
    return run(query, error);
}

bool CControllerTable::update(int previousId, const Row &row, QString *error) const
{
    QSqlQuery query(m_database);
    query.prepare(QStringLiteral("Update ServerControllerInfo set controllerid = ?,controllername = ?,"
                                 "controllertype = ?,number = ?,description = ?,CommValue = ? "
                                 "where controllerid = ?"));
    bindRow(query, row);
    // This fills the seventh placeholder, so it must follow the six of bindRow. Changing
    // controller 5 to 8 binds 8 first, as the new ID, and 5 last, to find the row.
    query.addBindValue(previousId);
    if (!run(query, error))
        return false;
    // A statement that matches no row still executes without an error, so the affected rows are
    // checked to report an ID that is not in the table.
    if (query.numRowsAffected() == 0) {
        if (error)
            *error = QStringLiteral("no row of controller %1").arg(previousId);
        return false;
    }
    return true;
}

bool CControllerTable::remove(int controllerId, QString *error) const
{
    // Unlike update, this does not count rows: deleting an ID that is not there returns true.
    QSqlQuery query(m_database);
    query.prepare(QStringLiteral("delete from ServerControllerinfo where ControllerID = ?"));
    query.addBindValue(controllerId);
    return run(query, error);
}

bool CControllerTable::setOpenBefore(int controllerId, bool open) const
{
    // The flag is stored as 1 or 0. The caller gets no error text, and true means the statement
    // ran, not that a row matched.
    QSqlQuery query(m_database);
    query.prepare(QStringLiteral("Update ServerControllerInfo set IsOpenBefore = ? where ControllerID = ?"));
    query.addBindValue(open ? 1 : 0);
    query.addBindValue(controllerId);
    return run(query, nullptr);
}
