/*
 * Moves batches of log rows from the submitting thread to a writer thread and brings back one
 * result for each. A batch goes in through submit(), run() takes it out and write() puts its rows,
 * link counts and controllers' first rows in one transaction; the result waits until takeResult()
 * fetches it. One mutex and one wait condition serve both directions, while the database
 * connection stays with the writer thread. The result must be taken before the next batch is
 * submitted, as there is one slot for each.
 */
#include "CLogWriter.h"

#include "CLogIdentity.h"
#include "CLogTimes.h"
#include "CTransactionGuard.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QtDebug>

// The object's address in the connection name keeps two writers alive at the same time from
// sharing a connection.
CLogWriter::CLogWriter()
    : m_connectionName(QStringLiteral("zyn_log_writer_%1").arg(quintptr(this), 0, 16))
{
    m_thread = QThread::create([this] { run(); });
    m_thread->setObjectName(QStringLiteral("System log writer"));
    m_thread->start();
}

CLogWriter::~CLogWriter()
{
    {
        QMutexLocker lock(&m_mutex);
        m_stopping = true;
        m_changed.wakeAll();
    }
    m_thread->wait();
    delete m_thread;
}

void CLogWriter::submit(LogBatch batch)
{
    QMutexLocker lock(&m_mutex);
    m_batch = std::move(batch);
    m_hasBatch = true;
    m_busy = true;
    m_changed.wakeAll();
}

// Taking the result is what ends the batch: until then isBusy() stays true and the first row in
// flight stays set, even when the commit is long done.
bool CLogWriter::takeResult(LogBatchResult *result)
{
    QMutexLocker lock(&m_mutex);
    if (!m_hasResult)
        return false;
    *result = std::move(m_result);
    m_hasResult = false;
    m_busy = false;
    m_firstRowInFlight.storeRelease(0);
    return true;
}

// Blocks until a result is there, so a batch must have been submitted and its result not yet
// taken. The lock is let go before takeResult(), which locks the same non-recursive mutex.
LogBatchResult CLogWriter::waitForResult()
{
    {
        QMutexLocker lock(&m_mutex);
        while (!m_hasResult)
            m_changed.wait(&m_mutex);
    }
    LogBatchResult result;
    takeResult(&result);
    return result;
}

void CLogWriter::setBeforeCommit(std::function<void()> hook)
{
    QMutexLocker lock(&m_mutex);
    m_beforeCommit = std::move(hook);
}

void CLogWriter::run()
{
    for (;;) {
        LogBatch batch;
        std::function<void()> beforeCommit;
        {
            QMutexLocker lock(&m_mutex);
            while (!m_hasBatch && !m_stopping)
                m_changed.wait(&m_mutex);
            // A batch handed over before the stop is still written: the loop ends only when
            // stopping finds no batch waiting.
            if (!m_hasBatch)
                break;
            // Batch and hook are taken out under the lock, and the write runs without it, so
            // submitting or asking for a result never waits for the disk.
            batch = std::move(m_batch);
            m_hasBatch = false;
            beforeCommit = m_beforeCommit;
        }
        LogBatchResult result = write(batch, beforeCommit);
        {
            QMutexLocker lock(&m_mutex);
            m_result = std::move(result);
            m_hasResult = true;
            m_changed.wakeAll();
        }
        // Emitted after the lock is released, so a slot called directly can take the result
        // without a deadlock.
        emit resultReady();
    }
    closeConnection();
}

// A commit returns once the journal and the rows are on the disk (SQLite's
// full synchronous mode), whatever the library was built to do by default:
// an acknowledged event must survive a power cut, not only a crash.
bool CLogWriter::openFor(const LogBatch &batch)
{
    if (m_database.isOpen() && m_database.databaseName() == batch.databaseName) {
        if (m_busyTimeoutMs != batch.busyTimeoutMs
            && QSqlQuery(m_database).exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(batch.busyTimeoutMs)))
            m_busyTimeoutMs = batch.busyTimeoutMs;
        return true;
    }
    closeConnection();
    m_database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    m_database.setDatabaseName(batch.databaseName);
    m_database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(batch.busyTimeoutMs));
    if (!m_database.open()) {
        qWarning() << "System log: its writer cannot open the database:" << m_database.lastError().text();
        return false;
    }
    m_busyTimeoutMs = batch.busyTimeoutMs;
    QSqlQuery pragma(m_database);
    if (!pragma.exec(QStringLiteral("PRAGMA synchronous = FULL")))
        qWarning() << "System log: full synchronous mode refused:" << pragma.lastError().text();
    m_counts.open(m_database);
    m_controllers.open(m_database);
    m_logsTimes = CLogTimes::open(m_database);
    m_identity = CLogIdentity::open(m_database, true);
    return true;
}

void CLogWriter::closeConnection()
{
    if (!m_database.isValid())
        return;
    m_database.close();
    // The member must let go of the connection first: Qt warns when a connection is removed while
    // a QSqlDatabase still refers to it.
    m_database = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

// A row that fails while others succeed is refused for itself; when every
// row fails the cause is the database, and the whole batch is refused.
// The links' counts and the controllers' first rows go in the same commit
// as the rows.
LogBatchResult CLogWriter::write(const LogBatch &batch, const std::function<void()> &beforeCommit)
{
    // Declared before the transaction guard and so destroyed after it: the lock is held until the
    // transaction is over on every return path.
    QMutexLocker transactionLock(&m_transactionLock);
    LogBatchResult result;
    result.opened = openFor(batch);
    if (!result.opened)
        return result;
    result.identity = m_identity;
    // An empty batch counts as committed without a transaction; it still opens the database and
    // brings back the log's name.
    if (batch.rows.isEmpty() && batch.counts.isEmpty()) {
        result.committed = true;
        return result;
    }
    CTransactionGuard transaction(m_database, QStringLiteral("System log flush"));
    if (!transaction.isActive())
        return result;
    QSqlQuery query(m_database);
    if (!query.prepare(m_logsTimes ? QStringLiteral("Insert Into syslog (Action,atime,content,controller,user,logged) "
                                                    "Values (?,?,?,?,?,?)")
                                   : QStringLiteral("Insert Into syslog (Action,atime,content,controller,user) "
                                                    "Values (?,?,?,?,?)"))) {
        qWarning() << "System log cannot prepare its insert:" << query.lastError().text();
        return result;
    }
    for (auto row = batch.rows.cbegin(); row != batch.rows.cend(); ++row) {
        query.bindValue(0, row->action);
        query.bindValue(1, row->atime);
        query.bindValue(2, row->content);
        query.bindValue(3, row->controller);
        query.bindValue(4, row->user);
        // A time of 0 or less is stored as null, which keeps the row off the index of logged
        // times.
        if (m_logsTimes)
            query.bindValue(5, row->logged > 0 ? QVariant(row->logged) : QVariant(QVariant::LongLong));
        if (!query.exec()) {
            result.refused.insert(row.key(), query.lastError().text());
            continue;
        }
        const qint64 rowid = query.lastInsertId().toLongLong();
        // Only the first row the database numbers is noted; the rows after it leave the value
        // alone. It is atomic because other threads read it while the batch is being written.
        if (m_firstRowInFlight.loadAcquire() == 0)
            m_firstRowInFlight.storeRelease(rowid);
        if (!m_controllers.note(m_database, row->action.toInt(), row->com, row->controller.toInt(), rowid))
            qWarning() << "System log: a controller's first row is not noted:" << query.lastError().text();
    }
    query.finish();
    m_counts.clear();
    for (auto kept = batch.counts.cbegin(); kept != batch.counts.cend(); ++kept)
        m_counts.note(kept.key(), *kept);
    if (!m_counts.write(m_database)) {
        // The rollback takes the new controllers' entries with it, so they must be forgotten here
        // or their next row would not write them again.
        m_controllers.forgetUncommitted();
        transaction.rollback(QStringLiteral("the links' counts not written, all %1 rows wait").arg(batch.rows.size()));
        return result;
    }
    // With 3 rows and 1 refused, the other 2 are committed and the refusal is reported. With all 3
    // refused, or the only row of a batch, everything is rolled back and the refusals are cleared,
    // so that no row is blamed for itself.
    if (!batch.rows.isEmpty() && result.refused.size() == batch.rows.size()) {
        m_controllers.forgetUncommitted();
        transaction.rollback(QStringLiteral("no row taken, all %1 rows wait: %2")
                                 .arg(batch.rows.size())
                                 .arg(result.refused.first()));
        result.refused.clear();
        return result;
    }
    if (beforeCommit)
        beforeCommit();
    if (!transaction.commit()) {
        m_controllers.forgetUncommitted();
        // Nothing of the batch was kept, so a single row's refusal is not reported as final.
        result.refused.clear();
        return result;
    }
    m_controllers.committed();
    m_counts.settled();
    result.committed = true;
    return result;
}
