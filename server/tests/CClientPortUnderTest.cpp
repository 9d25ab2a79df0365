/*
 * Runs a loopback client port for tests, wrapping each accepted socket in a CClient and entering
 * it in the global clientSessions. A client's connection signal sets or clears the logged-in mark
 * of its account in the global clientAccounts. Constructor and destructor both empty those
 * accounts, so two instances must not live at once.
 */
#include "CClientPortUnderTest.h"

#include "ClientRecords.h"
#include "CClient.h"
#include "CEventProcess.h"

#include <QTcpSocket>

CClientPortUnderTest::CClientPortUnderTest(CEventProcess *router)
    : m_router(router)
{
    qDeleteAll(clientAccounts);
    clientAccounts.clear();
    addLocalAccount(QStringLiteral("duty"));
    connect(&m_server, &QTcpServer::newConnection, this, &CClientPortUnderTest::takeConnections);
    // Port 0 lets the system pick a free port, which port() then reports.
    m_server.listen(QHostAddress::LocalHost, 0);
}

void CClientPortUnderTest::addLocalAccount(const QString &name)
{
    auto *account = new ClientAccount;
    account->m_strMark = QStringLiteral("1");
    account->m_strUserName = name;
    account->m_strPassword = QStringLiteral("pw");
    account->m_strUserType = QStringLiteral("Local");
    clientAccounts.insert(account->m_strUserName, account);
}

CClientPortUnderTest::~CClientPortUnderTest()
{
    // A client already deleted elsewhere reads as null here, and deleting null does nothing.
    for (const QPointer<CClient> &client : qAsConst(m_clients))
        delete client.data();
    clientSessions.clear();
    qDeleteAll(clientAccounts);
    clientAccounts.clear();
}

void CClientPortUnderTest::takeConnections()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        auto *client = new CClient(nullptr, m_router);
        client->setSocket(socket);
        connect(client, &CClient::eSetUserConnState, this, [](const QString &user, int state) {
            if (ClientAccount *account = clientAccounts.value(user))
                account->m_bLoggedIn = state == 1;
        });
        clientSessions.insert(client->sessionKey(), client);
        m_clients << client;
    }
}
