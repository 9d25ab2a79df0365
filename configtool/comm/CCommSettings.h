#pragma once

#include <QString>

// The shared settings and waits the links read at every decision.  One
// place, so the links and their tests agree on where they come from.
class CCommSettings
{
public:
    // Connection mode: 0 single point, 1 whole network.
    static int mode();
    static void setMode(int mode);

    // 240 Orvx series, 250 KorSeries.
    static int controllerType();
    static void setControllerType(int type);

    static QString projectName();
    static QString projectNote();
    static void setProjectInfo(const QString &name, const QString &note);

    // Returns after ms milliseconds with the event loop running.
    static void waitMs(int ms);
};
