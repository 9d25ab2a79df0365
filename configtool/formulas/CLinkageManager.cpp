/*
 * Stores linkage formulas in per-controller tables and saves the bursts of formula records that
 * arrive from a controller. Received records wait in a queue until a timer finds the burst quiet,
 * then go into one transaction; single inserts, updates and deletes each run in a transaction of
 * their own. After a commit the recorded id-to-type map is brought in line, and searches use that
 * map to turn a formula id into its position in a list. Changes to mixed formulas also adjust the
 * key marks in KeyInfo and then the panel objects.
 */
#include "CLinkageManager.h"

#include "CConfig.h"
#include "CFormula.h"
#include "CFormulaDisplayText.h"
#include "CFormulaTables.h"
#include "CFormulaText.h"
#include "CGlobal.h"
#include "CTransactionGuard.h"
#include "QProject.h"

#include <QDebug>
#include <QLoggingCategory>
#include <QSqlQuery>
#include <QThread>
#include <QTimerEvent>

#include <algorithm>
#include <memory>

Q_LOGGING_CATEGORY(lcFormulaStore, "zyn.configtool.formulas")

namespace {

// Timer ticks without a new record before a burst is saved.
const int kQuietTicks = 3;

} // namespace

// One decoded record on its way to the tables. Copies of an entry share the formula, so the raw
// pointers that storeReceived() collects stay valid as long as its argument list lives.
struct CLinkageManager::Received
{
    std::shared_ptr<CFormula> formula;
};

CLinkageManager::CLinkageManager()
{
    m_pProject = CGlobal::instance()->project();
    // Kept as a string because readFormulas() may run on another thread, which has to open the
    // same database through its own connection.
    m_strDatabasePath = CFormulaTables::defaultDatabase().databaseName();
    m_nControllerType = CConfig::instance()->controllerType();
    m_codes = CFormulaCodes::forControllerType(m_nControllerType);
    loadRecordedTypes();
    // A controller imported from its panel database gets formula rows this
    // store never wrote; the list positions follow the table again.
    if (m_pProject)
        connect(m_pProject, &QProject::controllerImported, this, &CLinkageManager::loadRecordedTypesOf);
}

CLinkageManager::~CLinkageManager() = default;

int CLinkageManager::selectedController()
{
    return CGlobal::instance()->selectedControllerId();
}

void CLinkageManager::loadRecordedTypes()
{
    if (!m_pProject)
        return;
    const QList<int> controllers = m_pProject->controllerManagers().keys();
    for (int controller : controllers)
        loadRecordedTypesOf(controller);
}

// Rebuilds one controller's entries from its table. The old ones go first, so invalid tables or a
// failed query leave no entries instead of outdated ones.
void CLinkageManager::loadRecordedTypesOf(int controllerId)
{
    m_hashFormulaType.remove(controllerId);
    const CFormulaTables tables = CFormulaTables::ofController(controllerId);
    if (!tables.isValid())
        return;
    QSqlQuery query(CFormulaTables::defaultDatabase());
    if (!query.exec(QStringLiteral("select id,Type from %1 Order by id").arg(tables.infoTable())))
        return;
    // The inner QMap keeps the ids in ascending order, which findFormulas() needs when it counts
    // positions.
    while (query.next())
        m_hashFormulaType[controllerId][query.value(0).toInt()] = static_cast<quint8>(query.value(1).toInt());
}

QString CLinkageManager::encodeFormula(const CFormula &formula) const
{
    return CFormulaText(m_codes).encode(formula);
}

QString CLinkageManager::formulaRecord(const CFormula &formula) const
{
    return CFormulaText(m_codes).record(formula);
}

QString CLinkageManager::formulaDisplayText(const CFormula &formula) const
{
    const CFormulaDisplayText text(m_codes, [](int deviceType) { return CConfig::instance()->deviceEventType(deviceType); });
    return text.text(formula);
}

// ---- received formulas ------------------------------------------------------

void CLinkageManager::queueSave(const CEvent &event)
{
    if (!m_saveTimer.isActive()) {
        // Records of a networked controller other than the first come slower.
        const bool network = CConfig::instance()->m_uchMode == 1 && selectedController() != 1;
        m_nSaveInterval = network ? 1000 : 300;
        m_saveTimer.start(m_nSaveInterval, this);
    }
    // Every record restarts the quiet period. With 300 ms ticks the third quiet tick, and so the
    // save, comes roughly 600 to 900 ms after the last record.
    m_nIdleTicks = 0;
    m_lstSaveQueue.append(event);
}

void CLinkageManager::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_saveTimer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    if (++m_nIdleTicks < kQuietTicks)
        return;
    // Stopped before the save, so that a record queued later finds the timer inactive and starts a
    // new burst with a freshly chosen interval.
    m_saveTimer.stop();
    emit sendSaveOk(saveAll());
}

bool CLinkageManager::decodeReceived(const CEvent &event, Received *received) const
{
    auto formula = std::make_shared<CFormula>();
    formula->Id = event.m_nNumber1;
    formula->ControllerId = event.m_uchControllerId;
    formula->Type = event.m_uchFirst;
    formula->Level = static_cast<quint8>(event.m_nLast & 0xFF);
    if (!CFormulaText(m_codes).decode(event.m_strText2, formula.get()))
        return false;
    received->formula = formula;
    return true;
}

// Turns the queued events into formulas and stores them together. Records without "=", with a
// repeated Id, without tables or with undecodable text are skipped and do not make the result
// false; that is left to the transaction.
bool CLinkageManager::saveAll()
{
    qCDebug(lcFormulaStore) << "CLinkageManager---------------Start Save Formula";
    QList<CEvent> queue;
    // The swap empties the member queue at once, so each event is handled in one save only; a
    // burst whose transaction fails is not queued again.
    queue.swap(m_lstSaveQueue);
    QHash<int, QList<int>> seen;
    QHash<int, bool> hasTables;
    QList<Received> received;
    for (const CEvent &event : qAsConst(queue)) {
        if (!event.m_strText2.contains(QLatin1Char('=')))
            continue;
        const int controller = event.m_uchControllerId;
        // The first record of an Id in a burst wins.
        if (seen[controller].contains(event.m_nNumber1))
            continue;
        seen[controller].append(event.m_nNumber1);
        if (!hasTables.contains(controller))
            hasTables[controller] = CFormulaTables::ofController(controller).exist();
        if (!hasTables[controller]) {
            qCWarning(lcFormulaStore) << "formula" << event.m_nNumber1 << "of controller" << controller
                                      << "not saved: the controller has no formula tables";
            continue;
        }
        Received entry;
        if (!decodeReceived(event, &entry))
            continue;
        received.append(entry);
    }
    const bool saved = storeReceived(received);
    qCDebug(lcFormulaStore) << "CLinkageManager---------------Complete Save Formula";
    return saved;
}

// Writes the burst in a single transaction, grouped by controller because each has its own tables:
// headers first, then removal of the old items, then the new items. An empty list counts as
// success.
bool CLinkageManager::storeReceived(const QList<Received> &received)
{
    if (received.isEmpty())
        return true;
    CTransactionGuard guard(CFormulaTables::defaultDatabase(), QStringLiteral("save of received formulas"));
    // Headers first.  The table, not what this store remembers, tells an
    // update from an insert: the rows can change behind the store's back
    // (a controller imported from its panel database).
    QMap<int, QList<const CFormula *>> headers;
    for (const Received &entry : received)
        headers[entry.formula->ControllerId].append(entry.formula.get());
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        CFormulaTables::ofController(it.key()).storeReceivedHeaders(guard, it.value());
    // Items of every received formula are replaced as a whole.
    QMap<int, QList<QPair<int, const CFormula *>>> byController;
    for (const Received &entry : received)
        byController[entry.formula->ControllerId].append(qMakePair(entry.formula->Id, entry.formula.get()));
    for (auto it = byController.cbegin(); it != byController.cend(); ++it) {
        QList<int> ids;
        for (const auto &formula : it.value())
            ids.append(formula.first);
        CFormulaTables::ofController(it.key()).deleteItems(guard, ids);
    }
    for (auto it = byController.cbegin(); it != byController.cend(); ++it)
        CFormulaTables::ofController(it.key()).insertItems(guard, it.value());
    // Returning here leaves m_hashFormulaType as it was, so a failed save adds no ids that a
    // search would count as list positions.
    if (!guard.commit())
        return false;
    // Only what the database now holds is recorded.
    for (const Received &entry : received)
        m_hashFormulaType[entry.formula->ControllerId][entry.formula->Id] = entry.formula->Type;
    return true;
}

// ---- reading ----------------------------------------------------------------

int CLinkageManager::formulaCount() const
{
    const CFormulaTables tables = CFormulaTables::ofController(selectedController());
    if (!tables.isValid())
        return 0;
    QSqlQuery query(CFormulaTables::defaultDatabase());
    int count = 0;
    if (query.exec(QStringLiteral("Select count(1) as Count From %1").arg(tables.infoTable()))) {
        while (query.next())
            count = query.value(0).toInt();
    }
    return count;
}

// A type without formulas has no entry: three formulas of type 1 and none of type 2 give a hash
// with the single pair 1 and 3.
QHash<quint8, int> CLinkageManager::countByType() const
{
    QHash<quint8, int> counts;
    const CFormulaTables tables = CFormulaTables::ofController(selectedController());
    if (!tables.isValid())
        return counts;
    QSqlQuery query(CFormulaTables::defaultDatabase());
    if (query.exec(QStringLiteral("select count(1) as Count,Type from %1 group by Type").arg(tables.infoTable()))) {
        while (query.next())
            counts.insert(static_cast<quint8>(query.value(1).toInt()), query.value(0).toInt());
    }
    return counts;
}

QList<CFormula *> CLinkageManager::readFormulas(quint8 type) const
{
    CFormulaTables tables = type == ExampleFormulas ? CFormulaTables::examples()
                                                    : CFormulaTables::ofController(selectedController());
    // The samples have tables of their own, so their special type value must not reach the query
    // as a filter; 0 reads them all.
    const quint8 filter = type == ExampleFormulas ? 0 : type;
    if (QThread::currentThread() == thread())
        return tables.read(filter);
    // A connection serves only the thread that opened it: a reader on a pool
    // thread opens one of its own for this call.
    const QString name = QStringLiteral("zyn_formulas_%1").arg(reinterpret_cast<quintptr>(QThread::currentThread()));
    QList<CFormula *> formulas;
    {
        // Qt requires that nothing uses a connection when it is removed. The inner block therefore
        // ends this handle's life before removeDatabase(), and the copy held by tables is replaced
        // by an empty one. The thread address in the name keeps simultaneous readers apart.
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        database.setDatabaseName(m_strDatabasePath);
        if (database.open()) {
            tables.setDatabase(database);
            formulas = tables.read(filter);
            tables.setDatabase(QSqlDatabase());
            database.close();
        } else {
            qCWarning(lcFormulaStore) << "formulas not read: the project database cannot be opened";
        }
    }
    QSqlDatabase::removeDatabase(name);
    return formulas;
}

CFormula *CLinkageManager::loadFormula(int id) const
{
    return CFormulaTables::ofController(selectedController()).load(id);
}

// Finds the formulas with an input that covers one device, keyed by their position, from 1, in the
// list of the given type. Matching input rows are selected, each formula is loaded and, if asked,
// its matching elements are marked; then the recorded types yield the positions. The caller takes
// over the returned formulas, and the rest are deleted here.
QMap<int, CFormula *> CLinkageManager::findFormulas(quint8 type, const QString &condition, bool mark)
{
    QMap<int, CFormula *> result;
    const int controller = selectedController();
    const CFormulaTables tables = CFormulaTables::ofController(controller);
    if (!tables.isValid())
        return result;
    const QString address = condition.left(8);
    const int deviceType = CElement::number(condition.mid(8));

    // The parentheses keep the alternatives together, since "and" binds tighter than "or" in SQL
    // and the formula filter follows with "and".
    QString kinds = QStringLiteral("(DevType = %1").arg(deviceType);
    // The generic fire-alarm kinds cover every alarm device of the KorSeries.
    if (m_nControllerType == 250 && CConfig::instance()->deviceEventType(deviceType) == m_codes.alarm) {
        kinds += QStringLiteral(" or DevType = %1").arg(int(FireDevice1));
        if (deviceType != 61)
            kinds += QStringLiteral(" or DevType = %1").arg(int(FireDevice2));
    }
    kinds += QStringLiteral(") ");
    QString formulas = QStringLiteral("and FormulaId in (select id from %1").arg(tables.infoTable());
    if (type != 0)
        formulas += QStringLiteral(" Where Type = %1").arg(type);
    // Each input becomes a range from s to e, both 8 characters long, so text comparison orders
    // them. Zone0 000101, DevNum0 05 and DevNum1 20 make a code of 10 characters and the range
    // 00010105 to 00010120, which covers 00010112. Zone0 alone, 6 characters, covers 00010101 to
    // 00010199. With 12 characters the range ends at Zone1 followed by 99. A length outside the
    // listed cases gives null, which matches nothing.
    QSqlQuery query(CFormulaTables::defaultDatabase());
    query.prepare(QStringLiteral("Select FormulaId, InIndex, Sequence, Code From "
                                 "(Select FormulaId, InIndex, Sequence, (Zone0||DevNum0||Zone1||DevNum1) Code,"
                                 "case length(Zone0||DevNum0) when 6 then Zone0||'01' when 8 then Zone0||DevNum0 end s,"
                                 "case length(Zone0||DevNum0||Zone1||DevNum1) when 6 then Zone0||'99' "
                                 "when 8 then Zone0||DevNum0 "
                                 "when 10 then Zone0||DevNum1 when 12 then Zone1||'99' end e "
                                 "From %1 Where ")
                      .arg(tables.inputTable())
                  + kinds + formulas
                  + QStringLiteral(")) t Where t.s<=? and t.e>=? order by FormulaId, InIndex, Sequence"));
    query.addBindValue(address);
    query.addBindValue(address);
    if (!query.exec())
        return result;

    QMap<int, CFormula *> loaded;
    QStringList entries;
    while (query.next()) {
        const int id = query.value(0).toInt();
        // A formula with several matching inputs appears in several rows but is loaded once. A
        // null result is kept as well, so the load is not repeated.
        if (!loaded.contains(id))
            loaded.insert(id, tables.load(id));
        CFormula *formula = loaded.value(id);
        if (formula && mark)
            markFoundElement(formula, query.value(1).toInt() - 1, query.value(2).toInt() - 1,
                             query.value(3).toString(), &entries);
    }

    // Each formula is placed where the formula list of its type shows it.
    QList<int> pending;
    for (auto it = loaded.cbegin(); it != loaded.cend(); ++it) {
        if (it.value())
            pending.append(it.key());
    }
    // Both maps are sorted by id, so one pass is enough. With recorded types 1, 2 and 1 for the
    // ids 3, 5 and 8, a search for type 1 that found formula 8 counts id 3 as position 1, passes
    // over id 5 and places id 8 at position 2.
    const QMap<int, quint8> recorded = m_hashFormulaType.value(controller);
    int position = 0;
    for (auto it = recorded.cbegin(); it != recorded.cend() && !pending.isEmpty(); ++it) {
        // A found formula the store has not recorded has no place in the
        // list; it must not hold back the ones after it.
        while (!pending.isEmpty() && pending.first() < it.key())
            pending.removeFirst();
        if (it.value() != type)
            continue;
        ++position;
        if (!pending.isEmpty() && pending.first() == it.key()) {
            // take() moves the formula out of loaded, so that the clean-up after the loop does not
            // delete what the caller receives.
            result.insert(position, loaded.take(it.key()));
            pending.removeFirst();
        }
    }
    qDeleteAll(loaded);
    return result;
}

// Marks the element behind one result row; indexes with no counterpart in the loaded formula are
// ignored. A code of 8 characters is a single address and is marked every time, while other
// lengths stand for a range.
void CLinkageManager::markFoundElement(CFormula *formula, int group, int sequence, const QString &code,
                                       QStringList *entries) const
{
    if (group < 0 || group >= formula->Inputs.size() || sequence < 0 || sequence >= formula->Inputs[group].size())
        return;
    CElement *element = formula->Inputs[group][sequence];
    if (code.size() == 8) {
        element->Marked = true;
        return;
    }
    // Of several inputs of a group covering the same range, only the first.
    const QString entry = QStringLiteral("%1-%2-%3").arg(formula->Id).arg(group).arg(code);
    // The entry joins formula, group and code: 12-0-000101 is accepted once, but the same range in
    // group 1 gives 12-1-000101 and receives its own mark.
    if (entries->contains(entry) || element->Marked)
        return;
    entries->append(entry);
    element->Marked = true;
}

// ---- writing ----------------------------------------------------------------

bool CLinkageManager::writeFormula(const CFormulaTables &tables, int controllerColumn, const CFormula &formula,
                                   int *newId, bool update)
{
    // Header and items share one guard, so they are committed together or not at all. Failed steps
    // do not return on the spot; the result of commit() decides for the whole write.
    CTransactionGuard guard(CFormulaTables::defaultDatabase(), QStringLiteral("formula write"));
    if (!tables.isValid())
        guard.fail(QStringLiteral("no controller selected"));
    // An update keeps its id and replaces the items as a whole. An insert learns its id from the
    // new header row, so the header must be written before the items.
    int id = formula.Id;
    if (update) {
        tables.deleteItems(guard, {id});
        tables.updateHeader(guard, formula);
    } else {
        id = tables.insertHeader(guard, formula, controllerColumn);
    }
    // The id is passed beside the formula because the Id field of a newly inserted formula does
    // not hold it yet.
    if (id > 0)
        tables.insertItems(guard, {qMakePair(id, &formula)});
    if (!guard.commit())
        return false;
    if (newId)
        *newId = id;
    return true;
}

// Returns the new id, or -1 when nothing was stored. A new formula can only add references to
// keys, so marking is enough. The marks are written after the formula's commit in a separate
// transaction, so a failure there leaves the formula stored.
int CLinkageManager::insertFormula(const CFormula &formula)
{
    const int controller = selectedController();
    int id = -1;
    if (!writeFormula(CFormulaTables::ofController(controller), controller, formula, &id, false))
        return -1;
    m_hashFormulaType[controller][id] = formula.Type;
    if (formula.Type == MixedFormula)
        markFormulaKeys();
    return id;
}

bool CLinkageManager::updateFormula(const CFormula &formula)
{
    const int controller = selectedController();
    if (!writeFormula(CFormulaTables::ofController(controller), controller, formula, nullptr, true))
        return false;
    // The search places its results by the recorded types: keep them current.
    if (m_hashFormulaType.value(controller).contains(formula.Id))
        m_hashFormulaType[controller][formula.Id] = formula.Type;
    if (formula.Type == MixedFormula) {
        // An edit can name new keys and drop old ones, so both directions are run.
        markFormulaKeys();
        unmarkFormulaKeys();
    }
    return true;
}

bool CLinkageManager::deleteFrom(const CFormulaTables &tables, int id)
{
    CTransactionGuard guard(CFormulaTables::defaultDatabase(), QStringLiteral("formula delete"));
    if (!tables.isValid())
        guard.fail(QStringLiteral("no controller selected"));
    tables.deleteHeader(guard, id);
    tables.deleteItems(guard, {id});
    return guard.commit();
}

bool CLinkageManager::deleteFormula(const CFormula &formula)
{
    const int controller = selectedController();
    if (!deleteFrom(CFormulaTables::ofController(controller), formula.Id))
        return false;
    // Every recorded entry of a type takes up one position in findFormulas(); an entry left behind
    // would shift the formulas after it by one.
    if (m_hashFormulaType.contains(controller))
        m_hashFormulaType[controller].remove(formula.Id);
    if (formula.Type == MixedFormula)
        unmarkFormulaKeys();
    return true;
}

// Samples use the same write path with 0 as controller column, but touch neither the recorded
// types nor the key marks.
int CLinkageManager::insertExampleFormula(const CFormula &formula)
{
    int id = -1;
    return writeFormula(CFormulaTables::examples(), 0, formula, &id, false) ? id : -1;
}

bool CLinkageManager::updateExampleFormula(const CFormula &formula)
{
    return writeFormula(CFormulaTables::examples(), 0, formula, nullptr, true);
}

bool CLinkageManager::deleteExample(const CFormula &formula)
{
    return deleteFrom(CFormulaTables::examples(), formula.Id);
}

// ---- hand-key marks ---------------------------------------------------------

void CLinkageManager::markFormulaKeys()
{
    updateKeyMarks(true);
}

void CLinkageManager::unmarkFormulaKeys()
{
    updateKeyMarks(false);
}

// Picks only the rows whose KeyType has to change: for marking, named keys not yet at 9; for
// unmarking, keys at 9 that the controller's formulas no longer name. A failed query gives an
// empty list, which updateKeyMarks() takes as nothing to do.
QList<CLinkageManager::KeyRow> CLinkageManager::keyRowsToChange(bool mark, bool led, int controllerId) const
{
    // Keys named by an input of kind 900, LEDs by an output of kind 901.
    const CFormulaTables tables = CFormulaTables::ofController(controllerId);
    const QString named =
        QStringLiteral("(select k.id from KeyInfo k,%1 f where f.DevType = %2 "
                       "and k.PanelNo = f.Zone0 and k.KeyNo = f.DevNum0 and k.Type = %3 and k.ControllerID = %4 "
                       "group by k.id)")
            .arg(led ? tables.outputTable() : tables.inputTable())
            .arg(led ? int(ZcpLed) : int(ZcpButton))
            .arg(led ? 1 : 2)
            .arg(controllerId);
    const QString statement =
        mark ? QStringLiteral("select id,PanelNo,KeyNo from KeyInfo where KeyType <> 9 and id in ") + named
             : QStringLiteral("select id,PanelNo,KeyNo from KeyInfo where KeyType = 9 and type = %1 "
                              "and ControllerID = %2 and id not in ")
                       .arg(led ? 1 : 2)
                       .arg(controllerId)
                   + named;
    QList<KeyRow> rows;
    QSqlQuery query(CFormulaTables::defaultDatabase());
    if (!query.exec(statement))
        return rows;
    while (query.next()) {
        rows.append(KeyRow{query.value(0).toInt(), led, static_cast<quint8>(query.value(1).toInt()),
                           static_cast<quint8>(query.value(2).toInt())});
    }
    return rows;
}

// Brings KeyInfo in line with the formulas, then the panel objects. Keys and LEDs come from
// separate queries but are changed by one statement; the ids 4, 7 and 9 end up as "where id in
// (4,7,9)".
void CLinkageManager::updateKeyMarks(bool mark)
{
    const int controller = selectedController();
    if (!CFormulaTables::ofController(controller).isValid())
        return;
    const QList<KeyRow> changed = keyRowsToChange(mark, false, controller) + keyRowsToChange(mark, true, controller);
    if (changed.isEmpty())
        return;
    const int keyType = mark ? 9 : 0;
    QStringList ids;
    for (const KeyRow &row : changed)
        ids.append(QString::number(row.id));
    CTransactionGuard guard(CFormulaTables::defaultDatabase(), QStringLiteral("formula key marks"));
    guard.exec(QStringLiteral("update KeyInfo set KeyType = %1 where id in (%2)").arg(keyType).arg(ids.join(QLatin1Char(','))));
    // The panel objects show only what the table holds.
    if (!guard.commit() || !m_keyTypeSetter)
        return;
    // Reached only after a successful commit and with a setter in place; calling an empty
    // std::function would throw.
    for (const KeyRow &row : changed)
        m_keyTypeSetter(row.led, row.panel, row.number, keyType);
}
