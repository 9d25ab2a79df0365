#pragma once

#include "CDevicePictureTable.h"

#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class CProject;

// The layout designer's process-wide settings; members are read and written
// directly by the parts that use them.
class CGlobal
{
public:
    static CGlobal *instance();

    // Tests build their own object over a temporary application folder;
    // the program uses instance(), which takes the executable's folder.
    explicit CGlobal(const QString &applicationDir);

    QList<CProject *> m_listProjects;
    int m_nProjectKind = 3;
    // Loop numbers met in the layout, in the order met; changed only through
    // noteLoop and clearLoops.
    QStringList m_strListLoops;
    CDevicePictureTable m_hashDevicePicture;
    QHash<QString, QHash<int, QString>> m_hashDeviceTypeName;
    QHash<int, int> m_hashControllerType;
    QHash<int, QString> m_hashControllerDesc;
    QHash<int, QIcon> m_icos;
    bool m_bNewProject = true;
    bool m_bModified = false;
    int m_nMergeCodeMode = 0;
    QString m_strProjectDir;
    int m_nLastTextNo = 0;
    bool m_bShowDeviceInfo = false;
    int m_nIconWidth = 16;
    int m_nIconHeight = 16;
    QString m_strProjectFile;
    int m_nToolKind = 3;
    // Highest zone number the project allows (SysSet.xml, 0 when not given).
    int m_nMaxZone = 0;
    // Folder of the executable: symbols, lastProject.prj and Projects live here.
    QString m_strApplicationDir;

    // Appends a loop number not noted before; a set keeps this constant-time
    // on layouts with thousands of loops.
    void noteLoop(const QString &loop);
    void clearLoops();

    void loadSysSet();
    static QString familyName(int controllerType);
    QHash<int, QString> deviceTypeNames(int controllerType) const;
    int deviceImageId(int deviceTypeId, int controllerType) const;
    QIcon cachedDeviceImageId(int deviceTypeId, int controllerType) const;
    void loadDeviceIcons();
    int checkPrj(const QString &path);
    void openProject(const QFileInfo &projectFile);
    bool removeLastProject();

    // File of a picture path of config.xml inside the project folder; empty
    // when the path is empty or leads out of the folder.
    QString pictureFile(const QString &picPath) const;
    // The same inside any project folder.
    static QString pictureFileIn(const QString &projectDir, const QString &picPath);

    // Symbol file of a symbol number: three digits for the Vex tool, else two.
    QString symbolPath(int imageId) const;
    QString fallbackSymbolPath() const;

    // lastProject.prj holds either a folder path (written here) or a bare
    // project name (written by the configuration tool).
    static QString projectDirFromLastProject(const QByteArray &content, const QString &applicationDir);

private:
    void readLastProject();

private:
    QSet<QString> m_setLoops;
};
