#include "DeviceTypeInfo.h"

#include "CSysSetFile.h"

#include <QCoreApplication>

DeviceTypeInfo::DeviceTypeInfo(int typeId, const QString &typeName, const QString &typePicture,
                               bool editable)
    : canEdit(editable), id(typeId), name(typeName), picture(typePicture)
{
}

void DeviceTypeInfo::read(const QMap<QString, QString> &attributes)
{
    id = CSysSetFile::number(attributes, QStringLiteral("id"));
    name = shownName(attributes.value(QStringLiteral("name")));
    picture = attributes.value(QStringLiteral("picture"));
    canEdit = CSysSetFile::flag(attributes, QStringLiteral("canEdit"));
    isSounder = CSysSetFile::flag(attributes, QStringLiteral("isSounder"));
    isManual = CSysSetFile::flag(attributes, QStringLiteral("isManual"));
    isGas = CSysSetFile::flag(attributes, QStringLiteral("isGas"));
    isPASProperty = CSysSetFile::flag(attributes, QStringLiteral("isPASProperty"));
    isWalkTestProperty = CSysSetFile::flag(attributes, QStringLiteral("isWalkTestProperty"));
    isSilenceProperty = CSysSetFile::flag(attributes, QStringLiteral("isSilenceProperty"));
    autoSilenceProperty = CSysSetFile::flag(attributes, QStringLiteral("AutoSilencetProperty"));
    canStart = CSysSetFile::flag(attributes, QStringLiteral("canStart"));
    eventType = CSysSetFile::byte(attributes, QStringLiteral("EventType"));

    // Each code is written followed by a comma; the last character is that comma.
    const QString codes = attributes.value(QStringLiteral("DevProperty"));
    devProperties.clear();
    if (!codes.isEmpty())
        devProperties = codes.left(codes.size() - 1).split(QLatin1Char(','));
}

// The catalogue marks its undefined type with an English word: the tool
// names it in its own language, and the name still marks the type undefined.
QString DeviceTypeInfo::shownName(const QString &stored)
{
    if (stored.trimmed().compare(QLatin1String("UNDEFINED"), Qt::CaseInsensitive) == 0
        || stored.trimmed().compare(QLatin1String("UNDEFINE"), Qt::CaseInsensitive) == 0)
        return QCoreApplication::translate("DeviceTypeInfo", "未定义");
    return stored;
}

void DeviceTypeInfo::addProperty(const DevPropertyInfo &property)
{
    properties.insert(property.name, property);
}
