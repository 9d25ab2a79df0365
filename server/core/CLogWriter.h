#pragma once

#include "CLinkCounts.h"
#include "CLogControllers.h"
#include "SysLogRow.h"

#include <QAtomicInteger>
#include <QHash>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSqlDatabase>
#include <QWaitCondition>

#include <functional>

class QThread;

// What the system log hands its writer at once: it lands in one transaction
// or not at all.
struct LogBatch
{
    static const int kDefaultBusyTimeoutMs = 5000;

    // The server database's file; the writer opens it again when it changes.
    QString databaseName;
    QMap<qint32, SysLogRow> rows;
    QHash<int, CLinkCounts::Kept> counts;
    int busyTimeoutMs = kDefaultBusyTimeoutMs;
};

struct LogBatchResult
{
    // The writer holds the database open.
    bool opened = false;
    bool committed = false;
    // Rows the database refused on their own while it took the others.
    QMap<qint32, QString> refused;
    // The log's own name (CLogIdentity).
    QString identity;
};

// Writes the system log's batches on a thread of its own, on a connection
// made and used only there, so that the event loop never waits for the
// disk: a commit in full synchronous mode waits for several syncs, each a
// fifth of a second or more on a busy disk.  One batch is under way at a
// time; its result is handed back under the lock and told by resultReady().
class CLogWriter : public QObject
{
    Q_OBJECT

public:
    CLogWriter();
    // Writes what was handed over, then closes the connection.
    ~CLogWriter() override;

    // A batch was handed over and its result not yet taken.
    bool isBusy() const { return m_busy; }
    void submit(LogBatch batch);
    // False while the batch is still being written.
    bool takeResult(LogBatchResult *result);
    LogBatchResult waitForResult();
    // The first row of the batch under way the database numbered, 0 while
    // it numbered none: rows from it on may be committed before the result
    // is taken, and are still the log's pending rows until then.
    qint64 firstRowInFlight() const { return m_firstRowInFlight.loadAcquire(); }
    // Runs on the writer thread just before each commit (for tests: a
    // commit held as long as a slow disk would hold it).
    void setBeforeCommit(std::function<void()> hook);
    // Held by the writer for each of its transactions.  A read of the log
    // on another connection that holds it too waits once for a commit
    // under way, instead of its connection and the writer's each waiting
    // for the other's lock in turns (a reader finds the database locked
    // while the commit waits for the disk, and the commit waits for the
    // readers that keep coming).
    QMutex *transactionLock() const { return &m_transactionLock; }

signals:
    void resultReady();

private:
    void run();
    LogBatchResult write(const LogBatch &batch, const std::function<void()> &beforeCommit);
    bool openFor(const LogBatch &batch);
    void closeConnection();

    // Touched by the event loop's thread only.
    bool m_busy = false;

    // The hand-over: guarded by m_mutex.
    QMutex m_mutex;
    QWaitCondition m_changed;
    LogBatch m_batch;
    bool m_hasBatch = false;
    LogBatchResult m_result;
    bool m_hasResult = false;
    bool m_stopping = false;
    std::function<void()> m_beforeCommit;

    // Set by the writer thread, cleared when the result is taken.
    QAtomicInteger<qint64> m_firstRowInFlight;
    QThread *m_thread = nullptr;
    mutable QMutex m_transactionLock;

    // The writer thread's alone.
    const QString m_connectionName;
    QSqlDatabase m_database;
    int m_busyTimeoutMs = LogBatch::kDefaultBusyTimeoutMs;
    CLinkCounts m_counts;
    CLogControllers m_controllers;
    QString m_identity;
    // The log keeps when each row was logged (CLogTimes).
    bool m_logsTimes = false;
};
