// The demo site's controller: a network controller of the Orvx series on
// 127.0.0.1:9001 (the server's default controller port) that reports a
// smoke detector's fire alarm every few seconds until the server
// acknowledges it, then stays quiet until the time limit ends it.
#include "CFakeUdpController.h"
#include "ServerControllerFrames.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace {
const quint8 kFireAlarm = 2;
const quint8 kControllerId = 4;
const quint8 kSequence = 7;
const quint16 kControllerPort = 9001;
const int kRepeatMs = 3000;

void say(const char *text)
{
    std::printf("zyn_demo_controller: %s\n", text);
    std::fflush(stdout);
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int limitSecs = argc > 1 ? qBound(1, QByteArray(argv[1]).toInt(), 3600) : 300;
    CFakeUdpController controller;
    if (!controller.bind(QHostAddress::LocalHost, kControllerPort)) {
        say("port 9001 of 127.0.0.1 is taken");
        return 1;
    }
    // Loop 200, address 300, device code 0102030405.
    const QByteArray alarm = QByteArray::fromHex("00c8012c051503090e0500") + QByteArray(40, '\0')
                             + QByteArray::fromHex("01020304050607");
    const QByteArray acknowledgement = ServerControllerFrames::frame(0x4D, QByteArray::fromHex("0007"));
    QTimer repeat;
    QObject::connect(&repeat, &QTimer::timeout, [&] {
        if (controller.datagrams().contains(acknowledgement)) {
            say("the server acknowledged the fire alarm");
            repeat.stop();
            return;
        }
        controller.sendDatagram(CFakeUdpController::message(kFireAlarm, kControllerId, kSequence, alarm));
        say("fire alarm sent (controller 4, loop 200, address 300)");
    });
    repeat.start(kRepeatMs);
    QTimer::singleShot(limitSecs * 1000, &app, &QCoreApplication::quit);
    return app.exec();
}
