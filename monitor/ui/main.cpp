#include "CClientStartup.h"
#include "CGuardTexts.h"
#include "CMyApplication.h"
#include "CStopSignals.h"
#include "CSysConfig.h"
#include "MainWindow.h"

#include <QIcon>

int main(int argc, char *argv[])
{
    // The locale codec stays UTF-8 so file names survive; GB2312 is used
    // explicitly where the client exchanges such text.
    CMyApplication app(CGuardTexts::None, argc, argv);
    app.setWindowIcon(QIcon(QStringLiteral(":/res/TavoMap.ico")));
    app.setQuitOnLastWindowClosed(false);
    const bool englishUi = CClientStartup::loadTranslation(app);
    app.setOrganizationName(QStringLiteral("ZYN"));
    app.setApplicationName(QStringLiteral("ZynFireClient"));
    CClientStartup::createWorkingFolders(app.applicationDirPath());
    const QString styleSheet = CClientStartup::readStyleSheet(QStringLiteral("skins/styleControl.qss"));
    if (!styleSheet.isEmpty())
        app.setStyleSheet(styleSheet);
    CSysConfig::instance().m_bEnglishUi = englishUi;

    // Closing windows never ends the program: the main window's close
    // handling does.
    // A stop from outside (a service manager, a shutdown) leaves the event
    // loop, so the window goes as at a close and the run log writes what
    // still waits for its next batch.  Building the window runs events of
    // its own: a stop taken there must not be lost to the loop started after.
    bool stopped = false;
    CStopSignals stopSignals;
    QObject::connect(&stopSignals, &CStopSignals::stopAsked, &app, [&stopped] {
        stopped = true;
        QCoreApplication::quit();
    });
    MainWindow window;
    window.show();
    return stopped ? 0 : app.exec();
}
