/*
 * Fits the common panel manager to display panels. displayKind describes the branch, the stored
 * types and the captions, and the overrides supply the number of keys, the defaults of new rows
 * and the handling of the property and description columns; the zone columns stay with the base
 * class's helpers.
 */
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
    // Zero stands for a model without a count. A count of 64 gives 64 rows for both uses, and a
    // negative count gives none.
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
    writeZoneCells(row, record);
    setCell(row, 5, record.value(QStringLiteral("devproperty")).toString());
    setCell(row, 6, record.value(QStringLiteral("Description")).toString());
}

void CManagerDisplay::writeField(QSqlRecord &record, const QString &text, int column)
{
    // Zone columns have to be taken out first, because the switch ignores the columns it does not
    // list.
    if (isZoneColumn(column)) {
        writeZoneField(record, text, column);
        return;
    }
    switch (column) {
    // The first two characters are the code, so a text starting with 40 is stored as 40; if they
    // are no number, 0 is stored.
    case 5: R::setField(record, QStringLiteral("devproperty"), text.left(2).toInt()); break;
    case 6: R::setField(record, QStringLiteral("Description"), text); break;
    default: break; // panel and key numbers are not edited
    }
}

CDevice CManagerDisplay::toDevice(QSqlRecord record)
{
    CDevice device = CPanelManager::toDevice(record);
    // Set after the base class has filled the device, so the property byte stands whatever was
    // there. The cast keeps the low 8 bits.
    device.m_uchConfig3 = static_cast<quint8>(record.value(QStringLiteral("devproperty")).toInt());
    device.m_uchRecordKind = 5;
    return device;
}
