#include "CGuardTexts.h"
#include "CMyApplication.h"
#include "QWidgetMain.h"
#include "ServerLog.h"

int main(int argc, char *argv[])
{
    // The locale codec stays UTF-8 so file names survive; the log file itself is GBK.
    CMyApplication app(CGuardTexts::Server, argc, argv);
    app.loadTranslation(QStringLiteral("ZynServer"), app.applicationDirPath() + QStringLiteral("/translations"));
    if (!app.checkSingleInstance())
        return 0;
    if (serverLogFolderExists())
        qInstallMessageHandler(messageHandler);

    QWidgetMain window;
    // The remote-centre port was taken: told to the operator, nothing is saved.
    if (!window.isRunning())
        return 0;
    window.show();
    return app.exec();
}
