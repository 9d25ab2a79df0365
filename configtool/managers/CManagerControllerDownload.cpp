// The download steps of a controller: formulas, zones, hand-key and
// bus-control panel texts, and the boards and panels of its PanelInfo rows.

#include "CManagerController.h"

#include "CConfig.h"
#include "CFormulaFieldCheck.h"
#include "CFormulaSource.h"
#include "CGlobal.h"
#include "CManagerDevice.h"
#include "QProject.h"

#include <QDebug>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Separators counted since the last pause: the controller takes a breath
// after about 150 of them.
constexpr int kTokensBeforePause = 149;
// Counted on the running number, which has already moved on when it is tested: the first long
// pause comes after formula 49, the next after formula 99.
constexpr int kFormulasPerPause = 50;

// Gives the job part carried by the clear and formula events: 1 for a single controller, 2 for the
// whole project, 0 for any other scope. keyLedTexts numbers its modes the other way round, so the
// two mappings can't be shared.
int scopeBatch(int scope)
{
    switch (scope) {
    case 0: return 1;
    case 1: return 2;
    default: return 0;
    }
}

// One KeyInfo row as keyLedTexts reads it. Type 1 is an LED and type 2 a key; zone and device
// number stay text so that they are sent as stored.
struct KeyValues
{
    int type = 0;
    int keyNo = 0;
    int keyType = 0;
    int keyEventType = 0;
    int deviceType = 0;
    int lightColor = 0;
    QString zoneNo;
    QString deviceNumber;
};

// The entry of one key or LED of a hand-key panel; empty when its kind has none.
QString keyEntry(const KeyValues &key)
{
    // Fields are separated by single spaces, starting with the key number. Key 5 of keyType 1 with
    // event type 2, zone 3, device 12 and device type 4 becomes "5 1 2 3 12 4"; an LED with light
    // colour 1 gets a further " 1" at the end.
    const bool led = key.type == 1;
    QString entry = QString::number(key.keyNo) + QLatin1Char(' ');
    // Key types 0 and 9 return at once, so their entries carry no light colour even for an LED.
    switch (key.keyType) {
    case 0:
        return entry + QStringLiteral("un");
    case 9:
        return entry + QStringLiteral("ce");
    case 1:
    case 3:
        entry += QString::number(key.keyType) + QLatin1Char(' ')
                 + QStringLiteral("%1 %2 %3 %4").arg(key.keyEventType).arg(key.zoneNo, key.deviceNumber).arg(key.deviceType);
        break;
    case 2:
        entry += QString::number(key.keyType) + QLatin1Char(' ');
        // Only an LED of this kind carries the event type: zone 7 gives "5 2 7" for a key, but "5
        // 2 1 7 2" for an LED with event type 1 and colour 2.
        if (led)
            entry += QString::number(key.keyEventType) + QLatin1Char(' ');
        entry += key.zoneNo;
        break;
    case 4:
        entry += QString::number(key.keyType) + QLatin1Char(' ') + QString::number(key.keyEventType);
        break;
    default:
        return QString();
    }
    if (led)
        entry += QStringLiteral(" %1").arg(key.lightColor);
    return entry;
}

// A limit of 0 counts as not configured and is replaced by the fallback; any other value passes
// through unchanged.
int orDefault(int limit, int fallback)
{
    return limit == 0 ? fallback : limit;
}

} // namespace

// A step that cannot be built ends the whole download: the transport drops
// what it still holds, so the controller never runs on a partial definition
// that looks finished.
bool CManagerController::abortDownload(const QString &text)
{
    // The transport is cancelled before the message is raised. Callers return the result of refuse
    // directly as their own result, which is how the failure travels up the chain of steps.
    if (m_pDeviceManager)
        m_pDeviceManager->ProgressDialogCancel();
    return refuse(text);
}

// ---------------------------------------------------------------- formulas

bool CManagerController::downloadFormulas(CFormulaSource *store, int scope)
{
    if (!store)
        return abortDownload(tr("联动公式无法读取，下载已停止。"));
    const int batch = scopeBatch(scope);
    // Any scope but 1 concerns this controller alone. Scope 0 clears its formulas first; other
    // scopes send without a clear.
    if (scope != 1)
        return sendFormulasOf(this, store, scope == 0, batch);
    // Every controller gets its own formulas, each after its own clear.
    if (!m_pProject)
        return sendFormulasOf(this, store, true, batch);
    // This object drives the sending for every manager in turn. The first failure leaves the loop,
    // so later controllers are neither cleared nor sent anything.
    const QMap<int, CManagerController *> &managers = m_pProject->controllerManagers();
    for (CManagerController *manager : managers) {
        if (manager && !sendFormulasOf(manager, store, true, batch))
            return false;
    }
    return true;
}

// Reads and checks all of the target's formulas, then optionally clears, then sends them one by
// one. The target receives the events, while the step index that advances is the one of the object
// running the download.
bool CManagerController::sendFormulasOf(CManagerController *target, CFormulaSource *store, bool clear,
                                        int batch)
{
    const int controllerId = target->controllerId();
    QList<CFormulaRecord> formulas;
    QString problem;
    // Everything is read into memory before the clear event, so a read failure also leaves the
    // controller's formulas alone.
    if (!store->readFormulas(controllerId, &formulas, &problem))
        return abortDownload(tr("控制器%1的联动公式无法读取，下载已停止：%2").arg(controllerId).arg(problem));
    // A record the link would refuse is found before the clear: the
    // controller keeps its formulas rather than lose them to a half download.
    for (const CFormulaRecord &formula : qAsConst(formulas)) {
        const QString refused = CFormulaFieldCheck::recordRefusal(formula.Id, formula.Title, formula.Description);
        if (!refused.isEmpty())
            return abortDownload(tr("控制器%1的联动公式未下载：%2").arg(controllerId).arg(refused));
    }
    // The clear has to precede the first formula event. It is sent even when the list is empty,
    // which leaves the controller without formulas.
    if (clear) {
        CEvent clearEvent;
        clearEvent.m_nCommand = 0;
        clearEvent.m_nIoKey = 4;
        clearEvent.m_uchControllerId = static_cast<quint8>(controllerId);
        clearEvent.m_uchKind = BranchClearFormula;
        clearEvent.m_nCount = 1;
        clearEvent.m_nJobPart = batch;
        target->receiveEvent(QVariant::fromValue(clearEvent));
    }
    const QPointer<CManagerController> self(this);
    // Both objects are guarded since they can differ: in a project download this one sends on
    // behalf of another manager.
    const QPointer<CManagerController> guardedTarget(target);
    static const QRegularExpression separators(QStringLiteral("[+x=;]"));
    int running = 1;
    int tokens = 0;
    for (const CFormulaRecord &formula : qAsConst(formulas)) {
        ++m_nDownloadIndex;
        // Counts the separators in the code as a measure of its size: "1+2x3=4;" adds 4. Formulas
        // of 60, 60 and 40 separators bring the sum to 160, so the short pause comes after the
        // third and the count starts again.
        tokens += formula.Code.count(separators);
        CEvent event;
        event.m_nCommand = 0;
        event.m_nIoKey = 4;
        event.m_uchControllerId = static_cast<quint8>(formula.ControllerId);
        event.m_uchKind = BranchFormula;
        event.m_uchFirst = static_cast<quint8>(formula.Type);
        event.m_nLast = formula.Level;
        event.m_nCount = formulas.size();
        // The order is code, description, title, lifetime. The code may hold '=' itself: "1+2=3"
        // with description d, title t and lifetime 0 becomes "1+2=3=d=t=0".
        event.m_strText2 = formula.Code + QLatin1Char('=') + formula.Description + QLatin1Char('=') + formula.Title
                           + QLatin1Char('=') + QString::number(formula.Lifetime);
        // The position within this controller's list, starting at 1; the size of the list travels
        // in m_nCount.
        event.m_strText3 = QString::number(running);
        event.m_nNumber1 = formula.Id;
        event.m_nJobPart = batch;
        target->receiveEvent(QVariant::fromValue(event));
        ++running;
        if (tokens > kTokensBeforePause) {
            wait(1000);
            tokens = 0;
        }
        if (running % kFormulasPerPause == 0)
            wait(3000);
        // The pauses run the event loop: a project closed meanwhile ends the download.
        if (!self || !guardedTarget) {
            // Uses the local copy of the id, because the target may be gone by now.
            qWarning() << "formula download of controller" << controllerId << "ended: project closed";
            return false;
        }
    }
    return true;
}

// Calls the given function once per ControllerInfo row, in id order, and moves the progress bar
// after each. An empty function is allowed and just skips the call. The callback has no way to
// stop the loop; downloadEveryBoardInfo keeps a flag for that.
void CManagerController::forEachController(const ZoneDownload &zones)
{
    QSqlQuery query;
    if (!query.exec(QStringLiteral("select * from ControllerInfo order by ControllerID"))) {
        qWarning().noquote() << "controllers for the zone download not read:" << query.lastError().text();
        return;
    }
    while (query.next()) {
        if (zones)
            zones(query.value(QStringLiteral("ControllerId")).toInt());
        // The total is checked because it is the divisor. The division is done in double, as whole
        // numbers would give 0 until the end: step 3 of 8 shows 37.
        if (m_pUploadProgressDialog && m_nDownloadTotal > 0)
            m_pUploadProgressDialog->setValue(
                static_cast<int>(double(m_nDownloadIndex) / double(m_nDownloadTotal) * 100));
    }
}

// ---------------------------------------------------------------- panel texts

void CManagerController::keyLedTexts(int controllerId, int panelNo, int mode)
{
    // Each panel goes out as two events, keys first and LEDs second, whatever order the rows come
    // in. Sorting by Type and KeyNo keeps the entries of each list in ascending key order.
    QSqlQuery query;
    query.prepare(QStringLiteral("select Type, KeyNo, KeyType, KeyEventType, DeviceType, LightColor, ZoneNo, "
                                 "DeviceNumber from KeyInfo where ControllerId = ? and PanelNo = ? order by Type, KeyNo"));
    query.addBindValue(controllerId);
    query.addBindValue(panelNo);
    if (!query.exec()) {
        qWarning().noquote() << "hand-key panel" << panelNo << "of controller" << controllerId << "not read:"
                             << query.lastError().text();
        return;
    }
    QStringList keys;
    QStringList leds;
    // Tells a panel without rows from one whose rows gave no usable entry. The first is not sent
    // at all; the second still sends both events, with empty texts.
    bool any = false;
    while (query.next()) {
        any = true;
        KeyValues key;
        key.type = query.value(0).toInt();
        key.keyNo = query.value(1).toInt();
        key.keyType = query.value(2).toInt();
        key.keyEventType = query.value(3).toInt();
        key.deviceType = query.value(4).toInt();
        key.lightColor = query.value(5).toInt();
        key.zoneNo = query.value(6).toString();
        key.deviceNumber = query.value(7).toString();
        const QString entry = keyEntry(key);
        // An empty entry means a key type that has no text form. Adding it would put a stray '+'
        // into the joined list.
        if (entry.isEmpty())
            continue;
        if (key.type == 2)
            keys << entry;
        else if (key.type == 1)
            leds << entry;
    }
    if (!any) {
        qWarning() << "hand-key panel" << panelNo << "of controller" << controllerId << "has no keys; not sent";
        return;
    }
    CEvent event;
    event.m_nCommand = 0;
    event.m_nIoKey = 4;
    event.m_uchControllerId = static_cast<quint8>(controllerId);
    event.m_uchAddress = static_cast<quint8>(panelNo);
    event.m_uchKind = BranchHandKey;
    event.m_nCount = 1;
    // Whole-project mode 1 maps to job part 1, the controller's own download (mode 0) to 2, any
    // other mode to 0.
    event.m_nJobPart = mode == 1 ? 1 : mode == 0 ? 2 : 0;

    const QString keyText = keys.join(QLatin1Char('+'));
    qDebug().noquote() << "strKey::::" << keyText;
    // m_uchFirst repeats the Type value of the rows, 2 for keys and 1 for LEDs. The same event
    // object is reused, so both this and the text have to be replaced before the second send.
    event.m_uchFirst = 2;
    event.m_strText2 = keyText;
    handToSelf(event);

    const QString ledText = leds.join(QLatin1Char('+'));
    qDebug().noquote() << "strLed::::" << ledText;
    event.m_uchFirst = 1;
    event.m_strText2 = ledText;
    handToSelf(event);
}

// Turns one bus-control key into text. Key 5 with zone 3, no device, end zone 6, end device 20 and
// device type 4 gives "5 3 * 6 20 4"; without a zone it gives "5 all 4", and with KeyType 0 just
// "5 un".
QString CManagerController::busKeyText(const QSqlRecord &key)
{
    // QSqlRecord matches field names regardless of case, so the mixed spellings here find the same
    // columns.
    const QString number = key.value(QStringLiteral("keyno")).toString();
    if (key.value(QStringLiteral("KeyType")).toString() == QLatin1String("0"))
        return number + QStringLiteral(" un");
    const QString deviceType = key.value(QStringLiteral("DeviceType")).toString();
    const QString zone = key.value(QStringLiteral("zoneno")).toString();
    // Without a start zone the key covers all zones, so device numbers and end zone are not looked
    // at.
    if (zone.isEmpty())
        return number + QStringLiteral(" all ") + deviceType;
    const auto orAll = [](const QString &text) { return text.isEmpty() ? QStringLiteral("*") : text; };
    QString text = number + QLatin1Char(' ')
                   + QStringLiteral("%1 %2").arg(zone, orAll(key.value(QStringLiteral("DeviceNumber")).toString()));
    const QString endZone = key.value(QStringLiteral("endzoneno")).toString();
    // The end of the range is added only when an end zone is stored; otherwise the entry names the
    // single start zone.
    if (!endZone.isEmpty())
        text += QStringLiteral(" %1 %2").arg(endZone, orAll(key.value(QStringLiteral("EndDeviceNumber")).toString()));
    return text + QStringLiteral(" %1").arg(deviceType);
}

// Fills text only on success. A panel without keys is a success with an empty text, so false means
// that the keys could not be read, and downloadPanels then ends the download.
bool CManagerController::busPanelText(int controllerId, int panelNo, QString *text)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("select * from KeyInfo where ControllerId = ? and PanelNo = ? order by keyno"));
    query.addBindValue(controllerId);
    query.addBindValue(panelNo);
    // The record describes the columns of the result before any row is fetched, so an empty one
    // means no usable result set, not a panel without keys.
    if (!query.exec() || query.record().isEmpty()) {
        qWarning().noquote() << "keys of bus-control panel" << panelNo << "not read:" << query.lastError().text();
        return false;
    }
    QStringList entries;
    while (query.next())
        entries << busKeyText(query.record());
    *text = entries.join(QLatin1Char('+'));
    return true;
}

// ---------------------------------------------------------------- panels

// The PanelInfo rows that are boards or panels, not empty slots ("99"), as
// the download sends them and counts them, also for the whole project.
// KorSeries bus-control panels are stored without a name. So were the first
// loops of Orvx boards made single or double by earlier versions of the
// tool: a loop row without a name is a board all the same.
QString CManagerController::storedPanelCondition(int family)
{
    // In SQL a comparison with null is not true, so rows without a name need their own term. Here
    // just the loop types 6 and 106 get it. The outer brackets keep the "or" from escaping the
    // "and" the caller puts in front.
    if (family == 240)
        return QStringLiteral("(panelName<>'99' or (panelName is null and panelType in (6, 106))) ");
    return QStringLiteral("(panelName<>'99' or  panelName is null) ");
}

// Mode 1 sends the rows of every controller, any other mode those of controllerId. In mode 1
// controllerId serves for the limits and the messages; each event takes its controller from the
// row.
bool CManagerController::downloadPanels(int controllerId, int mode)
{
    CConfig *config = CConfig::instance();
    m_nControllerFamily = config->controllerType();
    const ControllerTypeInfo limits = config->controllerTypeEntry(nameOfController(controllerId));
    const int deviceInLoop = orDefault(limits.deviceInLoop, 242);
    const int netnodeInPanel = orDefault(limits.netnodeInPanel, 100);
    const int displayInPanel = orDefault(limits.displayInPanel, 128);
    const int mulDeviceInPanel = orDefault(limits.mulDeviceInPanel, 16);

    QString statement = QStringLiteral("select * from PanelInfo where ");
    if (mode == 1)
        statement += QStringLiteral("1=1 and ");
    else
        statement += QStringLiteral("ControllerId = ? and ");
    statement += storedPanelCondition(m_nControllerFamily);
    // Sorting by type comes before any split by controller: in mode 1 the hand-key panels (3) of
    // all controllers go before the first loop board (6).
    statement += QStringLiteral(" order by panelType,panelNo");
    qDebug().noquote() << "sql---" << statement;
    QSqlQuery rows;
    rows.prepare(statement);
    // Bound only when the statement has its placeholder; a value too many would make the query
    // fail.
    if (mode != 1)
        rows.addBindValue(controllerId);
    if (!rows.exec()) {
        qWarning().noquote() << "panels of controller" << controllerId << "cannot be read:" << rows.lastError().text();
        return abortDownload(tr("控制器%1的面板无法读取，下载已停止").arg(controllerId));
    }

    const bool orvx = m_nControllerFamily == 240;
    while (rows.next()) {
        CEvent event;
        event.m_nCommand = 0;
        event.m_nIoKey = 4;
        event.m_uchControllerId = static_cast<quint8>(mode == 1 ? rows.value(QStringLiteral("ControllerId")).toInt()
                                                                : controllerId);
        event.m_nCount = 1;
        const int panelType = rows.value(QStringLiteral("panelType")).toInt();
        const int panelNo = rows.value(QStringLiteral("panelno")).toInt();
        // The address sent is normally the panel number; a network node replaces it with the
        // number stored in its panelName.
        int branch = panelNo;
        // A row leaves the switch in one of three ways: "continue" when it is already dealt with,
        // queued = false for a type without a step, which is logged, or "break" with the event
        // ready for the common code below.
        bool queued = true;
        switch (panelType) {
        case 106:
        case 6:
            event.m_uchKind = BranchLoop;
            event.m_uchFirst = 1;
            event.m_nLast = deviceInLoop;
            break;
        case 11:
            event.m_uchKind = BranchMultiLine;
            event.m_uchFirst = 1;
            event.m_nLast = mulDeviceInPanel;
            break;
        case 12:
            event.m_uchKind = BranchDisplay;
            event.m_uchFirst = 1;
            event.m_nLast = displayInPanel;
            break;
        case 7:
            // Outside family 240 type 7 is a network card in a slot, as fillSlots shows it, not a
            // node, so the row is passed over without a warning.
            if (!orvx)
                continue;
            event.m_uchKind = BranchNetNode;
            event.m_uchFirst = 1;
            event.m_nLast = netnodeInPanel;
            branch = rows.value(QStringLiteral("panelName")).toInt();
            break;
        case 77:
            if (!orvx)
                queued = false;
            else {
                // A network card slot of an Orvx controller takes a step number only.
                ++m_nDownloadIndex;
                continue;
            }
            break;
        case 3:
            if (orvx) {
                // The whole project's download sends them too: a controller holds
                // after it what it holds after its own download.
                keyLedTexts(event.m_uchControllerId, panelNo, mode);
                continue;
            }
            queued = false;
            break;
        case 4:
            if (!orvx && m_nControllerFamily == 250) {
                QString text;
                // The controller id comes from the event, so the right panel is read in mode 1
                // too. These events go out here directly and don't advance the step index.
                if (!busPanelText(event.m_uchControllerId, panelNo, &text))
                    return abortDownload(tr("控制器%1总线控制盘%2的按键无法读取，下载已停止。")
                                      .arg(event.m_uchControllerId)
                                      .arg(panelNo));
                event.m_uchKind = BranchHandKey;
                event.m_uchAddress = static_cast<quint8>(panelNo);
                event.m_uchFirst = 1;
                event.m_nJobPart = 2;
                event.m_strText2 = text;
                handToSelf(event);
                continue;
            }
            queued = false;
            break;
        default:
            queued = false;
            break;
        }
        if (!queued) {
            qWarning() << "panel" << panelNo << "of controller" << event.m_uchControllerId << "has type" << panelType
                       << "without a download step; skipped";
            continue;
        }
        ++m_nDownloadIndex;
        event.m_uchAddress = static_cast<quint8>(branch);
        // Family 240 in a project download sends job part 1 with a count of 1 and no step text.
        // Otherwise the step number and the total go along: step 3 of 12 is sent as text "3" with
        // count 12.
        if (orvx && mode == 1) {
            event.m_nJobPart = 1;
        } else {
            event.m_nJobPart = 2;
            event.m_strText3 = QString::number(m_nDownloadIndex);
            event.m_nCount = m_nDownloadTotal;
        }
        handToSelf(event);
        // A KorSeries loop's fire display panels leave its device step out;
        // they follow it as the panel node's own download sends them.
        if (!orvx && event.m_uchKind == BranchLoop && !downloadFireDisplays(event.m_uchControllerId, branch))
            return false;
    }
    return true;
}

// Sends one event for each matching DeviceInfo row of the loop, in device code order. A loop
// without such devices sends nothing and counts as done.
bool CManagerController::downloadFireDisplays(int controllerId, int loop)
{
    QSqlQuery rows;
    rows.prepare(QStringLiteral("select DevOneCode from DeviceInfo where ControllerId = ? and LoopId = ? "
                                "and type = '0' and DeviceType = '10' order by DevOneCode"));
    rows.addBindValue(controllerId);
    rows.addBindValue(loop);
    if (!rows.exec()) {
        qWarning().noquote() << "fire display panels of loop" << loop << "of controller" << controllerId
                             << "cannot be read:" << rows.lastError().text();
        return abortDownload(tr("控制器%1回路%2的火灾显示盘无法读取，下载已停止").arg(controllerId).arg(loop));
    }
    // In mode 1 the loop may belong to another controller, so the event goes to that controller's
    // manager. Without a project this object takes it; a controller without a manager is passed
    // over and the download goes on.
    CManagerController *owner = m_pProject ? m_pProject->controllerManager(controllerId) : this;
    if (!owner)
        return true;
    const QPointer<CManagerController> guarded(owner);
    while (rows.next() && guarded) {
        CEvent event;
        event.m_nCommand = 0;
        event.m_nIoKey = 4;
        event.m_uchControllerId = static_cast<quint8>(controllerId);
        event.m_uchKind = BranchAlarmDisplay;
        event.m_uchAddress = static_cast<quint8>(loop);
        event.m_uchFirst = static_cast<quint8>(rows.value(0).toInt());
        // First and last are the same code, a range of exactly one device.
        event.m_nLast = event.m_uchFirst;
        event.m_nCount = 1;
        owner->receiveEvent(QVariant::fromValue(event));
    }
    return true;
}

// ---------------------------------------------------------------- whole downloads

bool CManagerController::downloadController(CFormulaSource *store)
{
    // The counts come first because the steps below read m_nDownloadTotal for their events.
    panelCounts(m_nFormulaCount, m_nControllerId, 0);
    // The order is board information, formulas, panels. The first false ends the chain, which also
    // keeps the later steps from running on an object destroyed during a pause.
    return boardInfoDownload(m_nControllerId) && downloadFormulas(store, 0)
           && downloadPanels(m_nControllerId, 0);
}

bool CManagerController::downloadEveryBoardInfo()
{
    const QPointer<CManagerController> self(this);
    bool sent = true;
    // Once a step has failed or this object is gone, the remaining controllers are skipped, as
    // forEachController itself runs on to its last row.
    forEachController([this, self, &sent](int controllerId) {
        if (!sent || !self)
            return;
        CManagerController *own = m_pProject ? m_pProject->controllerManager(controllerId) : this;
        if (own)
            sent = own->boardInfoDownload(controllerId);
    });
    // Both are tested because they concern different objects: sent speaks for the manager that ran
    // the last step, self for this one.
    return sent && self;
}

// Board information for every controller goes first, then all panels, then zones, with formulas
// last; a single controller's download sends formulas before panels. A failure in the first two
// steps leaves zones and formulas unsent.
bool CManagerController::downloadProject(CFormulaSource *store, const ZoneDownload &zones)
{
    panelCounts(m_nFormulaCount, m_nControllerId, 1);
    if (!downloadEveryBoardInfo() || !downloadPanels(m_nControllerId, 1))
        return false;
    forEachController(zones);
    // Scope 1 covers every manager of the project, each with its own clear.
    return downloadFormulas(store, 1);
}
