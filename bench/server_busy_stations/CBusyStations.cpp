/*
 * Keeps a set of logged-in connections busy against a server and checks the replies. start() opens
 * one socket per station and sends the login. After that the socket signals drive everything:
 * read() sorts the framed messages, answerEnded() checks each finished answer against the oldest
 * question still awaited, and work() tops up questions or commands. Each station holds its own
 * counters, while the complaints and the command count are shared. stop() comes before waiting on
 * allAnswered(), because until then each answer is followed by a new question.
 */
#include "CBusyStations.h"

#include "BenchTiming.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// Questions each station keeps on their way.
constexpr int kQuestionsAhead = 2;
// What a station lets wait in its connection before it writes more commands.
constexpr qint64 kCommandRoom = 64 * 1024;
const QByteArray ResetCommand = QByteArrayLiteral("{\"b\":\"SetControl\",\"d\":4,\"g\":11}");
const QString TimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
// A digest no row of any log has.
const QString NoRowsDigest = QStringLiteral("00000000000000000000000000000000");

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}
} // namespace

CBusyStations::CBusyStations(Work work, const QString &logName, qint64 newestRow, QObject *parent)
    : QObject(parent)
    , m_work(work)
    , m_strLogName(logName)
    , m_nNewestRow(newestRow)
{
    connect(&m_beat, &QTimer::timeout, this, &CBusyStations::beat);
}

// Aborting drops unsent bytes and closes the sockets here, while the members that the handlers use
// still exist; some of them are destroyed before m_stations.
CBusyStations::~CBusyStations()
{
    for (const auto &station : qAsConst(m_stations))
        station->socket.abort();
}

QByteArray CBusyStations::question(Place place, const QString &logName, qint64 newestRow)
{
    const QDateTime now = QDateTime::currentDateTime();
    // A mark is the log's name, a time and a digest, joined by bars.
    const auto mark = [](const QString &log, const QDateTime &at) {
        return log + QLatin1Char('|') + at.toString(TimeFormat) + QLatin1Char('|') + NoRowsDigest;
    };
    const QString otherLog = QStringLiteral("another-site-") + logName.left(8);
    QJsonObject asked{{QStringLiteral("b"), QStringLiteral("GetHistory")}};
    switch (place) {
    case Place::AfterTheEnd:
    case Place::AfterTheEndWithGap:
        // With a newest row of 500 this names row 100500 under tomorrow's time, so both the row
        // and the time lie past the end.
        asked.insert(QStringLiteral("l"), QString::number(newestRow + 100000));
        asked.insert(QStringLiteral("m"), mark(logName, now.addDays(1)));
        if (place == Place::AfterTheEndWithGap)
            asked.insert(QStringLiteral("g"), 60);
        break;
    case Place::AnHourBack:
        // The row lies 60 below the newest and the time two hours back. In a log of 30 rows the
        // subtraction gives -30, which is raised to row 1.
        asked.insert(QStringLiteral("l"), QString::number(qMax<qint64>(1, newestRow - 60)));
        asked.insert(QStringLiteral("m"), mark(logName, now.addSecs(-2 * 3600)));
        break;
    case Place::FirstDay:
        asked.insert(QStringLiteral("l"), QStringLiteral("1"));
        asked.insert(QStringLiteral("m"), mark(logName, QDateTime(QDate(2000, 1, 1), QTime(0, 0))));
        break;
    case Place::AnotherLog:
    case Place::AnotherLogWithGap:
        // Here the row number may well exist in the server's log; it is the log name in the mark
        // that differs.
        asked.insert(QStringLiteral("l"), QString::number(newestRow / 2));
        asked.insert(QStringLiteral("m"), mark(otherLog, now.addDays(-1)));
        if (place == Place::AnotherLogWithGap)
            asked.insert(QStringLiteral("g"), 86400);
        break;
    }
    return compact(asked);
}

bool CBusyStations::start(quint16 port, int stations, int timeoutMs)
{
    for (int i = 1; i <= stations; ++i) {
        auto station = std::make_shared<Station>();
        Station *raw = station.get();
        // The handlers below capture a bare pointer, so the list must keep the station alive for
        // as long as its socket can signal.
        m_stations.append(station);
        connect(&raw->socket, &QTcpSocket::readyRead, this, [this, raw] { read(*raw); });
        connect(&raw->socket, &QTcpSocket::bytesWritten, this, [this, raw] { work(*raw); });
        // Binding before connecting gives each station its own source address. The station number
        // is the last part of that address, which limits how many there can be. A failed bind ends
        // the start before the beat timer runs.
        if (!raw->socket.bind(QHostAddress(QStringLiteral("127.0.6.%1").arg(i))))
            return false;
        raw->socket.connectToHost(QHostAddress::LocalHost, port);
        connect(&raw->socket, &QTcpSocket::connected, this, [raw, i] {
            raw->socket.write(compact({{QStringLiteral("b"), QStringLiteral("Login")},
                                       {QStringLiteral("t"), QStringLiteral("low%1").arg(i)},
                                       {QStringLiteral("u"), QStringLiteral("pw")}}));
        });
    }
    m_beat.start(2000);
    return BenchTiming::waitUntil([this, stations] { return loggedIn() == stations; }, timeoutMs);
}

void CBusyStations::stop()
{
    // Only work() looks at this flag. Replies are still read and counted and beats still go out,
    // so the questions on their way can finish.
    m_bStopped = true;
}

bool CBusyStations::allAnswered() const
{
    // In the command mode both sums stay 0, so this is true from the start.
    return answers() == questions();
}

int CBusyStations::loggedIn() const
{
    int count = 0;
    for (const auto &station : m_stations)
        count += station->loggedIn ? 1 : 0;
    return count;
}

qint64 CBusyStations::questions() const
{
    qint64 count = 0;
    for (const auto &station : m_stations)
        count += station->asked;
    return count;
}

qint64 CBusyStations::answers() const
{
    qint64 count = 0;
    for (const auto &station : m_stations)
        count += station->answered;
    return count;
}

qint64 CBusyStations::commandsWritten() const
{
    return m_nCommands;
}

// Only the messages that matter are parsed: the events of an answer are
// counted by their command's name.
void CBusyStations::read(Station &station)
{
    // One read may complete several messages or none; the event count lives in the station, so an
    // answer may span many reads.
    for (const QByteArray &raw : station.framer.feed(station.socket.readAll())) {
        if (raw.contains("\"HistoryEvent\"")) {
            ++station.eventsOfAnswer;
        } else if (raw.contains("\"HistoryEnd\"")) {
            answerEnded(station, raw);
        } else if (!station.loggedIn && raw.contains("\"LogOK\"")) {
            station.loggedIn = true;
            work(station);
        }
    }
    // Answers read above have freed places among the questions on their way, so new ones are sent
    // now.
    work(station);
}

void CBusyStations::answerEnded(Station &station, const QByteArray &raw)
{
    const QJsonObject end = QJsonDocument::fromJson(raw).object();
    const int events = station.eventsOfAnswer;
    // Cleared before any early return, so the next answer starts counting from zero.
    station.eventsOfAnswer = 0;
    ++station.answered;
    if (station.awaited.isEmpty()) {
        m_wrong << QStringLiteral("an answer to no question");
        return;
    }
    // Answers carry no place of their own here, so matching relies on them arriving in the order
    // the questions were sent.
    const Place place = station.awaited.takeFirst();
    const QString which = QStringLiteral("question of place kind %1").arg(int(place));
    // A missing field reads as 0 and is therefore reported as well.
    if (end.value(QStringLiteral("n")).toInt() != 1)
        m_wrong << which + QStringLiteral(": taken for a place of the server's log");
    if (end.value(QStringLiteral("p")).toInt() != events)
        m_wrong << which + QStringLiteral(": %1 events told, %2 sent")
                               .arg(end.value(QStringLiteral("p")).toInt())
                               .arg(events);
    if (place == Place::FirstDay && (events == 0 || end.value(QStringLiteral("h")).toInt() != 1))
        m_wrong << which + QStringLiteral(": %1 events, more %2 on a log of years: %3")
                               .arg(events)
                               .arg(end.value(QStringLiteral("h")).toInt())
                               .arg(QString::fromUtf8(raw.simplified()));
}

void CBusyStations::work(Station &station)
{
    // The state check also protects the loop below: a closed socket takes no bytes, so the waiting
    // amount would never reach the limit.
    if (m_bStopped || !station.loggedIn || station.socket.state() != QAbstractSocket::ConnectedState)
        return;
    if (m_work == Work::StreamCommands) {
        // The command is 31 bytes, so a batch of 64 adds 1984. From an empty buffer 34 batches
        // pass the limit; bytesWritten then calls back here to refill.
        while (station.socket.bytesToWrite() < kCommandRoom) {
            station.socket.write(ResetCommand.repeated(64));
            m_nCommands += 64;
        }
        return;
    }
    // At first two questions go out, places 0 and 1. The first answer lets place 2 follow, and
    // after place 5 the cycle returns to 0.
    while (station.asked - station.answered < kQuestionsAhead) {
        const Place place = Place(station.asked % kPlaces);
        station.awaited.append(place);
        station.socket.write(question(place, m_strLogName, m_nNewestRow));
        ++station.asked;
    }
}

void CBusyStations::beat()
{
    for (const auto &station : qAsConst(m_stations)) {
        if (station->loggedIn)
            station->socket.write(QByteArrayLiteral("{\"b\":\"BEAT\"}"));
    }
}
