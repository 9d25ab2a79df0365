/*
 * Supplies the direct-control panel specifics that CPanelManager builds on: the grid's headings,
 * the rows per panel, the cell texts and the fields an edit, an upload or a download uses. The two
 * option codes live in config3 and config4 and are shown as texts in columns 5 and 6. An edit of
 * them passes through two steps that share m_listPropertyParts: acceptText splits and keeps the
 * codes, then writeField stores them, so acceptText must have accepted a property text first.
 */
#include "CManagerPanelMulti.h"

#include "CConfig.h"
#include "CGlobal.h"
#include "CPanelRows.h"

#include <QDebug>

namespace {

using R = CPanelRows;

bool isPropertyColumn(int column)
{
    // Must match the default branch of writeField: a column that gets there without being split
    // here would store the codes of an earlier edit.
    return column != 2 && column != 3 && column != 4 && column != 7;
}

CPanelManager::Kind multiLineKind()
{
    return {BranchMultiLine,
            BranchDirectPanel,
            11,
            1,
            QObject::tr("直控盘"),
            QStringLiteral("multi-line panels"),
            {QObject::tr("盘号"), QObject::tr("键号"), QObject::tr("分区"), QObject::tr("区内码"),
             QObject::tr("设备类型"), QObject::tr("输出属性"), QObject::tr("检线使能"), QObject::tr("描述")}};
}

} // namespace

CManagerPanelMulti::CManagerPanelMulti(int controllerId)
    : CPanelManager(controllerId, multiLineKind())
{
}

int CManagerPanelMulti::outputsPerPanel(int mulDeviceInPanel)
{
    // Zero means the model gives no number, so 16 applies; 8 stays 8, and a negative number yields
    // 0 rows.
    return mulDeviceInPanel == 0 ? 16 : qMax(0, mulDeviceInPanel);
}

int CManagerPanelMulti::rowsPerPanel(RowUse) const
{
    return outputsPerPanel(CConfig::instance()->controllerTypeEntry(controllerName()).mulDeviceInPanel);
}

void CManagerPanelMulti::fillNewRow(QSqlRecord &record) const
{
    record.setValue(QStringLiteral("DeviceType"), QStringLiteral("3"));
    record.setValue(QStringLiteral("DevProperty"), QStringLiteral("00-未定义"));
}

QStringList CManagerPanelMulti::propertyTexts(const QSqlRecord &record)
{
    const QString config3 = record.value(QStringLiteral("config3")).toString();
    const QString config4 = record.value(QStringLiteral("config4")).toString();
    if (config3.isEmpty() && config4.isEmpty())
        return {QString(), QString()};
    const QString type = R::padded(record.value(QStringLiteral("DeviceType")).toString(), 3);
    const QStringList parts = CGlobal::instance()->devicePropertyText(1, type, config3, config4).split(QLatin1Char('&'));
    // value() gives an empty string for a missing part, so callers can rely on two entries.
    return {parts.value(0), parts.value(1)};
}

void CManagerPanelMulti::writeGridRow(int row, const QSqlRecord &record)
{
    const QStringList property = propertyTexts(record);
    writeZoneCells(row, record);
    setCell(row, 5, property.at(0));
    setCell(row, 6, property.at(1));
    setCell(row, 7, record.value(QStringLiteral("Description")).toString());
}

// The property editors send both codes as "output&line-check"; a text
// without the second code, as a fill can send, would leave half a setting.
bool CManagerPanelMulti::acceptText(const QString &text, int column)
{
    if (!isPropertyColumn(column))
        return true;
    const QStringList parts = text.split(QLatin1Char('&'));
    if (parts.size() < 2) {
        qWarning().noquote() << "multi-line panels: property text without \"&\" refused:" << text;
        return false;
    }
    m_listPropertyParts = parts;
    return true;
}

void CManagerPanelMulti::writeField(QSqlRecord &record, const QString &text, int column)
{
    if (isZoneColumn(column)) {
        writeZoneField(record, text, column);
        return;
    }
    switch (column) {
    case 7: R::setField(record, QStringLiteral("Description"), text); break;
    default:
        // Editing either property cell stores both codes: "2&1" puts 2 in config3 and 1 in
        // config4. at() needs the two parts that acceptText checked for.
        R::setField(record, QStringLiteral("config3"), m_listPropertyParts.at(0));
        R::setField(record, QStringLiteral("config4"), m_listPropertyParts.at(1));
        break;
    }
}

void CManagerPanelMulti::uploadFields(QSqlRecord &record, const CEvent &event)
{
    R::setField(record, QStringLiteral("config3"), event.m_nNumber4);
    R::setField(record, QStringLiteral("config4"), event.m_nNumber5);
}

CDevice CManagerPanelMulti::toDevice(QSqlRecord record)
{
    CDevice device = CPanelManager::toDevice(record);
    // An empty field converts to 0, and the cast keeps only the low byte, so 256 would become 0.
    device.m_uchConfig3 = static_cast<quint8>(record.value(QStringLiteral("config3")).toInt());
    device.m_uchConfig4 = static_cast<quint8>(record.value(QStringLiteral("config4")).toInt());
    device.m_nOnline = 1;
    device.m_uchRecordKind = 1;
    return device;
}
