/*
 * Collects run-log rows in memory and writes them to an SQLite table in batches. Rows enter
 * through onWriteEventRec(), which either parks them while a server record is awaited or passes
 * them to file(), where restated copies are dropped and the rest join the queue. A repeating timer
 * calls saveAll(), and writeQueue() inserts the queue in one transaction; the queue is emptied
 * only after the commit succeeds. Searching, maintenance notes and the export work instead on the
 * table model, which shares the same database connection, so they see only rows already written.
 */
#include "EventRecord.h"

#include "CEventWords.h"
#include "CMessageSink.h"
#include "CRunLogTableModel.h"
#include "CSysConfig.h"
#include "CTransactionGuard.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QtDebug>
#include <algorithm>

// An INTEGER PRIMARY KEY is assigned by SQLite when an insert leaves it out, which both the batch
// insert and addMaintenanceRecord() rely on. SQLite does not enforce the varchar lengths, so
// longer texts are stored in full.
const QString EventRecord::CreateStatement = QStringLiteral(
    "create table if not exists EventRecord(id INTEGER PRIMARY KEY,action varchar(50),atime varchar(50),"
    "content varchar(100),controller varchar(10),user varchar(50),msystem varchar(100))");

namespace {
// The date-range queries of the dialog and of the server's remote query
// service would scan the whole table without it.
const QString TimeIndexStatement =
    QStringLiteral("create index if not exists EventRecordTime on EventRecord(atime)");
// Readers (the run-log dialog, the server's remote query) then read the last
// committed state while the client commits; the mode stays with the file.
const QString WriteAheadStatement = QStringLiteral("pragma journal_mode=WAL");
// The order of the columns here must match the order in which writeQueue() binds its values.
const QString InsertStatement = QStringLiteral(
    "insert into EventRecord (action,atime,content,controller,user,msystem) values(?,?,?,?,?,?)");
const QString FiledStatement = QStringLiteral(
    "select 1 from EventRecord where atime = ? and action = ? and content = ? and controller = ? limit 1");
// Fixed width with the largest unit first and 24-hour times, so that comparing texts compares
// times: 09:02:00 sorts before 10:00:00. The between condition of filter() depends on this.
const QString TimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
int s_defaultWriteIntervalMs = EventRecord::WriteIntervalMs;
} // namespace

// Takes effect only for records constructed afterwards, because the constructor reads the value
// once when it starts the write timer.
void EventRecord::setDefaultWriteIntervalMs(int milliseconds)
{
    s_defaultWriteIntervalMs = milliseconds;
}

int EventRecord::defaultWriteIntervalMs()
{
    return s_defaultWriteIntervalMs;
}

// A database that cannot be opened does not stop construction: the model and timers are still set
// up, and rows collect in the queue because writeQueue() refuses to run without an open database.
EventRecord::EventRecord(QObject *parent, const QString &fileName, const QString &folder)
    : QObject(parent)
    , m_strPath((folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder) + QLatin1Char('/') + fileName)
    , m_strConnection(QLatin1String(QSqlDatabase::defaultConnection))
{
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    database.setDatabaseName(m_strPath);
    if (!database.open()) {
        qWarning().noquote() << "run log: cannot open" << m_strPath << database.lastError().text();
    } else {
        QSqlQuery query(database);
        if (!query.exec(WriteAheadStatement) || !query.next()
            || query.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
            qWarning().noquote() << "run log: no write-ahead log, a reader may hold writes back:"
                                 << query.lastError().text();
        if (!query.exec(CreateStatement) || !query.exec(TimeIndexStatement))
            qWarning().noquote() << "run log: cannot create the table:" << query.lastError().text();
    }

    m_pModel = new CRunLogTableModel(this, database);

    connect(&m_writeTimer, &QTimer::timeout, this, &EventRecord::saveAll);
    m_writeTimer.start(defaultWriteIntervalMs());
    m_holdTimer.setSingleShot(true);
    connect(&m_holdTimer, &QTimer::timeout, this, &EventRecord::releaseHeldRows);

    // The start-up row is only queued here, so it reaches the table with the first successful
    // write and stands ahead of rows told later.
    EventRecordStru start;
    start.m_strAction = CEventWords::kept(CEventWords::SystemEvent);
    start.m_strTimeText = timeText(QDateTime::currentDateTime());
    start.m_strContent = CEventWords::kept(QT_TRANSLATE_NOOP("CEventWords", "系统开机"));
    m_listQueue.append(start);
}

// The order matters. Held rows must move into the queue before the last saveAll(), and the model
// must be deleted before removeDatabase(), since its query still uses the connection and Qt
// requires that none does when a connection is removed.
EventRecord::~EventRecord()
{
    m_writeTimer.stop();
    releaseHeldRows();
    saveAll();
    delete m_pModel;
    m_pModel = nullptr;
    QSqlDatabase::database(m_strConnection, false).close();
    QSqlDatabase::removeDatabase(m_strConnection);
}

// The connection is looked up by name on each use instead of being kept as a member, because a
// stored QSqlDatabase would still be using the connection when the destructor removes it. Passing
// false keeps the lookup from opening a closed database.
bool EventRecord::isOpen() const
{
    return QSqlDatabase::database(m_strConnection, false).isOpen();
}

QString EventRecord::timeText(const QDateTime &time)
{
    return time.toString(TimeFormat);
}

// A restated row is provably a copy when its kind, event time, content and
// controller are all filed already: the server tells the same event with
// the time the controller gave it, at every login, also after a restart.
void EventRecord::onWriteEventRec(QVariant var)
{
    const EventRecordStru record = EventRecordStru::fromVariant(var);
    // During a hold only rows of the server's record pass straight through. They are also
    // remembered, so that releaseHeldRows() can recognise a parked row that tells the same event.
    if (isHolding()) {
        if (!record.m_bFromServerRecord) {
            m_listHeld.append(record);
            return;
        }
        m_listToldByRecord.append(record);
    }
    file(record);
}

void EventRecord::holdForServerRecord()
{
    // Calling this during a hold restarts the full waiting time and keeps the rows parked so far.
    m_holdTimer.start(HoldLimitMs);
}

// A held row the record told too is the same event (live, or in the list),
// filed already at the record's place.
void EventRecord::releaseHeldRows()
{
    m_holdTimer.stop();
    // Both lists are emptied before any row is filed, so the next hold starts with nothing left
    // over from this one.
    const QList<EventRecordStru> held = std::exchange(m_listHeld, {});
    QList<EventRecordStru> told = std::exchange(m_listToldByRecord, {});
    for (const EventRecordStru &record : held) {
        const auto same = std::find_if(told.begin(), told.end(),
                                       [&record](const EventRecordStru &row) { return isSameRow(row, record); });
        // Each remembered row cancels one held row and is then used up. With two identical held
        // rows and one match in the record, the first is dropped and the second still goes through
        // file().
        if (same != told.end())
            told.erase(same);
        else
            file(record);
    }
}

void EventRecord::file(const EventRecordStru &record)
{
    // Only rows marked as restated are checked for copies; two equal rows without that mark are
    // both kept, as separate events.
    if (record.m_bRestated && isFiled(record))
        return;
    // Counted when queued, not when written, so takeServerRecordRows() can report rows that are
    // still waiting for the next write.
    if (record.m_bFromServerRecord)
        ++m_nServerRecordRows;
    m_listQueue.append(record);
}

bool EventRecord::isSameRow(const EventRecordStru &one, const EventRecordStru &other)
{
    return one.m_strAction == other.m_strAction && one.m_strTimeText == other.m_strTimeText
        && one.m_strContent == other.m_strContent && one.m_strController == other.m_strController;
}

bool EventRecord::isFiled(const EventRecordStru &record) const
{
    const auto same = [&record](const EventRecordStru &queued) { return isSameRow(queued, record); };
    // The queue is searched first because its rows are not in the table yet; a copy arriving
    // within the same write interval would otherwise be missed.
    if (std::any_of(m_listQueue.cbegin(), m_listQueue.cend(), same))
        return true;
    QSqlQuery query(QSqlDatabase::database(m_strConnection, false));
    query.prepare(FiledStatement);
    // A null text would be bound as SQL NULL, which equals nothing in a comparison. writeQueue()
    // stores such texts as empty strings, so the search has to use the same form.
    for (const QString &value :
         {record.m_strTimeText, record.m_strAction, record.m_strContent, record.m_strController})
        query.addBindValue(value.isNull() ? QString(QLatin1String("")) : value);
    // A failed lookup counts as not filed: the log may then hold an event twice, but does not lose
    // it.
    if (!query.exec()) {
        qWarning().noquote() << "run log: cannot look for an earlier row:" << query.lastError().text();
        return false;
    }
    return query.next();
}

bool EventRecord::saveAll()
{
    if (m_listQueue.isEmpty())
        return true;
    QString error;
    if (writeQueue(&error)) {
        // Clearing only after the commit means a failed batch stays complete and in order, with
        // later rows added behind it. A success also re-arms the warning for the next run of
        // failures.
        m_listQueue.clear();
        m_bWarned = false;
        return true;
    }
    qWarning().noquote() << "run log:" << m_listQueue.size() << "records kept for the next write:" << error;
    // One box per run of failures: the write is retried every 5 s.
    if (!m_bWarned) {
        // Set before the box is shown, so that a timer tick arriving while it is open cannot bring
        // up a second one.
        m_bWarned = true;
        CMessageSink::show(nullptr, {CMessageSink::Warning, QStringLiteral("tableModel"),
                                     QStringLiteral("database error: %1").arg(error), {QStringLiteral("OK")}, 0});
    }
    return false;
}

// Values are bound, so a quote in a text is stored as it is.  The table has
// no constraints, so an insert fails only when the database does; the batch
// is then rolled back whole and kept.
bool EventRecord::writeQueue(QString *error)
{
    QSqlDatabase database = QSqlDatabase::database(m_strConnection, false);
    if (!database.isOpen()) {
        *error = QStringLiteral("the database is not open");
        return false;
    }
    CTransactionGuard guard(database, QStringLiteral("run log batch"));
    if (!guard.isActive()) {
        *error = database.lastError().text();
        return false;
    }
    QSqlQuery query(database);
    if (!query.prepare(InsertStatement)) {
        *error = query.lastError().text();
        guard.fail(*error);
        return false;
    }
    // Read once, so every row of the batch that carries controller "0" is stored under the same
    // selected controller. The queued record itself is left unchanged.
    const QString selectedController = QString::number(CSysConfig::instance().m_nSelectedController);
    for (const EventRecordStru &record : qAsConst(m_listQueue)) {
        const QString controller =
            record.m_strController == QLatin1String("0") ? selectedController : record.m_strController;
        for (const QString &value : {record.m_strAction, record.m_strTimeText, record.m_strContent, controller,
                                     record.m_strUser, record.m_strSubsystem})
            query.addBindValue(value.isNull() ? QString(QLatin1String("")) : value);
        // Executing the query resets Qt's positional binding, so the next round's addBindValue()
        // calls start again at the first placeholder of the statement prepared once above.
        if (!query.exec()) {
            *error = query.lastError().text();
            guard.fail(*error);
            return false;
        }
    }
    if (!guard.commit()) {
        *error = database.lastError().text();
        // The driver may give no text for a refused commit; a fixed one keeps the log line and the
        // operator's box from ending in nothing.
        if (error->trimmed().isEmpty())
            *error = QStringLiteral("commit refused");
        return false;
    }
    return true;
}

// A reset or a silence the controller reports itself is filed as its
// controller event; the operator looking for resets or silences means both.
QString EventRecord::controllerContentOf(const QString &action)
{
    // The comparison uses the stored form of the word, so callers must pass that form, not a
    // translated one. An empty result tells filter() to use the plain action condition.
    if (action == CEventWords::kept(CEventWords::Reset))
        return CEventWords::kept(QT_TRANSLATE_NOOP("CEventWords", "控制器复位"));
    if (action == CEventWords::kept(CEventWords::Silence))
        return CEventWords::kept(QT_TRANSLATE_NOOP("CEventWords", "控制器消音"));
    return QString();
}

QString EventRecord::filter(const QString &start, const QString &end, const QString &action,
                            const QString &controller, const QString &subsystem) const
{
    const QSqlDriver *driver = QSqlDatabase::database(m_strConnection, false).driver();
    // The driver adds the quotes and doubles inner ones, so A'1 becomes 'A''1'. A null text is
    // made empty first, because it would be formatted as NULL and match no row.
    const auto literal = [driver](const QString &text) {
        QSqlField field(QStringLiteral("value"), QVariant::String);
        field.setValue(text.isNull() ? QString(QLatin1String("")) : text);
        return driver->formatValue(field);
    };
    // Both bounds are inclusive. Passing the two literals in a single arg() call fills the places
    // in one pass, so a "%2" inside the first value is not taken for a placeholder.
    QString text = QStringLiteral("atime between %1 and %2 ").arg(literal(start), literal(end));
    const QString controllerContent = controllerContentOf(action);
    if (!controllerContent.isEmpty())
        text += QStringLiteral(" and (action = %1 or (action = %2 and content = %3))")
                    .arg(literal(action), literal(CEventWords::kept(CEventWords::ControllerEvent)),
                         literal(controllerContent));
    else if (!action.isEmpty())
        text += QStringLiteral(" and action = %1").arg(literal(action));
    if (!controller.isEmpty())
        text += QStringLiteral(" and controller = %1").arg(literal(controller));
    if (!subsystem.isEmpty())
        text += QStringLiteral(" and msystem = %1").arg(literal(subsystem));
    return text;
}

// A populated model selects again by itself when its filter changes; a
// second select would read the whole table once more for the same rows.
void EventRecord::search(const QString &filterText)
{
    const bool populated = m_pModel->query().isActive();
    m_pModel->setFilter(filterText);
    // Selects explicitly when the model had no result yet, or when the reselection caused by the
    // new filter left no active query.
    if (!populated || !m_pModel->query().isActive())
        m_pModel->select();
    // The SQLite driver does not report a result's size, so Qt loads rows in portions and
    // rowCount() covers only those fetched. Without this loop a long result would be exported
    // incompletely.
    while (m_pModel->canFetchMore())
        m_pModel->fetchMore();
}

bool EventRecord::addMaintenanceRecord(const QString &timeText, const QString &content)
{
    QSqlRecord record = m_pModel->record();
    // Without the id column SQLite assigns the next key itself.
    record.remove(CRunLogTableModel::IdColumn);
    record.setValue(QStringLiteral("action"), CEventWords::kept(CEventWords::Maintenance));
    record.setValue(QStringLiteral("atime"), timeText);
    record.setValue(QStringLiteral("content"), content);
    record.setValue(QStringLiteral("controller"), QStringLiteral("1"));
    record.setValue(QStringLiteral("user"), CSysConfig::instance().m_strLastUser);
    // Keeps the column out of the insert, so it stays NULL and a filter on a subsystem does not
    // find maintenance rows.
    record.setGenerated(QStringLiteral("msystem"), false);
    if (!m_pModel->insertRecord(-1, record) || !m_pModel->submitAll()) {
        qWarning().noquote() << "run log: maintenance record not stored:" << m_pModel->lastError().text();
        // Discards the unsaved row; otherwise it would stay in the model and be submitted again
        // with the next note.
        m_pModel->revertAll();
        return false;
    }
    return true;
}

void EventRecord::onShowEventRec(QWidget *parent)
{
    if (m_runLogViewer)
        m_runLogViewer(parent);
}

void EventRecord::onShowEventDefend(QWidget *parent)
{
    if (!m_maintenanceEditor)
        return;
    const QString time = timeText(QDateTime::currentDateTime());
    // The modal editor runs its own event loop, in which this object can be destroyed. The guarded
    // pointer then turns null, and the method returns before touching a member.
    QPointer<EventRecord> self(this);
    QString text;
    if (!m_maintenanceEditor(parent, &text) || !self)
        return;
    // Without a parent: the opener may have gone while the editor was open.
    if (!addMaintenanceRecord(time, text))
        CMessageSink::information(nullptr, tr("提示"), tr("维保记录未能保存，请检查运行日志数据库！"), tr("确定"));
}

QString EventRecord::recordsToHtml() const
{
    QString html = QStringLiteral(
        "<table width=100% border=1 cellspacing=0 text-align=center style=border-collapse:collapse><tr><th></th>");
    // Column 0 is the id; the empty first heading stands above the row numbers instead. Only rows
    // already loaded in the model are written, so search() has to come first.
    for (int column = 1; column < m_pModel->columnCount(); ++column)
        html += QStringLiteral("<th>") + m_pModel->headerData(column, Qt::Horizontal).toString().toHtmlEscaped()
                + QStringLiteral("</th>");
    html += QStringLiteral("</tr>");
    for (int row = 0; row < m_pModel->rowCount(); ++row) {
        html += QStringLiteral("<tr><td align=left>%1</td>").arg(row + 1);
        for (int column = 1; column < m_pModel->columnCount(); ++column)
            html += QStringLiteral("<td align=left>")
                    + m_pModel->data(m_pModel->index(row, column)).toString().toHtmlEscaped()
                    + QStringLiteral("</td>");
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

QString EventRecord::exportFileName(const QString &chosen)
{
    // The test ignores case and looks at the last four characters: "log.XLS" stays as it is, while
    // "log.xlsx" becomes "log.xlsx.xls".
    if (chosen.right(4).toLower() == QLatin1String(".xls"))
        return chosen;
    return chosen + QStringLiteral(".xls");
}

bool EventRecord::writeExport(const QString &path) const
{
    // QSaveFile writes to a temporary file and replaces the target only in commit(). A failed open
    // or a short write skips the commit, so an existing file stays untouched.
    QSaveFile file(path);
    const QByteArray bytes = recordsToHtml().toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        qWarning().noquote() << "run log: export not written:" << path << file.errorString();
        return false;
    }
    return true;
}
