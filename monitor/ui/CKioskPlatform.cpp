/*
 * Turns each machine setting into a text that is logged and appended to one shared list; only the
 * window itself is really changed. applyKioskMode issues the requests in a fixed order, and
 * switchMonitorMode calls it after a short wait.
 */
#include "CKioskPlatform.h"

#include "CSysConfig.h"
#include "ClientFunctions.h"

#include <QPointer>
#include <QWidget>
#include <QtDebug>

namespace {
constexpr int ScreenSaverAfterKioskSeconds = 600;
constexpr int SettleDelayMs = 50;
}

CKioskPlatform &CKioskPlatform::instance()
{
    static CKioskPlatform platform;
    return platform;
}

void CKioskPlatform::record(const QString &request)
{
    m_requests.append(request);
    qInfo().noquote() << "kiosk platform: asked for" << request << "- left unchanged on this machine";
}

void CKioskPlatform::setTaskbarVisible(bool visible)
{
    record(visible ? QStringLiteral("taskbar show") : QStringLiteral("taskbar hide"));
}

void CKioskPlatform::setPolicyLocks(bool on)
{
    record(on ? QStringLiteral("policies on") : QStringLiteral("policies off"));
}

void CKioskPlatform::setScreenSaverTimeout(int seconds)
{
    record(QStringLiteral("screensaver %1").arg(seconds));
}

void CKioskPlatform::shutdownComputer()
{
    record(QStringLiteral("shutdown -s"));
}

void CKioskPlatform::applyKioskMode(QWidget *window, bool on)
{
    // Switching on records "taskbar hide", "policies on" and "screensaver 0", in that order. A
    // null window skips just the window step.
    setTaskbarVisible(!on);
    if (window) {
        if (on)
            window->showFullScreen();
        else
            window->showNormal();
    }
    setPolicyLocks(on);
    setScreenSaverTimeout(on ? 0 : ScreenSaverAfterKioskSeconds);
}

void CKioskPlatform::switchMonitorMode(QWidget *window, bool on, bool *monitorMode)
{
    // The window may be destroyed during the wait, and the guarded pointer then reads null.
    const QPointer<QWidget> guarded(window);
    delayMsec(SettleDelayMs);
    if (!guarded)
        return;
    // This branch leaves monitorMode untouched; the other one writes through it, so it must not be
    // null.
    if (CSysConfig::instance().m_bEnglishUi) {
        window->showMaximized();
        return;
    }
    *monitorMode = on;
    applyKioskMode(window, on);
}
