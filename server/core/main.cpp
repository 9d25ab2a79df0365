#include "CGuardTexts.h"
#include "CMyApplication.h"
#include "ServerLog.h"

#include <QMainWindow>

int main(int argc, char *argv[])
{
    // The locale codec stays UTF-8 so file names survive; the log file itself is GBK.
    CMyApplication app(CGuardTexts::Server, argc, argv);
    app.loadTranslation(QStringLiteral("ZynServer"), app.applicationDirPath() + QStringLiteral("/translations"));
    if (!app.checkSingleInstance())
        return 0;
    if (serverLogFolderExists())
        qInstallMessageHandler(messageHandler);

    // Stands in for the main window until it is built.
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("ZynServer"));
    window.setWindowIcon(QIcon(QStringLiteral(":/images/ZynServer.png")));
    window.show();
    return app.exec();
}
