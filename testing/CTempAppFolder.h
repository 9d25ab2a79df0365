#pragma once

#include <QString>
#include <QTemporaryDir>

// A fresh application folder for one test: programs and data files are
// copied in from the staged application folder of the build, so a program
// started from here sees this folder as its own.
class CTempAppFolder
{
public:
    CTempAppFolder();

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    // Copies a program or data file (relative path) of the staged folder.
    bool copyFromStaged(const QString &relativePath);
    bool writeFile(const QString &relativePath, const QByteArray &content);
    QByteArray readFile(const QString &relativePath) const;
    bool makeFolder(const QString &relativePath);

    static QString stagedFolder();
    // Where the programs' test builds are (see zyn_program).
    static QString testProgramFolder();

private:
    QTemporaryDir m_dir;
};
