#pragma once

#include <QCoreApplication>
#include <QHash>
#include <QString>
#include <QStringList>

// The file side of publishing, exporting and merging a designer project.
// Folders are compared in canonical form, so a project is never copied onto
// itself, and every copy is checked: the callers report success only when
// all of them went well.  A failure's reason is a text of the interface's
// language, shown to the person who asked.
class CProjectFiles
{
    Q_DECLARE_TR_FUNCTIONS(CProjectFiles)

public:
    // The published folders, in publishing order.
    static QStringList publishTargets();
    // The published folder of a target under the application folder.
    static QString publishedFolder(const QString &applicationDir, const QString &target);

    // Replaces the plain files of one published folder by those of the
    // project folder (subfolders of both stay as they are); the folder is
    // made when missing, "Project" with it.  The new files are
    // copied in beside the old ones first, so a failure leaves the old
    // published copy whole.  Empty on success, else the reason.  A target
    // that is the project folder itself is left alone and counts as done.
    static QString publishInto(const QString &projectDir, const QString &publishedDir);

    // Where an export may not go: the project folder or a folder inside it.
    static bool isInsideProject(const QString &folder, const QString &projectDir);
    // The export's copy: the project's plain files into targetDir (files of
    // the same names replaced), the .prj copy renamed to newFile and the
    // copy's layout named after it.  Empty on success, else the reason.
    static QString exportInto(const QString &projectDir, const QString &projectFile, const QString &targetDir,
                              const QString &newFile);
    // Sets the "name" of the first "project" element of a layout file.  A
    // file that cannot be read or parsed is left as it is (logged).  Empty
    // unless the renamed layout could not be written; then the reason.
    static QString renameLayoutProject(const QString &layoutFile, const QString &name);

    struct MergedFiles
    {
        QStringList failed;               // names that could not be copied
        QHash<QString, QString> renamed;  // merged name -> name in the project
    };
    // Copies the merged project's pictures (every plain file whose name does
    // not end in "xml" or "prj") into the project folder, never replacing a
    // file there.  A file of the same content is already there under the
    // name or under a name an earlier merge gave it; one of the same name and
    // other content comes in under a new name, so each project keeps its own
    // floor plan.
    static MergedFiles copyMergedFiles(const QString &mergedDir, const QString &projectDir);
    // The first of `name`, name-1, name-2 ... in the folder that holds the
    // content of source (*present true) or is free (*present false).
    static QString placeBeside(const QString &folder, const QString &name, const QString &source, bool *present);
};
