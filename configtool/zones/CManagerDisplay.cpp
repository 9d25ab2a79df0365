#include "CManagerDisplay.h"

#include "CConfig.h"
#include "CPanelRows.h"

namespace {

using R = CPanelRows;

CPanelManager::Kind displayKind()
{
    return {BranchDisplay,
            BranchDisplay,
            12,
            3,
            QObject::tr("显示盘"),
            QStringLiteral("display panels"),
            {QObject::tr("盘号"), QObject::tr("键号"), QObject::tr("分区"), QObject::tr("区内码"),
             QObject::tr("设备类型"), QObject::tr("属性"), QObject::tr("描述")}};
}

} // namespace

CManagerDisplay::CManagerDisplay(int controllerId)
    : CPanelManager(controllerId, displayKind())
{
}

int CManagerDisplay::keysOfModel(int displayInPanel, bool shown)
{
    if (displayInPanel == 0)
        return shown ? 99 : 128;
    return qMax(0, displayInPanel);
}

int CManagerDisplay::rowsPerPanel(RowUse use) const
{
    return keysOfModel(CConfig::instance()->controllerTypeEntry(controllerName()).displayInPanel, use == ShownRows);
}

void CManagerDisplay::fillNewRow(QSqlRecord &record) const
{
    record.setValue(QStringLiteral("DeviceType"), QStringLiteral("40"));
    record.setValue(QStringLiteral("DevProperty"), QStringLiteral("40"));
}

void CManagerDisplay::writeGridRow(int row, const QSqlRecord &record)
{
    setCell(row, 0, record.value(QStringLiteral("loopid")).toString());
    setCell(row, 1, record.value(QStringLiteral("devonecode")).toString());
    setCell(row, 2, R::zoneCell(record.value(QStringLiteral("ZoneNo")).toString()));
    setCell(row, 3, R::padded(record.value(QStringLiteral("ZoneLocalNo")).toString(), 2));
    setCell(row, 4, R::deviceTypeCell(record.value(QStringLiteral("DeviceType")).toInt()));
    setCell(row, 5, record.value(QStringLiteral("devproperty")).toString());
    setCell(row, 6, record.value(QStringLiteral("Description")).toString());
}

QString CManagerDisplay::capturedValue(const QSqlRecord &record, int column) const
{
    switch (column) {
    case 2: return record.value(QStringLiteral("zoneno")).toString();
    case 3: return record.value(QStringLiteral("zonelocalNo")).toString();
    case 4: return record.value(QStringLiteral("devicetype")).toString();
    case 5: return record.value(QStringLiteral("devproperty")).toString();
    case 6: return record.value(QStringLiteral("Description")).toString();
    default: return QString();
    }
}

void CManagerDisplay::writeField(QSqlRecord &record, const QString &text, int column)
{
    switch (column) {
    case 2: R::setField(record, QStringLiteral("zoneno"), text.left(6)); break;
    case 3: R::setField(record, QStringLiteral("zonelocalNo"), text.toInt()); break;
    case 4: R::setField(record, QStringLiteral("devicetype"), text.left(3).toInt()); break;
    case 5: R::setField(record, QStringLiteral("devproperty"), text.left(2).toInt()); break;
    case 6: R::setField(record, QStringLiteral("Description"), text); break;
    default: break; // panel and key numbers are not edited
    }
}

void CManagerDisplay::undoField(QSqlRecord &record, int row, int column, const QString &value)
{
    switch (column) {
    case 2:
        R::setField(record, QStringLiteral("zoneno"), value.left(6));
        setCell(row, 2, R::zoneCell(R::padded(value, 6)));
        break;
    case 3:
        R::setField(record, QStringLiteral("zonelocalNo"), value.toInt());
        setCell(row, 3, R::padded(value, 2));
        break;
    case 4:
        R::setField(record, QStringLiteral("devicetype"), value.toInt());
        setCell(row, 4, R::deviceTypeCell(value.toInt()));
        break;
    case 5:
        R::setField(record, QStringLiteral("devproperty"), value.left(2).toInt());
        setCell(row, 5, value.left(2));
        break;
    case 6:
        R::setField(record, QStringLiteral("Description"), value);
        setCell(row, 6, value);
        break;
    default:
        break;
    }
}

CDevice CManagerDisplay::toDevice(QSqlRecord record)
{
    CDevice device = CPanelManager::toDevice(record);
    device.m_uchConfig3 = static_cast<quint8>(record.value(QStringLiteral("devproperty")).toInt());
    device.m_uchRecordKind = 5;
    return device;
}
