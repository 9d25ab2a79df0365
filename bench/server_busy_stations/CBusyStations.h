#pragma once

#include "CJsonFramer.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

// Logged-in stations that spend the server's time, one account and one
// loopback address each: they ask for their history over and over, each
// question naming a place of another kind (a mark after the log's end, one
// an hour back, one of the log's first day, another log's, with and without
// the station's gap), or they stream a command as fast as the connection
// takes it.  What they were answered is kept for the checks.
class CBusyStations : public QObject
{
    Q_OBJECT

public:
    enum class Work { AskHistory, StreamCommands };
    // The places a history question names; each one the server must take
    // for a place in no log of its own.
    enum class Place { AfterTheEnd, AnHourBack, FirstDay, AnotherLog, AnotherLogWithGap, AfterTheEndWithGap };
    static constexpr int kPlaces = 6;

    // The log's own name and its newest row, as the server told them.
    CBusyStations(Work work, const QString &logName, qint64 newestRow, QObject *parent = nullptr);
    ~CBusyStations() override;

    // Accounts "low1".."lowN" from 127.0.6.1.. log in and start their work.
    bool start(quint16 port, int stations, int timeoutMs);
    // No further question or command; the questions asked still get their
    // answers.
    void stop();
    bool allAnswered() const;

    int loggedIn() const;
    qint64 questions() const;
    qint64 answers() const;
    qint64 commandsWritten() const;
    // Answers that broke what the bench knows of its own questions: a place
    // taken for one of the server's log, a first-day question without a full
    // page that has more to follow, a count of events that differs from the
    // events sent.
    QStringList wrongAnswers() const { return m_wrong; }

    static QByteArray question(Place place, const QString &logName, qint64 newestRow);

private:
    struct Station
    {
        QTcpSocket socket;
        CJsonFramer framer;
        bool loggedIn = false;
        qint64 asked = 0;
        qint64 answered = 0;
        int eventsOfAnswer = 0;
        QList<Place> awaited;
    };
    void read(Station &station);
    void answerEnded(Station &station, const QByteArray &raw);
    void work(Station &station);
    void beat();

    Work m_work;
    QString m_strLogName;
    qint64 m_nNewestRow = 0;
    bool m_bStopped = false;
    QList<std::shared_ptr<Station>> m_stations;
    QTimer m_beat;
    qint64 m_nCommands = 0;
    QStringList m_wrong;
};
