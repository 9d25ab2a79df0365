#pragma once

#include "CEventProcess.h"
#include "CServerFixture.h"

#include <QSignalSpy>

// A router on a fixture folder whose timers are long enough never to fire by
// themselves: tests run the pacing ticks by hand.
class CRouterUnderTest
{
public:
    explicit CRouterUnderTest(quint8 mode = 0, int clientResetMs = CServerFixture::kManualMs);

    void feed(qint32 code, qint32 property, const QString &deviceCode = QString(), quint8 panel = 1);
    void feed(const CEvent &event) { router.handleEvent(event.toVariant()); }
    // Runs pacing ticks until one sends nothing; returns the event numbers sent.
    QList<qint32> drain();
    QList<qint32> sentNumbers() const { return CServerFixture::sentNumbers(sent); }
    QList<CEvent> sentEvents() const { return CServerFixture::sentEvents(sent); }
    QStringList sentCodes() const { return CServerFixture::codesOf(sentEvents()); }
    QStringList currentCodes() const { return CServerFixture::codesOf(router.currentEvents()); }
    QStringList pendingCodes(qint32 number) const { return CServerFixture::codesOf(router.pendingEvents(number)); }
    QStringList loggedActions();

    CServerFixture fixture;
    CEventProcess router;
    QSignalSpy sent;
};
