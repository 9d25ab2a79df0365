// Device records read back from a controller: into the loop's table model,
// saved by the delayed save, and into the table shown.

#include "CManagerDevice.h"

#include "CConfig.h"
#include "CDeviceAddress.h"
#include "CDeviceOptionWords.h"
#include "CGlobal.h"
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

// The zones of an upload's records repeat: each is read once per burst of
// records (the cache is dropped at the save that ends the burst).
QString CManagerDevice::uploadZoneDescription(const QString &zoneNo)
{
    auto it = m_hashUploadZones.constFind(zoneNo);
    if (it == m_hashUploadZones.cend())
        it = m_hashUploadZones.insert(zoneNo, zoneDescription(zoneNo));
    return it.value();
}

void CManagerDevice::upLoadDataUpdate(CEvent event)
{
    const QString zoneCode = event.m_strText3;
    if (zoneCode.size() < 8)
        return;
    if (event.m_uchControllerId != m_nControllerId) {
        qWarning() << "device upload: record of controller" << event.m_uchControllerId << "is not for controller"
                   << m_nControllerId << "; skipped";
        return;
    }
    // Each series gives its own widths: a KorSeries address of 100 and more
    // is a three-digit zone-local number.
    const CDeviceAddress::UploadCode code = CDeviceAddress::splitUploadCode(m_nControllerType, zoneCode);
    // A zone code that is not all digits would store a zone that does not
    // exist; the record is left out rather than guessed at.
    if (!code.valid) {
        qWarning() << "device upload: controller" << event.m_uchControllerId << "loop" << event.m_uchAddress
                   << "device" << event.m_uchFirst << "skipped, malformed zone code" << zoneCode;
        return;
    }
    const QString zoneNo = code.zone;
    const QString typeCode = code.type;
    // A KorSeries device's zone-local number is its address: a controller
    // that holds nothing there says 0, and the row stays as an empty one is.
    const QString localNo = m_nControllerType == CDeviceAddress::KorSeries && code.zoneLocal.toInt() == 0
        ? QString::number(event.m_uchFirst)
        : code.zoneLocal;
    const int deviceType = typeCode.toInt();
    if (deviceType > 0 && !CConfig::instance()->m_mapDeviceType.contains(deviceType))
        qWarning() << "device upload: controller" << event.m_uchControllerId << "loop" << event.m_uchAddress
                   << "device" << event.m_uchFirst << "has type" << deviceType << ", which the catalogue lacks";
    int config3 = event.m_nNumber4;
    int config4 = event.m_nNumber5;
    const QString pasText = event.m_uchExtra2 == 1 ? onText() : offText();
    const QString dayNightText = event.m_uchExtra3 == 1 ? onText() : offText();
    const QString registration = event.m_uchExtra1 == 1 ? tr("已注册") : tr("未注册");
    const QString description = uploadZoneDescription(zoneNo.rightJustified(6, QLatin1Char('0')));

    if (!m_pViewModel)
        m_pViewModel = new modeDevice(4, this);
    // Only a record of the loop shown goes into the table; any other is filed
    // in its own loop whatever its parameter says.
    const bool ownLoop = event.m_nNumber1 == 1 || event.m_uchAddress != m_nLoopId;
    QSqlTableModel *model = uploadModel(event.m_uchAddress);
    const int row = event.m_uchFirst - 1;
    if (!model || row < 0 || row >= model->rowCount()) {
        qWarning() << "device upload: no row for device" << event.m_uchFirst << "of loop" << event.m_uchAddress;
        return;
    }

    bool resetWords = false;
    if (!ownLoop && row < m_pViewModel->rowCount()) {
        setCell(row, 10, event.m_strText2);
        setCell(row, 2, description + QLatin1Char('(') + zoneNo + QLatin1Char(')'));
        // Shown as the table shows it when built: the series' digits.
        setCell(row, 3, localNo.rightJustified(CDeviceAddress::zoneLocalDigits(m_nControllerType), QLatin1Char('0')));
        qDebug() << "upLoadDataUpdate ---------------------strlistConfig-------------------------";
        const QString type = typeText(deviceType);
        if (!type.isEmpty())
            setCell(row, 4, type);
        setCell(row, 8, hasPasProperty(deviceType) ? pasText : QString());
        setCell(row, 9, hasDayNight(deviceType) ? dayNightText : QString());
        QStringList texts;
        if (m_nControllerType == 240 && config3 == 0 && config4 == 0) {
            texts = CDeviceOptionWords::typeDefaults(240, deviceType);
            updateConfig(model->record(row), row, deviceType);
            resetWords = true;
        } else {
            texts = propertyTexts(typeCode.rightJustified(3, QLatin1Char('0')), QString::number(config3),
                                  QString::number(config4), -1);
        }
        for (int i = 0; i < 3; ++i)
            setCell(row, 5 + i, texts.value(i));
        setCell(row, 11, registration);
    }

    if (resetWords) {
        // The row holds the defaults its texts show and the queued reset stores.
        QSqlRecord defaults;
        defaults.append(QSqlField(QStringLiteral("config3")));
        defaults.append(QSqlField(QStringLiteral("config4")));
        setTypeDefaultWords(&defaults, deviceType);
        config3 = defaults.value(0).toInt();
        config4 = defaults.value(1).toInt();
    }

    // Field by field: a whole-record write of a model that already holds
    // many changed rows costs a walk over all of them per field.
    const auto set = [model, row](const char *name, const QVariant &value) {
        const int column = model->fieldIndex(QLatin1String(name));
        if (column >= 0)
            model->setData(model->index(row, column), value);
    };
    set("Description", event.m_strText2);
    set("zoneno", zoneNo.rightJustified(6, QLatin1Char('0')));
    set("devicetype", typeCode);
    set("zonelocalNo", localNo);
    set("config3", config3);
    set("config4", config4);
    set("isOnline", int(event.m_uchExtra1));
    set("PASProperty", int(event.m_uchExtra2));
    set("PanelNo", int(event.m_uchExtra3));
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
