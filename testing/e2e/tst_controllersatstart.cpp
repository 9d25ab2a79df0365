#include "CAlarmSite.h"
#include "CFakeUdpController.h"
#include "CPortProbe.h"
#include "SystemPorts.h"

#include <QElapsedTimer>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {
// Generous: two cores shared with other test programs.
constexpr int Patience = 30000;
constexpr quint8 FireAlarm = 2;
constexpr quint8 Panel = 1;
constexpr int Detector = 21;
constexpr int ResendMs = 200;

// Sends the bytes once, from loopback, to the server's controller port.
bool sendOnce(const QByteArray &bytes)
{
    const int descriptor = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return false;
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    server.sin_port = htons(SystemPorts::serverLocalPort);
    const ssize_t sent = ::sendto(descriptor, bytes.constData(), size_t(bytes.size()), 0,
                                  reinterpret_cast<const sockaddr *>(&server), sizeof(server));
    ::close(descriptor);
    return sent == bytes.size();
}

// Watches, on a thread of its own so that the test's loop does not delay
// it, for the first sign of the server's start (its single-instance port
// held), and sends the datagram the moment it sees it.
class CSendAtFirstSign
{
public:
    explicit CSendAtFirstSign(const QByteArray &bytes)
        : m_thread([this, bytes] { run(bytes); })
    {
    }
    ~CSendAtFirstSign()
    {
        m_stop = true;
        m_thread.join();
    }
    bool sent() const { return m_sent; }

private:
    void run(const QByteArray &bytes)
    {
        QElapsedTimer waited;
        waited.start();
        while (!m_stop && waited.elapsed() < Patience) {
            if (CPortProbe::isListening(SystemPorts::instanceGuard)) {
                m_sent = sendOnce(bytes);
                return;
            }
            std::this_thread::yield();
        }
    }

    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_sent{false};
    std::thread m_thread;
};
} // namespace

// The real server of a network site, killed and started again while its
// controller goes on sending: a message the controller sent once as the
// server began to start, and never again, is heard, written and
// acknowledged.  Until the server can hear, a datagram is lost and costs
// the controller's resend interval; after a restart amid a storm that was
// the slowest any fire reached a station.
class tst_ControllersAtStart : public QObject
{
    Q_OBJECT

private slots:
    void aMessageSentAsTheServerStartsAgainIsHeard()
    {
        CAlarmSite site;
        CFakeUdpController controller;
        QVERIFY(controller.bind(QHostAddress::LocalHost, CAlarmSite::NetworkControllerPort));
        QVERIFY(site.prepareWithNetworkController(controller.address().toString()));
        QVERIFY2(site.startServer(), qPrintable(site.diagnostics()));
        controller.setResendMs(ResendMs);
        controller.sendDeviceEvent(FireAlarm, Panel, Detector);
        QTRY_COMPARE_WITH_TIMEOUT(controller.unacknowledged(), 0, Patience);
        site.killServerHard();
        QVERIFY(site.server()->waitForExit(Patience));

        // Made now and sent to nobody, never sent again by the fake itself:
        // only the copy sent at the server's start can be heard.
        controller.setResendMs(0);
        controller.sendDeviceEvent(FireAlarm, Panel, Detector + 1);
        const QByteArray fire = controller.numberedBack(0);
        QVERIFY(!fire.isEmpty());
        {
            CSendAtFirstSign sender(fire);
            QVERIFY2(site.startServer(), qPrintable(site.diagnostics()));
            QTRY_VERIFY_WITH_TIMEOUT(sender.sent(), Patience);
        }
        QTRY_COMPARE_WITH_TIMEOUT(controller.unacknowledged(), 0, Patience);
        QCOMPARE(controller.acknowledgedMessages().last(), fire);
    }
};

QTEST_GUILESS_MAIN(tst_ControllersAtStart)
#include "tst_controllersatstart.moc"
