#include "CStormClient.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {
const int kMarkerNumber = -1;

// A member of a message as the server writes it (indented, one member a
// line: "key": value): its text, quotes taken off; empty when it has none.
QByteArray member(const QByteArray &message, const char *key)
{
    const QByteArray start = QByteArray("\"") + key + "\": ";
    const int at = message.indexOf(start);
    if (at < 0)
        return QByteArray();
    const int from = at + start.size();
    int to = message.indexOf('\n', from);
    if (to < 0)
        to = message.size();
    QByteArray value = message.mid(from, to - from).trimmed();
    if (value.endsWith(','))
        value.chop(1);
    if (value.startsWith('"') && value.endsWith('"') && value.size() >= 2)
        value = value.mid(1, value.size() - 2);
    return value;
}

int number(const QByteArray &message, const char *key)
{
    return member(message, key).toInt();
}

QByteArray messageBytes(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}
} // namespace

CStormClient::CStormClient(const QElapsedTimer &clock, const QString &user)
    : m_clock(clock)
    , m_user(user)
{
    connect(&m_server, &QTcpSocket::readyRead, this, &CStormClient::readServer);
}

bool CStormClient::logIn(quint16 port)
{
    m_server.abort();
    m_framer = CJsonFramer();
    m_picture.clear();
    m_listsAtLogin = m_listsClosed;
    m_server.connectToHost(QHostAddress::LocalHost, port);
    if (!m_server.waitForConnected(30000))
        return false;
    QJsonObject login{{QStringLiteral("b"), QStringLiteral("Login")}, {QStringLiteral("t"), m_user},
                      {QStringLiteral("u"), QStringLiteral("pw")}, {QStringLiteral("q"), 1},
                      {QStringLiteral("s"), QStringLiteral("127.0.0.1")}};
    m_server.write(messageBytes(login));
    m_server.flush();
    // The server keeps few connections that have not logged in: the next
    // client connects once this one is answered.
    m_answered = false;
    QElapsedTimer waited;
    waited.start();
    while (!m_answered && isConnected() && waited.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    return m_answered;
}

void CStormClient::beat()
{
    if (isConnected())
        m_server.write(messageBytes(QJsonObject{{QStringLiteral("b"), QStringLiteral("BEAT")}}));
}

void CStormClient::readServer()
{
    const QByteArray bytes = m_server.readAll();
    m_serverBytes += bytes.size();
    QList<QByteArray> messages = m_framer.feed(bytes);
    for (const QByteArray &frame : qAsConst(messages))
        take(frame);
    if (!m_tap || messages.isEmpty())
        return;
    // The server writes each message as indented JSON, a line's end after it.
    for (QByteArray &message : messages)
        message += '\n';
    m_tap(messages);
}

// A list opens on a clean screen, an occurrence adds its state, an end
// removes it.
void CStormClient::take(const QByteArray &frame)
{
    const QByteArray command = member(frame, "b");
    if (command == "LogOK")
        m_answered = true;
    if (command != "NewEvent")
        return;
    const int eventNumber = number(frame, "g");
    const int property = number(frame, "h");
    if (eventNumber == kMarkerNumber) {
        m_inList = property == 1;
        if (m_inList)
            m_picture.clear();
        else
            ++m_listsClosed;
        return;
    }
    ++m_events;
    const StormState state{eventNumber, number(frame, "d"), number(frame, "i"), number(frame, "j")};
    if (property % 2 == 0) {
        m_picture.remove(state);
        return;
    }
    m_picture.insert(state);
    if (m_inList || !listClosed())
        m_listed.insert(state);
    else if (!m_arrivedLive.contains(state))
        m_arrivedLive.insert(state, double(m_clock.nsecsElapsed()) / 1e6);
}
