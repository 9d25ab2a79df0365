#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>

class QTimer;

class QTcpSocket;

// Strangers on many addresses (127.0.0.x all reach loopback) that keep a
// number of connections open to a service and open a new one from the same
// address whenever one is closed: what holds a pool of connections that
// have not yet shown who they are, and refills it.  Each connection says
// nothing, or sends one fixed message once connected; it may also send a
// byte now and then, or reset itself the moment it stands (churn).
class CStrangerCrowd : public QObject
{
    Q_OBJECT

public:
    explicit CStrangerCrowd(quint16 port, QObject *parent = nullptr);
    ~CStrangerCrowd() override;

    // The addresses 127.0.0.first, 127.0.0.first+1 … (count of them), on
    // into 127.0.1.0 and beyond past 127.0.0.255.
    static QList<QHostAddress> loopbackAddresses(int count, int first = 2);

    void setMessage(const QByteArray &message) { m_message = message; }
    // Each connection is reset (RST, not a close) the moment it stands.
    void setResetAtOnce(bool reset) { m_bResetAtOnce = reset; }
    // Every connection sends one byte of garbage each interval (0: never).
    void setDripMs(int intervalMs);
    // How long a closed connection waits before it is opened again (0: at once).
    void setRefillDelayMs(int delayMs) { m_nRefillDelayMs = delayMs; }
    // perAddress connections from each address, opened a few at a time
    // (a burst beyond the service's backlog would only wait in the
    // system), refilled until stopRefilling() or stop().
    void start(const QList<QHostAddress> &addresses, int perAddress);
    // Connections closed from now on stay closed.
    void stopRefilling() { m_bRunning = false; }
    void stop();

    // Connections opened so far, refills included.
    int opened() const { return m_nOpened; }
    int connectedCount() const;

private:
    void openSome();
    void open(const QHostAddress &from);
    void closed(QTcpSocket *socket, const QHostAddress &from);
    void drip();
    static void resetAtOnce(QTcpSocket *socket);

    const quint16 m_port;
    QByteArray m_message;
    QList<QTcpSocket *> m_sockets;
    QList<QHostAddress> m_toOpen;
    QTimer *m_pOpening;
    QTimer *m_pDripping;
    bool m_bRunning = false;
    bool m_bResetAtOnce = false;
    int m_nRefillDelayMs = 0;
    int m_nOpened = 0;
};
