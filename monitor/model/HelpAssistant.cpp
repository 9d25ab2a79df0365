/*
 * Sets up the base viewer with the client's help collection, page root and failure button, adding
 * no behaviour of its own.
 */
#include "HelpAssistant.h"

#include <QObject>

HelpAssistant::HelpAssistant(const QString &appFolder, const QString &program)
    : CHelpViewer(appFolder, QStringLiteral("help/ZynFireClienthelp.qhc"),
                  QStringLiteral("qthelp://Zyn.ZynFireClient.help/doc/"), QStringLiteral("ZynFireClient"), program)
{
    setEndsWithProgram(true);
    setFailureButton(QObject::tr("确定"));
}
