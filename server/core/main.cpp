#include "CControllerPortClaim.h"
#include "CGuardTexts.h"
#include "CListenPortClaim.h"
#include "CMessageRouter.h"
#include "CMyApplication.h"
#include "CServerContext.h"
#include "CStopSignals.h"
#include "QWidgetMain.h"
#include "ServerLog.h"
#include "ServerTiming.h"

#include <QTimer>

int main(int argc, char *argv[])
{
    // Restarted amid a storm, the server hears the controllers' resends from
    // its first moments, not only once its window and log are ready.  A
    // server already running holds the port: the claim fails, and so does
    // the guard below.
    const ServerWindowSetup setup;
    CControllerPortClaim::claimAtStart(setup.orvx.localPort);
    // The stations that reconnect meanwhile are queued, not refused: their
    // logins are answered as soon as the state is read back.
    CListenPortClaim::claimAtStart({setup.clientPort, setup.remotePort, setup.searchPort});
    // The locale codec stays UTF-8, and so does the daily log: one encoding,
    // the one every tool of the machine reads.
    CServerContext::raiseDescriptorLimit();
    CServerContext::keepTimeZone();
    CMyApplication app(CGuardTexts::Server, argc, argv);
    app.loadTranslation(QStringLiteral("ZynServer"), app.applicationDirPath() + QStringLiteral("/translations"));
    if (!app.checkSingleInstance())
        return 0;
    // The day's file only where its folder was made; the terminal either way.
    CMessageRouter::install(serverLogFolderExists() ? &serverLog() : nullptr);

    qCDebug(lcServerTiming, "%lld ms: start: application made", ServerTiming::sinceStartMs());
    QWidgetMain window;
    CControllerPortClaim::releaseUnclaimed();
    CListenPortClaim::releaseUnclaimed();
    // The remote-centre port was taken: told to the operator, nothing is saved.
    if (!window.isRunning())
        return 0;
    CStopSignals stopSignals;
    QObject::connect(&stopSignals, &CStopSignals::stopAsked, &window, &QWidgetMain::endOnSignal);
    window.show();
    QTimer::singleShot(0, [] { qCDebug(lcServerTiming, "%lld ms: start: event loop runs", ServerTiming::sinceStartMs()); });
    return app.exec();
}
