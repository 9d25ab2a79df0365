/*
 * Runs database jobs one at a time on a private thread. start() queues run() onto m_onThread,
 * which lives there; run() fetches the connection, executes the job, raises m_ran under the mutex
 * and posts complete() back to the owner's thread, where m_busy is cleared and done() emitted.
 * finish() takes a shorter way: it blocks until m_ran is set and completes the job itself.
 */
#include "CSysLogWriter.h"

#include <QMutexLocker>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtDebug>

// Each log has its writer, and each writer its connection.
CSysLogWriter::CSysLogWriter()
    : m_connectionName(QStringLiteral("zyn_syslog_writer_%1").arg(quintptr(this), 0, 16))
{
    m_thread.setObjectName(QStringLiteral("SysLogWriter"));
    m_onThread.moveToThread(&m_thread);
    m_thread.start();
}

CSysLogWriter::~CSysLogWriter()
{
    finish();
    // A Qt SQL connection may be used only on the thread that made it, so it is closed there. The
    // blocking call needs that thread's event loop, hence its place before quit().
    QMetaObject::invokeMethod(&m_onThread, [this] { closeConnection(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void CSysLogWriter::start(const QString &driver, const QString &name, const QString &options, Job job)
{
    Q_ASSERT(!m_busy);
    m_busy = true;
    m_ran = false;
    QMetaObject::invokeMethod(&m_onThread, [this, driver, name, options, job] { run(driver, name, options, job); },
                              Qt::QueuedConnection);
}

void CSysLogWriter::run(const QString &driver, const QString &name, const QString &options, const Job &job)
{
    QSqlDatabase database = connection(driver, name, options);
    // The job runs even when the database did not open, so it has to cope with a closed
    // connection.
    job(database);
    {
        QMutexLocker lock(&m_mutex);
        m_ran = true;
        m_ended.wakeAll();
    }
    QMetaObject::invokeMethod(this, [this] { complete(); }, Qt::QueuedConnection);
}

// A job that finish() has seen end is not told again, nor one that has
// not ended yet.
void CSysLogWriter::complete()
{
    {
        QMutexLocker lock(&m_mutex);
        if (!m_busy || !m_ran)
            return;
    }
    // Cleared before the signal, so that a directly connected slot can already start the next job.
    m_busy = false;
    emit done();
}

void CSysLogWriter::finish()
{
    if (!m_busy)
        return;
    {
        QMutexLocker lock(&m_mutex);
        while (!m_ran)
            m_ended.wait(&m_mutex);
    }
    complete();
}

// Full synchronous mode is the connection's, not the file's: a commit
// returns once the journal and the rows are on the disk.
QSqlDatabase CSysLogWriter::connection(const QString &driver, const QString &name, const QString &options)
{
    {
        // The inner scope drops this handle before closeConnection() removes the connection, which
        // Qt reports as still in use while handles to it remain.
        QSqlDatabase database = QSqlDatabase::database(m_connectionName, false);
        if (database.isValid() && database.driverName() == driver && database.databaseName() == name
            && database.connectOptions() == options && database.isOpen())
            return database;
    }
    closeConnection();
    QSqlDatabase database = QSqlDatabase::addDatabase(driver, m_connectionName);
    database.setDatabaseName(name);
    database.setConnectOptions(options);
    if (!database.open()) {
        qWarning() << "System log: the writer cannot open the database:" << database.lastError().text();
        return database;
    }
    if (driver == QLatin1String("QSQLITE")) {
        QSqlQuery pragma(database);
        if (!pragma.exec(QStringLiteral("PRAGMA synchronous = FULL")))
            qWarning() << "System log: full synchronous mode refused:" << pragma.lastError().text();
    }
    return database;
}

void CSysLogWriter::closeConnection()
{
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    QSqlDatabase::database(m_connectionName, false).close();
    QSqlDatabase::removeDatabase(m_connectionName);
}
