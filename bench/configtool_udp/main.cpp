// Time per record of a download over the UDP link beyond the link's own
// waits (none here: every packet has a wait of 0), next to the bare cost of
// one datagram answered by the same fake controller.
// Checked (the bench fails otherwise): every bare datagram was answered, and
// the controller received a download packet for every record, in order.
// --quick: 50 records.

#include "BenchChecks.h"
#include "CFakeController.h"
#include "CIOUDP.h"
#include "CMessageSink.h"
#include "FakeControllerLinkSettings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>

#include <cstdio>

namespace {

int records = 1000;  // set by main: the full run or the quick one

CDevice loopDevice(int number)
{
    CDevice d;
    d.m_uchRecordKind = 13;
    d.m_nControllerId = 1;
    d.m_uchLoopId = static_cast<quint8>(1 + number / 250);
    d.m_uchOneCode = static_cast<quint8>(number % 250 + 1);
    d.m_strCode = QStringLiteral("00000101");
    d.m_strDescription = QStringLiteral("点%1").arg(number);
    return d;
}

CEvent jobEvent(int jobMode)
{
    CEvent e;
    e.m_nIoKey = 4;
    e.m_uchKind = 4;
    e.m_uchJobMode = static_cast<quint8>(jobMode);
    e.m_uchControllerId = 1;
    e.m_nJobPart = 1;  // no completion notice
    return e;
}

// Bare round trips: one datagram out, wait for the answer, next datagram.
double baselineMsPerRoundTrip(CFakeController &fake)
{
    QUdpSocket socket;
    socket.bind(QHostAddress(QHostAddress::LocalHost), 0);
    const QByteArray packet = QByteArrayLiteral("@Download$1$101&7&1&1&1&00000101&03&0&x&0&0&0&0@");
    QEventLoop loop;
    int answered = 0;
    QObject::connect(&socket, &QUdpSocket::readyRead, [&] {
        while (socket.hasPendingDatagrams()) {
            socket.receiveDatagram();
            if (++answered == records)
                loop.quit();
            else
                socket.writeDatagram(packet, QHostAddress(QHostAddress::LocalHost), fake.ports().command);
        }
    });
    QElapsedTimer timer;
    timer.start();
    socket.writeDatagram(packet, QHostAddress(QHostAddress::LocalHost), fake.ports().command);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    return answered == records ? double(timer.nsecsElapsed()) / 1e6 / records : -1;
}

double linkMsPerRecord(CFakeController &fake, const QString &folder, QStringList *received)
{
    CIOUDP link(fakeControllerLinkSettings(fake), folder);
    CEvent heartbeat;
    heartbeat.m_uchKind = 18;
    heartbeat.m_uchControllerId = 1;
    link.sendCommand(QVariant::fromValue(heartbeat));
    QEventLoop wait;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!link.controllerAddress().isNull())
            wait.quit();
    });
    poll.start(1);
    wait.exec();

    const int before = fake.commands().size();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < records; ++i) {
        link.receiveData(QVariant::fromValue(loopDevice(i)));
        link.receiveEvent(QVariant::fromValue(jobEvent(0)));
    }
    link.receiveEvent(QVariant::fromValue(jobEvent(5)));
    QEventLoop done;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (link.pendingPackets() == 0 && !link.progressDialog())
            done.quit();
    });
    QTimer::singleShot(120000, &done, &QEventLoop::quit);
    done.exec();
    *received = fake.commands().mid(before);
    return link.pendingPackets() == 0 ? double(timer.nsecsElapsed()) / 1e6 / records : -1;
}

} // namespace

int main(int argc, char *argv[])
{
    if (BenchChecks::isQuick(argc, argv))
        records = 50;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("zyn.udp.debug=false"));
    CMessageSink::setHandler([](const CMessageSink::Message &) { return 0; });
    QTemporaryDir folder;

    CFakeController fake;
    if (!fake.bind()) {
        std::fprintf(stderr, "cannot bind the fake controller\n");
        return 1;
    }
    const double baseline = baselineMsPerRoundTrip(fake);
    QStringList received;
    const double link = linkMsPerRecord(fake, folder.path(), &received);
    std::printf("records: %d, one per packet, packet wait 0 ms\n", records);
    std::printf("baseline: bare datagram answered by the fake controller: %.4f ms per round trip\n", baseline);
    std::printf("link: download through CIOUDP (pack, send, OK, progress): %.4f ms per record\n", link);
    std::printf("link beyond the bare round trip: %.4f ms per record (target under 1 ms per record)\n",
                link - baseline);
    BenchChecks checks;
    checks.expect(baseline >= 0, QStringLiteral("a bare datagram went unanswered"));
    checks.expect(link >= 0, QStringLiteral("the download did not end"));
    // Each record's packet carries its description.
    int next = 0;
    for (const QString &command : qAsConst(received)) {
        if (next < records && command.contains(loopDevice(next).m_strDescription + QLatin1Char('&')))
            ++next;
    }
    checks.expectEqual(next, records, QStringLiteral("records the controller received in order (of %1 packets)")
                                          .arg(received.size()));
    std::fflush(stdout);
    checks.expectTarget(link - baseline < 1, QStringLiteral("link beyond the bare round trip %1 ms per record, target "
                                                            "under 1 ms").arg(link - baseline, 0, 'f', 4));
    return checks.exitCode();
}
