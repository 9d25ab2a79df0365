#pragma once

#include <QAtomicInt>
#include <QThread>

// Intervals of the remote query service; tests shorten them.
struct RemoteSearchTiming
{
    int requestWaitMs = 30000;   // longest wait for the request's bytes
    int endPauseMs = 1000;       // pause before the connection closes
};

// Serves one query connection on a thread of its own: reads one request,
// sends the answer lines (and a document), pauses and closes.
class RemoteSearchThread : public QThread
{
    Q_OBJECT

public:
    RemoteSearchThread(qintptr socketDescriptor, const QString &appFolder, const RemoteSearchTiming &timing,
                       QObject *parent);

    void requestStop() { m_stop.storeRelaxed(1); }

signals:
    void indicateRemoteLight(uchar state);

protected:
    void run() override;

private:
    qintptr m_nSocketDescriptor;
    QString m_strAppFolder;
    RemoteSearchTiming m_timing;
    QAtomicInt m_stop;
};
