#pragma once

#include <QAtomicInt>
#include <QByteArray>
#include <QThread>

class QTcpSocket;

// Intervals of the remote query service; tests shorten them.
struct RemoteSearchTiming
{
    int requestWaitMs = 5000;    // longest wait for the request's bytes
    int writeWaitMs = 30000;     // longest wait for a peer to take answer bytes
    int endPauseMs = 1000;       // pause before the connection closes
};

// Answers one query on a thread of its own: takes the connection and the
// request read on the main thread, sends the answer lines as the run log
// yields them (and a document), pauses and closes.
class RemoteSearchThread : public QThread
{
    Q_OBJECT

public:
    // Takes the socket over: it must have no parent and live on the
    // calling thread.
    RemoteSearchThread(QTcpSocket *socket, const QByteArray &request, const QString &appFolder,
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

    QTcpSocket *m_pSocket;
    QByteArray m_request;
    QString m_strAppFolder;
    RemoteSearchTiming m_timing;
    QAtomicInt m_stop;
};
