/*
 * Opens a project folder, seeds missing files from templates, and answers queries on its database.
 * Construction splits the path, refuses bad names, then opens the database and builds the
 * controllers. The queries here name no connection, so they depend on openDatabase having
 * registered the default one. panelList fills the slot tables, which the lookup given to CGlobal
 * and the slotTable getter then read. Writes of many rows go through a CTransactionGuard, and
 * failed writes are logged.
 */
#include "QProject.h"

#include "CConfig.h"
#include "CGlobal.h"
#include "CLayoutDeviceSync.h"
#include "CProjectController.h"
#include "CProjectSchema.h"
#include "CTransactionGuard.h"
#include "XmlEdit.h"
#include "ZoneItem.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QSortFilterProxyModel>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardItemModel>

namespace {

const int kNetworkNodeType = 4;
const int kNetworkNodeCount = 250;

// QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed or
// short write leaves the old content in place.
bool writeWhole(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        qWarning().noquote() << "cannot write" << path << file.errorString();
        return false;
    }
    return true;
}

// Zero padding makes the text keys of the result maps sort in numeric order: 7 at width 6 becomes
// 000007. Longer numbers are not cut, and text that is no number becomes zero.
QString paddedNumber(const QVariant &value, int width)
{
    return QStringLiteral("%1").arg(value.toInt(), width, 10, QLatin1Char('0'));
}

// A function-local static is built on first use, so registration does not depend on the order in
// which static objects are initialised.
QProject::ControllerFactory &controllerFactory()
{
    static QProject::ControllerFactory factory;
    return factory;
}

} // namespace

QProject::QProject(const QString &path, QObject *parent)
    : QObject(parent)
{
    // "a/b/plant.prj" gives the folder "a/b" and the name "plant.prj". Only the forward slash
    // splits, so a backslash stays in the name and is refused below.
    QStringList parts = path.split(QLatin1Char('/'));
    m_strName = parts.takeLast();
    m_strFolder = parts.join(QLatin1Char('/'));
    // The check runs on the name without its suffix, so "..prj" is tested as "." and refused.
    if (!isProjectName(projectBaseName())) {
        // "." or ".." would put the project's files beside or above its folder.
        qWarning().noquote() << "project name refused:" << m_strName;
        // The object still exists after this return, but m_bValid stays false, which makes
        // openDatabase, openSysSet, sysSetEditor and slotUpdate decline to work.
        return;
    }
    m_bValid = true;

    // The slot tables answer CGlobal only while this project lives.
    const QPointer<QProject> self(this);
    CGlobal::instance()->setSlotKindsLookup([self](int controllerId, QMap<int, int> *kinds) {
        // The range is tested before the cast because quint8 would turn 256 into 0 and answer with
        // another controller's table. On false, kinds is left untouched.
        if (!self || controllerId < 0 || controllerId > 255 || !self->hasSlotTable(quint8(controllerId)))
            return false;
        const QMap<int, SlotEntry> table = self->slotTable(quint8(controllerId));
        for (auto it = table.cbegin(); it != table.cend(); ++it)
            kinds->insert(it.key(), it->m_uchKind);
        return true;
    });

    // The database must be in place before loadControllers runs, since openDatabase refuses a
    // missing file.
    if (!QFileInfo(projectFile(QStringLiteral("ZynFireSystem.db"))).exists())
        QFile::copy(applicationFile(QStringLiteral("ZynFireSystem.db")),
                    projectFile(QStringLiteral("ZynFireSystem.db")));
    copySysSetTemplate();
    openSysSet();
    loadControllers();
}

// Must be called before a project is constructed, because the constructor already builds its
// controllers. The factory is shared by all projects, and one already open is not reloaded.
void QProject::setControllerFactory(ControllerFactory factory)
{
    controllerFactory() = std::move(factory);
}

QProject::~QProject()
{
    // The panels' models use the project database: release them first.
    m_hashHandKeyPanels.clear();
    // The table cleared above holds plain pointers into these owners, so it goes first. A panel
    // dies here unless somebody else still shares it.
    m_handKeyPanelOwners.clear();
    // Controllers handed out by takeControllerManager are no longer in the map and so are not
    // deleted here. m_db outlives this step, as members are destroyed after the body.
    qDeleteAll(m_mapControllers);
}

// The owner list only grows: a second panel under the same number replaces the table entry, while
// the earlier panel stays alive until the project closes.
void QProject::setHandKeyPanel(quint8 panelNo, const std::shared_ptr<HandKeyPanel> &panel, quint8 controllerId)
{
    if (!panel || !m_mapControllers.contains(controllerId))
        return;
    m_handKeyPanelOwners.push_back(panel);
    m_hashHandKeyPanels[controllerId].insert(panelNo, panel.get());
}

void QProject::removeHandKeyPanel(quint8 controllerId, quint8 panelNo)
{
    // find() is used instead of the index operator, which would add an empty table for an unknown
    // controller.
    auto it = m_hashHandKeyPanels.find(controllerId);
    if (it != m_hashHandKeyPanels.end())
        it->remove(panelNo);
}

bool QProject::isProjectName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

// Project type 240 has its own marker text and every other type shares the second: "Plant" with
// 240 gives "Plant,NZynOrvxCfg_V1.0,1".
QString QProject::markerLine(const QString &name, int projectType)
{
    return name + (projectType == 240 ? QStringLiteral(",NZynOrvxCfg_V1.0,1")
                                      : QStringLiteral(",NZynVexCfg_V1.0,1"));
}

QString QProject::applicationFile(const QString &name) const
{
    return CConfig::instance()->applicationFolder() + QLatin1Char('/') + name;
}

QString QProject::projectFile(const QString &name) const
{
    return m_strFolder + QLatin1Char('/') + name;
}

QString QProject::projectBaseName() const
{
    // Cuts at the first ".prj", so "a.prj.prj" gives "a". A name without the suffix, as slotUpdate
    // stores it, is returned whole.
    const int marker = m_strName.indexOf(QLatin1String(".prj"));
    return marker < 0 ? m_strName : m_strName.left(marker);
}

void QProject::copySysSetTemplate() const
{
    // QFile::copy never replaces a file, so a project's own settings stay.
    const QString target = projectFile(QStringLiteral("SysSet.xml"));
    // This copy fails when the translated template is missing, and then the plain one is used. It
    // also fails when the target exists, and then the second copy fails for the same reason.
    if (!QFile::copy(applicationFile(QStringLiteral("translations/SysSet_zh_TW.xml")), target))
        QFile::copy(applicationFile(QStringLiteral("SysSet.xml")), target);
}

bool QProject::openDatabase()
{
    const QString path = projectFile(QStringLiteral("ZynFireSystem.db"));
    // SQLite would create an empty database for a path that does not exist, so a missing file is
    // refused before the open.
    if (!m_bValid || !QFileInfo(path).isFile())
        return false;
    const QString name = QLatin1String(QSqlDatabase::defaultConnection);
    if (QSqlDatabase::contains(name)) {
        // The false argument fetches the connection without opening it, as it is only being
        // closed. Queries still held on the old connection stop working once it is removed.
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    m_db.setDatabaseName(path);
    return m_db.open();
}

void QProject::openSysSet()
{
    if (!m_bValid)
        return;
    if (!QFileInfo(projectFile(QStringLiteral("SysSet.xml"))).isFile())
        copySysSetTemplate();
    // Dropping the editor makes the next sysSetEditor() call parse the file afresh. Pointers
    // obtained from earlier calls are dangling after this.
    delete m_pSysSetEditor;
    m_pSysSetEditor = nullptr;
}

XmlEdit *QProject::sysSetEditor()
{
    // Callers must be ready for null, which is what a project with a refused name returns.
    if (!m_pSysSetEditor && m_bValid)
        m_pSysSetEditor = new XmlEdit(projectFile(QStringLiteral("SysSet.xml")), this, CXmlLimits::settings());
    return m_pSysSetEditor;
}

void QProject::loadControllers()
{
    if (!openDatabase())
        return;
    const ControllerFactory &makeController = controllerFactory();
    if (!makeController)
        qWarning() << "no controller factory registered: the project keeps no controllers";
    QSqlQuery query;
    if (query.exec(QStringLiteral("select * from ControllerInfo order by ControllerId"))) {
        // Calling an empty std::function throws, so without a factory the loop is skipped and the
        // remaining steps still run.
        while (makeController && query.next()) {
            CProjectController *controller = makeController(this, query.record());
            if (!controller)
                continue;
            // If two rows carry the same number, the later one wins and the earlier object is
            // deleted. For a new number value() gives null, and deleting null does nothing.
            delete m_mapControllers.value(controller->controllerId());
            m_mapControllers.insert(controller->controllerId(), controller);
        }
    } else {
        qWarning().noquote() << "ControllerInfo cannot be read:" << query.lastError().text();
    }
    if (CConfig::instance()->controllerType() == 240)
        checkPassword();
    // The nodes are created only when the query ran and found no row of type 4. A query that fails
    // creates nothing.
    if (query.exec(QStringLiteral("select 1 from deviceinfo where type = 4 limit 1")) && !query.next())
        createNetworkNodes();
}

void QProject::checkPassword()
{
    CProjectSchema::createPasswordTable(m_db);
    QSqlQuery query;
    QString stored;
    if (query.exec(QStringLiteral("select * from password")) && query.next())
        stored = query.value(QStringLiteral("password")).toString();
    CGlobal *global = CGlobal::instance();
    // A project without a stored password takes over the configured one and counts as matching,
    // even if the insert fails and is only logged.
    if (stored.isEmpty() && !global->configPassword.isEmpty()) {
        query.prepare(QStringLiteral("insert into password (password) values (?)"));
        query.addBindValue(global->configPassword);
        if (!query.exec())
            qWarning().noquote() << "project password not stored:" << query.lastError().text();
        global->passwordMatches = true;
        return;
    }
    // Reached with a stored password, or with both empty. Two empty texts compare equal and so
    // count as a match.
    global->passwordMatches = stored == global->configPassword;
}

// Adds nodes 1 to 250 under one guard rather than committing each insert by itself. DevOneCode
// holds the node number by which setNetNodeDescription later finds the row.
void QProject::createNetworkNodes()
{
    CTransactionGuard guard(m_db, QStringLiteral("network-node rows"));
    for (int node = 1; node <= kNetworkNodeCount; ++node) {
        guard.exec(QStringLiteral("insert into deviceinfo(DevOneCode,type) values(%1,%2);")
                       .arg(node)
                       .arg(kNetworkNodeType));
    }
    guard.commit();
}

bool QProject::updateConfigXml(const QString &folder)
{
    // The folder argument is only tested for having a config.xml. The file that gets rewritten is
    // always the project's own.
    const QString layout = projectFile(QStringLiteral("config.xml"));
    if (!QFileInfo(folder + QStringLiteral("/config.xml")).isFile() || !QFileInfo(layout).isFile())
        return false;
    CLayoutDeviceSync sync(m_db, CConfig::instance()->controllerType() == 240 ? 2 : 3);
    return sync.rewrite(layout);
}

QMap<int, CManagerController *> QProject::controllerManagers() const
{
    QMap<int, CManagerController *> managers;
    // A null entry keeps its key with a null manager, so callers must test the values. The objects
    // still belong to the project.
    for (auto it = m_mapControllers.cbegin(); it != m_mapControllers.cend(); ++it)
        managers.insert(it.key(), it.value() ? it.value()->asManager() : nullptr);
    return managers;
}

CManagerController *QProject::controllerManager(int controllerId) const
{
    CProjectController *controller = m_mapControllers.value(controllerId);
    return controller ? controller->asManager() : nullptr;
}

void QProject::insertControllerManager(int controllerId, CProjectController *controller)
{
    // Without the identity test, inserting the same object again would delete it and then store
    // the dead pointer. The map key is the number passed in, not the one the controller reports.
    if (!controller || m_mapControllers.value(controllerId) == controller)
        return;
    delete m_mapControllers.value(controllerId);
    m_mapControllers.insert(controllerId, controller);
}

CManagerController *QProject::takeControllerManager(int controllerId)
{
    CProjectController *controller = m_mapControllers.take(controllerId);
    return controller ? controller->asManager() : nullptr;
}

void QProject::slotUpdate(QString name)
{
    if (name.isEmpty())
        name = tr("新工程1");
    if (!isProjectName(name) || !m_bValid) {
        qWarning().noquote() << "project name refused:" << name;
        return;
    }
    // Only the name changes. The folder stays, and the new marker is written into it without
    // touching the marker of the old name.
    m_strName = name;
    writeWhole(projectFile(m_strName + QStringLiteral(".prj")),
               markerLine(m_strName, CConfig::instance()->controllerType()).toLatin1());
    if (!m_strFolder.isEmpty())
        writeWhole(applicationFile(QStringLiteral("lastProject.prj")), m_strName.toUtf8());
}

bool QProject::slotClose()
{
    // Written as a folder path, which both programs read as well as a bare name.
    if (!m_strFolder.isEmpty())
        writeWhole(applicationFile(QStringLiteral("lastProject.prj")), m_strFolder.toUtf8());
    // Tests the member instead of calling sysSetEditor(), which would parse the document just to
    // close it.
    if (m_pSysSetEditor)
        m_pSysSetEditor->closeFile();
    return false;
}

void QProject::renameControllerType(const QString &oldName, const QString &newName)
{
    QMap<QString, ControllerTypeInfo> &types = CConfig::instance()->m_mapControllerType;
    // The entry is copied before it is removed, so renaming to the same name puts it back
    // unchanged. The caller checks that oldName exists, otherwise a default entry would be
    // inserted.
    ControllerTypeInfo info = types.value(oldName);
    info.name = newName;
    types.remove(oldName);
    types.insert(newName, info);
}

void QProject::rekeyController(int controllerId, int newControllerId)
{
    if (controllerId == newControllerId)
        return;
    // A number already in use is refused, because inserting over it would lose the pointer to the
    // controller stored there.
    if (m_mapControllers.contains(newControllerId)) {
        qWarning() << "controller" << controllerId << "not moved to the number of controller"
                   << newControllerId;
        return;
    }
    m_mapControllers.insert(newControllerId, m_mapControllers.take(controllerId));
    const quint8 oldKey = quint8(controllerId);
    // Slot tables are keyed by one byte, so numbers outside 0 to 255 have none to move. Going from
    // 3 to 5 takes the table from key 3, sets 5 in each entry and stores it under 5.
    if (controllerId < 0 || controllerId > 255 || newControllerId > 255
        || !m_hashSlotTables.contains(oldKey))
        return;
    QMap<int, SlotEntry> table = m_hashSlotTables.take(oldKey);
    for (SlotEntry &entry : table)
        entry.m_uchControllerId = quint8(newControllerId);
    m_hashSlotTables.insert(quint8(newControllerId), table);
}

void QProject::slotUpdateControllerInfo(int controllerId, int newControllerId, QString name)
{
    CProjectController *controller = m_mapControllers.value(controllerId);
    if (!controller)
        return;
    // Read before the new name is set, because the controller type entry is still filed under the
    // old one.
    const QString oldName = controller->displayName();
    controller->setDisplayName(name);
    if (CConfig::instance()->m_mapControllerType.contains(oldName)) {
        renameControllerType(oldName, name);
        if (newControllerId == 0)
            setNetNodeDescription(controllerId, name);
    }
    // Zero or a negative number means that only the name changes, so the steps below are for a
    // given number.
    if (newControllerId <= 0)
        return;
    controller->setControllerId(newControllerId);
    rekeyController(controllerId, newControllerId);
    // Clearing comes before writing, so when old and new number are the same the node still ends
    // up with the name.
    setNetNodeDescription(controllerId, QString());
    setNetNodeDescription(newControllerId, name);
}

void QProject::panelList(quint8 controllerId)
{
    const int networkCard = CConfig::instance()->controllerType() == 240 ? 77 : 7;
    QSqlQuery query;
    query.prepare(QStringLiteral("select PanelNo, PanelName, PanelType from PanelInfo where "
                                 "controllerId = ? and (panelType = 6 or panelType = 106 or "
                                 "panelType = ?) order by panelNo"));
    query.addBindValue(controllerId);
    query.addBindValue(networkCard);
    // The working map and the counter are members and still hold the values of the previous call.
    m_mapWorkingSlots.clear();
    loopCounter = 0;
    if (!query.exec())
        qWarning().noquote() << "slots of controller" << controllerId << "cannot be read:"
                             << query.lastError().text();
    while (query.next()) {
        const int number = query.value(0).toInt();
        const int name = query.value(1).toInt();
        const int type = query.value(2).toInt();
        SlotEntry entry;
        entry.m_uchControllerId = controllerId;
        entry.m_uchNumber = quint8(number);
        // The panel name decides before the type does: 99 marks an empty slot, the network card's
        // code marks a network card, and otherwise the row's own type is the kind.
        entry.m_uchKind = quint8(name == 99 ? SlotEntry::Empty : name == networkCard ? SlotEntry::NetworkCard : type);
        // A row whose type is the network card overrides the choice above, even for name 99, and
        // takes its number from PanelName. With code 7, panel 3 of type 7 and name 2 gets number 2
        // but stays under key 3.
        if (type == networkCard) {
            entry.m_uchKind = SlotEntry::NetworkCard;
            entry.m_uchNumber = quint8(name);
        }
        // Only odd panel numbers are counted: panels 1, 2, 3 and 5 give "1" to panel 1, "2" to
        // panel 3 and "3" to panel 5.
        if (number % 2 != 0)
            entry.m_strText3 = QString::number(++loopCounter);
        m_mapWorkingSlots.insert(number, entry);
    }
    // Replaces the whole table, including changes written by setSlotTable. It is stored even when
    // empty, so hasSlotTable is true after each call.
    m_hashSlotTables.insert(controllerId, m_mapWorkingSlots);
}

QSortFilterProxyModel *QProject::controllerModel()
{
    // The four columns must exist from the start, as setHeaderData fails for a missing column.
    // Each call builds a new model and proxy, and the project owns both until it closes.
    m_pControllerModel = new QStandardItemModel(0, 4, this);
    const QStringList headers{tr("类型"), tr("控制器号"), tr("控制器描述"), tr("控制器类型")};
    for (int column = 0; column < headers.size(); ++column)
        m_pControllerModel->setHeaderData(column, Qt::Horizontal, headers.at(column), Qt::EditRole);
    for (CProjectController *controller : qAsConst(m_mapControllers)) {
        if (!controller)
            continue;
        const int row = m_pControllerModel->rowCount();
        m_pControllerModel->insertRow(row);
        m_pControllerModel->setData(m_pControllerModel->index(row, 0), 0, Qt::EditRole);
        m_pControllerModel->setData(m_pControllerModel->index(row, 1),
                                    QString::number(controller->controllerId()), Qt::EditRole);
        m_pControllerModel->setData(m_pControllerModel->index(row, 2), controller->displayName(),
                                    Qt::EditRole);
        m_pControllerModel->setData(m_pControllerModel->index(row, 3), controller->description(),
                                    Qt::EditRole);
    }
    auto *proxy = new QSortFilterProxyModel(this);
    proxy->setSourceModel(m_pControllerModel);
    return proxy;
}

void QProject::loadZones(int limit)
{
    // Cleared before the query, so a failed read leaves no zones in the map. The earlier items
    // live on in m_zoneItems.
    m_mapZones.clear();
    QSqlQuery query;
    query.prepare(QStringLiteral("select id, description, zoneno, Mode, SounderMode, ResounderMode, "
                                 "Pas, Silence, AutoSilence, WalkTest from ZoneInfo order by id limit ?"));
    query.addBindValue(limit);
    if (!query.exec()) {
        qWarning().noquote() << "zones cannot be read:" << query.lastError().text();
        return;
    }
    // Rows are read whole before the records are built: building one may
    // rewrite its row's zone number.
    QList<QSqlRecord> rows;
    while (query.next())
        rows << query.record();
    // Ends the select, so no open read stands in the way of later writes to the table.
    query.finish();
    ZoneItem::normaliseStoredNumbers(limit);
    for (const QSqlRecord &row : qAsConst(rows)) {
        auto item = std::make_unique<ZoneItem>(this, row.value(0).toInt(), ZoneItem::StoredNumberDone);
        item->description = row.value(1).toString();
        item->zoneNo = row.value(2).toString();
        // Keeps the low byte, so 257 becomes 1, and a null column becomes 0.
        item->mode = quint8(row.value(3).toInt() & 0xFF);
        item->sounderMode = quint8(row.value(4).toInt() & 0xFF);
        item->resounderMode = quint8(row.value(5).toInt() & 0xFF);
        item->pas = row.value(6).toString();
        item->silence = row.value(7).toString();
        item->autoSilence = row.value(8).toString();
        item->walkTest = row.value(9).toString();
        // The id and the plain pointer are taken before the move, which leaves item null. The
        // object itself does not move, so the map's pointer stays valid.
        m_mapZones.insert(item->id, item.get());
        m_zoneItems.push_back(std::move(item));
    }
}

QMap<QString, QString> QProject::zoneList() const
{
    QMap<QString, QString> zones;
    QSqlQuery query;
    query.prepare(QStringLiteral("select ZoneNo, Description from ZoneInfo order by id limit ?"));
    query.addBindValue(CConfig::instance()->m_nMaxZone);
    if (query.exec()) {
        // Rows come in id order, so when two zones share a number the description of the later row
        // remains.
        while (query.next())
            zones.insert(paddedNumber(query.value(0), 6), query.value(1).toString());
    }
    return zones;
}

QStringList QProject::zoneNumberRange() const
{
    QSqlQuery query;
    // The inner select applies the limit before min and max are taken, so the range covers the
    // same rows as zoneList.
    query.prepare(QStringLiteral("select min(ZoneNo) MinZoneNo, max(ZoneNo) MaxZoneNo from "
                                 "(select ZoneNo from ZoneInfo order by id limit ?)"));
    query.addBindValue(CConfig::instance()->m_nMaxZone);
    if (!query.exec() || !query.next())
        return {QStringLiteral("000000"), QStringLiteral("000000")};
    return {query.value(0).toString(), query.value(1).toString()};
}

QMap<QString, QString> QProject::zonesWithDeviceType(int deviceType) const
{
    QString filter;
    int bound = deviceType;
    // Type 801 selects every device type except 61. Types 0, 30 and 800 set no filter, and any
    // other value must match exactly: 12 gives "DeviceType = 12".
    if (deviceType == 801) {
        filter = QStringLiteral("and DeviceType <> ? ");
        bound = 61;
    } else if (deviceType != 0 && deviceType != 30 && deviceType != 800) {
        filter = QStringLiteral("and DeviceType = ? ");
    }
    QSqlQuery query;
    query.prepare(QStringLiteral("select ZoneNo, Description from ZoneInfo where ZoneNo in "
                                 "(select ZoneNo from DeviceInfo where CAST(ZoneNo AS int) > 0 ")
                  + filter + QStringLiteral("group by ZoneNo) order by ZoneNo"));
    // Without a filter the statement has no placeholder, and a surplus bound value would make it
    // fail.
    if (!filter.isEmpty())
        query.addBindValue(bound);
    QMap<QString, QString> zones;
    if (query.exec()) {
        while (query.next())
            zones.insert(paddedNumber(query.value(0), 6), query.value(1).toString());
    }
    return zones;
}

QMap<QString, QString> QProject::zoneLocalNumbers(int deviceType, const QString &zone) const
{
    QSqlQuery query;
    // Both zone numbers are cast, so "12" finds rows stored as "000012". Grouping yields one row
    // for each local number, even when several devices share it.
    query.prepare(QStringLiteral("select ZoneLocalNo, Description from DeviceInfo where DeviceType = ? "
                                 "and CAST(ZoneNo AS int) = CAST(? AS int) and ZoneLocalNo <> '0' "
                                 "group by ZoneLocalNo order by ZoneLocalNo"));
    query.addBindValue(deviceType);
    query.addBindValue(zone);
    QMap<QString, QString> numbers;
    if (query.exec()) {
        while (query.next())
            numbers.insert(paddedNumber(query.value(0), 2), query.value(1).toString());
    }
    return numbers;
}

// Answers whether such a device exists, not how many there are. Zone 0 gives false because the
// statement asks for numbers above 0, and so does a failed query.
bool QProject::deviceCountInZone(int zoneNumber, int deviceType) const
{
    QSqlQuery query;
    query.prepare(QStringLiteral("select count(1) as count from DeviceInfo where CAST(ZoneNo AS int) > 0 "
                                 "and CAST(ZoneNo AS int) = ? and DeviceType = ?"));
    query.addBindValue(zoneNumber);
    query.addBindValue(deviceType);
    return query.exec() && query.next() && query.value(0).toInt() > 0;
}

QList<int> QProject::deviceTypesInZones(quint8 controllerId) const
{
    QSqlQuery query;
    // Both conditions must hold, so a device with a zone but local number 0 does not contribute
    // its type.
    query.prepare(QStringLiteral("select DeviceType from DeviceInfo where ControllerID = ? and "
                                 "(zoneNO <> '000000' and zonelocalno <> '0') group by DeviceType "
                                 "order by DeviceType"));
    query.addBindValue(controllerId);
    QList<int> types;
    if (query.exec()) {
        while (query.next())
            types << query.value(0).toInt();
    }
    return types;
}

// True means the statement ran, not that a row changed: an unknown node number updates nothing and
// still returns true.
bool QProject::setNetNodeDescription(int nodeNumber, const QString &text)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("update DeviceInfo set Description = ? where type = 4 and DevOneCode = ?"));
    query.addBindValue(text);
    query.addBindValue(nodeNumber);
    if (query.exec())
        return true;
    qWarning().noquote() << "network node" << nodeNumber << "keeps its description:"
                         << query.lastError().text();
    return false;
}

void QProject::insertPanelRow(int controllerId, int panelNumber, int panelType, int panelName)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("insert into panelinfo(controllerId, panelNo, panelType, PanelName) "
                                 "values(?, ?, ?, ?)"));
    // Values are bound by position, so this order must follow the column list above.
    for (int value : {controllerId, panelNumber, panelType, panelName})
        query.addBindValue(value);
    if (!query.exec())
        qWarning().noquote() << "panel row not inserted:" << query.lastError().text();
}

bool QProject::pasteNetworkDevices(const QString &sourceController, const QString &sourceLoop,
                                   const QString &destinationController,
                                   const QString &destinationLoop, const QString &type)
{
    // Happens before anything can fail, so the copied item is gone even when the paste does not
    // succeed.
    CGlobal::instance()->copiedItem.clear();

    QSqlQuery query;
    query.prepare(QStringLiteral("select * from DeviceInfo where ControllerID = ? and loopid = ? and type = ?"));
    for (const QString &value : {sourceController, sourceLoop, type})
        query.addBindValue(value);
    if (!query.exec()) {
        qWarning().noquote() << "devices to paste cannot be read:" << query.lastError().text();
        return false;
    }
    QList<QSqlRecord> rows;
    while (query.next())
        rows << query.record();
    query.finish();
    // Every column travels but the row key and the place of the row, which
    // the target gives: its controller, loop and type, and no panel key.
    static const QStringList placed{QStringLiteral("id"), QStringLiteral("loopid"), QStringLiteral("controllerid"),
                                    QStringLiteral("type"), QStringLiteral("keyno"), QStringLiteral("panelno")};
    QStringList copied;
    // The column list comes from the table itself, so a column added to DeviceInfo is pasted
    // without a change here. Names are lowered for the test because SQLite ignores their case.
    const QSqlRecord columns = m_db.record(QStringLiteral("DeviceInfo"));
    for (int column = 0; column < columns.count(); ++column) {
        if (!placed.contains(columns.fieldName(column).toLower()))
            copied << columns.fieldName(column);
    }

    CTransactionGuard guard(m_db, QStringLiteral("paste of devices"));
    query.prepare(QStringLiteral("delete from DeviceInfo where ControllerID = ? and loopid = ? and type = ?"));
    for (const QString &value : {destinationController, destinationLoop, type})
        query.addBindValue(value);
    if (!query.exec())
        guard.fail(query.lastError().text());
    // With the copied columns A and B this becomes "(loopId, controllerId, type, keyno, panelno,
    // A,B) values(?, ?, ?, 0, 0, ?, ?)", one placeholder for each copied column.
    query.prepare(QStringLiteral("insert into DeviceInfo(loopId, controllerId, type, keyno, panelno, %1) "
                                 "values(?, ?, ?, 0, 0%2)")
                      .arg(copied.join(QLatin1Char(',')), QStringLiteral(", ?").repeated(copied.size())));
    for (const QSqlRecord &row : qAsConst(rows)) {
        // Stops at the first failure, including a failed delete, so no further rows are inserted
        // once the guard has given up.
        if (!guard.isActive())
            break;
        // The insert lists the loop before the controller, the reverse of the delete above, and
        // the binding order must follow it.
        query.addBindValue(destinationLoop);
        query.addBindValue(destinationController);
        query.addBindValue(type);
        for (const QString &column : qAsConst(copied))
            query.addBindValue(row.value(column));
        if (!query.exec())
            guard.fail(query.lastError().text());
    }
    return guard.commit();
}
