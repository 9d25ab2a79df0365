#pragma once

#include "ControllerStatus.h"
#include "DeviceTypeEntry.h"

#include <QColor>
#include <QHash>
#include <QMultiHash>
#include <QStringList>
#include <memory>

class CEventConfig;
class XmlLoadConfig;

// Process-wide settings of the monitoring client: the published project
// folder, the event catalogue and the device types, plus the values that the
// main window, the layout reader and the panels keep here.
class CSysConfig
{
public:
    // The first call loads from the application folder.
    static CSysConfig &instance();

    // Loads (again) from the given application folder; tables filled by the
    // layout reader are emptied too.
    void load(const QString &appFolder);

    // 0 when devices of this type under this controller type show no value.
    qint32 deviceValueUnit(qint32 controllerType, qint32 deviceType) const;

    QHash<QString, QString> appSettings(const QString &section);
    bool setAppSetting(const QString &section, const QString &key, const QString &value);

    static QString colorToStyleSheet(const QColor &color, bool asStyleSheet);

    const CEventConfig &eventConfig() const { return *m_pEventConfig; }

    QString m_strProjectDir;
    bool m_bAutoChange = false;
    bool m_bShowInfo = false;
    QString m_strInputCode;
    // The code last entered in the find-device dialog; kept, not acted on.
    QString m_strFindDeviceCode;
    std::unique_ptr<CEventConfig> m_pEventConfig;
    QString m_strLastUser;
    QString m_strRightsUser;
    QMultiHash<qint32, DeviceTypeEntry> m_hashDeviceTypes;
    QHash<qint32, QString> m_hashDeviceTypeNames;
    QHash<qint32, ControllerStatus *> m_hashControllers;
    QStringList m_listLoopNumbers;
    quint8 m_uchBlink = 0;
    quint32 m_nCommandNo = 0;
    QString m_strLoginUser;
    QString m_strLoginPassword;
    QString m_strSoftName;
    QString m_strSoftVer;
    bool m_bEnglishUi = false;
    qint32 m_nSelectedController = 0;
    std::unique_ptr<XmlLoadConfig> m_pSettingsDocument;
    std::unique_ptr<XmlLoadConfig> m_pNameDocument;

private:
    CSysConfig();
    ~CSysConfig();
    void clearControllers();
};
