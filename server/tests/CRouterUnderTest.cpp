/*
 * Drives a router by hand: events go in through feed, drain runs pacing ticks and reads what the
 * signal spy recorded, and loggedActions reads the log rows still pending.
 */
#include "CRouterUnderTest.h"

#include "CServerContext.h"

CRouterUnderTest::CRouterUnderTest(quint8 mode, int clientResetMs)
    : router(fixture.routerTiming(CServerFixture::kManualMs, clientResetMs))
    , sent(&router, &CEventProcess::sendEventToClient)
{
    // The fixture's constructor sets mode 2, so the wanted mode has to be set after it.
    CServerContext::instance().mode = mode;
}

void CRouterUnderTest::feed(qint32 code, qint32 property, const QString &deviceCode, quint8 panel)
{
    router.handleEvent(CServerFixture::variant(code, property, deviceCode, panel));
}

QList<qint32> CRouterUnderTest::drain()
{
    const int before = sent.count();
    // The bound ends the loop should the ticks keep sending.
    for (int guard = 0; guard < 100000; ++guard) {
        const int count = sent.count();
        router.pacingTick();
        if (sent.count() == count)
            break;
    }
    return CServerFixture::sentNumbers(sent).mid(before);
}

QStringList CRouterUnderTest::loggedActions()
{
    QStringList actions;
    for (const SysLogRow &row : qAsConst(router.systemLog().pending))
        actions << row.action;
    return actions;
}
