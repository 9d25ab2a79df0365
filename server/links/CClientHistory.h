#pragma once

#include "CEvent.h"

#include <QJsonObject>
#include <QJsonValue>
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
// for a place here, and "n" is 1 in the answer's end.  A station cannot know
// by a clock which rows of another log it missed: two machines' clocks need
// not agree.  It tells in "g" how many seconds ago, on its own clock, its
// record was last current, and the answer starts at the first row this
// server logged, on its own clock, at or after its now less that gap: the
// rows before were logged while the station was still told, the rows after
// are what it cannot prove it had (it files a row it holds already once).
// A place without a mark proves no log either: with "g" the answer starts
// there or at the gap's start, whichever is earlier.  A station that tells
// no gap (an older version) is answered as before: from the first row of
// the earliest event time at or after the marked row's, from the newest
// row when it has no mark and its cursor is beyond the log's end, and from
// a cursor without a mark as it stands.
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

    // Time the two clocks' whole seconds and a message's way may take from
    // a gap the station measured.
    static constexpr qint64 kGapMarginSecs = 5;

    struct Request
    {
        QString cursor;
        QString mark;
        // Seconds since the station's record was last current, on its own
        // clock; negative when it did not tell.
        qint64 awaySecs = -1;
    };
    // "g" of a request as it came: a whole number of seconds, else -1.
    static qint64 awaySecsOf(const QJsonValue &told);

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
        return answer(log, Request{cursor, QString(), -1}, maxEvents);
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
    // The row before the first one of the earliest event time at or after
    // that time; the newest row when none is.
    static qint64 rowBeforeTime(const CSysLog &log, const QString &eventTime);
    // The row before the first one this server logged since the station
    // was away; the newest row when none was.
    static qint64 rowBeforeGap(const CSysLog &log, qint64 awaySecs);
};
