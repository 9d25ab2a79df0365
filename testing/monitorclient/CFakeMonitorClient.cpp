/*
 * Drives one socket to the server and records what comes back: arriving bytes go through the
 * framer, and each message it cuts out is kept both raw and parsed. All sending ends in sendRaw(),
 * with message() putting the command under "b". The waiting methods watch the socket's state or
 * the recorded messages, which pile up until clear() is called, so their counts and searches cover
 * everything since then.
 */
#include "CFakeMonitorClient.h"

#include "AwaitEvents.h"

#include <QJsonDocument>

CFakeMonitorClient::CFakeMonitorClient(QObject *parent)
    : QObject(parent)
{
    connect(&m_socket, &QTcpSocket::readyRead, this, &CFakeMonitorClient::readPending);
    connect(&m_beating, &QTimer::timeout, this, [this] { send(message(QStringLiteral("BEAT"))); });
}

void CFakeMonitorClient::keepBeating(int intervalMs)
{
    m_beating.start(intervalMs);
}

bool CFakeMonitorClient::connectTo(quint16 port, const QHostAddress &from, int timeoutMs)
{
    if (from != QHostAddress(QHostAddress::LocalHost) && !m_socket.bind(from))
        return false;
    // An IPv6 station reaches the server on the IPv6 loopback.
    const bool ipv6 = from.protocol() == QAbstractSocket::IPv6Protocol;
    m_socket.connectToHost(ipv6 ? QHostAddress::LocalHostIPv6 : QHostAddress::LocalHost, port);
    awaitCondition([this] { return m_socket.state() == QAbstractSocket::ConnectedState; }, timeoutMs);
    // Let the server accept it before the first message.
    awaitEventsFor(10);
    // The state is asked again instead of using the wait's result, since the server may have
    // closed the connection in the meantime.
    return isConnected();
}

void CFakeMonitorClient::disconnectFromServer()
{
    m_socket.disconnectFromHost();
}

bool CFakeMonitorClient::waitForDisconnected(int timeoutMs)
{
    return awaitCondition([this] { return m_socket.state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
}

void CFakeMonitorClient::sendRaw(const QByteArray &bytes)
{
    m_socket.write(bytes);
    // Hands the bytes to the system now rather than on a later turn of the event loop, so that the
    // pieces of sendSplit() leave as separate writes.
    m_socket.flush();
}

void CFakeMonitorClient::send(const QJsonObject &message)
{
    sendRaw(QJsonDocument(message).toJson(QJsonDocument::Indented));
}

void CFakeMonitorClient::sendSplit(const QByteArray &bytes, int pieceSize)
{
    // 10 bytes with a pieceSize of 4 leave as 4, 4 and 2. The size must be above zero, or the loop
    // would not advance.
    for (int i = 0; i < bytes.size(); i += pieceSize) {
        sendRaw(bytes.mid(i, pieceSize));
        awaitEventsFor(15);
    }
}

QJsonObject CFakeMonitorClient::message(const QString &command, const QJsonObject &members)
{
    QJsonObject object = members;
    // Inserted last, so the command replaces any "b" among the given members.
    object.insert(QStringLiteral("b"), command);
    return object;
}

void CFakeMonitorClient::login(const QString &user, const QString &password)
{
    send(message(QStringLiteral("Login"), {{QStringLiteral("t"), user},
                                           {QStringLiteral("u"), password},
                                           {QStringLiteral("q"), 1},
                                           {QStringLiteral("s"), QStringLiteral("127.0.0.1")}}));
}

// As the monitoring client does: the login leaves the moment the connection
// stands, before the server has even taken it in.
bool CFakeMonitorClient::connectAndLogIn(quint16 port, const QString &user, const QString &password, int timeoutMs)
{
    m_socket.connectToHost(QHostAddress::LocalHost, port);
    // This blocks without running the event loop, so a server living in the same thread cannot
    // handle the connection before the login is written.
    if (!m_socket.waitForConnected(timeoutMs))
        return false;
    login(user, password);
    // A "LogOK" kept from an earlier login would end this wait at once, so call clear() before
    // logging in again on the same object.
    return awaitCondition([this] { return commands().contains(QStringLiteral("LogOK")); }, timeoutMs);
}

void CFakeMonitorClient::logout(const QString &user)
{
    send(message(QStringLiteral("LogOut"), {{QStringLiteral("t"), user}}));
}

void CFakeMonitorClient::readPending()
{
    for (const QByteArray &raw : m_framer.feed(m_socket.readAll())) {
        m_raw.append(raw);
        // Bytes that are not a JSON object are kept as an empty object, so both lists stay equally
        // long and share their indexes.
        m_messages.append(QJsonDocument::fromJson(raw).object());
    }
}

bool CFakeMonitorClient::waitForMessages(int count, int timeoutMs)
{
    return awaitCondition([this, count] { return m_messages.size() >= count; }, timeoutMs);
}

bool CFakeMonitorClient::staysSilent(int waitMs)
{
    const int before = m_messages.size();
    awaitEventsFor(waitMs);
    return m_messages.size() == before;
}

QStringList CFakeMonitorClient::commands() const
{
    QStringList commands;
    for (const QJsonObject &message : m_messages)
        commands << message.value(QStringLiteral("b")).toString();
    return commands;
}

QList<QJsonObject> CFakeMonitorClient::messagesOf(const QString &command) const
{
    QList<QJsonObject> found;
    for (const QJsonObject &message : m_messages) {
        if (message.value(QStringLiteral("b")).toString() == command)
            found.append(message);
    }
    return found;
}

void CFakeMonitorClient::clear()
{
    m_messages.clear();
    m_raw.clear();
}
