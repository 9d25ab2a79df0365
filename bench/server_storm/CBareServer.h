#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QThread>

class QTcpSocket;

// The bare side of the storm: a server that does nothing but write to its
// clients the messages it is handed, each message to each client in a write
// of its own (a server that writes every message as it goes), or each
// client's share of one hand-over in one write (as the real server writes a
// turn's messages).  It runs on a thread of its own, so its CPU time is its
// work alone; its clients' connections are read on another thread, so
// reading them holds up neither the bare server nor the bench's reading of
// the real server.
class CBareServer : public QObject
{
    Q_OBJECT

public:
    enum class Writes { EachMessage, EachHandOver };

    explicit CBareServer(Writes writes);
    ~CBareServer() override;

    // Connects that many clients, each read on the readers' thread.
    bool connectClients(int count);
    int connections();
    // The fewest bytes a client has read so far.
    qint64 fewestBytesRead();
    // Writes the messages to every connection, on the bare server's thread.
    void deliver(const QList<QByteArray> &messages);
    // CPU time the bare server's thread has used, in ms.
    double cpuMs();
    // Waits until every hand-over so far is written.
    void drain();

private:
    class Worker;
    class Readers;
    QThread m_thread;
    QThread m_readerThread;
    Worker *m_worker = nullptr;
    Readers *m_readers = nullptr;
    quint16 m_port = 0;
};
