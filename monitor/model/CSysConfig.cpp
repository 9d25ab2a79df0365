/*
 * Loads the client's settings from files below the application folder and answers lookups on them.
 * instance() creates the one object and loads it on first use; a later load() replaces the
 * documents and tables and deletes the controller records.
 */
#include "CSysConfig.h"

#include "CEventConfig.h"
#include "XmlLoadConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QVariant>

CSysConfig::CSysConfig() = default;

CSysConfig::~CSysConfig()
{
    clearControllers();
}

CSysConfig &CSysConfig::instance()
{
    // The object is never deleted, so it stays usable while other static objects are destroyed at
    // exit.
    static CSysConfig *config = [] {
        auto *created = new CSysConfig;
        created->load(QCoreApplication::applicationDirPath());
        return created;
    }();
    return *config;
}

void CSysConfig::load(const QString &appFolder)
{
    m_strProjectDir = appFolder + QStringLiteral("/Project/Client");
    QDir().mkpath(m_strProjectDir);
    qRegisterMetaType<QVariant>("QVariant");

    m_pEventConfig = std::make_unique<CEventConfig>(appFolder);
    m_pEventConfig->load();

    m_pSettingsDocument = std::make_unique<XmlLoadConfig>(m_strProjectDir + QStringLiteral("/SysSet.xml"));
    m_hashDeviceTypes = m_pSettingsDocument->readDeviceTypes();

    // Cleared before the file check, so that a folder without InnerSysSet.xml leaves no names from
    // an earlier load.
    m_hashDeviceTypeNames.clear();
    m_pNameDocument.reset();
    const QString namesPath = appFolder + QStringLiteral("/InnerSysSet.xml");
    if (QFileInfo::exists(namesPath)) {
        m_pNameDocument = std::make_unique<XmlLoadConfig>(namesPath);
        m_hashDeviceTypeNames = m_pNameDocument->readInnerDeviceTypes();
    }
    m_uchBlink = 0;
    clearControllers();
    m_listLoopNumbers.clear();
}

void CSysConfig::clearControllers()
{
    // The hash owns its records; pointers to them taken earlier dangle after this.
    qDeleteAll(m_hashControllers);
    m_hashControllers.clear();
}

qint32 CSysConfig::deviceValueUnit(qint32 controllerType, qint32 deviceType) const
{
    // values() lists the most recently inserted family first.
    const QList<DeviceTypeEntry> entries = m_hashDeviceTypes.values(deviceType);
    for (const DeviceTypeEntry &entry : entries) {
        if (!entry.m_listControllerTypes.contains(controllerType))
            continue;
        // Text that is no number converts to 0, so such an entry is passed over and an older
        // family may still answer.
        if (entry.m_strShow.toInt() != 1)
            continue;
        return entry.m_strType.toInt();
    }
    return 0;
}

QHash<QString, QString> CSysConfig::appSettings(const QString &section)
{
    return m_pSettingsDocument ? m_pSettingsDocument->appSettings(section) : QHash<QString, QString>();
}

bool CSysConfig::setAppSetting(const QString &section, const QString &key, const QString &value)
{
    return m_pSettingsDocument && m_pSettingsDocument->setAppSetting(section, key, value);
}

QString CSysConfig::colorToStyleSheet(const QColor &color, bool asStyleSheet)
{
    // Two hex digits per part, padded with zero: red 255, green 8, blue 0 gives ff0800.
    const auto hex = [](int component) { return QStringLiteral("%1").arg(component, 2, 16, QLatin1Char('0')); };
    const QString digits = hex(color.red()) + hex(color.green()) + hex(color.blue());
    if (!asStyleSheet)
        return digits;
    return QStringLiteral("background-color:#") + digits + QStringLiteral(";color:black");
}
