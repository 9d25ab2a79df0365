#pragma once

#include <QMutex>
#include <QObject>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <functional>

class QSqlDatabase;

// A thread of its own, with a connection of its own to the server database,
// on which the system log's commits run: a commit waits for the disk to sync
// several times over, and the event loop (the controllers' datagrams, the
// clients' fires) must not wait with it.  One job at a time; its end is told
// by done() on the thread that made the writer.
class CSysLogWriter : public QObject
{
    Q_OBJECT

public:
    using Job = std::function<void(QSqlDatabase &database)>;

    CSysLogWriter();
    ~CSysLogWriter() override;

    // Runs the job on the writer's thread with its connection to the
    // database of that driver and name, opened with those options.
    void start(const QString &driver, const QString &name, const QString &options, Job job);
    bool isBusy() const { return m_busy; }
    // Waits for the job started to end; done() is emitted before it returns.
    void finish();

signals:
    void done();

private:
    // On the writer's thread: the connection, opened again when the
    // database is another one.
    QSqlDatabase connection(const QString &driver, const QString &name, const QString &options);
    void run(const QString &driver, const QString &name, const QString &options, const Job &job);
    void complete();
    void closeConnection();

    const QString m_connectionName;
    QThread m_thread;
    QObject m_onThread;
    QMutex m_mutex;
    QWaitCondition m_ended;
    bool m_ran = false;
    bool m_busy = false;
};
