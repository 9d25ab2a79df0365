/*
 * Keeps a number of connections busy with logins, each driven by its socket's signals: connecting
 * and every "LogFailed" lead to sendLogin(), and a lost connection leads to openNext(). m_links
 * holds the live sockets; the handlers ignore a socket that is no longer in it.
 */
#include "CLoginGuessers.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTimer>

CLoginGuessers::CLoginGuessers(const QHostAddress &server, quint16 port, LoginMaker makeLogin, QObject *parent)
    : QObject(parent)
    , m_server(server)
    , m_port(port)
    , m_makeLogin(std::move(makeLogin))
{
}

CLoginGuessers::~CLoginGuessers()
{
    stop();
}

void CLoginGuessers::start(const QList<QHostAddress> &addresses, int open)
{
    m_addresses = addresses;
    m_bRunning = !addresses.isEmpty();
    for (int i = 0; i < open && m_bRunning; ++i)
        openNext();
}

void CLoginGuessers::stop()
{
    m_bRunning = false;
    // The table is emptied and the handlers are cut off before abort(), whose state change would
    // otherwise reach them and schedule a new connection.
    const QList<QTcpSocket *> sockets = m_links.keys();
    m_links.clear();
    for (QTcpSocket *socket : sockets) {
        socket->disconnect(this);
        socket->abort();
        delete socket;
    }
}

void CLoginGuessers::openNext()
{
    // With three addresses, the fourth connection uses the first again. An empty list never gets
    // here, because start() then leaves m_bRunning false.
    const QHostAddress from = m_addresses.at(m_nNextAddress++ % m_addresses.size());
    auto *socket = new QTcpSocket(this);
    m_links.insert(socket, Link());
    ++m_nOpened;
    connect(socket, &QTcpSocket::connected, this, [this, socket] { sendLogin(socket); });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
    connect(socket, &QTcpSocket::stateChanged, this, [this, socket](QAbstractSocket::SocketState state) {
        if (state != QAbstractSocket::UnconnectedState || m_links.remove(socket) == 0)
            return;
        socket->deleteLater();
        // Back from the next address on the next turn, as a crowd comes back.
        if (m_bRunning)
            QTimer::singleShot(0, this, [this] {
                // Asked again because stop() may have run between setting the timer and its
                // firing.
                if (m_bRunning)
                    openNext();
            });
    });
    socket->bind(from);
    socket->connectToHost(m_server, m_port);
}

void CLoginGuessers::sendLogin(QTcpSocket *socket)
{
    const auto link = m_links.find(socket);
    if (link == m_links.end())
        return;
    // With a limit of 2, the second refusal closes the connection instead of sending a third
    // login.
    if (link->logins >= m_nPerConnection) {
        socket->disconnectFromHost();
        return;
    }
    ++link->logins;
    socket->write(m_makeLogin(m_nSent++));
}

void CLoginGuessers::readFrom(QTcpSocket *socket)
{
    const auto it = m_links.find(socket);
    if (it == m_links.end())
        return;
    // The messages are taken out first, because sendLogin() may close the socket and so remove the
    // link that the iterator points to.
    const QList<QByteArray> messages = it->framer.feed(socket->readAll());
    for (const QByteArray &text : messages) {
        if (QJsonDocument::fromJson(text).object().value(QStringLiteral("b")).toString() != QLatin1String("LogFailed"))
            continue;
        ++m_nRefused;
        sendLogin(socket);
    }
}
