/*
 * Plays the server's end of the connection on a single socket. Bytes that arrive pass through the
 * framer, and each framed message is recorded and then answered within the same read if the
 * matching kind of answer is switched on. Answers go out through the same send path the tests use.
 * A new client replaces the old one and starts with an empty framer and no login, while the
 * recorded messages and the log carry over from one connection to the next.
 */
#include "CFakeClientServer.h"

#include "AwaitEvents.h"

#include <QJsonDocument>
#include <QTimer>

CFakeClientServer::CFakeClientServer(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so the queue is emptied. Each is
        // counted, and the last one taken stays as the client.
        while (QTcpSocket *socket = m_server.nextPendingConnection())
            adopt(socket);
    });
}

void CFakeClientServer::runEvents(int milliseconds)
{
    awaitEventsFor(milliseconds);
}

bool CFakeClientServer::listen(const QHostAddress &address, quint16 port)
{
    return m_server.listen(address, port);
}

void CFakeClientServer::adopt(QTcpSocket *socket)
{
    if (m_socket)
        m_socket->deleteLater();
    m_socket = socket;
    // The socket came as a child of m_server; from here the fake owns it.
    socket->setParent(this);
    // Half a message left by the previous client would otherwise be joined to the first bytes of
    // this one.
    m_framer.reset();
    m_strLoggedIn.clear();
    ++m_nConnections;
    connect(socket, &QTcpSocket::readyRead, this, &CFakeClientServer::readPending);
}

bool CFakeClientServer::hasClient() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

bool CFakeClientServer::waitForClient(int timeoutMs)
{
    return awaitCondition([this] { return hasClient(); }, timeoutMs);
}

void CFakeClientServer::dropClient()
{
    // Bytes already written are still sent before the connection closes.
    if (m_socket)
        m_socket->disconnectFromHost();
}

bool CFakeClientServer::waitForClientGone(int timeoutMs)
{
    return awaitCondition([this] { return !hasClient(); }, timeoutMs);
}

void CFakeClientServer::sendRaw(const QByteArray &bytes)
{
    // Without a connected client the bytes are dropped, not kept for the next one.
    if (!hasClient())
        return;
    m_socket->write(bytes);
    m_socket->flush();
}

void CFakeClientServer::send(const QJsonObject &message)
{
    sendRaw(bytesOf(message));
}

void CFakeClientServer::sendSplit(const QByteArray &bytes, int pieceSize)
{
    // The piece size must be above 0, as the loop advances by it. Ten bytes in pieces of 4 go out
    // as 4, 4 and 2.
    for (int i = 0; i < bytes.size(); i += pieceSize) {
        sendRaw(bytes.mid(i, pieceSize));
        runEvents(15);
    }
}

void CFakeClientServer::sendJoined(const QList<QJsonObject> &messages)
{
    QByteArray bytes;
    for (const QJsonObject &message : messages)
        bytes += bytesOf(message);
    sendRaw(bytes);
}

QByteArray CFakeClientServer::bytesOf(const QJsonObject &message)
{
    return QJsonDocument(message).toJson(QJsonDocument::Indented);
}

QJsonObject CFakeClientServer::message(const QString &command, const QJsonObject &members)
{
    QJsonObject object = members;
    // Inserted last, so the command replaces a "b" among the members.
    object.insert(QStringLiteral("b"), command);
    return object;
}

QJsonObject CFakeClientServer::newEvent(const QJsonObject &members)
{
    return message(QStringLiteral("NewEvent"), members);
}

QJsonObject CFakeClientServer::listMarker(bool opens)
{
    return newEvent({{"g", -1}, {"h", opens ? 1 : 0}});
}

QList<QJsonObject> CFakeClientServer::currentList(const QList<QJsonObject> &events)
{
    return QList<QJsonObject>{listMarker(true)} + events + QList<QJsonObject>{listMarker(false)};
}

void CFakeClientServer::readPending()
{
    if (!m_socket || m_bStopped)
        return;
    for (const QByteArray &raw : m_framer.feed(m_socket->readAll())) {
        m_raw.append(raw);
        // A frame that does not parse as an object is stored as an empty one, which keeps both
        // lists in step.
        m_messages.append(QJsonDocument::fromJson(raw).object());
        const QString command = m_messages.last().value(QStringLiteral("b")).toString();
        if (m_bAnswerLogins && command == QLatin1String("Login"))
            answerLogin(m_messages.last());
        const QJsonValue number = m_messages.last().value(QStringLiteral("c"));
        if (m_bAnswerCommands && command == QLatin1String("SetControl") && number.isDouble())
            send(message(QStringLiteral("ControlDone"), {{"c", number}}));
        if (m_bKeepsRecord && command == QLatin1String("GetHistory"))
            answerHistory(m_messages.last().value(QStringLiteral("l")).toString());
    }
}

void CFakeClientServer::keepRecord(int eventsPerAnswer)
{
    m_bKeepsRecord = true;
    // With 0 events per answer the cursor would never move while "h" kept announcing more.
    m_nEventsPerAnswer = qMax(1, eventsPerAnswer);
}

// The log's rows are numbered from 1 in the order they were logged; the
// cursor is the number of the last row told.
void CFakeClientServer::log(const QJsonObject &event)
{
    m_record.append(event);
}

void CFakeClientServer::answerHistory(const QString &cursor)
{
    bool readable = false;
    const int after = cursor.toInt(&readable);
    // A cursor that is no number, negative or past the last row gets only the end message, and
    // historyAnswers() does not count it.
    if (!readable || after < 0 || after > m_record.size()) {
        send(message(QStringLiteral("HistoryEnd"),
                     {{"l", QString::number(m_record.size())}, {"h", 0}, {"p", 0}, {"n", m_bAnotherLog ? 1 : 0}}));
        return;
    }
    // With 5 rows and 2 per answer, cursor 1 gives rows 2 and 3, new cursor 3 and "h" 1; cursor 3
    // gives rows 4 and 5 and "h" 0.
    const int end = qMin(int(m_record.size()), after + m_nEventsPerAnswer);
    QList<QJsonObject> answer;
    for (int row = after; row < end; ++row) {
        QJsonObject event = m_record.at(row);
        event.insert(QStringLiteral("b"), QStringLiteral("HistoryEvent"));
        answer.append(event);
    }
    answer.append(message(QStringLiteral("HistoryEnd"),
                          {{"l", QString::number(end)},
                           {"h", end < m_record.size() ? 1 : 0},
                           {"p", end - after},
                           {"n", m_bAnotherLog ? 1 : 0}}));
    sendJoined(answer);
    ++m_nHistoryAnswers;
}

void CFakeClientServer::answerLogins(const QString &user, const QString &password, int delayMs)
{
    m_bAnswerLogins = true;
    m_strUser = user;
    m_strPassword = password;
    m_nAnswerDelayMs = delayMs;
}

void CFakeClientServer::answerLogin(const QJsonObject &login)
{
    const QString user = login.value(QStringLiteral("t")).toString();
    const bool accepted = user == m_strUser && login.value(QStringLiteral("u")).toString() == m_strPassword
                          && m_strLoggedIn != user;
    // Set before the delay runs out, so a second login for the account meanwhile is refused.
    if (accepted)
        m_strLoggedIn = user;
    const QPointer<QTcpSocket> socket = m_socket;
    QTimer::singleShot(m_nAnswerDelayMs, this, [this, socket, accepted] {
        // A client that connected during the delay must not get the answer meant for its
        // predecessor.
        if (socket == m_socket)
            send(message(accepted ? QStringLiteral("LogOK") : QStringLiteral("LogFailed")));
    });
}

void CFakeClientServer::stop()
{
    m_bStopped = true;
}

void CFakeClientServer::resume()
{
    m_bStopped = false;
    // Bytes that came while stopped may raise no further signal, so they are read here, after the
    // flag is cleared.
    readPending();
}

bool CFakeClientServer::waitForMessages(int count, int timeoutMs)
{
    // Counts everything since the last clear(), not just what arrives during the wait.
    return awaitCondition([this, count] { return m_messages.size() >= count; }, timeoutMs);
}

bool CFakeClientServer::staysSilent(int waitMs)
{
    const int before = m_messages.size();
    runEvents(waitMs);
    return m_messages.size() == before;
}

QStringList CFakeClientServer::commands() const
{
    QStringList commands;
    for (const QJsonObject &message : m_messages)
        commands << message.value(QStringLiteral("b")).toString();
    return commands;
}

void CFakeClientServer::clear()
{
    m_messages.clear();
    m_raw.clear();
}
