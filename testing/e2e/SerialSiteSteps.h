#pragma once

// What the drills with the real programs share about the serial controller
// of a CAlarmSite: its event codes, the client's run-log texts, and the waits
// on the server's acknowledgements and the client's login.
#include "CAlarmSite.h"
#include "CFakeSerialController.h"

#include <QElapsedTimer>
#include <QString>

#include <functional>

namespace SerialSiteSteps {

// The acknowledgement the server writes back for every event frame.
inline const QByteArray SerialAck = QByteArray::fromHex("7e010202014d1856");
// Serial event codes.
constexpr quint8 FireAlarm = 2;
constexpr quint8 Fault = 7;
constexpr quint8 TimeRequest = 0;
// The event numbers the clients are sent for a fire alarm and a fault.
constexpr int FireNumber = 1;
constexpr int FaultNumber = 7;
// Run-log texts of the client: the event catalogue's names of a fire alarm
// and a fault, the system user's login and the links' states.
inline const QString FireAction = QStringLiteral("火警");
inline const QString FaultAction = QStringLiteral("故障");
inline const QString LoggedIn = QStringLiteral("系统用户登录");
inline const QString LinkFailed = QStringLiteral("控制器通讯故障");
inline const QString LinkNormal = QStringLiteral("控制器通讯正常");
inline const QString NetworkNormal = QStringLiteral("网络通讯正常");

// The site's folder prepared for the serial controller on its pty: mode 1,
// the serial controllers' mode, whose operator adds the controller in the
// server's window at its first start; false when the pty or the folder is
// not there.
inline bool prepareWithSerialController(CAlarmSite &site, const CFakeSerialController &controller)
{
    if (!controller.isOpen() || !site.prepare() || !site.setServerMode(1))
        return false;
    site.addControllerInWindow(CAlarmSite::SerialControllerId, QStringLiteral("serial"), controller.portPath());
    return true;
}

inline int acknowledgements(const CFakeSerialController &controller)
{
    return int(controller.frames().count(SerialAck));
}

// Waits up to patienceMs until the controller holds that many acknowledgements.
inline bool waitForAcks(CFakeSerialController &controller, int count, int patienceMs)
{
    QElapsedTimer timer;
    timer.start();
    while (acknowledgements(controller) < count && timer.elapsed() < patienceMs)
        controller.waitForFrames(controller.frames().size() + 1, 200);
    return acknowledgements(controller) >= count;
}

// A (re)started server opens the controller's port when it gets to it: the
// controller asks for the time until the server answers, so no event frame
// is sent to a port nobody reads yet.
inline bool waitUntilServerAnswers(CFakeSerialController &controller, int patienceMs)
{
    QElapsedTimer timer;
    timer.start();
    const int before = controller.frames().size();
    while (controller.frames().size() == before && timer.elapsed() < patienceMs) {
        controller.sendFrame(TimeRequest, QByteArray());
        controller.waitForFrames(before + 1, 1000);
    }
    return controller.frames().size() > before;
}

// The server (re)started and answering the controller.
inline bool startServerAnswering(CAlarmSite &site, CFakeSerialController &controller, int patienceMs)
{
    return site.startServer() && waitUntilServerAnswers(controller, patienceMs);
}

// The server sends its paced events almost at once: for a drill that
// waits for what the clients are told, not for the site's pace.
inline void paceQuickly(CAlarmSite &site)
{
    site.setServerEnvironment(QStringLiteral("ZYN_PACING_MS"), QStringLiteral("2"));
}

// The server judges its controller links every 1.1 s, not every 5 s
// (passes under a second apart are not judged): for a drill that waits for
// a link's verdict, not for the site's supervision.
inline void superviseQuickly(CAlarmSite &site)
{
    site.setServerEnvironment(QStringLiteral("ZYN_SUPERVISION_MS"), QStringLiteral("1100"));
}

// The client writes its run log every 200 ms, not every 5 s: for a drill
// that reads the run log from outside.
inline void writeRunLogQuickly(CAlarmSite &site)
{
    site.setClientEnvironment(QStringLiteral("ZYN_RUNLOG_WRITE_MS"), QStringLiteral("200"));
}

// The controller speaks once a second (a time request, which raises no
// event) until the condition holds or patienceMs have passed.
inline bool speakUntil(CAlarmSite &site, CFakeSerialController &controller, const std::function<bool()> &condition,
                       int patienceMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < patienceMs) {
        controller.sendFrame(TimeRequest, QByteArray());
        site.client()->waitUntil(condition, 1000);
    }
    return condition();
}

// The contents of the client's run log, oldest first.
inline QStringList runLogContents(const CAlarmSite &site)
{
    QStringList texts;
    for (const auto &row : site.runLog())
        texts << row.second;
    return texts;
}

// The started client has logged its operator in by itself.
inline bool waitForLogin(CAlarmSite &site, int patienceMs)
{
    return site.client()->waitUntil([&] { return runLogContents(site).contains(LoggedIn); }, patienceMs);
}

// The server and the client started, the client's operator logged in by
// itself and the server answering the controller.
inline bool startServerAndClient(CAlarmSite &site, CFakeSerialController &controller, int patienceMs)
{
    return site.startServer() && site.startClient() && waitForLogin(site, patienceMs)
           && waitUntilServerAnswers(controller, patienceMs);
}

} // namespace SerialSiteSteps
