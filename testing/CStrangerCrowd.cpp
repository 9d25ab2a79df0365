#include "CStrangerCrowd.h"

#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

#include <sys/socket.h>

CStrangerCrowd::CStrangerCrowd(quint16 port, QObject *parent)
    : QObject(parent)
    , m_port(port)
    , m_pOpening(new QTimer(this))
    , m_pDripping(new QTimer(this))
{
    connect(m_pDripping, &QTimer::timeout, this, &CStrangerCrowd::drip);
    m_pOpening->setInterval(2);
    connect(m_pOpening, &QTimer::timeout, this, &CStrangerCrowd::openSome);
}

CStrangerCrowd::~CStrangerCrowd()
{
    stop();
}

QList<QHostAddress> CStrangerCrowd::loopbackAddresses(int count, int first)
{
    QList<QHostAddress> addresses;
    for (int i = 0; i < count; ++i)
        addresses << QHostAddress(quint32(0x7f000000 + first + i));
    return addresses;
}

void CStrangerCrowd::start(const QList<QHostAddress> &addresses, int perAddress)
{
    m_bRunning = true;
    for (const QHostAddress &from : addresses) {
        for (int i = 0; i < perAddress; ++i)
            m_toOpen << from;
    }
    openSome();
    m_pOpening->start();
}

void CStrangerCrowd::setDripMs(int intervalMs)
{
    if (intervalMs > 0)
        m_pDripping->start(intervalMs);
    else
        m_pDripping->stop();
}

void CStrangerCrowd::drip()
{
    for (QTcpSocket *socket : qAsConst(m_sockets)) {
        if (socket->state() == QAbstractSocket::ConnectedState)
            socket->write("~", 1);
    }
}

// A zero linger makes the close a reset, as a peer that vanishes sends.
void CStrangerCrowd::resetAtOnce(QTcpSocket *socket)
{
    const linger noLinger{1, 0};
    ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &noLinger, sizeof noLinger);
    socket->abort();
}

void CStrangerCrowd::openSome()
{
    for (int i = 0; i < 16 && !m_toOpen.isEmpty(); ++i)
        open(m_toOpen.takeFirst());
    if (m_toOpen.isEmpty())
        m_pOpening->stop();
}

void CStrangerCrowd::stop()
{
    m_bRunning = false;
    m_toOpen.clear();
    m_pOpening->stop();
    m_pDripping->stop();
    const QList<QTcpSocket *> sockets = m_sockets;
    m_sockets.clear();
    for (QTcpSocket *socket : sockets) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

int CStrangerCrowd::connectedCount() const
{
    return int(std::count_if(m_sockets.cbegin(), m_sockets.cend(), [](const QTcpSocket *socket) {
        return socket->state() == QAbstractSocket::ConnectedState;
    }));
}

void CStrangerCrowd::open(const QHostAddress &from)
{
    auto *socket = new QTcpSocket(this);
    m_sockets << socket;
    ++m_nOpened;
    connect(socket, &QTcpSocket::connected, this, [this, socket] {
        if (!m_message.isEmpty())
            socket->write(m_message);
        if (m_bResetAtOnce)
            resetAtOnce(socket);
    });
    // Closed, refused or never reached: the next one is opened from the
    // event loop, not from inside the socket's own signal.
    connect(socket, &QTcpSocket::stateChanged, this, [this, socket, from](QAbstractSocket::SocketState state) {
        if (state == QAbstractSocket::UnconnectedState)
            QTimer::singleShot(0, this, [this, socket, from] { closed(socket, from); });
    });
    if (!socket->bind(from)) {
        socket->abort();
        return;
    }
    socket->connectToHost(QHostAddress::LocalHost, m_port);
}

void CStrangerCrowd::closed(QTcpSocket *socket, const QHostAddress &from)
{
    if (!m_sockets.removeOne(socket))
        return;
    socket->disconnect(this);
    socket->deleteLater();
    if (m_bRunning && m_nRefillDelayMs == 0)
        open(from);
    else if (m_bRunning)
        QTimer::singleShot(m_nRefillDelayMs, this, [this, from] {
            if (m_bRunning)
                open(from);
        });
}
