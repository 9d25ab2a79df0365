#pragma once

#include <QtGlobal>

class CDailyLog;

// A program's one message handler.  Every message goes to the daily log when
// the program keeps one; the terminal gets warnings and errors only, and the
// traces an engineer switched on with logging rules, never the operational
// lines.
class CMessageRouter
{
public:
    // dailyLog may be null: the program keeps no log file this run.
    static void install(CDailyLog *dailyLog);

    static bool goesToTerminal(QtMsgType type, const QMessageLogContext &context);
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message);
};
