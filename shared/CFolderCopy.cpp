/*
 * Copies project folders in three ways that differ in what a failure leaves behind. replaceFiles
 * stages the new files under one prefix, moves the old ones to another, then renames the new ones
 * into place, and its lists of finished names let it undo a step that stopped halfway. copyFiles
 * and copyDirectory write straight to the final names and stop at the first failure, leaving what
 * they have copied so far.
 */
#include "CFolderCopy.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kTemporaryPrefix = QStringLiteral(".publishing-");
const QString kSetAsidePrefix = QStringLiteral(".replaced-");

QDir::Filters fileFilter()
{
    return QDir::Files | QDir::Hidden | QDir::NoSymLinks;
}

} // namespace

QStringList CFolderCopy::fileNames(const QString &folder)
{
    return QDir(folder).entryList(fileFilter(), QDir::Name);
}

QString CFolderCopy::canonical(const QString &folder)
{
    const QString resolved = QFileInfo(folder).canonicalFilePath();
    // canonicalFilePath() is empty for a path that does not exist, hence the fallback.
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
    // QFile::copy refuses an existing destination, so the old file has to go first.
    if (QFileInfo::exists(to) && !QFile::remove(to))
        return false;
    if (!QFile::copy(from, to))
        return false;
    // Only the sizes are compared, not the contents.
    if (QFileInfo(to).size() != QFileInfo(from).size()) {
        QFile::remove(to);
        return false;
    }
    return true;
}

bool CFolderCopy::renameAll(const QString &folder, const QStringList &names, const QString &fromPrefix,
                            const QString &toPrefix, QStringList *done)
{
    for (const QString &name : names) {
        if (!QFile::rename(folder + QLatin1Char('/') + fromPrefix + name, folder + QLatin1Char('/') + toPrefix + name))
            return false;
        done->append(name);
    }
    return true;
}

bool CFolderCopy::replaceFiles(const QString &source, const QString &target, QString *error)
{
    if (isSameFolder(source, target)) {
        *error = tr("%1就是要复制的文件夹").arg(target);
        return false;
    }
    const QString folder = target + QLatin1Char('/');
    const QStringList incoming = fileNames(source);
    QStringList staged;
    QStringList setAside;
    QStringList placed;
    // Undoes whatever the steps below did, newest first.
    const auto restore = [&] {
        // The new files must free their names first, because QFile::rename does not overwrite and
        // the old files could not return.
        for (const QString &name : qAsConst(placed))
            QFile::remove(folder + name);
        QStringList back;
        renameAll(target, setAside, kSetAsidePrefix, QString(), &back);
        for (const QString &name : qAsConst(staged))
            QFile::remove(folder + kTemporaryPrefix + name);
    };
    // Until this loop ends, the old files keep their names, so undoing it only deletes staged
    // copies.
    for (const QString &name : incoming) {
        if (!copyOver(source + QLatin1Char('/') + name, folder + kTemporaryPrefix + name)) {
            *error = tr("无法将%1复制到%2").arg(name, target);
            restore();
            return false;
        }
        staged << name;
    }
    QStringList old;
    for (const QString &name : fileNames(target)) {
        // Skips this run's staged copies. A file with the temporary prefix whose remaining name
        // was not staged now is treated as an old file and moved aside too.
        if (!(name.startsWith(kTemporaryPrefix) && staged.contains(name.mid(kTemporaryPrefix.size()))))
            old << name;
    }
    // On failure setAside holds just the files already moved, so restore() renames back no others.
    if (!renameAll(target, old, QString(), kSetAsidePrefix, &setAside)) {
        *error = tr("无法移开%1中原有的文件").arg(target);
        restore();
        return false;
    }
    QStringList done;
    const bool inPlace = renameAll(target, staged, kTemporaryPrefix, QString(), &done);
    // Splits the names by where each file now is, for restore(). If a, b and c were staged and b
    // fails, a is removed under its final name, b and c under their temporary ones.
    placed = done;
    for (const QString &name : qAsConst(done))
        staged.removeOne(name);
    if (!inPlace) {
        *error = tr("无法将新文件放入%1").arg(target);
        restore();
        return false;
    }
    // The new files are in place by now, so an old file that cannot be deleted is only logged and
    // the call still succeeds.
    for (const QString &name : qAsConst(setAside)) {
        if (!QFile::remove(folder + kSetAsidePrefix + name))
            qWarning().noquote() << "old file left aside:" << folder + kSetAsidePrefix + name;
    }
    return true;
}

bool CFolderCopy::copyFiles(const QString &source, const QString &target, QString *error)
{
    for (const QString &name : fileNames(source)) {
        if (!copyOver(source + QLatin1Char('/') + name, target + QLatin1Char('/') + name)) {
            *error = tr("无法将%1复制到%2").arg(name, target);
            return false;
        }
    }
    return true;
}

// Target must not lie inside source: the listing is taken after target is created, so the
// recursion would descend into its own output.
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
        // Without replace, an existing file of that name makes the copy fail and ends the whole
        // call with false.
        if (!QFile::copy(entry.filePath(), to))
            return false;
    }
    return true;
}
