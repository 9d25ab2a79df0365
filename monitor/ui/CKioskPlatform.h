#pragma once

#include <QStringList>

class QWidget;

// What kiosk mode and leaving the client in kiosk mode ask of the machine:
// hiding the taskbar, the user policy values that lock the task manager,
// workstation locking and password change, the screen-saver time-out and
// powering off.  This platform has none of these facilities, and a
// supervision program must not change its machine behind the operator's
// back: every request is logged and kept in the request list, and nothing
// else happens.
class CKioskPlatform
{
public:
    static CKioskPlatform &instance();

    void setTaskbarVisible(bool visible);
    void setPolicyLocks(bool on);
    void setScreenSaverTimeout(int seconds);
    void shutdownComputer();

    // Kiosk on: taskbar hidden, window full screen, policies locked, no
    // screen saver; off: the reverse, the screen saver after 600 s.
    void applyKioskMode(QWidget *window, bool on);
    // The main window's switch: after 50 ms of pending events, the English
    // interface only shows the window maximised; otherwise the flag follows
    // and kiosk mode is applied.
    void switchMonitorMode(QWidget *window, bool on, bool *monitorMode);

    // Each request as "taskbar hide", "policies on", "screensaver 0",
    // "shutdown -s" ..., oldest first.
    QStringList requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

private:
    CKioskPlatform() = default;
    void record(const QString &request);

    QStringList m_requests;
};
