/*
 * Prepares the application object, its resources and translation, then opens the main window and
 * runs the event loop.
 */
#include "CGuardTexts.h"
#include "CMyApplication.h"
#include "MainWindow.h"

#include <QTextCodec>

int main(int argc, char *argv[])
{
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("utf-8"));

    CMyApplication app(CGuardTexts::Designer, argc, argv);
    MainWindow::registerResources();
    app.setWindowIcon(QIcon(QStringLiteral(":/project/res/TavoMap.png")));
    app.loadTranslation(QStringLiteral("TavoMap"), app.applicationDirPath() + QStringLiteral("/translations"));
    // If the check fails, the program ends with code 0 before a window is created.
    if (!app.checkSingleInstance())
        return 0;

    app.processEvents();
    MainWindow window;
    window.showMaximized();
    return app.exec();
}
