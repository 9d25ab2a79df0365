/*
 * Turns panel and zone data into table models, cell texts and clipboard rows, and adds, finds and
 * removes a panel's row in panelinfo. It keeps no state between calls; the statements with outside
 * values go through one helper on the default database connection. That helper logs a failure and
 * still returns the query, so a lookup that fails reads the same as one that finds nothing.
 * Copying takes two steps: a database row becomes a CDevice, and a CDevice becomes the small
 * record a paste reads.
 */
#include "CPanelRows.h"

#include "CConfig.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlTableModel>

// Text already longer than the width comes back whole, never cut: "7" at width 3 gives "007",
// "1234" stays "1234".
QString CPanelRows::padded(const QString &text, int width)
{
    return text.rightJustified(width, QLatin1Char('0'));
}

QSqlQuery CPanelRows::boundQuery(const QString &statement, const QVariantList &values)
{
    QSqlQuery query;
    query.prepare(statement);
    // Values bind by position, so the list must follow the order of the question marks in the
    // statement.
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        qWarning().noquote() << "panels:" << statement << query.lastError().text();
    return query;
}

// Panel, controller and row type are integers, so the filter holds no outside text.
QSqlTableModel *CPanelRows::panelModel(int controllerId, int panelNo, int rowType)
{
    // Without a parent the model belongs to the caller, who must delete it. Manual submit keeps
    // edits in the model until they are submitted.
    auto *model = new QSqlTableModel(nullptr, QSqlDatabase::database());
    model->setEditStrategy(QSqlTableModel::OnManualSubmit);
    model->setTable(QStringLiteral("DeviceInfo"));
    model->setFilter(QStringLiteral("loopid=%1 and type=%2 and ControllerId=%3").arg(panelNo).arg(rowType).arg(controllerId));
    // The column index is known only after setTable, and the sort order takes effect with the next
    // select, so this has to stand between the two.
    model->setSort(model->fieldIndex(QStringLiteral("DevOneCode")), Qt::AscendingOrder);
    model->select();
    // The model may load its rows in portions; fetching to the end makes rowCount cover the whole
    // panel.
    while (model->canFetchMore())
        model->fetchMore();
    return model;
}

QString CPanelRows::controllerName(int controllerId)
{
    QSqlQuery query = boundQuery(QStringLiteral("select ControllerName from ControllerInfo where ControllerId = ?"),
                                 {controllerId});
    return query.next() ? query.value(0).toString() : QString();
}

// The lookup uses the zone padded to six digits, but the cell shows it as passed in: "12" is
// searched as "000012" and shown as "description(12)".
QString CPanelRows::zoneCell(const QString &zone)
{
    QSqlQuery query = boundQuery(QStringLiteral("select description from zoneinfo where zoneno = ?"),
                                 {padded(zone, 6)});
    const QString description = query.next() ? query.value(0).toString() : QString();
    return description.isEmpty() ? QString() : description + QLatin1Char('(') + zone + QLatin1Char(')');
}

QString CPanelRows::deviceTypeCell(int code)
{
    const QMap<int, DeviceTypeInfo> &types = CConfig::instance()->m_mapDeviceType;
    return types.contains(code) ? padded(QString::number(code), 3) + QLatin1Char('-') + types.value(code).name
                                : QString();
}

// A name the record does not have is ignored by both calls; no field is added.
void CPanelRows::setField(QSqlRecord &record, const QString &name, const QVariant &value)
{
    record.setValue(name, value);
    record.setGenerated(name, true);
}

CDevice CPanelRows::zoneDevice(const QSqlRecord &record)
{
    CDevice device;
    device.m_nControllerId = record.value(QStringLiteral("controllerId")).toInt();
    device.m_uchLoopId = static_cast<quint8>(record.value(QStringLiteral("loopId")).toInt());
    device.m_uchOneCode = static_cast<quint8>(record.value(QStringLiteral("devonecode")).toInt());
    device.m_uchDevType = static_cast<quint8>(record.value(QStringLiteral("DeviceType")).toInt());
    // Six zone digits followed by the local number in at least two: zone "12" with local number
    // "3" gives "00001203". Empty fields turn into zeros, so the code never falls below eight
    // characters.
    device.m_strCode = padded(record.value(QStringLiteral("ZoneNo")).toString(), 6).left(6)
                       + padded(record.value(QStringLiteral("ZoneLocalNo")).toString(), 2);
    device.m_strDescription = record.value(QStringLiteral("description")).toString();
    return device;
}

// Built from nothing rather than from a table, so each field is created with the type of its
// value. Controller, loop and key number are left out, and the record therefore does not say where
// the row came from.
QSqlRecord CPanelRows::clipboardRecord(const CDevice &device)
{
    QSqlRecord record;
    auto add = [&record](const QString &name, const QVariant &value) {
        QSqlField field(name, value.type());
        field.setValue(value);
        record.append(field);
    };
    add(QStringLiteral("devnumber"), device.m_strCode);
    add(QStringLiteral("description"), device.m_strDescription);
    add(QStringLiteral("devtype"), static_cast<int>(device.m_uchDevType));
    add(QStringLiteral("devproperty"), static_cast<int>(device.m_uchConfig3));
    return record;
}

bool CPanelRows::hasPanelRow(int controllerId, int panelNo, int panelType)
{
    QSqlQuery query = boundQuery(QStringLiteral("select 1 from panelinfo where ControllerID = ? and PanelNo = ? and "
                                                "paneltype = ?"),
                                 {controllerId, panelNo, panelType});
    return query.next();
}

// Does not look for an existing row first; hasPanelRow answers that. The query is active only if
// the insert ran, which makes isActive the success result.
bool CPanelRows::insertPanelRow(int controllerId, int panelNo, int panelType)
{
    return boundQuery(QStringLiteral("insert into panelinfo (ControllerID,paneltype,panelno) values (?,?,?)"),
               {QString::number(controllerId), QString::number(panelType), QString::number(panelNo)})
        .isActive();
}

// Removes the panelinfo row only, leaving the panel's DeviceInfo rows alone. A failure is logged
// but not reported to the caller.
void CPanelRows::deletePanelRow(int controllerId, int panelNo, int panelType)
{
    boundQuery(QStringLiteral("delete from panelinfo where panelno = ? and paneltype = ? and ControllerId = ?"),
               {panelNo, QString::number(panelType), controllerId});
}
