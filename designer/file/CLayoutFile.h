#pragma once

#include <QString>
#include <QStringList>

class QSaveFile;
class QWidget;

// Loading and saving the project's config.xml as a whole file: a save
// replaces the file only once it has been written completely, and a
// malformed file is kept aside before anything can be saved over it.
class CLayoutFile
{
public:
    static QString layoutPath();

    // Reads the current project's layout, first writing an empty one named
    // after the project file when there is none.  Returns the messages for
    // the operator (missing pictures, a malformed file with its line and
    // its backup, a file that cannot be opened).
    static QStringList load();
    // Writes an empty layout named after the project file when the project
    // has none; false when it is missing and cannot be created.
    static bool createMissing();
    // Writes the open projects.  Reports a failure through a message box
    // and then leaves the old file and the modified flag as they were.  A
    // file that was not read completely is replaced only once a backup of
    // it exists and the operator agrees (default: no).
    static bool save(QWidget *parent);

    // Text of the information box for the reader's messages: the first ten,
    // then "......" when there are more.
    static QString messageText(const QStringList &messages);

    // Backup of the malformed file read last; empty when it was well formed
    // or could not be copied.
    static QString damagedBackup();

private:
    static bool writeNewLayout(const QString &path, const QString &projectName);
    // Empty on success, else the reason.
    static QString writeWhole(QSaveFile &file, const QByteArray &content);
    static QString keepBackup(const QString &path);
    static bool confirmSaveOverDamaged(QWidget *parent, const QString &path);
};
