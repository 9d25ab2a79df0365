#pragma once

#include <QByteArray>
#include <QString>

// A pseudo-terminal pair for serial-link tests: the code under test opens
// slavePath() as its serial port; the test plays the far end on the master.
class CPtyPair
{
public:
    CPtyPair();
    ~CPtyPair();
    CPtyPair(const CPtyPair &) = delete;
    CPtyPair &operator=(const CPtyPair &) = delete;

    bool isOpen() const { return m_master >= 0; }
    QString slavePath() const { return m_slavePath; }
    // Non-blocking; for a far end driven by the event loop (QSocketNotifier).
    int masterDescriptor() const { return m_master; }

    // Writes all the bytes, waiting for room while the far end reads; the
    // number written, short of the whole only when the far end stopped
    // reading for writeTimeoutMs (or -1 on an error of the pty).
    qint64 write(const QByteArray &data);
    static constexpr int writeTimeoutMs = 3000;
    // Reads what arrived, waiting until at least minBytes arrived or the time is up.
    QByteArray read(int minBytes, int timeoutMs = 2000);
    // What has arrived so far, without waiting and without running the event loop.
    QByteArray readAvailable();
    // Bytes written here that the far end has not read yet.
    int unreadByFarEnd() const;
    // Drops them: a far end opening the port later must not read them as new.
    void dropUnread();
    // Whether another process has the slave open (a reader, busy or not).
    bool isOpenElsewhere() const;

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
};
