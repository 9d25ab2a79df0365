#pragma once

#include <QString>

// The project marker files the tool reads: lastProject.prj of the
// application folder and a project's own <name>.prj.
class CProjectFile
{
public:
    // The first 200 bytes of a file up to the first NUL, as UTF-8; empty
    // when the file cannot be read.
    static QString readHead(const QString &path);
    // A .prj file whose marker carries the tag of the series.
    static bool isProjectFile(const QString &path, int projectType);
    // The project file lastProject.prj names: a bare name means
    // Projects/<name>/<name>.prj, an absolute folder path the <folder>.prj
    // inside it.  Empty when the file is missing, unreadable or names
    // nothing usable.
    static QString lastProjectFile(const QString &applicationFolder);
    static bool writeLastProject(const QString &applicationFolder, const QString &name);
    static bool writeMarker(const QString &folder, const QString &name, int projectType);
};
