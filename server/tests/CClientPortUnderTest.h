#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>

class CClient;
class CEventProcess;

// The server's client port on loopback as the main window runs it: one
// client connection object per connection, on the router given, registered
// among the sessions, and one account ("duty", password "pw") whose
// logged-in mark follows its connection.  Gone, it takes its connections,
// sessions and accounts with it.
class CClientPortUnderTest : public QObject
{
    Q_OBJECT

public:
    explicit CClientPortUnderTest(CEventProcess *router);
    ~CClientPortUnderTest() override;

    // A local account with the password "pw", marked for login.
    static void addLocalAccount(const QString &name);

    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }

private:
    void takeConnections();

    CEventProcess *m_router = nullptr;
    QTcpServer m_server;
    QList<QPointer<CClient>> m_clients;
};
