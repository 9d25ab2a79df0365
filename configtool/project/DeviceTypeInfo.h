#pragma once

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

// One property of a device or slave type.
struct DevPropertyInfo
{
    quint8 id = 0;
    quint8 type = 0;
    quint8 value = 0;
    QString name;
};

// One device or slave type of the catalogue.
struct DeviceTypeInfo
{
    DeviceTypeInfo() = default;
    DeviceTypeInfo(int typeId, const QString &typeName, const QString &typePicture,
                   bool editable);

    // Fills every field but the properties from the attributes of a Type element.
    void read(const QMap<QString, QString> &attributes);
    void addProperty(const DevPropertyInfo &property);
    // The name the tool shows for a stored name.
    static QString shownName(const QString &stored);

    bool canEdit = false;
    bool isSounder = false;
    bool isManual = false;
    bool isGas = false;
    bool isPASProperty = false;
    bool isWalkTestProperty = false;
    bool isSilenceProperty = false;
    bool autoSilenceProperty = false;
    bool canStart = false;
    int id = 0;
    QString name;
    QString picture;
    QStringList devProperties;
    quint8 eventType = 0;
    QHash<QString, DevPropertyInfo> properties;
};
