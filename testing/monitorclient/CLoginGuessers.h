#pragma once

#include "CJsonFramer.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>

#include <functional>

class QTcpSocket;

// Guessers of the server's logins on its client port, from many addresses
// (IPv4 or IPv6), that churn: each connection sends a login as soon as it
// stands and the next one each time the server refuses the last, up to a
// number of logins, then closes; a closed connection, by either side, is
// opened again from the next address in turn.  The logins come from a maker
// given the number of the login, so a guesser can try a new password or a
// new name each time.
class CLoginGuessers : public QObject
{
    Q_OBJECT

public:
    using LoginMaker = std::function<QByteArray(int number)>;

    CLoginGuessers(const QHostAddress &server, quint16 port, LoginMaker makeLogin, QObject *parent = nullptr);
    ~CLoginGuessers() override;

    // Logins one connection sends before it closes itself.
    void setLoginsPerConnection(int count) { m_nPerConnection = count; }
    // Connections open at once, taken from the addresses in turn.
    void start(const QList<QHostAddress> &addresses, int open);
    void stop();

    int sent() const { return m_nSent; }
    int refused() const { return m_nRefused; }
    int opened() const { return m_nOpened; }

private:
    struct Link
    {
        CJsonFramer framer;
        int logins = 0;
    };
    void openNext();
    void readFrom(QTcpSocket *socket);
    void sendLogin(QTcpSocket *socket);

    QHostAddress m_server;
    quint16 m_port;
    LoginMaker m_makeLogin;
    QList<QHostAddress> m_addresses;
    QHash<QTcpSocket *, Link> m_links;
    int m_nNextAddress = 0;
    int m_nPerConnection = 1000;
    int m_nSent = 0;
    int m_nRefused = 0;
    int m_nOpened = 0;
    bool m_bRunning = false;
};
