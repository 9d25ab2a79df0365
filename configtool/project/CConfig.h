#pragma once

#include "ControllerTypeInfo.h"
#include "DeviceTypeInfo.h"

#include <QHash>
#include <QImage>
#include <QMap>
#include <QObject>
#include <QPixmap>
#include <QStringList>

class QDomDocument;
class QDomElement;

// The configuration tool's settings: the controller family, the shared project
// settings and the catalogues of the project's SysSet.xml, and the controllers
// of the project database with their controller types.  One per process.
class CConfig : public QObject
{
    Q_OBJECT

public:
    static CConfig *instance();
    ~CConfig() override;

    int controllerType() const { return m_nControllerType; }

    QString reload(const QString &folder);
    void loadControllers();
    void loadSysSet(bool skipControllerTypes = false);
    void loadControllerTypes(const QString &modelName, const QString &controllerName);
    // The sub-series of the controller's type; a controller without a record
    // first gets the default record.
    int controllerTypeInfo(const QString &controllerName);
    // The whole record of the controller, made the same way.
    ControllerTypeInfo &controllerTypeEntry(const QString &controllerName);
    void setName(const QString &name);

    bool writeProjectInfo(const QString &projectName, const QString &projectNote,
                          const QString &folder);
    bool saveProjectInfo(const QString &folder);
    bool saveMasterController(const QString &value);
    bool saveMaxZone(int maxZone);
    // The connection mode of the SysSet.xml in the given project folder.
    bool saveConnectionMode(quint8 mode, const QString &folder);

    QString statusText(int eventType, quint8 value) const;
    static QMap<QString, QString> attributeMap(const QDomElement &element);
    static QString recordKindText(int kind);

    QString deviceTypeName(int code) const;
    quint8 deviceEventType(int code) const;
    bool isGasDeviceType(int code) const;
    static bool isActionDeviceType(int code);
    static bool isUndefinedName(const DeviceTypeInfo &type);
    QString deviceIconPath(int code) const;
    QImage deviceImage(int code);
    QPixmap devicePixmap(int code);

    // The folder of the programs and data files; tests point it elsewhere.
    QString applicationFolder() const;
    void setApplicationFolder(const QString &folder);

    QString m_strFolder;
    QMap<int, QStringList> m_mapControllers;
    QStringList m_strModelList;
    int m_nFitType = 0;
    QMap<QString, ControllerTypeInfo> m_mapControllerType;
    QString m_strName;
    QString m_strProgramName;
    int m_nControllerType = 250;
    quint8 m_uchMode = 0;
    quint8 m_uchMaxLoop = 0;
    quint8 m_uchMaxHandKeyPanel = 0;
    quint8 m_uchMaxMulDevPanel = 0;
    quint8 m_uchMaxDisplayPanel = 0;
    quint8 m_uchMaxNetNode = 0;
    quint8 m_uchMasterController = 0;
    int m_nMaxZone = 0;
    int m_nElementCodePrefix = 0;
    QString m_strProjectName;
    QString m_strProjectNote;
    QMap<QString, QString> m_mapStatusText;
    QMap<int, DeviceTypeInfo> m_mapDeviceType;
    QMap<int, DeviceTypeInfo> m_mapSlaveType;
    QHash<int, QPixmap> m_hashPixmap;
    QHash<int, QImage> m_hashImage;

private:
    CConfig();

    QString sysSetPath() const;
    void readSharedSettings(const QDomDocument &document);
    void readControllerTypes(const QDomElement &section);
    static void readTypeCatalogue(const QDomElement &catalogue, QMap<int, DeviceTypeInfo> *types);
    void readEventTexts(const QDomElement &section);
    static void fillControllerType(ControllerTypeInfo *info, const QMap<QString, QString> &attributes);

    QString m_strApplicationFolder;
};
