#pragma once

#include <QtGlobal>

class CDailyLog;

// The configuration tool's message handler: one file a day in log/ of the
// application folder, named yyyy.MM.dd.log, UTF-8.
void messageOutput(QtMsgType type, const QMessageLogContext &context, const QString &message);

CDailyLog &configToolLog();
