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
// the server handed it last time (empty when it has none).  The answer is a
// "HistoryEvent" per event (the members of a "NewEvent"), then one
// "HistoryEnd" with the new cursor in "l", the number of events sent in "p"
// and in "h" 1 when more rows follow a next request, else 0.  Without a
// cursor the answer is the end alone, with the newest cursor: the client
// starts from there.  A client that never asks is sent nothing of it; a
// server without it answers nothing, and the client keeps its old ways.
//
// Rows the server judged copies or late are left out, as are values and
// what the clients are never sent.  Rows not yet committed are sent too,
// but the cursor stays before them, so the next answer tells them again
// (the client files a row it holds already once).
class CClientHistory
{
public:
    static constexpr int kMaxEventsPerAnswer = 500;
    static inline const QString RequestCommand = QStringLiteral("GetHistory");
    static inline const QString EventCommand = QStringLiteral("HistoryEvent");
    static inline const QString EndCommand = QStringLiteral("HistoryEnd");

    struct Answer
    {
        QList<CEvent> events;
        QString cursor;
        bool more = false;
    };

    // An unreadable cursor counts as none.
    static Answer answer(const CSysLog &log, const QString &cursor, int maxEvents = kMaxEventsPerAnswer);
    // The members of the closing message.
    static QJsonObject endMembers(const QString &cursor, bool more, int count);

private:
    static bool toClientEvent(const CEvent &logged, bool hasDetail, CEvent *sent);
    static QString newestCursor();
};
