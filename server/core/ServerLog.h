#pragma once

#include <QtGlobal>

class CDailyLog;

// The server's message handler: one file a day, Log/log-yyyy-MM-dd.txt of the
// working folder, GBK.  Informational messages are not written.
void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);

CDailyLog &serverLog();

// The handler is installed only when this folder exists.
bool serverLogFolderExists();
