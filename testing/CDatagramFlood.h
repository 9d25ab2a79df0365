#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QThread>

#include <atomic>

// Datagrams sent to a port as fast as one thread of this machine can send
// them, from sockets bound to the given addresses in turn: what a stranger's
// flood on a UDP port is.  The sending runs on a thread of its own, so the
// test's own event loop (its fake peers) goes on meanwhile.
class CDatagramFlood : public QThread
{
public:
    CDatagramFlood(const QList<QHostAddress> &from, const QHostAddress &to, quint16 port, const QByteArray &datagram);
    ~CDatagramFlood() override;

    void stop();
    qint64 sent() const { return m_nSent.load(); }

protected:
    void run() override;

private:
    const QList<QHostAddress> m_from;
    const QHostAddress m_to;
    const quint16 m_port;
    const QByteArray m_datagram;
    std::atomic<bool> m_bStopping{false};
    std::atomic<qint64> m_nSent{0};
};
