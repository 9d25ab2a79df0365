// Time per record of a download over the UDP link beyond the link's own
// waits (none here: every packet has a wait of 0), next to the bare cost of
// one datagram answered by the same fake controller.
// Checked (the bench fails otherwise): every bare datagram was answered, and
// the download packets the controller received are, in order and one for
// one, the record texts the bench wrote itself from its own records.  Every
// field of a record differs from record to record and from the record's
// other fields, so a field written into another's place shows.
//
//   check                                  catches
//   bare datagrams answered                a fake controller that stopped answering
//   download ended                         a link that never drains its queue
//   packet i == the bench's text i         a field left out, swapped (loop/one-code,
//                                          config3/config4, panel/PAS ...) or formatted
//                                          otherwise (device type not two digits); a
//                                          record lost, sent twice or out of order
// --quick: 50 records.  --scale N: N times the 1,000 records, each a device
// of a KorSeries controller as it can be: 242 addresses a loop, 8 loops a
// controller, then the next controller, each controller's records through a
// link of its own as the tool downloads them.  The target is per record, the
// same at every scale.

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

int records = 1000;  // set by main: the full run or the quick one, times the scale
constexpr int devicesPerLoop = 242;
constexpr int loopsPerController = 8;

// Every field varies with the number, each in a range of its own, so two
// fields exchanged never give the same text.  The address stays within what
// a controller holds, the code is a zone and a zone-local number 01 to 99.
CDevice loopDevice(int number)
{
    CDevice d;
    d.m_uchRecordKind = 13;
    d.m_nControllerId = 1 + number / (devicesPerLoop * loopsPerController);
    d.m_uchLoopId = static_cast<quint8>(1 + number / devicesPerLoop % loopsPerController);
    d.m_uchOneCode = static_cast<quint8>(number % devicesPerLoop + 1);
    d.m_strCode = QStringLiteral("%1%2").arg(300000 + number % 600000, 6, 10, QLatin1Char('0'))
                      .arg(number % 99 + 1, 2, 10, QLatin1Char('0'));
    d.m_uchDevType = static_cast<quint8>(number % 7 + 2);
    d.m_nConfig3 = 300 + number % 13;
    d.m_nConfig4 = 400 + number % 17;
    d.m_uchPASProperty = static_cast<quint8>(150 + number % 19);
    d.m_uchPanelNo = static_cast<quint8>(200 + number % 23);
    d.m_nOnline = 1000 + number;
    d.m_strDescription = QStringLiteral("点%1").arg(number);
    return d;
}

// The packet the controller should receive for the record: the download
// record text as the controller's protocol defines it, one record a packet,
// written here from the record's own fields.
QString expectedPacket(int number)
{
    const CDevice d = loopDevice(number);
    const QStringList fields = {QStringLiteral("101"), QStringLiteral("7"), QString::number(d.m_nControllerId),
                                QString::number(d.m_uchLoopId), QString::number(d.m_uchOneCode), d.m_strCode,
                                QStringLiteral("%1").arg(d.m_uchDevType, 2, 10, QLatin1Char('0')),
                                QString::number(d.m_nConfig3), d.m_strDescription, QString::number(d.m_nConfig4),
                                QString::number(d.m_uchPASProperty), QString::number(d.m_uchPanelNo),
                                QString::number(d.m_nOnline)};
    return QStringLiteral("@Download$1$") + fields.join(QLatin1Char('&')) + QLatin1Char('@');
}

// The download packets received, each against the bench's own text of the
// record at its place: the count and the first few that differ.
void checkReceived(BenchChecks &checks, const QStringList &received)
{
    QStringList downloads;
    for (const QString &command : received) {
        if (command.startsWith(QLatin1String("@Download$")))
            downloads << command;
    }
    QStringList wrong;
    int nWrong = 0;
    for (int i = 0; i < qMax(int(downloads.size()), records); ++i) {
        const QString expected = i < records ? expectedPacket(i) : QStringLiteral("(none)");
        const QString got = i < downloads.size() ? downloads.at(i) : QStringLiteral("(none)");
        if (got == expected)
            continue;
        if (++nWrong <= 3)
            wrong << QStringLiteral("packet %1 is \"%2\", expected \"%3\"").arg(i).arg(got, expected);
    }
    checks.expect(nWrong == 0, QStringLiteral("the controller received %1 download packets for %2 records, %3 of them "
                                              "not the record's text: %4")
                                   .arg(downloads.size()).arg(records).arg(nWrong).arg(wrong.join(QLatin1String("; "))));
}

CEvent jobEvent(int jobMode, int controller)
{
    CEvent e;
    e.m_nIoKey = 4;
    e.m_uchKind = 4;
    e.m_uchJobMode = static_cast<quint8>(jobMode);
    e.m_uchControllerId = static_cast<quint8>(controller);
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

// One controller's records, from..to-1, downloaded through a link of its own
// as the tool downloads one controller at a time: the milliseconds, -1 when
// the download did not end.
double downloadMs(CFakeController &fake, const QString &folder, int from, int to, QStringList *received)
{
    const int controller = loopDevice(from).m_nControllerId;
    CIOUDP link(fakeControllerLinkSettings(fake), folder);
    CEvent heartbeat;
    heartbeat.m_uchKind = 18;
    heartbeat.m_uchControllerId = static_cast<quint8>(controller);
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
    for (int i = from; i < to; ++i) {
        link.receiveData(QVariant::fromValue(loopDevice(i)));
        link.receiveEvent(QVariant::fromValue(jobEvent(0, controller)));
    }
    link.receiveEvent(QVariant::fromValue(jobEvent(5, controller)));
    QEventLoop done;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (link.pendingPackets() == 0 && !link.progressDialog())
            done.quit();
    });
    QTimer::singleShot(120000, &done, &QEventLoop::quit);
    done.exec();
    *received += fake.commands().mid(before);
    return link.pendingPackets() == 0 ? double(timer.nsecsElapsed()) / 1e6 : -1;
}

double linkMsPerRecord(CFakeController &fake, const QString &folder, QStringList *received)
{
    constexpr int perController = devicesPerLoop * loopsPerController;
    double ms = 0;
    for (int from = 0; from < records; from += perController) {
        const double controllerMs = downloadMs(fake, folder, from, qMin(from + perController, records), received);
        if (controllerMs < 0)
            return -1;
        ms += controllerMs;
    }
    return ms / records;
}

} // namespace

int main(int argc, char *argv[])
{
    if (BenchChecks::isQuick(argc, argv))
        records = 50;
    records *= BenchChecks::scale(argc, argv);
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
    std::printf("records: %d of %d controllers, one per packet, packet wait 0 ms\n", records,
                loopDevice(records - 1).m_nControllerId);
    std::printf("baseline: bare datagram answered by the fake controller: %.4f ms per round trip\n", baseline);
    std::printf("link: download through CIOUDP (pack, send, OK, progress): %.4f ms per record\n", link);
    std::printf("link beyond the bare round trip: %.4f ms per record (target under 1 ms per record)\n",
                link - baseline);
    BenchChecks checks;
    checks.expect(baseline >= 0, QStringLiteral("a bare datagram went unanswered"));
    checks.expect(link >= 0, QStringLiteral("the download did not end"));
    checkReceived(checks, received);
    std::fflush(stdout);
    checks.expectTarget(link - baseline < 1, QStringLiteral("link beyond the bare round trip %1 ms per record, target "
                                                            "under 1 ms").arg(link - baseline, 0, 'f', 4));
    return checks.exitCode();
}
