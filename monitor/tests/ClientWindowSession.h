#pragma once

// The real main window started and logged in against a fake server, as a
// person starts the client: the start-up login is answered by the server.
#include "CClientSocket.h"
#include "CFakeClientServer.h"
#include "CUserLogin.h"
#include "MainWindow.h"
#include "QLogin.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace ClientWindowSession {

// The login dialog answered as the operator would: the start-up login
// with what it offers, every rights question with the access code "119".
inline void answerWithAccessCode()
{
    CUserLogin::setDefaultPrompt([](int mode, const QString &, const QString &name, const QString &password,
                                    QWidget *) {
        if (mode == 1)
            return LoginAnswer{true, false, name, password, QStringLiteral("127.0.0.1")};
        return LoginAnswer{true, false, QStringLiteral("119"), QStringLiteral("119"), QString()};
    });
}

// False when another client on this machine holds the window back.
inline bool start(MainWindow &window, const CFakeClientServer &server)
{
    if (!window.isRunningInstance() || !window.login())
        return false;
    window.login()->setServerPort(server.port());
    window.login()->setAnswerWaitMs(600000);
    return true;
}

// The server accepts the start-up login: the client takes it as it reads it.
// The answer waits for the login itself: what an earlier window sent just
// before it went may still come in first, and an answer then would go to
// that window's connection.
inline bool logIn(MainWindow &window, CFakeClientServer &server)
{
    QSignalSpy finished(&window, &MainWindow::startupFinished);
    if (window.startupStage() < 4 && !finished.wait(5000))
        return false;
    if (!QTest::qWaitFor([&server] { return server.commands().contains(QStringLiteral("Login")); }, 3000))
        return false;
    server.send(CFakeClientServer::message(QStringLiteral("LogOK")));
    if (!QTest::qWaitFor([] { return loginState == 1; }, 3000))
        return false;
    return true;
}

// A case's own server and window: no settings left by an earlier case, a
// fresh server listening, and the window on the folder started and logged
// in against it.
inline bool openAfresh(const QString &folder, std::unique_ptr<CFakeClientServer> &server,
                       std::unique_ptr<MainWindow> &window)
{
    QFile::remove(folder + QStringLiteral("/config.ini"));
    loginState = 0;
    server.reset(new CFakeClientServer);
    if (!server->listen())
        return false;
    window.reset(new MainWindow(nullptr, folder));
    return start(*window, *server) && logIn(*window, *server);
}

} // namespace ClientWindowSession
