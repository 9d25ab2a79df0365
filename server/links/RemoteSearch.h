#pragma once

#include "RemoteSearchThread.h"

#include <QList>
#include <QPointer>
#include <QTcpServer>

// The remote query service's port (2000): one request per connection, each
// served on a thread of its own.
class RemoteSearch : public QTcpServer
{
    Q_OBJECT

public:
    // An empty folder means the application folder.
    explicit RemoteSearch(QObject *parent = nullptr, const QString &appFolder = QString(),
                          const RemoteSearchTiming &timing = RemoteSearchTiming());
    ~RemoteSearch() override;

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
};
