#pragma once

#include "CEvent.h"

#include <QJsonObject>
#include <QList>
#include <QString>

class CSysLog;

// What a monitoring client missed while it was away, from the system log:
// the events the server logged after the row the client names, oldest
// first, as the clients are sent them, with the times the server logged.
//
// A client asks with "GetHistory" after its login, giving in "l" the cursor
// the server handed it last time (empty when it has none) and in "m" the
// mark handed with it, when it has one.  The answer is a "HistoryEvent" per
// event (the members of a "NewEvent"), then one "HistoryEnd" with the new
// cursor in "l", its mark in "m" (when the log has a name), the number of
// events sent in "p" and in "h" 1 when more rows follow a next request,
// else 0.  Without a cursor the answer is the end alone, with the newest
// cursor: the client starts from there.  A client that never asks is sent
// nothing of it; a server without it answers nothing, and the client keeps
// its old ways.
//
// The mark names the log (CLogIdentity) and the row at the cursor, so a
// cursor in another log (another server at the same address, this one's
// database restored from a backup, a place edited by hand) is never taken
// for a place here: the answer then starts at the first row logged at or
// after the time the mark's row was logged, where the client's record of
// the log ended, and "n" is 1 in its end.  Without a mark only a cursor
// beyond the log's end is known to be another log's; it gets the newest
// cursor and "n" 1.
//
// Rows the server judged copies or late are left out, as are states it held
// already when they came (the clients were not told them), values and what
// the clients are never sent.  Rows not yet committed are sent too,
// but the cursor stays before them, so the next answer tells them again
// (the client files a row it holds already once).
class CClientHistory
{
public:
    static constexpr int kMaxEventsPerAnswer = 500;
    static inline const QString RequestCommand = QStringLiteral("GetHistory");
    static inline const QString EventCommand = QStringLiteral("HistoryEvent");
    static inline const QString EndCommand = QStringLiteral("HistoryEnd");

    struct Request
    {
        QString cursor;
        QString mark;
    };

    struct Answer
    {
        QList<CEvent> events;
        QString cursor;
        QString mark;
        bool more = false;
        // The request named a place that is not one of this log.
        bool otherLog = false;
    };

    static Answer answer(const CSysLog &log, const Request &request, int maxEvents = kMaxEventsPerAnswer);
    static Answer answer(const CSysLog &log, const QString &cursor, int maxEvents = kMaxEventsPerAnswer)
    {
        return answer(log, Request{cursor, QString()}, maxEvents);
    }
    // The members of the closing message.
    static QJsonObject endMembers(const Answer &answer);
    // The mark of the place after that row of the log named so.
    static QString markOf(const QString &identity, qint64 row);

private:
    static bool toClientEvent(const CEvent &logged, bool hasDetail, CEvent *sent);
    // The newest committed row that is not a pending row of the log still.
    static qint64 newestRow(const CSysLog &log);
    // The row the answer starts after: the cursor's when the request names
    // a place of this log, else (otherLog) where the client's record ended.
    static qint64 startAfter(const CSysLog &log, const Request &request, bool *otherLog);
    static qint64 rowBefore(const CSysLog &log, const QString &loggedTime);
};
