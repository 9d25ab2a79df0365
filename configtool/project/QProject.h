#pragma once

#include "SlotEntry.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class CHandKey;
class CManagerController;
class CProjectController;
class HandKeyPanel;
class QSqlRecord;
class QSortFilterProxyModel;
class QStandardItemModel;
class QWidget;
class XmlEdit;
class ZoneItem;

// The configuration tool's open project: a folder with the project database
// ZynFireSystem.db, SysSet.xml, config.xml and the .prj marker.  It fills a
// new folder from the templates, opens the database as the default
// connection, keeps one controller object per controller row, the board
// slot tables and the zones, and answers the queries of views and managers.
class QProject : public QObject
{
    Q_OBJECT

public:
    // path: the marker's path (folder/name.prj) or folder/name.
    explicit QProject(const QString &path, QObject *parent = nullptr);
    ~QProject() override;

    // Makes the controller object of one ControllerInfo row.  The program
    // registers it at start-up; without it a project keeps no controllers.
    using ControllerFactory = std::function<CProjectController *(QProject *project, const QSqlRecord &row)>;
    static void setControllerFactory(ControllerFactory factory);

    // A name a project folder and marker may carry: not empty, not "." or
    // "..", and no folder separator, so its files stay inside Projects.
    static bool isProjectName(const QString &name);
    static QString markerLine(const QString &name, int projectType);

    bool openDatabase();
    void openSysSet();
    void loadControllers();
    void createNetworkNodes();
    // Brings the device elements of the project's config.xml into line with
    // the device rows (CLayoutDeviceSync); false when folder/config.xml or
    // the project's own does not exist, or the file was not rewritten.
    bool updateConfigXml(const QString &folder);

    QSqlDatabase database() const { return m_db; }
    QString projectPath() const { return m_strFolder; }
    QString projectName() const { return m_strName; }
    QString projectBaseName() const;
    // Parsed on first use: nothing reads the settings document while a
    // project opens (CConfig reads the file itself).
    XmlEdit *sysSetEditor();

    QMap<int, CManagerController *> controllerManagers() const;
    CManagerController *controllerManager(int controllerId) const;
    // Controllers added while the project is open; the project owns them
    // until it closes or takes one back.
    void insertControllerManager(int controllerId, CProjectController *controller);
    // Removes the controller from the table; the caller owns it afterwards.
    CManagerController *takeControllerManager(int controllerId);

    void panelList(quint8 controllerId);
    bool hasSlotTable(quint8 controllerId) const { return m_hashSlotTables.contains(controllerId); }
    QMap<int, SlotEntry> slotTable(quint8 controllerId) const { return m_hashSlotTables.value(controllerId); }
    // The slot-kind editor writes a controller's changed slots back here.
    void setSlotTable(quint8 controllerId, const QMap<int, SlotEntry> &table) { m_hashSlotTables.insert(controllerId, table); }

    // Controller list: columns 类型 (hidden kind), 控制器号, 控制器描述, 控制器类型.
    QSortFilterProxyModel *controllerModel();

    void loadZones(int limit);
    ZoneItem *zoneItem(int id) const { return m_mapZones.value(id); }
    const QMap<int, ZoneItem *> &zoneMap() const { return m_mapZones; }
    QMap<QString, QString> zoneList() const;
    QStringList zoneNumberRange() const;
    QMap<QString, QString> zonesWithDeviceType(int deviceType) const;
    QMap<QString, QString> zoneLocalNumbers(int deviceType, const QString &zone) const;
    bool deviceCountInZone(int zoneNumber, int deviceType) const;
    QList<int> deviceTypesInZones(quint8 controllerId) const;

    // Hand-key panels of each controller by panel number.  The project keeps
    // every panel it was given until it closes, also after a deleted panel's
    // entry is removed, so records others still hold stay valid.
    QHash<quint8, HandKeyPanel *> handKeyPanels(quint8 controllerId) const
    {
        return m_hashHandKeyPanels.value(controllerId);
    }
    // Nothing is stored for a controller the project does not hold.
    void setHandKeyPanel(quint8 panelNo, const std::shared_ptr<HandKeyPanel> &panel, quint8 controllerId);
    void removeHandKeyPanel(quint8 controllerId, quint8 panelNo);
    // Key and LED records of a panel of the selected controller (built with
    // the hand-key panels); none when the panel or number is unknown.
    CHandKey *handKey(quint8 panelNo, quint8 number) const;
    CHandKey *handKeyLed(quint8 panelNo, quint8 number) const;

    bool setNetNodeDescription(int nodeNumber, const QString &text);
    void insertPanelRow(int controllerId, int panelNumber, int panelType, int panelName);

    QSqlDatabase openDatabaseFile(const QString &path, const QString &connectionName);
    bool isLoopEmpty(int controllerId, int loopNumber, int deviceType) const;

    // Asks for a folder (caption, start folder); empty when the operator
    // cancels.  A folder dialog unless a test installs its own.
    using FolderChooser = std::function<QString(const QString &caption, const QString &start)>;
    void setFolderChooser(FolderChooser chooser) { m_folderChooser = std::move(chooser); }
    // Copies the project folder into a folder of its name under a chosen
    // folder and writes CGlobal::saveAsPassword into the copy's database.
    void saveProjectAs();
    static bool copyDirectory(const QString &source, const QString &target, bool replace);

    // Replaces the destination loop's (type "0") or node list's (type "4")
    // devices with copies of the source's, in one transaction; the source is
    // read first, so pasting a list onto itself keeps its devices.
    bool pasteNetworkDevices(const QString &sourceController, const QString &sourceLoop,
                             const QString &destinationController, const QString &destinationLoop,
                             const QString &type);
    // Replaces RecordInfo with the records of KorPanelData.db in one
    // transaction; false, with RecordInfo unchanged, when the panel database
    // is missing or its records cannot be read or stored.
    bool importPanelRecords();
    // Replaces controller n's devices, panels, boards, keys and formulas
    // with those of KorPanelData.db in one transaction and rebuilds its slot
    // table; false, with the project database unchanged and the problem
    // shown, when the file is missing, unreadable, of the other series or
    // lacks a table or column the import reads.
    bool importPanelController(int controllerId);
    // Turns the copy at path into the panel database of one controller.
    bool convertToPanelDatabase(const QString &path, const QString &controllerId);
    // Copies the project database into a chosen folder and converts it.
    void exportDatabase(quint8 controllerId);

signals:
    // Controller n's rows were replaced by those of its panel database.
    void controllerImported(int controllerId);
    // A copy of the project was saved under another folder.
    void savedAs();

public slots:
    void slotUpdateControllerInfo(int controllerId, int newControllerId, QString name);
    // Replaces the files of Project/Server with the project folder's files.
    void slotRelease();
    void slotUpdate(QString name);
    bool slotClose();

private:
    QString applicationFile(const QString &name) const;
    QString projectFile(const QString &name) const;
    void copySysSetTemplate() const;
    void checkPassword();
    void renameControllerType(const QString &oldName, const QString &newName);
    void rekeyController(int controllerId, int newControllerId);
    QWidget *mainWindow() const;
    void notice(const QString &text) const;
    QString chooseFolder(const QString &caption) const;
    bool writeSaveAsPassword(const QString &databasePath);

    QMap<int, CProjectController *> m_mapControllers;
    QHash<quint8, QHash<quint8, HandKeyPanel *>> m_hashHandKeyPanels;
    std::vector<std::shared_ptr<HandKeyPanel>> m_handKeyPanelOwners;
    QMap<int, ZoneItem *> m_mapZones;
    // Every zone item built, so records a rebuild drops stay valid while
    // the project lives.
    std::vector<std::unique_ptr<ZoneItem>> m_zoneItems;
    QMap<int, SlotEntry> m_mapWorkingSlots;
    QHash<quint8, QMap<int, SlotEntry>> m_hashSlotTables;
    XmlEdit *m_pSysSetEditor = nullptr;
    QString m_strName;
    QString m_strFolder;
    QSqlDatabase m_db;
    QSqlDatabase m_dbExport;
    QStandardItemModel *m_pControllerModel = nullptr;
    FolderChooser m_folderChooser;
    int loopCounter = 0;
    bool m_bValid = false;
};
