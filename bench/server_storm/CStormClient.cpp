#include "CStormClient.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {
const int kMarkerNumber = -1;

QByteArray messageBytes(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}
} // namespace

uint qHash(const StormState &state, uint seed)
{
    return ::qHash(quint64(state.number) << 48 | quint64(state.controller) << 32 | quint64(state.loop) << 16
                       | quint64(state.address),
                   seed);
}

CStormClient::CStormClient(const QElapsedTimer &clock, const QString &user)
    : m_clock(clock)
    , m_user(user)
{
    connect(&m_server, &QTcpSocket::readyRead, this, &CStormClient::readServer);
}

bool CStormClient::connectToBare(const QList<quint16> &ports)
{
    for (quint16 port : ports) {
        m_bare.push_back(std::make_unique<QTcpSocket>());
        m_bareBytes.push_back(0);
        QTcpSocket *socket = m_bare.back().get();
        const size_t index = m_bare.size() - 1;
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, index] { m_bareBytes[index] += socket->readAll().size(); });
        socket->connectToHost(QHostAddress::LocalHost, port);
        if (!socket->waitForConnected(5000))
            return false;
    }
    return true;
}

qint64 CStormClient::bareBytes() const
{
    return m_bareBytes.empty() ? 0 : *std::min_element(m_bareBytes.cbegin(), m_bareBytes.cend());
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
    const QJsonObject message = QJsonDocument::fromJson(frame).object();
    const QString command = message.value(QStringLiteral("b")).toString();
    if (command == QLatin1String("LogOK"))
        m_answered = true;
    if (command != QLatin1String("NewEvent"))
        return;
    const int number = message.value(QStringLiteral("g")).toInt();
    const int property = message.value(QStringLiteral("h")).toInt();
    if (number == kMarkerNumber) {
        m_inList = property == 1;
        if (m_inList)
            m_picture.clear();
        else
            ++m_listsClosed;
        return;
    }
    ++m_events;
    const StormState state{number, message.value(QStringLiteral("d")).toInt(), message.value(QStringLiteral("i")).toInt(),
                           message.value(QStringLiteral("j")).toInt()};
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
