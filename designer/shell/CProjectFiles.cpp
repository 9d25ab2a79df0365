/*
 * Copies a project's files for publishing, exporting and merging, and reports failures as
 * translated text or as a list of names. Publishing swaps the plain files of a target folder.
 * Exporting copies, renames the project file and then patches the layout, in that order, because
 * each step works on what the one before left in the target. Merging goes file by file and looks
 * for a target name that overwrites nothing. The methods are static and share no state between
 * calls.
 */
#include "CProjectFiles.h"

#include "CFolderCopy.h"
#include "CGuardedXml.h"

#include <QDebug>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>

QStringList CProjectFiles::publishTargets()
{
    return {QStringLiteral("Server"), QStringLiteral("Client")};
}

QString CProjectFiles::publishedFolder(const QString &applicationDir, const QString &target)
{
    return applicationDir + QStringLiteral("/Project/") + target;
}

QString CProjectFiles::publishInto(const QString &projectDir, const QString &publishedDir)
{
    // The published folder opened as the project: emptying it would remove
    // the very files about to be copied.
    if (CFolderCopy::isSameFolder(projectDir, publishedDir))
        return QString();
    // A fresh application folder has no "Project" folder yet.
    if (!QFileInfo(publishedDir).isDir() && !QDir().mkpath(publishedDir))
        return tr("无法创建%1").arg(publishedDir);
    QString error;
    // Success is judged by the error text alone, so replaceFiles has to leave it empty when it
    // succeeds.
    CFolderCopy::replaceFiles(projectDir, publishedDir, &error);
    return error;
}

bool CProjectFiles::isInsideProject(const QString &folder, const QString &projectDir)
{
    return CFolderCopy::isInside(folder, projectDir);
}

QString CProjectFiles::exportInto(const QString &projectDir, const QString &projectFile, const QString &targetDir,
                                  const QString &newFile)
{
    if (isInsideProject(targetDir, projectDir))
        return tr("%1在工程文件夹内").arg(targetDir);
    if (!QDir().mkpath(targetDir))
        return tr("无法创建%1").arg(targetDir);
    QString error;
    if (!CFolderCopy::copyFiles(projectDir, targetDir, &error))
        return error;
    // With an unchanged name the copy is already complete, and its layout keeps the project name
    // it had.
    if (newFile == projectFile)
        return QString();
    const QString copied = targetDir + QLatin1Char('/') + projectFile;
    const QString renamed = targetDir + QLatin1Char('/') + newFile;
    // QFile::rename does not overwrite, so a file of the new name, such as one left by an earlier
    // export, has to go first.
    if (QFileInfo::exists(renamed) && !QFile::remove(renamed))
        return tr("无法替换%1").arg(renamed);
    if (!QFile::rename(copied, renamed))
        return tr("无法将%1改名为%2").arg(copied, renamed);
    // Cuts the four characters of ".prj": "Hall.prj" names the layout "Hall". newFile must
    // therefore carry that ending.
    return renameLayoutProject(targetDir + QStringLiteral("/config.xml"), newFile.left(newFile.size() - 4));
}

QString CProjectFiles::renameLayoutProject(const QString &layoutFile, const QString &name)
{
    QDomDocument document;
    const CGuardedXml::Result loaded = CGuardedXml::load(layoutFile, &document, CXmlLimits::layout());
    // A layout that cannot be loaded is logged and still returns empty, so exportInto counts the
    // export as done.
    if (!loaded.ok) {
        qWarning().noquote() << "layout of the copy left unchanged:" << loaded.describe(layoutFile);
        return QString();
    }
    // With no "project" element, item(0) gives a null node and toElement a null element, which the
    // next test catches.
    QDomElement project = document.documentElement().elementsByTagName(QStringLiteral("project")).item(0).toElement();
    if (project.isNull()) {
        qWarning().noquote() << "layout of the copy names no project:" << layoutFile;
        return QString();
    }
    project.setAttribute(QStringLiteral("name"), name);
    const CGuardedXml::Result saved = CGuardedXml::save(document, layoutFile, 4);
    if (saved.ok)
        return QString();
    qWarning().noquote() << "layout of the copy not renamed:" << saved.describe(layoutFile);
    return tr("无法写入%1").arg(layoutFile);
}

namespace {

bool sameContent(const QString &first, const QString &second)
{
    QFile a(first);
    QFile b(second);
    // Different sizes settle the answer without reading. Equal sizes also let the loop below test
    // the end of one file for both.
    if (a.size() != b.size() || !a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly))
        return false;
    // Reads 65536 bytes at a time, so large pictures are not held in memory whole.
    const qint64 chunk = 1 << 16;
    while (!a.atEnd()) {
        if (a.read(chunk) != b.read(chunk))
            return false;
    }
    return true;
}

} // namespace

QString CProjectFiles::placeBeside(const QString &folder, const QString &name, const QString &source, bool *present)
{
    const QFileInfo info(name);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QString candidate = name;
    for (int number = 1;; ++number) {
        const QString path = folder + QLatin1Char('/') + candidate;
        *present = QFileInfo::exists(path);
        if (!*present || sameContent(source, path))
            return candidate;
        // The number goes before the last suffix: when "floor.v2.png" is taken by other content,
        // the next tries are "floor.v2-1.png" and "floor.v2-2.png".
        candidate = QStringLiteral("%1-%2%3").arg(info.completeBaseName()).arg(number).arg(suffix);
    }
}

CProjectFiles::MergedFiles CProjectFiles::copyMergedFiles(const QString &mergedDir, const QString &projectDir)
{
    MergedFiles result;
    if (CFolderCopy::isSameFolder(mergedDir, projectDir))
        return result;
    for (const QString &name : CFolderCopy::fileNames(mergedDir)) {
        const QString ending = name.right(3);
        if (ending == QLatin1String("xml") || ending == QLatin1String("prj"))
            continue;
        // The other project's database belongs to its controllers: a copy
        // here would only be shipped with this project's next publish.
        if (QFileInfo(name).suffix().compare(QLatin1String("db"), Qt::CaseInsensitive) == 0)
            continue;
        const QString source = mergedDir + QLatin1Char('/') + name;
        // The same picture may be there under its name or under the name an
        // earlier merge of it gave it.
        bool present = false;
        const QString targetName = placeBeside(projectDir, name, source, &present);
        // A file already there with the same content is not copied again but still reaches the
        // rename check below.
        if (!present && !QFile::copy(source, projectDir + QLatin1Char('/') + targetName)) {
            result.failed.append(name);
            continue;
        }
        // Recorded for reused files too: a second merge finds "plan-1.png" again and must still
        // map "plan.png" to it.
        if (targetName != name)
            result.renamed.insert(name, targetName);
    }
    return result;
}
