#pragma once

#include "CItemView.h"
#include "ControllerEntry.h"

#include <QMap>
#include <QStringList>

class CZone;
class Folder;
class QTreeWidget;

// Root of the project tree: the installation overview page with the symbols
// of its top-level zones and folders.
class CProject : public CItemView
{
    Q_OBJECT
public:
    explicit CProject(int projectKind, QObject *parent = nullptr);
    ~CProject() override;

    void addItem(CItemView *child) override;
    void buildScene(CDevice *selected) override;
    void makeTreeItem() override;
    void addDevice(CDevice *device) override;
    void removeDevice(CDevice *device) override;
    // Edits name, picture, colour, canvas size and display-by-user; renaming
    // the open project renames its .prj file.
    void editItem() override;

    // Frees the project's folders and zones with their devices and empties
    // its lists; a project the layout reader replaces goes this way.
    void deleteItems();
    void loadUserInfo();
    // Characters a project name may not hold (it names the .prj file too).
    static QString forbiddenNameCharacters();
    // The first forbidden character of a name, or a null character.
    static QChar forbiddenNameCharacter(const QString &name);
    void buildTree();
    bool findZone(CItemView *item) const;
    bool findFolder(CItemView *item) const;
    bool addZone(CZone *zone);
    bool addFolder(Folder *folder);

    // Enters a placed device into the project's tables (all devices, controllers).
    void registerDevice(CDevice *device);
    // Top-level zones and folders in tree order: from the tree once it is
    // built, else from the lists in the order the layout file gave them.
    QList<CItemView *> topLevelItems() const;

    QList<Folder *> m_listFolders;
    QList<CZone *> m_listZones;
    QHash<QString, CDevice *> m_hashAllDevices;
    QTreeWidget *m_pTreeWidget = nullptr;
    QMap<QString, ControllerEntry *> m_mapControllers;
    QStringList m_listUsers;
    int m_nCodeLength = 8;
    QString m_strName;
    bool m_bDisplayByUser = false;
    int m_nProjectKind = 0;
    int m_nProjectWidth = 0;
    int m_nProjectHeight = 0;
    bool m_bExtendNumbers = false;

private:
    void registerZone(CZone *zone);
    // False (after a message) when the project's files cannot take the new name.
    bool renameFiles(const QString &newName);
};
