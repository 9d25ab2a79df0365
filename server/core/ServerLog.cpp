/*
 * Passes Qt's messages to one daily log shared by the process.
 */
#include "ServerLog.h"

#include "CDailyLog.h"

#include <QDir>

namespace {
const char *const kLogFolder = "Log";
}

CDailyLog &serverLog()
{
    // Built at the first call; C++ lets a single thread build a local static, even when several
    // threads log at once.
    static CDailyLog log({[] { return QDir::current().filePath(QLatin1String(kLogFolder)); },
                          QStringLiteral("log-"), QStringLiteral("yyyy-MM-dd"), QStringLiteral(".txt"),
                          false, "UTF-8"});
    return log;
}

void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    serverLog().write(type, context, message);
}

bool serverLogFolderExists()
{
    return QDir::current().exists(QLatin1String(kLogFolder));
}
