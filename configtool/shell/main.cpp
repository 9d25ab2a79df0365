/*
 * Sets up message routing, text codec, translation and the single-instance check before building
 * the main window, then runs the event loop until exit.
 */
#include "CGuardTexts.h"
#include "CMessageRouter.h"
#include "CMyApplication.h"
#include "CStopSignals.h"
#include "ConfigToolLog.h"
#include "MainWindow.h"

#include <QTextCodec>

int main(int argc, char *argv[])
{
    CMessageRouter::install(&configToolLog());
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("utf-8"));

    CMyApplication app(CGuardTexts::ConfigTool, argc, argv);
    app.loadTranslation(QStringLiteral("ZynCfg"), app.applicationDirPath() + QStringLiteral("/translations"));
    if (!app.checkSingleInstance())
        return 0;

    app.addLibraryPath(QStringLiteral("./plugins"));
    app.processEvents();

    MainWindow window;
    // Declared after the window, so it is destroyed first and cannot signal a window already gone.
    CStopSignals stopSignals;
    QObject::connect(&stopSignals, &CStopSignals::stopAsked, &window, &MainWindow::endOnSignal);
    window.showMaximized();
    return app.exec();
}
