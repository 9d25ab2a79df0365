#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

// File copies of publishing and saving a project as: every copy and removal
// is checked, and paths are compared in canonical form so that a folder is
// never copied onto itself or into itself.
class CFolderCopy
{
    Q_DECLARE_TR_FUNCTIONS(CFolderCopy)

public:
    // The files of a folder (hidden ones included, links and folders not).
    static QStringList fileNames(const QString &folder);
    // Same folder once symbolic links, "." and ".." are resolved; a folder
    // that does not exist is compared by its absolute clean path.
    static bool isSameFolder(const QString &first, const QString &second);
    // folder is inside (or is) ancestor.
    static bool isInside(const QString &folder, const QString &ancestor);

    // Replaces the files of target with the files of source; subfolders of
    // either are left alone.  A failure's reason is in the interface's language.  The new files are copied in under temporary
    // names first and the old ones set aside before the new ones take their
    // names: when any step fails, target holds its old files again.  Refused
    // when both name the same folder.
    static bool replaceFiles(const QString &source, const QString &target, QString *error);
    // Copies every file of source over the file of the same name in target.
    static bool copyFiles(const QString &source, const QString &target, QString *error);
    // Recursive copy of the non-hidden files and folders of source.
    static bool copyDirectory(const QString &source, const QString &target, bool replace);

private:
    static QString canonical(const QString &folder);
    // Replaces `to`; the copy counts only when it holds every byte of `from`.
    static bool copyOver(const QString &from, const QString &to);
    // Renames each name of `names` in folder from one prefix to another;
    // false at the first failure, with the names done so far in `done`.
    static bool renameAll(const QString &folder, const QStringList &names, const QString &fromPrefix,
                          const QString &toPrefix, QStringList *done);
};
