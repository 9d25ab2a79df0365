// Device records read back from a controller: into the loop's table model,
// saved by the delayed save, and into the table shown.

#include "CManagerDevice.h"

#include "CConfig.h"
#include "CDeviceOptionWords.h"
#include "CGlobal.h"
#include "CUploadedDevice.h"
#include "modeDevice.h"

#include <QDebug>
#include <QSqlField>
#include <QSqlTableModel>

// The loop's own model: the one its table and its downloads read, so that
// what an upload brings is what they see.
QSqlTableModel *CManagerDevice::uploadModel(int loopId)
{
    if (!m_hashModels.contains(loopId))
        createLoopModel(m_nControllerId, loopId);
    QSqlTableModel *model = m_hashModels.value(loopId);
    if (!m_pModel)
        m_pModel = model;
    return model;
}

void CManagerDevice::upLoadDataUpdate(CEvent event)
{
    if (event.m_strText3.size() < 8)
        return;
    if (event.m_uchControllerId != m_nControllerId) {
        qWarning() << "device upload: record of controller" << event.m_uchControllerId << "is not for controller"
                   << m_nControllerId << "; skipped";
        return;
    }
    const CUploadedDevice uploaded(m_nControllerType, event);
    if (!uploaded.isValid()) {
        qWarning() << "device upload: controller" << event.m_uchControllerId << "loop" << event.m_uchAddress
                   << "device" << event.m_uchFirst << "skipped, malformed zone code" << event.m_strText3;
        return;
    }
    const int deviceType = uploaded.deviceType();
    if (deviceType > 0 && !CConfig::instance()->m_mapDeviceType.contains(deviceType))
        qWarning() << "device upload: controller" << event.m_uchControllerId << "loop" << event.m_uchAddress
                   << "device" << event.m_uchFirst << "has type" << deviceType << ", which the catalogue lacks";
    int config3 = event.m_nNumber4;
    int config4 = event.m_nNumber5;

    if (!m_pViewModel)
        m_pViewModel = new modeDevice(4, this);
    // Only a record of the loop shown goes into the table; any other is filed
    // in its own loop whatever its parameter says.
    const bool otherLoop = event.m_nNumber1 == 1 || event.m_uchAddress != m_nLoopId;
    QSqlTableModel *model = uploadModel(event.m_uchAddress);
    const int row = event.m_uchFirst - 1;
    if (!model || row < 0 || row >= model->rowCount()) {
        qWarning() << "device upload: no row for device" << event.m_uchFirst << "of loop" << event.m_uchAddress;
        return;
    }
    const bool shown = !otherLoop && model == m_pModel && row < m_pViewModel->rowCount();
    // An Orvx device without option words takes its type's defaults, shown
    // and stored alike.
    const bool resetWords = shown && m_nControllerType == 240 && config3 == 0 && config4 == 0;
    if (resetWords) {
        QSqlRecord defaults;
        defaults.append(QSqlField(QStringLiteral("config3")));
        defaults.append(QSqlField(QStringLiteral("config4")));
        setTypeDefaultWords(&defaults, deviceType);
        config3 = defaults.value(0).toInt();
        config4 = defaults.value(1).toInt();
    }

    uploaded.store(model, row, config3, config4);
    // The table shows the row as it is now held, every cell of it, as the
    // loop's table built afresh shows it: an address the controller holds
    // empty reads empty.
    if (shown) {
        showStoredRow(row);
        if (resetWords)
            updateConfig(model->record(row), row, deviceType);
    }
    // Records of several loops: each loop's model is saved, not only the last.
    m_setUploadModels.insert(model);
    scheduleSave();
}

// The quiet save may have run during the upload's own pauses: one that
// failed has said so and left the upload's rows waiting for the next save.
bool CManagerDevice::storeUpload()
{
    if (isQuietSavePending()) {
        stopQuietSave();
        saveNow();
    }
    return m_setUploadModels.isEmpty();
}
