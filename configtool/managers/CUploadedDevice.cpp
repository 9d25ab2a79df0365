#include "CUploadedDevice.h"

#include "CDeviceAddress.h"

#include <QSqlTableModel>

CUploadedDevice::CUploadedDevice(int controllerType, const CEvent &event)
    : m_event(event)
{
    // Each series gives its own widths: a KorSeries address of 100 and more
    // is a three-digit zone-local number.
    const CDeviceAddress::UploadCode code = CDeviceAddress::splitUploadCode(controllerType, event.m_strText3);
    m_valid = event.m_strText3.size() >= 8 && code.valid;
    m_zone = code.zone.rightJustified(6, QLatin1Char('0'));
    m_type = code.type;
    // A KorSeries device's zone-local number is its address: a controller
    // that holds nothing there says 0, and the row stays as an empty one is.
    m_local = controllerType == CDeviceAddress::KorSeries && code.zoneLocal.toInt() == 0
        ? QString::number(event.m_uchFirst)
        : code.zoneLocal;
}

void CUploadedDevice::store(QSqlTableModel *model, int row, int config3, int config4) const
{
    const auto set = [model, row](const char *name, const QVariant &value) {
        const int column = model->fieldIndex(QLatin1String(name));
        if (column >= 0)
            model->setData(model->index(row, column), value);
    };
    set("Description", m_event.m_strText2);
    set("zoneno", m_zone);
    set("devicetype", m_type);
    set("zonelocalNo", m_local);
    set("config3", config3);
    set("config4", config4);
    set("isOnline", int(m_event.m_uchExtra1));
    set("PASProperty", int(m_event.m_uchExtra2));
    set("PanelNo", int(m_event.m_uchExtra3));
}
