/*
 * Reads and writes the small marker files that identify a project and remember the last one.
 * Reading goes through readHead(), which looks at no more than the first 200 bytes, and writing
 * goes through writeWhole().
 */
#include "CProjectFile.h"

#include "QProject.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

constexpr int HeadBytes = 200;

bool writeWhole(const QString &path, const QByteArray &bytes)
{
    // QSaveFile replaces the target only in commit(), so a failed or short write leaves the
    // previous file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        qWarning().noquote() << "cannot write" << path << file.errorString();
        return false;
    }
    return true;
}

} // namespace

QString CProjectFile::readHead(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QByteArray head = file.read(HeadBytes);
    const int end = head.indexOf('\0');
    if (end >= 0)
        head.truncate(end);
    return QString::fromUtf8(head);
}

bool CProjectFile::isProjectFile(const QString &path, int projectType)
{
    if (!path.endsWith(QLatin1String(".prj")))
        return false;
    // The tag is found only if it lies completely within the head that readHead() returns.
    const QString tag = projectType == 240 ? QStringLiteral(",NZynOrvxCfg") : QStringLiteral(",NZynVexCfg");
    return readHead(path).contains(tag);
}

QString CProjectFile::lastProjectFile(const QString &applicationFolder)
{
    // Trimming drops a line end, which would otherwise become part of the path.
    const QString text = readHead(applicationFolder + QStringLiteral("/lastProject.prj")).trimmed();
    if (text.isEmpty())
        return QString();
    if (QDir::isAbsolutePath(text)) {
        // cleanPath() removes a trailing slash, which would make fileName() empty: "/data/Demo/"
        // becomes "/data/Demo" and gives "/data/Demo/Demo.prj".
        const QString folder = QDir::cleanPath(text);
        return folder + QLatin1Char('/') + QFileInfo(folder).fileName() + QStringLiteral(".prj");
    }
    // A bare name that reached outside Projects (a separator, "." or "..")
    // names no project of this folder.
    if (!QProject::isProjectName(text))
        return QString();
    return applicationFolder + QStringLiteral("/Projects/") + text + QLatin1Char('/') + text + QStringLiteral(".prj");
}

bool CProjectFile::writeLastProject(const QString &applicationFolder, const QString &name)
{
    return writeWhole(applicationFolder + QStringLiteral("/lastProject.prj"), name.toLocal8Bit());
}

bool CProjectFile::writeMarker(const QString &folder, const QString &name, int projectType)
{
    return writeWhole(folder + QLatin1Char('/') + name + QStringLiteral(".prj"),
                      QProject::markerLine(name, projectType).toLatin1());
}
