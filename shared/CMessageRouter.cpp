#include "CMessageRouter.h"

#include "CDailyLog.h"
#include "COperationLog.h"

#include <atomic>
#include <cstdio>

namespace {
std::atomic<CDailyLog *> installedLog{nullptr};
}

void CMessageRouter::install(CDailyLog *dailyLog)
{
    installedLog = dailyLog;
    qInstallMessageHandler(&CMessageRouter::handle);
}

bool CMessageRouter::goesToTerminal(QtMsgType type, const QMessageLogContext &context)
{
    switch (type) {
    case QtWarningMsg:
    case QtCriticalMsg:
    case QtFatalMsg:
        return true;
    case QtInfoMsg:
        return false;
    case QtDebugMsg:
        break;
    }
    // Debug messages reach the handler only when their category is on: the
    // operational lines always, other traces when an engineer asked for them.
    return !COperationLog::isOperational(context) && !COperationLog::isOutsider(context);
}

void CMessageRouter::handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (CDailyLog *log = installedLog.load())
        log->write(type, context, message);
    if (!goesToTerminal(type, context))
        return;
    const QByteArray line = qFormatLogMessage(type, context, message).toLocal8Bit();
    std::fprintf(stderr, "%s\n", line.constData());
    std::fflush(stderr);
}
