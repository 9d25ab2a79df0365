/*
 * Configures the help viewer for this tool's collection file and start address; the folder default
 * is resolved in a helper because the base class needs it during construction.
 */
#include "HelpAssistant.h"

#include "CConfig.h"

#include <QObject>

namespace {
QString folderOrTools(const QString &applicationFolder)
{
    return applicationFolder.isEmpty() ? CConfig::instance()->applicationFolder() : applicationFolder;
}
} // namespace

HelpAssistant::HelpAssistant(const QString &applicationFolder, const QString &program)
    : CHelpViewer(folderOrTools(applicationFolder), QStringLiteral("help/ZynOrvxCfghelp.qhc"),
                  QStringLiteral("qthelp://Zyn.NZynCfg.help/doc/"), QObject::tr("NZynCfg配置管理工具"), program)
{
    setEndsWithProgram(true);
    setFailureButton(QObject::tr("确定"));
}
