#pragma once

#include "RemoteTiming.h"

#include <QAtomicInt>
#include <QThread>

// Serves one connection of the remote centre on a thread of its own: sends
// the records queued for it, a keep-alive while idle, and ends (freeing its
// queue) when a write fails, the centre leaves or the server stops it.
class RemoteThread : public QThread
{
    Q_OBJECT

public:
    RemoteThread(qintptr socketDescriptor, const RemoteTiming &timing, QObject *parent);

    qintptr socketDescriptor() const { return m_nSocketDescriptor; }
    void requestStop() { m_stop.storeRelaxed(1); }

signals:
    void sigOutputString(const QString &text);
    void indicateRemoteLight(uchar state);
    // Queued to the server on the main thread.
    void takenOver();
    void takeOverFailed();
    void connectionEnded();

protected:
    void run() override;

private:
    bool takeRecord(QString &record);
    void removeQueue();

    qintptr m_nSocketDescriptor;
    RemoteTiming m_timing;
    QAtomicInt m_stop;
};
