/*
 * Holds the designer's process-wide state: the project folder and kind, the SysSet.xml tables and
 * the device icons. The constructor takes the folder from lastProject.prj, and openProject
 * switches it and detects the kind, which decides how symbol files are named. loadSysSet reads
 * from whatever folder is current, so it must run after the folder is set. Lookups turn a
 * controller type into a family name, which is the section name in those tables.
 */
#include "CGlobal.h"

#include "DesignerLog.h"
#include "XmlLoadConfig.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>

namespace {

const int kLastProjectBytes = 600;
const int kPrjProbeBytes = 200;

// Keeps the text before the first NUL, so padding or binary data after it is not read as content.
QByteArray upToNul(const QByteArray &bytes)
{
    const int nul = bytes.indexOf('\0');
    return nul < 0 ? bytes : bytes.left(nul);
}

} // namespace

// The tree icons are compiled into this static library; a program or test
// linking it finds them only once they are registered.
static void registerLayoutResources()
{
    Q_INIT_RESOURCE(layout);
}

CGlobal *CGlobal::instance()
{
    // Built on the first call and never deleted. That call needs the application object to exist
    // already, as the folder comes from applicationDirPath().
    static CGlobal *global = new CGlobal(QCoreApplication::applicationDirPath());
    return global;
}

CGlobal::CGlobal(const QString &applicationDir)
    : m_strApplicationDir(applicationDir)
{
    registerLayoutResources();
    readLastProject();
    qCDebug(lcDesigner) << m_strProjectDir;
    QDir().mkpath(m_strProjectDir);
}

void CGlobal::readLastProject()
{
    // A missing or unreadable file reads as empty text, which names the
    // default folder: an empty folder would resolve the project's files at
    // the filesystem root.
    QFile file(m_strApplicationDir + QStringLiteral("/lastProject.prj"));
    const QByteArray content = file.open(QIODevice::ReadOnly) ? file.read(kLastProjectBytes) : QByteArray();
    m_strProjectDir = projectDirFromLastProject(content, m_strApplicationDir);
}

// Empty text gives Project/Server under the application folder, "Demo" gives Projects/Demo there,
// and an absolute path is used as it is, only cleaned.
QString CGlobal::projectDirFromLastProject(const QByteArray &content, const QString &applicationDir)
{
    // A trailing line break or blank would otherwise become part of the folder name.
    const QString text = QString::fromUtf8(upToNul(content)).trimmed();
    if (text.isEmpty())
        return applicationDir + QStringLiteral("/Project/Server");
    if (QDir::isAbsolutePath(text))
        return QDir::cleanPath(text);
    return applicationDir + QStringLiteral("/Projects/") + text;
}

void CGlobal::loadSysSet()
{
    const QString path = m_strProjectDir + QStringLiteral("/SysSet.xml");
    // Without the file, the tables keep what they held before.
    if (!QFile::exists(path))
        return;
    XmlLoadConfig config(path);
    m_nMaxZone = config.readSysSettings(QStringLiteral("ShareSetting")).value(QStringLiteral("MaxZone")).toInt();
    m_hashDevicePicture = config.deviceTypePictures();
    m_hashDeviceTypeName = config.deviceTypeNames();
}

// The names returned must match the section tags of SysSet.xml, since they are the keys into both
// tables. Types not listed share the "Controller" section.
QString CGlobal::familyName(int controllerType)
{
    switch (controllerType) {
    case 31: case 32: case 230: case 231: case 232: case 233: case 251: case 252: case 253:
        return QStringLiteral("NController");
    case 200:
        return QStringLiteral("ElecController");
    case 234:
        return QStringLiteral("KsController");
    case 240:
        return QStringLiteral("OrvxFireController");
    case 250:
        return QStringLiteral("VexFireController");
    default:
        return QStringLiteral("Controller");
    }
}

QHash<int, QString> CGlobal::deviceTypeNames(int controllerType) const
{
    return m_hashDeviceTypeName.value(familyName(controllerType));
}

int CGlobal::deviceImageId(int deviceTypeId, int controllerType) const
{
    return m_hashDevicePicture.picture(familyName(controllerType), deviceTypeId);
}

QIcon CGlobal::cachedDeviceImageId(int deviceTypeId, int controllerType) const
{
    const int imageId = deviceImageId(deviceTypeId, controllerType);
    // Number 0 holds the fallback symbol, so an unknown type or a number without a file still
    // shows an icon once the icons are loaded.
    return m_icos.contains(imageId) ? m_icos.value(imageId) : m_icos.value(0);
}

void CGlobal::loadDeviceIcons()
{
    const QDir folder(m_strApplicationDir + QStringLiteral("/devico"));
    const QFileInfoList files = folder.entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo &file : files) {
        // The base name is the symbol number: "12.svg" is stored under 12, while "0012.svg" is
        // skipped as too long.
        if (file.suffix().toLower() != QLatin1String("svg") || file.completeBaseName().size() > 3)
            continue;
        m_icos.insert(file.completeBaseName().toInt(), QIcon(file.absoluteFilePath()));
    }
    // Inserted last so that it replaces anything stored under 0, such as a file whose name is not
    // a number.
    m_icos.insert(0, QIcon(fallbackSymbolPath()));
}

int CGlobal::checkPrj(const QString &path)
{
    if (!path.endsWith(QLatin1String(".prj")))
        return 3;
    QByteArray bytes;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        bytes = file.read(kPrjProbeBytes);
    const QString content = QString::fromLatin1(upToNul(bytes));
    qCDebug(lcDesigner) << "checkPrj" << path << " content:" << content;

    // The leading comma keeps the entries apart: ",ZynCfg_V" does not occur inside ",NZynCfg_V".
    // The position in the list plus one is the kind, and a file with none of them counts as 3.
    static const char *const identifiers[] = {",ZynCfg_V", ",NZynCfg_V", ",NZynOrvxCfg_V", ",NZynVexCfg_V"};
    int kind = 3;
    for (int index = 0; index < 4; ++index) {
        if (content.contains(QLatin1String(identifiers[index]))) {
            kind = index + 1;
            m_nToolKind = kind;
            break;
        }
    }
    // Loaded after the kind is detected because the fallback symbol's path depends on m_nToolKind.
    loadDeviceIcons();
    return kind;
}

void CGlobal::openProject(const QFileInfo &projectFile)
{
    m_strProjectDir = projectFile.absolutePath();
    m_strProjectFile = projectFile.fileName();
    m_nProjectKind = checkPrj(m_strProjectDir + QLatin1Char('/') + m_strProjectFile);
}

bool CGlobal::removeLastProject()
{
    // At least one project stays in the list.
    if (m_listProjects.size() < 2)
        return false;
    m_listProjects.removeLast();
    return true;
}

QString CGlobal::pictureFile(const QString &picPath) const
{
    return pictureFileIn(m_strProjectDir, picPath);
}

QString CGlobal::pictureFileIn(const QString &projectDir, const QString &picPath)
{
    if (picPath.isEmpty() || projectDir.isEmpty())
        return QString();
    // The layout file comes from outside: a path such as "../../x" must not
    // make the designer show or copy a file beyond the project.
    QString folder = QDir::cleanPath(projectDir);
    // The closing slash makes the prefix test stop at a folder boundary. For project /p/Demo, the
    // path "../Demo2/x.png" cleans to /p/Demo2/x.png, which starts with "/p/Demo" but not with
    // "/p/Demo/", so it is refused with an empty string.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const QString file = QDir::cleanPath(folder + picPath);
    return file.startsWith(folder) ? file : QString();
}

QString CGlobal::symbolPath(int imageId) const
{
    // Zero-padded to the width of the file names: symbol 5 is 005.svg for kind 4 and 05.svg
    // otherwise. Longer numbers are not cut.
    const int digits = m_nToolKind == 4 ? 3 : 2;
    return m_strApplicationDir + QStringLiteral("/devico/%1.svg").arg(imageId, digits, 10, QLatin1Char('0'));
}

QString CGlobal::fallbackSymbolPath() const
{
    return m_strApplicationDir + (m_nToolKind == 4 ? QStringLiteral("/devico/005.svg") : QStringLiteral("/devico/00.svg"));
}

// The set answers quickly whether a loop is known, while the list keeps the order of first
// appearance. Both must change together, as clearLoops does, or a loop could be missed or listed
// twice.
void CGlobal::noteLoop(const QString &loop)
{
    if (m_setLoops.contains(loop))
        return;
    m_setLoops.insert(loop);
    m_strListLoops.append(loop);
}

void CGlobal::clearLoops()
{
    m_setLoops.clear();
    m_strListLoops.clear();
}
