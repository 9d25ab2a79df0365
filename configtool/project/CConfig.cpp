/*
 * Gathers what is known of a project: controllers from the ControllerInfo table, and shared
 * settings, controller types, device types and event texts from SysSet.xml. reload fills it,
 * controllers first, because readControllerTypes matches the catalogue's models against the
 * controllers' descriptions. m_nControllerType picks the family section to read and is itself set
 * by a match. The save methods change both the file and the members, while lookups such as
 * statusText and deviceTypeName answer from the loaded maps and fall back to a general text.
 */
#include "CConfig.h"

#include "CSysSetFile.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDomDocument>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Pads but never cuts: "7" becomes "07", an empty text "00", and "123" stays as it is.
QString twoDigits(const QString &text)
{
    return text.rightJustified(2, QLatin1Char('0'));
}

} // namespace

CConfig *CConfig::instance()
{
    // Never destroyed: other singletons and views may still read it at exit.
    static CConfig *const config = new CConfig;
    return config;
}

CConfig::CConfig() = default;

CConfig::~CConfig() = default;

// An empty override means the folder of the running executable, which Qt can tell only once the
// application object exists.
QString CConfig::applicationFolder() const
{
    return m_strApplicationFolder.isEmpty() ? QCoreApplication::applicationDirPath()
                                            : m_strApplicationFolder;
}

void CConfig::setApplicationFolder(const QString &folder)
{
    m_strApplicationFolder = folder;
}

QString CConfig::sysSetPath() const
{
    return CSysSetFile::pathIn(m_strFolder);
}

// The order matters: sysSetPath is built from m_strFolder, and the controller types are matched
// against the controllers loaded just before.
QString CConfig::reload(const QString &folder)
{
    m_strFolder = folder;
    loadControllers();
    loadSysSet(false);
    return folder;
}

void CConfig::loadControllers()
{
    // Cleared before the query, so a failed read leaves no controllers rather than those of the
    // previous project. The query runs on the default database connection, which has to be open by
    // now.
    m_mapControllers.clear();
    QSqlQuery query;
    if (!query.exec(QStringLiteral("select * from ControllerInfo order by ControllerId"))) {
        qWarning().noquote() << "ControllerInfo cannot be read:" << query.lastError().text();
        return;
    }
    while (query.next()) {
        const QSqlRecord row = query.record();
        // Index 0 of the list is the name and index 1 the description; readControllerTypes relies
        // on these positions. A repeated ControllerId replaces the earlier row.
        m_mapControllers.insert(row.value(QStringLiteral("ControllerId")).toInt(),
                                {row.value(QStringLiteral("ControllerName")).toString(),
                                 row.value(QStringLiteral("Description")).toString()});
    }
}

void CConfig::loadSysSet(bool skipControllerTypes)
{
    QDomDocument document;
    // A file that cannot be loaded leaves the earlier settings and catalogues in place, since
    // nothing has been cleared yet.
    if (!CSysSetFile::load(sysSetPath(), &document))
        return;
    readSharedSettings(document);
    // Looked up with the family in force before this load. readControllerTypes may change
    // m_nControllerType, but the catalogues below still come from this same section.
    const QDomElement section = CSysSetFile::familySection(document, m_nControllerType);
    if (!skipControllerTypes)
        readControllerTypes(section);
    readTypeCatalogue(section.firstChildElement(QStringLiteral("DeviceType")), &m_mapDeviceType);
    readTypeCatalogue(section.firstChildElement(QStringLiteral("SlaveType")), &m_mapSlaveType);
    readEventTexts(section);
}

void CConfig::readSharedSettings(const QDomDocument &document)
{
    const QMap<QString, QString> shared = attributeMap(CSysSetFile::sharedSettings(document));
    m_strProjectName = shared.value(QStringLiteral("projectName"));
    m_strProjectNote = shared.value(QStringLiteral("projectNote"));
    m_uchMasterController = CSysSetFile::byte(shared, QStringLiteral("MasterController"));
    m_nMaxZone = CSysSetFile::number(shared, QStringLiteral("MaxZone"));
    m_uchMode = CSysSetFile::byte(shared, QStringLiteral("Mode"));
    // Holds only until readControllerTypes runs, which overwrites it with the model name of each
    // catalogue entry it passes.
    m_strName = shared.value(QStringLiteral("name"));
    m_uchMaxHandKeyPanel = CSysSetFile::byte(shared, QStringLiteral("maxHandKeyPanel"));
}

// Fills only the limits and type numbers taken from the attributes; name, model and type are left
// to the caller. Attribute names are case-sensitive, and their spelling is mixed: "FitType" but
// "maxLoop".
void CConfig::fillControllerType(ControllerTypeInfo *info,
                                 const QMap<QString, QString> &attributes)
{
    const auto number = [&attributes](const char *name) {
        return CSysSetFile::number(attributes, QLatin1String(name));
    };
    info->korSeriesType = number("KorSeriesControllerType");
    info->fitType = number("FitType");
    info->masterController = number("MasterController");
    info->deviceInLoop = number("deviceInLoop");
    info->maxHandKeyPanel = number("maxHandKeyPanel");
    info->handKeyInPanel = number("handKeyInPanel");
    info->maxMulDevPanel = number("maxMulDevPanel");
    info->mulDeviceInPanel = number("mulDeviceInPanel");
    info->maxDisplayPanel = number("maxDisplayPanel");
    info->displayInPanel = number("displayInPanel");
    info->netnodeInPanel = number("netnodeInPanel");
    info->maxNetNode = number("maxNetNode");
    info->maxLoop = number("maxLoop");
    info->spare = 1;
}

// Makes one record for each controller whose description equals a catalogue model, filed under the
// controller's name; two controllers of the same name share one entry, and the later match wins. A
// controller whose description matches no model gets no record here.
void CConfig::readControllerTypes(const QDomElement &section)
{
    m_mapControllerType.clear();
    m_strModelList.clear();
    const QDomElement controller = section.firstChildElement(QStringLiteral("Controller"));
    const QList<QDomElement> types =
        CSysSetFile::elementsBelow(controller, QStringLiteral("ControllerType"));
    int matches = 0;
    for (const QDomElement &element : types) {
        const QMap<QString, QString> attributes = attributeMap(element);
        const QString model = attributes.value(QStringLiteral("name"));
        // Set for every entry, matched or not, so after the loop m_strProgramName and m_strName
        // belong to the last type in the catalogue.
        m_strProgramName = attributes.value(QStringLiteral("ProgramName"));
        m_strModelList << model;
        m_strName = model;
        for (auto it = m_mapControllers.cbegin(); it != m_mapControllers.cend(); ++it) {
            if (it.value().value(1) != model)
                continue;
            ControllerTypeInfo info;
            info.name = it.value().value(0);
            info.model = model;
            info.type = CSysSetFile::number(attributes, QStringLiteral("type"));
            fillControllerType(&info, attributes);
            // These three members describe a single controller: with several matches the last one
            // stays, and with none they keep their earlier values.
            m_nFitType = info.fitType;
            m_uchMaxLoop = quint8(info.maxLoop & 0xFF);
            m_nControllerType = info.type;
            m_mapControllerType.insert(info.name, info);
            ++matches;
        }
    }
    // One line per load: a line per pair of type and controller floods the
    // log with a large project.
    qDebug().noquote() << QStringLiteral("controller types: %1 types, %2 controllers, %3 matched")
                              .arg(types.size())
                              .arg(m_mapControllers.size())
                              .arg(matches);
}

// Serves both the device and the slave catalogue. The target map is emptied first, so types of a
// previous project do not linger.
void CConfig::readTypeCatalogue(const QDomElement &catalogue, QMap<int, DeviceTypeInfo> *types)
{
    types->clear();
    for (const QDomElement &element : CSysSetFile::elementsBelow(catalogue, QStringLiteral("Type"))) {
        DeviceTypeInfo type;
        type.read(attributeMap(element));
        const QDomElement properties = element.firstChildElement(QStringLiteral("DevProperty"));
        for (const QDomElement &propertyElement :
             CSysSetFile::elementsBelow(properties, QStringLiteral("Property"))) {
            const QMap<QString, QString> attributes = attributeMap(propertyElement);
            DevPropertyInfo property;
            property.id = CSysSetFile::byte(attributes, QStringLiteral("id"));
            property.type = CSysSetFile::byte(attributes, QStringLiteral("type"));
            property.value = CSysSetFile::byte(attributes, QStringLiteral("value"));
            property.name = attributes.value(QStringLiteral("name"));
            type.addProperty(property);
        }
        // Inserted after its properties are added, because the map stores a copy. A repeated id
        // replaces the earlier type.
        types->insert(type.id, type);
    }
}

// Builds two kinds of key for statusText. An event type with id 5 is stored under "F5", and its
// value 3 under "00503": a "0", then type and value padded to two digits. The "F" key takes the id
// as written in the file, so an id "05" would not be found under "F5".
void CConfig::readEventTexts(const QDomElement &section)
{
    m_mapStatusText.clear();
    const QDomElement catalogue = section.firstChildElement(QStringLiteral("EventType"));
    for (const QDomElement &element : CSysSetFile::elementsBelow(catalogue, QStringLiteral("Type"))) {
        const QMap<QString, QString> attributes = attributeMap(element);
        const QString id = attributes.value(QStringLiteral("id"));
        m_mapStatusText.insert(QLatin1Char('F') + id, attributes.value(QStringLiteral("name")));
        const QDomElement values = element.firstChildElement(QStringLiteral("EventValue"));
        for (const QDomElement &valueElement :
             CSysSetFile::elementsBelow(values, QStringLiteral("Property"))) {
            const QMap<QString, QString> value = attributeMap(valueElement);
            m_mapStatusText.insert(QLatin1Char('0') + twoDigits(id)
                                       + twoDigits(value.value(QStringLiteral("Value"))),
                                   value.value(QStringLiteral("name")));
        }
    }
}

// Adds the record of one controller without a full reload. An existing record ends it at once,
// even the default one made by controllerTypeEntry, so call this before the first query for a new
// controller.
void CConfig::loadControllerTypes(const QString &modelName, const QString &controllerName)
{
    if (m_mapControllerType.contains(controllerName))
        return;
    m_mapControllerType.remove(modelName);
    QDomDocument document;
    if (!CSysSetFile::load(sysSetPath(), &document))
        return;
    const QDomElement controller = CSysSetFile::familySection(document, m_nControllerType)
                                       .firstChildElement(QStringLiteral("Controller"));
    for (const QDomElement &element :
         CSysSetFile::elementsBelow(controller, QStringLiteral("ControllerType"))) {
        const QMap<QString, QString> attributes = attributeMap(element);
        if (attributes.value(QStringLiteral("name")) != modelName)
            continue;
        ControllerTypeInfo info;
        info.name = controllerName;
        // Taken from the current family, not from the entry's "type" attribute as in
        // readControllerTypes; m_nFitType and m_uchMaxLoop are not touched either.
        info.type = m_nControllerType;
        fillControllerType(&info, attributes);
        m_mapControllerType.insert(controllerName, info);
    }
}

// The reference points into m_mapControllerType, which readControllerTypes clears, so do not keep
// it across a reload. The default record is filed under the controller's name but carries the
// fixed text below as its own name.
ControllerTypeInfo &CConfig::controllerTypeEntry(const QString &controllerName)
{
    auto it = m_mapControllerType.find(controllerName);
    if (it == m_mapControllerType.end()) {
        ControllerTypeInfo info;
        info.name = tr("JB-QB-ZYNR2400火灾报警控制器");
        it = m_mapControllerType.insert(controllerName, info);
    }
    return it.value();
}

int CConfig::controllerTypeInfo(const QString &controllerName)
{
    return controllerTypeEntry(controllerName).korSeriesType;
}

void CConfig::setName(const QString &name)
{
    m_strName = name;
}

// The members change before the file is written, so they keep the new texts even when this returns
// false.
bool CConfig::writeProjectInfo(const QString &projectName, const QString &projectNote,
                               const QString &folder)
{
    m_strProjectName = projectName;
    m_strProjectNote = projectNote;
    return saveProjectInfo(folder);
}

bool CConfig::saveProjectInfo(const QString &folder)
{
    return CSysSetFile::setSharedAttributes(CSysSetFile::pathIn(folder),
                                            {{QStringLiteral("projectName"), m_strProjectName},
                                             {QStringLiteral("projectNote"), m_strProjectNote}},
                                            CSysSetFile::FirstSysSettings);
}

// The file comes first: if it cannot be written, the member still agrees with what is stored.
// saveMaxZone and saveConnectionMode keep the same order.
bool CConfig::saveMasterController(const QString &value)
{
    if (!CSysSetFile::setSharedAttribute(sysSetPath(), QStringLiteral("MasterController"), value,
                                         CSysSetFile::EverySysSettings))
        return false;
    // Text that is no number gives 0 here, and only the low byte is kept.
    m_uchMasterController = quint8(value.toInt() & 0xFF);
    return true;
}

bool CConfig::saveMaxZone(int maxZone)
{
    if (!CSysSetFile::setSharedAttribute(sysSetPath(), QStringLiteral("MaxZone"),
                                         QString::number(maxZone), CSysSetFile::EverySysSettings))
        return false;
    m_nMaxZone = maxZone;
    return true;
}

bool CConfig::saveConnectionMode(quint8 mode, const QString &folder)
{
    if (!CSysSetFile::setSharedAttribute(CSysSetFile::pathIn(folder), QStringLiteral("Mode"),
                                         QString::number(mode), CSysSetFile::FirstSysSettings))
        return false;
    // Takes effect for the running program even when the folder given is not the one last loaded.
    m_uchMode = mode;
    return true;
}

// Goes from the exact text to the general one. Type 5 with value 3 tries "00503", then "F5", then
// the generic word; value 255 asks for the type's own text straight away.
QString CConfig::statusText(int eventType, quint8 value) const
{
    const QString typeKey = QLatin1Char('F') + QString::number(eventType);
    const QString key = value == 255 ? typeKey
                                     : QLatin1Char('0') + twoDigits(QString::number(eventType))
                                           + twoDigits(QString::number(value));
    if (m_mapStatusText.contains(key))
        return m_mapStatusText.value(key);
    if (m_mapStatusText.contains(typeKey))
        return m_mapStatusText.value(typeKey);
    return tr("状态");
}

QMap<QString, QString> CConfig::attributeMap(const QDomElement &element)
{
    return CSysSetFile::attributeMap(element);
}

QString CConfig::recordKindText(int kind)
{
    switch (kind) {
    case 1: return tr("Keyboard");
    case 2: return tr("Link");
    case 3: return tr("Device");
    case 4: return tr("Operate");
    case 5: return tr("Silence");
    case 6: return tr("Event");
    default: return tr("Undefined");
    }
}

// Only the low byte of the code names the type, so 268 is looked up as 12. deviceEventType and
// isGasDeviceType mask in the same way, and an unknown type gives them 0 and false.
QString CConfig::deviceTypeName(int code) const
{
    const auto it = m_mapDeviceType.constFind(code & 0xFF);
    return it == m_mapDeviceType.cend() ? tr("未定义") : it->name;
}

quint8 CConfig::deviceEventType(int code) const
{
    const auto it = m_mapDeviceType.constFind(code & 0xFF);
    return it == m_mapDeviceType.cend() ? 0 : it->eventType;
}

bool CConfig::isGasDeviceType(int code) const
{
    const auto it = m_mapDeviceType.constFind(code & 0xFF);
    return it != m_mapDeviceType.cend() && it->isGas;
}

// Decided by fixed numbers, not by the catalogue, so it works before any project is loaded; 268
// counts as 12 and gives true.
bool CConfig::isActionDeviceType(int code)
{
    const int type = code & 0xFF;
    return type == 12 || type == 13 || type == 28;
}

// Matches the marker anywhere in the name; the Latin one only in capitals.
bool CConfig::isUndefinedName(const DeviceTypeInfo &type)
{
    return type.name.contains(QLatin1String("UNDEFINE"))
        || type.name.contains(QStringLiteral("未定义"));
}

// Uses the whole code, without the mask of the lookups above. A known type names its picture, an
// unknown code 7 tries 7.png, and an empty name or missing file ends at 00.png, whose existence is
// not checked.
QString CConfig::deviceIconPath(int code) const
{
    const QString folder = applicationFolder() + QStringLiteral("/devico/");
    const auto it = m_mapDeviceType.constFind(code);
    const QString base = it == m_mapDeviceType.cend() ? QString::number(code) : it->picture;
    const QString candidate = folder + base + QStringLiteral(".png");
    if (!base.isEmpty() && QFileInfo(candidate).isFile())
        return candidate;
    return folder + QStringLiteral("00.png");
}

// The file is read on the first request for a code and the result kept, a null image included.
// Load the catalogue before the first request, since the picture chosen then stays.
QImage CConfig::deviceImage(int code)
{
    auto it = m_hashImage.find(code);
    if (it == m_hashImage.end())
        it = m_hashImage.insert(code, QImage(deviceIconPath(code)));
    return it.value();
}

// Cached like deviceImage but separately: a QPixmap needs the GUI application and belongs to its
// thread, while a QImage does not.
QPixmap CConfig::devicePixmap(int code)
{
    auto it = m_hashPixmap.find(code);
    if (it == m_hashPixmap.end())
        it = m_hashPixmap.insert(code, QPixmap(deviceIconPath(code)));
    return it.value();
}
