#pragma once

#include "RemoteTiming.h"

#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QVariant>

class RemoteThread;

// The remote monitoring centre's port (2009): each connection gets a thread
// and a queue; every event of the link manager becomes a record appended to
// every queue.  The clients hear "RemoteOK" at each connection and
// "RemoteFailed" when no centre has come back within the grace time.
class RemoteServer : public QTcpServer
{
    Q_OBJECT

public:
    explicit RemoteServer(QObject *parent = nullptr, const RemoteTiming &timing = RemoteTiming());
    ~RemoteServer() override;

    void enqueueRemoteRecord(const QString &record);
    int connectionCount() const { return m_nConnections; }

signals:
    void sigStrOutput(const QString &text);
    void indicateRemoteLight(uchar state);

public slots:
    void newDataToSend(const QVariant &data);
    void handleRemoteLight(uchar state) { emit indicateRemoteLight(state); }
    void handleStrOutput(const QString &text) { emit sigStrOutput(text); }
    // The check after a loss: the clients are told only when no centre is
    // linked and the last loss is old enough.
    void sltTimmer();

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    void onTakenOver();
    void onTakeOverFailed();
    void onConnectionEnded();
    void reportToClients(const QString &command, bool advanceCounter, int light);

    RemoteTiming m_timing;
    QList<QPointer<RemoteThread>> m_threads;
    int m_nConnections = 0;
};
