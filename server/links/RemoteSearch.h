#pragma once

#include "CLogThrottle.h"
#include "RemoteSearchThread.h"

#include <QList>
#include <QPointer>
#include <QTcpServer>

// The remote query service's port (2000): one request per connection, each
// served on a thread of its own, up to a number of threads at once; a
// connection beyond it is closed unserved.
class RemoteSearch : public QTcpServer
{
    Q_OBJECT

public:
    // An empty folder means the application folder.
    explicit RemoteSearch(QObject *parent = nullptr, const QString &appFolder = QString(),
                          const RemoteSearchTiming &timing = RemoteSearchTiming());
    ~RemoteSearch() override;

    static const int kDefaultMaxThreads = 8;
    void setMaxThreads(int count) { m_nMaxThreads = count; }
    // Query threads still running.
    int threadCount();

signals:
    void indicateRemoteLight(uchar state);

public slots:
    void handleRemoteLight(uchar state) { emit indicateRemoteLight(state); }

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    QString m_strAppFolder;
    RemoteSearchTiming m_timing;
    QList<QPointer<RemoteSearchThread>> m_threads;
    int m_nMaxThreads = kDefaultMaxThreads;
    CLogThrottle m_refusalLog;
};
