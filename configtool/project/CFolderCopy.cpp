/*
 * Copies files between folders and compares folder paths. replaceFiles swaps the target's files
 * for the source's by staging copies under a prefix in the target, removing the old files and
 * renaming the copies into place. copyFiles adds or overwrites without removing others, and
 * copyDirectory also goes into subfolders.
 */
#include "CFolderCopy.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kTemporaryPrefix = QStringLiteral(".publishing-");

// Hidden files must be listed, because staged names begin with a dot and replaceFiles has to
// recognise them in the target.
QDir::Filters fileFilter()
{
    return QDir::Files | QDir::Hidden | QDir::NoSymLinks;
}

} // namespace

QStringList CFolderCopy::fileNames(const QString &folder)
{
    return QDir(folder).entryList(fileFilter(), QDir::Name);
}

// A folder that does not exist has no canonical path, so the cleaned absolute path stands in for
// it, with symbolic links unresolved.
QString CFolderCopy::canonical(const QString &folder)
{
    const QString resolved = QFileInfo(folder).canonicalFilePath();
    return resolved.isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) : resolved;
}

bool CFolderCopy::isSameFolder(const QString &first, const QString &second)
{
    return canonical(first) == canonical(second);
}

bool CFolderCopy::isInside(const QString &folder, const QString &ancestor)
{
    const QString inner = canonical(folder);
    const QString outer = canonical(ancestor);
    // The slash keeps "/a/bc" from counting as inside "/a/b"; the root already ends in one.
    return inner == outer || inner.startsWith(outer.endsWith(QLatin1Char('/')) ? outer : outer + QLatin1Char('/'));
}

bool CFolderCopy::copyOver(const QString &from, const QString &to)
{
    // QFile::copy refuses an existing destination, hence the removal first.
    if (QFileInfo::exists(to) && !QFile::remove(to))
        return false;
    return QFile::copy(from, to);
}

bool CFolderCopy::replaceFiles(const QString &source, const QString &target, QString *error)
{
    const QStringList incoming = fileNames(source);
    QStringList staged;
    const auto dropStaged = [&staged, &target] {
        for (const QString &name : qAsConst(staged))
            QFile::remove(target + QLatin1Char('/') + kTemporaryPrefix + name);
    };
    for (const QString &name : incoming) {
        if (!copyOver(source + QLatin1Char('/') + name, target + QLatin1Char('/') + kTemporaryPrefix + name)) {
            *error = QStringLiteral("cannot copy %1 to %2").arg(name, target);
            dropStaged();
            return false;
        }
        staged << name;
    }
    // Old files go only once the whole source is staged, so a failed copy leaves them in place. A
    // prefixed leftover that this run did not stage is removed too.
    for (const QString &name : fileNames(target)) {
        if (name.startsWith(kTemporaryPrefix) && staged.contains(name.mid(kTemporaryPrefix.size())))
            continue;
        if (!QFile::remove(target + QLatin1Char('/') + name)) {
            *error = QStringLiteral("cannot remove %1 from %2").arg(name, target);
            dropStaged();
            return false;
        }
    }
    // QFile::rename does not overwrite, so the old names have to be gone by now.
    for (const QString &name : incoming) {
        if (!QFile::rename(target + QLatin1Char('/') + kTemporaryPrefix + name, target + QLatin1Char('/') + name)) {
            *error = QStringLiteral("cannot put %1 in place in %2").arg(name, target);
            return false;
        }
    }
    return true;
}

bool CFolderCopy::copyFiles(const QString &source, const QString &target, QString *error)
{
    for (const QString &name : fileNames(source)) {
        if (!copyOver(source + QLatin1Char('/') + name, target + QLatin1Char('/') + name)) {
            *error = QStringLiteral("cannot copy %1 to %2").arg(name, target);
            return false;
        }
    }
    return true;
}

// Without replace, a file that already exists in the target makes QFile::copy fail and ends the
// whole copy; files copied before that remain.
bool CFolderCopy::copyDirectory(const QString &source, const QString &target, bool replace)
{
    const QDir targetDir(target);
    if (!targetDir.exists() && !targetDir.mkpath(targetDir.absolutePath()))
        return false;
    const QFileInfoList entries =
        QDir(source).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        const QString to = target + QLatin1Char('/') + entry.fileName();
        if (entry.isDir()) {
            if (!copyDirectory(entry.filePath(), to, replace))
                return false;
            continue;
        }
        if (replace && QFileInfo::exists(to) && !QFile::remove(to))
            return false;
        if (!QFile::copy(entry.filePath(), to))
            return false;
    }
    return true;
}
