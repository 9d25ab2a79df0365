#pragma once

// A gap in the station's link on the real main window: the fake server
// drops the station, which comes back and logs in again; the server then
// sends its list of current events.  And the run log as written, read from
// its file.
#include "CFakeClientServer.h"
#include "CProject.h"
#include "ClientWindowSession.h"
#include "EventRecord.h"
#include "MainWindow.h"

#include <QList>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QtTest>

#include <memory>

namespace GapSession {

struct FiledRow
{
    QString time;
    QString content;
};

// Every row of the run log file in the order filed, once the window's
// queue is written.
inline QList<FiledRow> filedRows(MainWindow &window, const QString &path)
{
    if (!QTest::qWaitFor([&window] { return window.runLog()->pendingRecords().isEmpty(); }, 3000))
        return {{QString(), QStringLiteral("rows still queued")}};
    QList<FiledRow> rows;
    {
        QSqlDatabase reader = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("gap reader"));
        reader.setDatabaseName(path);
        if (reader.open()) {
            QSqlQuery query(QStringLiteral("select atime, content from EventRecord order by id"), reader);
            while (query.next())
                rows.append({query.value(0).toString(), query.value(1).toString()});
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("gap reader"));
    return rows;
}

// The times of the rows whose content holds the text, in the order filed.
inline QStringList filedTimes(MainWindow &window, const QString &path, const QString &text)
{
    QStringList times;
    for (const FiledRow &row : filedRows(window, path))
        if (row.content.contains(text))
            times << row.time;
    return times;
}

// The window on the folder, started and logged in against a fake server
// that keeps a record when asked, which then has told the station where it
// stands.  Afresh: a new server and no settings of an earlier run; else
// the station starts again against the same server with what it kept.
inline bool open(const QString &folder, std::unique_ptr<CFakeClientServer> &server,
                 std::unique_ptr<MainWindow> &window, bool keepsRecord, int eventsPerAnswer = 500, bool afresh = true)
{
    loginState = 0;
    if (afresh) {
        QFile::remove(folder + QStringLiteral("/config.ini"));
        server.reset(new CFakeClientServer);
        if (keepsRecord)
            server->keepRecord(eventsPerAnswer);
        if (!server->listen())
            return false;
    } else {
        server->clear();
    }
    window.reset(new MainWindow(nullptr, folder));
    if (!ClientWindowSession::start(*window, *server) || !ClientWindowSession::logIn(*window, *server))
        return false;
    window->clientSocket()->setIntervals(50, 60000);
    window->runLog()->writeTimer().start(20);
    MainWindow *shown = window.get();
    return !keepsRecord || QTest::qWaitFor([shown] { return !shown->clientSocket()->historyCursor().isEmpty(); }, 3000);
}

inline bool cut(CFakeClientServer &server)
{
    server.dropClient();
    return server.waitForClientGone();
}

// The station's new login is accepted and the list of current events
// follows, then the live events given, all before the station's question
// for the record is read; true once the station has taken the list.
inline bool logInAgain(CFakeClientServer &server, MainWindow &window, const QList<QJsonObject> &current,
                       const QList<QJsonObject> &liveAfter = {})
{
    server.clear();
    if (!server.waitForClient(5000) || !server.waitForMessages(1, 5000))
        return false;
    if (!server.commands().contains(QStringLiteral("Login")))
        return false;
    QSignalSpy closed(window.project(), &CProject::currentListClosed);
    server.send(CFakeClientServer::message(QStringLiteral("LogOK")));
    server.sendJoined(CFakeClientServer::currentList(current) + liveAfter);
    return closed.wait(5000);
}

} // namespace GapSession
