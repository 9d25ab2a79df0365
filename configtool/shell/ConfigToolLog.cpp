#include "ConfigToolLog.h"

#include "CDailyLog.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

// The handler runs before the application object exists; asking Qt for the
// application folder then would log a warning from inside the handler.
QString applicationFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).path();
}

} // namespace

CDailyLog &configToolLog()
{
    static CDailyLog log({[] { return applicationFolder() + QStringLiteral("/log"); },
                          QString(), QStringLiteral("yyyy.MM.dd"), QStringLiteral(".log"),
                          true, "UTF-8"});
    return log;
}

void messageOutput(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    configToolLog().write(type, context, message);
}
