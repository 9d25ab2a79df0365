#pragma once

// The main of a test that runs on a private X server of its own, with no
// window manager: the tool's own X platform, where a window shown is active
// only if it asks to be and gets only the size it gives itself.
#include <QApplication>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace OwnXServerMain {

// The screen of the private server.
constexpr int ScreenWidth = 1600;
constexpr int ScreenHeight = 1000;

template<typename Test>
int run(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("ZYN_OWN_X_SERVER")) {
        qputenv("ZYN_OWN_X_SERVER", "1");
        static const QByteArray screen = QByteArray("-screen 0 ") + QByteArray::number(ScreenWidth) + 'x'
                                         + QByteArray::number(ScreenHeight) + "x24";
        std::vector<char *> command{const_cast<char *>("xvfb-run"), const_cast<char *>("-a"),
                                    const_cast<char *>("-s"), const_cast<char *>(screen.constData())};
        command.insert(command.end(), argv, argv + argc);
        command.push_back(nullptr);
        execvp(command.front(), command.data());
        qCritical("xvfb-run cannot be started: %s", strerror(errno));
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    Test test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace OwnXServerMain
