#pragma once

#include "CRemoteQuery.h"

#include <QAtomicInt>
#include <QThread>

class QTcpSocket;

// Intervals of the remote query service; tests shorten them.
struct RemoteSearchTiming
{
    int requestWaitMs = 5000;    // longest wait for the request's bytes
    int writeWaitMs = 30000;     // longest wait for a peer to take answer bytes
    int endPauseMs = 1000;       // pause before the connection closes
};

// Answers one query on a thread of its own: takes a descriptor of the
// connection and the request read and checked on the main thread, reads the
// bounded answer and lets go of the run log before the first byte goes out
// (a slow reader never holds the client's database), sends the lines (and a
// document), pauses and closes.
class RemoteSearchThread : public QThread
{
    Q_OBJECT

public:
    // Takes the descriptor over: it is closed when the answer ends.
    RemoteSearchThread(qintptr socketDescriptor, const CRemoteQuery::Request &request, const QString &appFolder,
                       const RemoteSearchTiming &timing, QObject *parent);
    ~RemoteSearchThread() override;

    void requestStop() { m_stop.storeRelaxed(1); }

signals:
    void indicateRemoteLight(uchar state);

protected:
    void run() override;

private:
    void serve();
    bool writeLine(const QString &line);
    bool sendDocument(const QString &path);
    bool writeAll(const QByteArray &bytes);
    void pauseAndClose();

    qintptr m_nSocketDescriptor;
    QTcpSocket *m_pSocket = nullptr;
    CRemoteQuery::Request m_request;
    QString m_strAppFolder;
    RemoteSearchTiming m_timing;
    QAtomicInt m_stop;
};
