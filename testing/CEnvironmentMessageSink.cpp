#include "CEnvironmentMessageSink.h"

#include "CMessageSink.h"

#include <QFile>

const char *CEnvironmentMessageSink::variableName()
{
    return "ZYN_MESSAGE_SINK";
}

bool CEnvironmentMessageSink::install()
{
    const QString path = qEnvironmentVariable(variableName());
    if (path.isEmpty())
        return false;
    CMessageSink::setHandler([path](const CMessageSink::Message &message) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Append))
            file.write(CMessageSink::toJsonLine(message));
        return message.defaultButton;
    });
    return true;
}
