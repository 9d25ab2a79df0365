#include "CMyApplication.h"
#include "CGuardTexts.h"
#include "ConfigToolLog.h"

#include <QMainWindow>
#include <QTextCodec>

int main(int argc, char *argv[])
{
    qInstallMessageHandler(messageOutput);
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("utf-8"));

    CMyApplication app(CGuardTexts::ConfigTool, argc, argv);
    app.loadTranslation(QStringLiteral("ZynCfg"), app.applicationDirPath() + QStringLiteral("/translations"));
    if (!app.checkSingleInstance())
        return 0;

    app.addLibraryPath(QStringLiteral("./plugins"));
    app.processEvents();

    // Stands in for the main window until it is built.
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("NZynCfg"));
    window.setWindowIcon(QIcon(QStringLiteral(":/ico/Ico/Config.png")));
    window.showMaximized();
    return app.exec();
}
