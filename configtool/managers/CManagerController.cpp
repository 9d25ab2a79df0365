/*
 * Builds the child managers of one controller, carries events between them and the rest of the
 * tool, and keeps the controller's database rows. init() has to run first, because it fills the
 * tables that managerForBranch() and connectManagers() read. receiveEvent() is the junction: what
 * a child sends goes outward through sendEvent, while other events are filtered by controller id
 * and sent down the signal of their branch. An upload starts in uploadWithProgress(), comes back
 * as a board information event and is imported by upLoadDataUpdate(), while a timer moves the
 * dialog. Adding and deleting controllers run inside a transaction guard, and the project's slot
 * tables are read again afterwards.
 */
#include "CManagerController.h"

#include "CConfig.h"
#include "CGlobal.h"
#include "CManagerDevice.h"
#include "CMessageSink.h"
#include "CProjectSchema.h"
#include "CTransactionGuard.h"
#include "QProject.h"

#include <QCoreApplication>
#include <QDebug>
#include <QProgressDialog>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QStandardItemModel>
#include <QTimerEvent>

namespace {

constexpr int kUploadTickMs = 1000;
// A float, so that the percentage in timerEvent() is not an integer division: one tick gives 1 /
// 30 * 100 = 3.3, not 0.
constexpr float kUploadTicks = 30;

// The table is a function-local static, built on first use, so a library may register its factory
// during its own static initialisation whatever the order of loading.
QHash<int, CManagerController::ChildFactory> &childFactories()
{
    static QHash<int, CManagerController::ChildFactory> factories;
    return factories;
}

// Loop numbers of the empty board slots of a new controller.
QList<int> slotLoops(int family, int subType)
{
    // Stays 0 for a family or subtype not named below, which gives an empty list and so no slot
    // rows. Family 250 with subtype 1 gives loops 1 to 8.
    int last = 0;
    if (family == 240)
        last = 10;
    else if (family == 250 && subType == 1)
        last = 8;
    else if (family == 250 && subType == 0)
        last = 18;
    QList<int> loops;
    for (int loop = 1; loop <= last; ++loop)
        loops << loop;
    return loops;
}

} // namespace

void CManagerController::setChildFactory(ChildRole role, ChildFactory factory)
{
    // A second factory for the same role replaces the first. Children already made by init() keep
    // their type.
    childFactories().insert(role, std::move(factory));
}

void CManagerController::resetChildFactories()
{
    childFactories().clear();
}

void CManagerController::registerWithProjects()
{
    // The new manager has no parent and no children yet; those come with init(). ControllerName
    // fills both the name and the display name, which can differ later because a rename replaces
    // only the display copy.
    QProject::setControllerFactory([](QProject *project, const QSqlRecord &row) -> CProjectController * {
        auto *controller = new CManagerController;
        controller->setProject(project);
        controller->setControllerCode(row.value(QStringLiteral("ControllerCode")).toString());
        controller->setControllerName(row.value(QStringLiteral("ControllerName")).toString());
        controller->setDescription(row.value(QStringLiteral("Description")).toString());
        controller->setControllerId(row.value(QStringLiteral("ControllerId")).toInt());
        controller->setDisplayName(row.value(QStringLiteral("ControllerName")).toString());
        return controller;
    });
}

CManagerController::CManagerController(QObject *parent)
    : CManager(parent)
{
}

CManagerController::~CManagerController()
{
    m_timerUploadProgress.stop();
    if (m_pUploadProgressDialog)
        m_pUploadProgressDialog->deleteLater();
    // Children are made without this object as their parent, so they are deleted by hand. The
    // formula manager is not in m_listChildren and needs its own delete below.
    for (const Child &child : qAsConst(m_listChildren))
        delete child.manager;
    if (m_pFormulaManager)
        delete m_pFormulaManager;
}

// Never returns null: an unregistered role yields an empty function, and both that case and a
// factory that returns null fall back to a plain CManager. init() relies on this when it connects
// the result unchecked.
CManager *CManagerController::createChild(ChildRole role)
{
    const ChildFactory factory = childFactories().value(role);
    CManager *child = factory ? factory(m_nControllerId) : nullptr;
    return child ? child : new CManager(nullptr);
}

// The order matters. The child is connected and listed before loadTree(), so that nodes it reports
// while loading reach receiveEvent() and are recognised by isChild(). An unlisted child's reports
// would be routed by branch like outside events.
void CManagerController::addChild(CManager *child, void (CManager::*route)(QVariant))
{
    connect(child, &CManager::sendEvent, this, &CManager::receiveEvent);
    connect(this, route, child, &CManager::receiveEvent);
    m_listChildren.append({child, route});
    child->loadTree();
}

QList<CManager *> CManagerController::childManagers() const
{
    QList<CManager *> children;
    for (const Child &child : m_listChildren)
        children << child.manager;
    if (m_pFormulaManager)
        children << m_pFormulaManager;
    return children;
}

bool CManagerController::isChild(const QObject *object) const
{
    // A direct call such as handToSelf() can arrive with a null sender. Without this test it would
    // equal a formula manager that is still null before init(), and the event would be taken for a
    // child's report.
    if (!object)
        return false;
    for (const Child &child : m_listChildren) {
        if (child.manager == object)
            return true;
    }
    return object == m_pFormulaManager;
}

// Counts the managers with a smaller id, relying on QMap keeping its keys in order. With
// controllers 1, 3 and 7, controller 7 gets position 2. Null entries are not counted, and without
// a project the position is 0.
int CManagerController::treePosition() const
{
    int position = 0;
    if (!m_pProject)
        return position;
    const QMap<int, CManagerController *> &managers = m_pProject->controllerManagers();
    for (auto it = managers.cbegin(); it != managers.cend() && it.key() < m_nControllerId; ++it) {
        if (it.value())
            ++position;
    }
    return position;
}

bool CManagerController::init(int insertMark)
{
    // Missing formula tables are only logged; the controller still gets its node and children, and
    // init() returns true.
    if (!CProjectSchema::createFormulaTables(QSqlDatabase::database(), m_nControllerId))
        qWarning() << "controller" << m_nControllerId << "has no formula tables";
    m_nControllerFamily = CConfig::instance()->controllerType();

    // The controller's own node is sent before any child exists, because each child loads its
    // nodes as soon as it is added and those belong beneath this one.
    CEvent node;
    node.m_nCommand = 2;
    node.m_uchControllerId = static_cast<quint8>(m_nControllerId);
    node.m_uchAddress = static_cast<quint8>(treePosition());
    node.m_uchKind = BranchController;
    node.m_nCount = 1;
    node.m_strText1 = m_strControllerName;
    if (insertMark == 1)
        node.m_strText3 = QStringLiteral("insert");
    emit sendEvent(QVariant::fromValue(node));

    const int id = m_nControllerId;
    m_pDeviceManager = new CManagerDevice(id);
    m_hashDeviceManagers.insert(id, m_pDeviceManager);
    addChild(m_pDeviceManager, &CManager::sendDevEvent);

    m_pMultiLinePanelManager = createChild(MultiLinePanelChild);
    m_hashMultiLinePanelManagers.insert(id, m_pMultiLinePanelManager);
    addChild(m_pMultiLinePanelManager, &CManager::sendPanEvent);

    // A controller has either the alarm display manager or the display manager, never both, so the
    // two can share the sendDisPlayEvent route.
    if (m_nControllerFamily == 250) {
        m_pAlarmDisplayManager = createChild(AlarmDisplayChild);
        m_hashAlarmDisplayManagers.insert(id, m_pAlarmDisplayManager);
        addChild(m_pAlarmDisplayManager, &CManager::sendDisPlayEvent);
    } else {
        m_pDisplayManager = createChild(DisplayChild);
        m_hashDisplayManagers.insert(id, m_pDisplayManager);
        addChild(m_pDisplayManager, &CManager::sendDisPlayEvent);
    }

    m_pNetNodeManager = createChild(NetNodeChild);
    m_hashNetNodeManagers.insert(id, m_pNetNodeManager);
    addChild(m_pNetNodeManager, &CManager::sendNetNodeEvent);

    // Any family other than 250 and 240 gets no key manager at all; both pointers stay null, and
    // managerForBranch() answers the key branch with the display manager instead.
    if (m_nControllerFamily == 250) {
        m_pKorSeriesHandKeyManager = createChild(KorSeriesHandKeyChild);
        m_hashKorSeriesHandKeyManagers.insert(id, m_pKorSeriesHandKeyManager);
        addChild(m_pKorSeriesHandKeyManager, &CManager::sendHandKeyEvent);
    } else if (m_nControllerFamily == 240) {
        m_pHandKeyManager = createChild(HandKeyChild);
        m_hashHandKeyManagers.insert(id, m_pHandKeyManager);
        addChild(m_pHandKeyManager, &CManager::sendHandKeyEvent);
    }

    // The formula manager shares the device manager's route and reports to
    // the formula editor, not to the tree.
    m_pFormulaManager = createChild(FormulaChild);
    m_hashFormulaManagers.insert(id, m_pFormulaManager);
    // Connected by hand instead of through addChild(), so loadTree() is not run and the manager
    // stays out of m_listChildren. The destructor, childManagers() and isChild() therefore each
    // treat it separately.
    connect(this, &CManager::sendDevEvent, m_pFormulaManager, &CManager::receiveEvent);
    return true;
}

// Call it after init(), since the tables are empty before that. The formula managers are left out
// of the list, so they get no transport connection here.
void CManagerController::connectManagers(const QHash<int, QObject *> &transports)
{
    QList<QHash<int, CManager *>> tables;
    // Copied entry by entry because a hash of CManagerDevice pointers does not convert to a hash
    // of CManager pointers, even though the classes are related.
    QHash<int, CManager *> devices;
    for (auto it = m_hashDeviceManagers.cbegin(); it != m_hashDeviceManagers.cend(); ++it)
        devices.insert(it.key(), it.value());
    tables << devices << m_hashMultiLinePanelManagers;
    if (m_nControllerFamily == 250)
        tables << m_hashAlarmDisplayManagers;
    tables << m_hashDisplayManagers << m_hashNetNodeManagers << m_hashHandKeyManagers
           << m_hashKorSeriesHandKeyManagers;
    for (QObject *transport : transports) {
        if (!transport)
            continue;
        for (const QHash<int, CManager *> &table : qAsConst(tables)) {
            for (CManager *child : table) {
                // A second call must not double every record a child sends.
                connect(child, SIGNAL(sendEvent(QVariant)), transport, SLOT(receiveEvent(QVariant)),
                        Qt::UniqueConnection);
                connect(child, SIGNAL(sendData(QVariant)), transport, SLOT(receiveData(QVariant)),
                        Qt::UniqueConnection);
                connect(child, SIGNAL(sendEventToIoDevice(QVariant)), transport,
                        SLOT(receiveEvent(QVariant)), Qt::UniqueConnection);
            }
        }
    }
}

// Returns null for an unknown branch and also for a foreign id, since init() enters only this
// controller's own id in the tables. Callers have to check the result.
CManager *CManagerController::managerForBranch(int branchType, int controllerId)
{
    switch (branchType) {
    case BranchHandKey:
        // Read again from the configuration, so the choice of key table follows the current
        // controller type and not the one found by init(). If the two differ, the table chosen may
        // be empty and the result null.
        m_nControllerFamily = CConfig::instance()->controllerType();
        if (m_nControllerFamily == 240)
            return m_hashHandKeyManagers.value(controllerId);
        if (m_nControllerFamily == 250)
            return m_hashKorSeriesHandKeyManagers.value(controllerId);
        return m_hashDisplayManagers.value(controllerId);
    case BranchLoop:
        return m_hashDeviceManagers.value(controllerId);
    case BranchFormula:
        return m_hashFormulaManagers.value(controllerId);
    case BranchMultiLine:
        return m_hashMultiLinePanelManagers.value(controllerId);
    case BranchDisplay:
        return m_hashDisplayManagers.value(controllerId);
    case BranchNetNode:
        return m_hashNetNodeManagers.value(controllerId);
    case BranchAlarmDisplay:
        return m_hashAlarmDisplayManagers.value(controllerId);
    default:
        return nullptr;
    }
}

bool CManagerController::undo()
{
    return true;
}

bool CManagerController::acceptRecord(uchar)
{
    return true;
}

void CManagerController::receiveUpdate(QString, int, int, int) {}

// ---------------------------------------------------------------- routing

void CManagerController::receiveEvent(QVariant value)
{
    CEvent event;
    if (!takeEvent(value, &event))
        return;
    // A child's own reports (its tree nodes above all) go on to the shell;
    // routed by branch they would only come back to the child.
    if (isChild(sender())) {
        emit sendEvent(value);
        return;
    }
    // Zone events count as own whatever id they carry, because the zone case below puts in this
    // controller's id itself or passes the record on once for all managers.
    const bool own = event.m_uchControllerId == m_nControllerId || event.m_uchKind == BranchZone;
    // Only events with job part 0 are filtered. For manager 5, a loop event for controller 7 is
    // dropped, while the same event with a non-zero job part passes. Id 253 is dropped even for
    // zone events.
    if (event.m_nJobPart == 0 && (event.m_uchControllerId == 253 || !own))
        return;
    if (event.m_nCommand == 9 && event.m_uchKind == BranchBoardInfo)
        upLoadDataUpdate(event);

    // Each branch has its own signal, wired to the child by addChild(). A new child kind needs a
    // case here as well; otherwise its events take the default path and go out through sendEvent.
    switch (event.m_uchKind) {
    case 0:
    case BranchController:
        // The qualified call runs the base class's handling. An unqualified one would enter this
        // override again without end.
        CManager::receiveEvent(value);
        break;
    case BranchHandKey:
        emit sendHandKeyEvent(value);
        break;
    // These four kinds share one signal, which both the device manager and the formula manager
    // receive, so each of the two sees the events meant for the other.
    case BranchLoop:
    case BranchFormula:
    case BranchText:
    case BranchBoardInfo:
        emit sendDevEvent(value);
        break;
    case BranchMultiLine:
        emit sendPanEvent(value);
        break;
    case BranchDisplay:
    case BranchAlarmDisplay:
        emit sendDisPlayEvent(value);
        break;
    case BranchNetNode:
        emit sendNetNodeEvent(value);
        break;
    case BranchZone:
        if (event.m_nCommand != 9) {
            // Only the local copy is changed, so it has to be wrapped again before it is sent;
            // value still holds the old controller id.
            event.m_uchControllerId = static_cast<quint8>(m_nControllerId);
            emit sendZoneEvent(QVariant::fromValue(event));
        } else if (event.m_nLast != CGlobal::instance()->m_nLastZoneRecord) {
            // Every manager sees the transport's zone records; the first passes each on.
            CGlobal::instance()->m_nLastZoneRecord = event.m_nLast;
            emit sendZoneEvent(value);
        }
        break;
    case BranchBare:
        event.m_uchControllerId = static_cast<quint8>(m_nControllerId);
        emit sendZoneEvent(QVariant::fromValue(event));
        break;
    case BranchClearFormula:
        event.m_uchControllerId = static_cast<quint8>(m_nControllerId);
        emit sendDevEvent(QVariant::fromValue(event));
        break;
    default:
        emit sendEvent(value);
        break;
    }
}

// Runs the event through the normal routing at once, as if it had come from outside. With job part
// 0 it must carry this controller's id, or the filter in receiveEvent() drops it.
void CManagerController::handToSelf(const CEvent &event)
{
    receiveEvent(QVariant::fromValue(event));
}

// ---------------------------------------------------------------- rows

bool CManagerController::refuse(const QString &text)
{
    qWarning().noquote() << "controller" << m_nControllerId << ":" << text;
    CMessageSink::show(nullptr, {CMessageSink::Warning, tr("提示"), text, {QStringLiteral("OK")}, 0});
    return false;
}

bool CManagerController::isKnownController(int controllerId) const
{
    // With a project open, only controllers that already have a manager count as known. The
    // database is asked only when there is no project.
    if (m_pProject)
        return m_pProject->controllerManager(controllerId) != nullptr;
    QSqlQuery query;
    query.prepare(QStringLiteral("select 1 from ControllerInfo where ControllerId = ?"));
    query.addBindValue(controllerId);
    return query.exec() && query.next();
}

// Tries this controller, then the project's managers, then the table, and returns an empty string
// if none knows the id.
QString CManagerController::nameOfController(int controllerId) const
{
    if (controllerId == m_nControllerId)
        return m_strControllerName;
    if (m_pProject) {
        if (const CManagerController *manager = m_pProject->controllerManager(controllerId))
            return manager->controllerName();
    }
    // A controller being added has its row before its manager.
    QSqlQuery query;
    query.prepare(QStringLiteral("select ControllerName from ControllerInfo where ControllerId = ?"));
    query.addBindValue(controllerId);
    return query.exec() && query.next() ? query.value(0).toString() : QString();
}

void CManagerController::addItem(CEvent event)
{
    if (!acceptRecord(event.m_uchAddress))
        return;
    const int first = event.m_uchControllerId;
    // Both ends are checked before anything is written: first 5 with a count of 3 gives last 7. A
    // count below 1 is refused, since it would put last before first.
    const int last = first + event.m_nCount - 1;
    if (event.m_nCount < 1 || !CProjectSchema::isControllerId(first) || !CProjectSchema::isControllerId(last)) {
        refuse(tr("控制器地址必须在%1到%2之间，未添加控制器。")
                   .arg(CProjectSchema::FirstControllerId)
                   .arg(CProjectSchema::LastControllerId));
        return;
    }
    QSqlQuery known;
    if (known.exec(QStringLiteral("select * from ControllerInfo order by ControllerId"))) {
        while (known.next())
            m_listKnownControllerIds << QString::number(known.value(QStringLiteral("ControllerId")).toInt());
    }
    m_nControllerFamily = CConfig::instance()->controllerType();

    QSqlDatabase database = QSqlDatabase::database();
    // The guard covers the controller rows and their slot rows together, so a failed insert leaves
    // no half-added range behind.
    CTransactionGuard guard(database, QStringLiteral("controller rows"));
    QStringList added;
    QStringList existing;
    for (int number = first; number <= last; ++number) {
        QString name = event.m_strText1;
        // Only the part before the first hyphen is replaced: "3-ABC" becomes "4-ABC" for number 4,
        // as mid() keeps the hyphen. A name without a hyphen is stored unchanged for each number
        // in the range.
        const int hyphen = name.indexOf(QLatin1Char('-'));
        if (hyphen >= 0)
            name = QString::number(number) + name.mid(hyphen);
        // An id already present is skipped and does not fail the range. Adding 3 to 5 when 4
        // exists stores 3 and 5, then reports 4 at the end.
        if (m_listKnownControllerIds.contains(QString::number(number))) {
            existing << QString::number(number);
            continue;
        }
        QSqlQuery insert(database);
        insert.prepare(QStringLiteral("insert into ControllerInfo (ControllerID, ControllerName, Number, "
                                      "Description, ControllerType) values (?, ?, ?, ?, ?)"));
        insert.addBindValue(number);
        insert.addBindValue(name);
        // Pads the id with zeros to nine digits, so 7 is stored as 000000007.
        insert.addBindValue(QString::asprintf("%09d", number));
        insert.addBindValue(event.m_strText2);
        insert.addBindValue(m_nControllerFamily);
        if (!insert.exec()) {
            guard.fail(insert.lastError().text());
            break;
        }
        added << QString::number(number);
        // Must follow the insert: addSlotRows() looks up the controller's name to find its
        // subtype, and for a new controller that name exists only in the row just written.
        addSlotRows(number);
        if (m_pProject)
            m_pProject->setNetNodeDescription(number, name);
    }
    // The slot tables are read again after this even when the commit fails, because addSlotRows()
    // already refreshed them inside the transaction with rows that may now be gone.
    const bool stored = guard.commit();
    if (m_pProject) {
        // The slot tables follow what the database holds now.
        for (const QString &number : qAsConst(added))
            m_pProject->panelList(static_cast<quint8>(number.toInt()));
    }
    if (!stored) {
        refuse(tr("控制器未能添加，工程未改变。"));
        return;
    }
    if (!existing.isEmpty())
        refuse(tr("控制器%1已存在，未重复添加。").arg(existing.join(QLatin1Char(','))));
}

void CManagerController::addSlotRows(int number)
{
    m_nSeriesSubType = CConfig::instance()->controllerTypeInfo(nameOfController(number));
    for (int loop : slotLoops(m_nControllerFamily, m_nSeriesSubType)) {
        // Uses the default connection, the same one on which addItem() opened its transaction, so
        // these rows are kept or undone together with the controller row.
        QSqlQuery insert;
        insert.prepare(QStringLiteral("insert into panelinfo(controllerId,panelNo,panelType,panelName) "
                                      "values(?, ?, 6, 99)"));
        insert.addBindValue(number);
        insert.addBindValue(loop);
        // A slot that cannot be stored is logged and skipped; it does not fail the guard, so the
        // controller is still added with its other slots.
        if (!insert.exec())
            qWarning().noquote() << "slot" << loop << "of controller" << number << "not added:"
                                 << insert.lastError().text();
    }
    if (m_pProject)
        m_pProject->panelList(static_cast<quint8>(number));
}

void CManagerController::deleteItem(int number)
{
    QSqlDatabase database = QSqlDatabase::database();
    CTransactionGuard guard(database, QStringLiteral("controller deletion"));
    if (m_pProject && !m_pProject->setNetNodeDescription(number, QString()))
        guard.fail(QStringLiteral("network node description"));
    // A table name cannot be a bound value, so it is inserted into the text from this fixed list;
    // the id is bound. After a failure the loop goes on, and the guard decides at the end.
    for (const char *table : {"ControllerInfo", "loopinfo", "DeviceInfo", "PanelInfo", "KeyInfo", "GroupInfo",
                              "LightKeyInfo", "RecordInfo"}) {
        QSqlQuery remove(database);
        remove.prepare(QStringLiteral("delete from %1 where ControllerId = ?").arg(QLatin1String(table)));
        remove.addBindValue(number);
        if (!remove.exec())
            guard.fail(remove.lastError().text());
    }
    // Rows are deleted for any number, but formula tables are dropped only for an id in the valid
    // range.
    if (CProjectSchema::isControllerId(number) && !CProjectSchema::dropFormulaTables(database, number))
        guard.fail(QStringLiteral("formula tables"));
    if (!guard.commit()) {
        refuse(tr("控制器%1未能删除，工程未改变。").arg(number));
        return;
    }
    // The slot table is addressed by one byte. Without the range test, 256 would wrap to 0 and
    // refresh another controller.
    if (m_pProject && number >= 0 && number <= 255)
        m_pProject->panelList(static_cast<quint8>(number));

    // Sent only after a successful commit, so listeners never hear of a deletion that was undone.
    // The name comes from the manager, since the row is already gone, and stays empty if the
    // project has no manager for this id.
    CEvent deleted;
    deleted.m_nCommand = 3;
    deleted.m_uchControllerId = static_cast<quint8>(number);
    deleted.m_uchKind = BranchController;
    deleted.m_nCount = 1;
    if (m_pProject) {
        if (const CManagerController *manager = m_pProject->controllerManager(number))
            deleted.m_strText2 = manager->controllerName();
    }
    emit senDelController(QVariant::fromValue(deleted));
}

// ---------------------------------------------------------------- upload

void CManagerController::upLoadDataUpdate(CEvent event)
{
    CGlobal *global = CGlobal::instance();
    // Set when the user cancels the progress dialog, so data that still arrives after a cancel is
    // not imported.
    if (global->m_bTransferStopped)
        return;
    const int n = event.m_uchControllerId;
    m_nControllerFamily = CConfig::instance()->controllerType();
    if (!m_pProject || !isKnownController(n)) {
        m_timerUploadProgress.stop();
        if (m_pUploadProgressDialog)
            m_pUploadProgressDialog->cancel();
        refuse(tr("控制器%1不在本工程中，上传的数据未导入。").arg(n));
        return;
    }
    // The counts and slot kinds describe the tree as it stands now. They must be taken before the
    // import replaces the panel data, because removeOldTreeNodes() needs the old state to name the
    // nodes to remove.
    global->panelCounts(n);
    const int handKeys = global->panelCount(3);
    const int displays = global->panelCount(7);
    const int directPanels = global->panelCount(2);
    QMap<int, int> oldSlotKinds;
    for (auto it = m_pProject->slotTable(static_cast<quint8>(n)).cbegin();
         it != m_pProject->slotTable(static_cast<quint8>(n)).cend(); ++it)
        oldSlotKinds.insert(it.key(), it->m_uchKind);
    QSqlQuery panels;
    panels.prepare(QStringLiteral("select count(*) as count from PanelInfo where ControllerId = ?"));
    panels.addBindValue(n);
    // A failed count is treated like an empty table, and then no old nodes are removed.
    const bool hadPanels = panels.exec() && panels.next() && panels.value(0).toInt() > 0;

    // The waits run the event loop: the project, and this manager with it,
    // may be closed meanwhile.
    const QPointer<CManagerController> self(this);
    wait(100);
    if (!self)
        return;
    m_bPanelImportOk = m_pProject->importPanelController(n);
    wait(800);
    if (!self)
        return;
    if (!m_bPanelImportOk) {
        // The import changed nothing, so the tree and the overview stay.
        emit sendWarning(tr("控制器上传失败！"));
        m_timerUploadProgress.stop();
        if (m_pUploadProgressDialog)
            m_pUploadProgressDialog->cancel();
        return;
    }
    // Old nodes go before reloadChildren() adds the new ones; the other way round, the removal
    // would also hit nodes just loaded.
    if (hadPanels)
        removeOldTreeNodes(n, oldSlotKinds, handKeys, displays, directPanels);
    reloadChildren();
    // The overview shows the imported boards as the database now holds them.
    if (m_hashBoardModels.contains(n))
        delete getModel(BranchController, n);
    emit refreshView();
}

void CManagerController::removeOldTreeNodes(int n, const QMap<int, int> &oldSlotKinds, int handKeys,
                                            int displays, int directPanels)
{
    for (auto it = oldSlotKinds.cbegin(); it != oldSlotKinds.cend(); ++it) {
        // Slots are handled in pairs, and the odd one speaks for both: slot 3 gives s = 2, and
        // slot 4 is skipped.
        if (it.key() % 2 == 0)
            continue;
        const int s = it.key() - 1;
        switch (it.value()) {
        case 7:
            emit delTreeNode(n, eumBranchType(8), 0, s, 1);
            emit delTreeNode(n, eumBranchType(1), 7, s, 1);
            emit delTreeNode(n, eumBranchType(1), 7, s, 1);
            break;
        case 6:
            emit delTreeNode(n, eumBranchType(1), 6, s, 1);
            emit delTreeNode(n, eumBranchType(1), 6, s, 1);
            break;
        case 106:
            emit delTreeNode(n, eumBranchType(1), 106, s, 1);
            break;
        default:
            break;
        }
    }
    for (int i = 0; i < handKeys; ++i)
        emit delTreeNode(n, eumBranchType(3), 0, i, 1);
    for (int i = 0; i < displays; ++i)
        emit delTreeNode(n, eumBranchType(7), 0, i, 1);
    for (int i = 0; i < directPanels; ++i)
        emit delTreeNode(n, eumBranchType(2), 0, i, 1);
}

// The family was read again during the upload and may differ from the one init() used, so each
// pointer is tested as well as the family.
void CManagerController::reloadChildren()
{
    if (m_pDeviceManager)
        m_pDeviceManager->loadTree();
    if (m_nControllerFamily == 250 && m_pMultiLinePanelManager)
        m_pMultiLinePanelManager->loadTree();
    if (m_nControllerFamily == 240 && m_pDisplayManager)
        m_pDisplayManager->loadTree();
    if (m_pNetNodeManager)
        m_pNetNodeManager->loadTree();
    if (m_nControllerFamily == 250 && m_pKorSeriesHandKeyManager)
        m_pKorSeriesHandKeyManager->loadTree();
    if (m_nControllerFamily == 240 && m_pHandKeyManager)
        m_pHandKeyManager->loadTree();
}

// Sends two queries for the same panel, 1 to 40 with count 1 and then 1 to 20 with count 2. Both
// travel through receiveEvent() to the key manager, and the refresh flag is cleared before the
// first.
void CManagerController::uploadHandKeyPanel(int controllerId, int panelNo)
{
    CGlobal::instance()->m_bHandKeyPanelRefresh = false;
    CEvent query;
    query.m_nCommand = 1;
    query.m_nIoKey = 4;
    query.m_uchControllerId = static_cast<quint8>(controllerId);
    query.m_uchAddress = static_cast<quint8>(panelNo);
    query.m_uchFirst = 1;
    query.m_nLast = 40;
    query.m_uchKind = BranchHandKey;
    query.m_nCount = 1;
    handToSelf(query);
    query.m_nLast = 20;
    query.m_nCount = 2;
    handToSelf(query);
}

void CManagerController::uploadWithProgress(int controllerId)
{
    if (!isKnownController(controllerId)) {
        refuse(tr("控制器%1不在本工程中，无法上传。").arg(controllerId));
        return;
    }
    CEvent query;
    query.m_nCommand = 1;
    query.m_nIoKey = 4;
    query.m_uchControllerId = static_cast<quint8>(controllerId);
    query.m_uchFirst = 1;
    query.m_nLast = 1;
    query.m_uchKind = BranchBoardInfo;
    query.m_nCount = 51;
    query.m_strText2 = QStringLiteral("51");
    query.m_nNumber1 = 1;
    handToSelf(query);

    if (m_pUploadProgressDialog)
        m_pUploadProgressDialog->deleteLater();
    // The dialog has no parent, so it must be released by deleteLater(), which the cancel path,
    // the next upload and the destructor each do.
    auto *dialog = new QProgressDialog(QString(), tr("取消"), 0, 0, nullptr, Qt::WindowFlags());
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    dialog->setLabelText(tr("上传中..."));
    dialog->setMaximum(100);
    dialog->setValue(0);
    m_pUploadProgressDialog = dialog;
    m_fUploadProgressPercent = 0;
    // Lets the dialog paint before control returns. User input is held back, so a click on cancel
    // cannot be handled in the middle of this set-up.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // A timer that is still running is not restarted and keeps its tick count; only an idle one
    // begins again at 0.
    if (!m_timerUploadProgress.isActive()) {
        m_fUploadProgressTicks = 0;
        m_timerUploadProgress.start(kUploadTickMs, this);
    }
}

void CManagerController::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timerUploadProgress.timerId()) {
        CManager::timerEvent(event);
        return;
    }
    if (!m_pUploadProgressDialog) {
        m_fUploadProgressTicks += 1;
        m_fUploadProgressPercent = m_fUploadProgressTicks / kUploadTicks * 100;
        return;
    }
    // The stop flag makes upLoadDataUpdate() ignore whatever still arrives. The member is cleared
    // first, so a local pointer is needed to close and release the dialog.
    if (m_pUploadProgressDialog->wasCanceled()) {
        QProgressDialog *dialog = m_pUploadProgressDialog;
        m_pUploadProgressDialog = nullptr;
        dialog->cancel();
        dialog->deleteLater();
        m_timerUploadProgress.stop();
        CGlobal::instance()->m_bTransferStopped = true;
        return;
    }
    // Progress follows elapsed time, not received data: tick 10 shows 33 and tick 30 shows 100,
    // whether or not the upload has finished.
    m_fUploadProgressTicks += 1;
    m_fUploadProgressPercent = m_fUploadProgressTicks / kUploadTicks * 100;
    m_pUploadProgressDialog->setValue(static_cast<int>(m_fUploadProgressPercent));
    if (m_fUploadProgressTicks >= kUploadTicks) {
        // Stop the timer before cancel(). wasCanceled() is also true after a cancel made in code,
        // so another tick would take it for the user's and set the global stop flag.
        m_timerUploadProgress.stop();
        m_pUploadProgressDialog->cancel();
    }
}

// Works out the number of steps of a download and resets the index. Scope 1 covers the whole
// project; any other value covers only controllerId.
void CManagerController::panelCounts(int formulaSteps, int controllerId, int scope)
{
    m_nDownloadIndex = 0;
    m_nControllerFamily = CConfig::instance()->controllerType();
    QString statement = QStringLiteral("select count(*) Count from PanelInfo where ");
    // The "1=1" keeps the statement valid when there is no controller condition, so the parts
    // after it can always begin with "and". It also has no placeholder, which is why the id is
    // bound only for the other scopes.
    statement += scope == 1 ? QStringLiteral("1=1 ") : QStringLiteral("ControllerId = ? ");
    if (m_nControllerFamily == 240)
        statement += QStringLiteral("and panelType<>'3' ");
    else
        statement += QStringLiteral("and panelType<>'4' and panelType<>'0' and panelType<>'1' and panelType<>'2' "
                                    "and panelType<>'3' ");
    statement += QStringLiteral("and ") + storedPanelCondition(m_nControllerFamily);
    statement += QStringLiteral(" order by controllerId");
    qDebug().noquote() << statement;
    QSqlQuery query;
    query.prepare(statement);
    if (scope != 1)
        query.addBindValue(controllerId);
    int sum = 0;
    if (query.exec()) {
        while (query.next())
            sum += query.value(QStringLiteral("Count")).toInt();
    } else {
        // A failed count is logged and adds nothing, so the total then holds the formula steps
        // and, for scope 1, the share of each controller.
        qWarning().noquote() << "panel steps not counted:" << query.lastError().text();
    }
    if (scope == 1) {
        QSqlQuery controllers;
        if (controllers.exec(QStringLiteral("select * from ControllerInfo  order by controllerId"))) {
            while (controllers.next())
                sum += 10;
        }
    }
    m_nDownloadTotal = formulaSteps + sum;
}

void CManagerController::DataSubmit()
{
    for (QSqlTableModel *model : qAsConst(m_hashPendingModels)) {
        // A model that cannot be saved brings its own warning and does not stop the others from
        // being submitted.
        if (model && !CGlobal::instance()->submitModel(model))
            warnSaveFailed();
    }
}
