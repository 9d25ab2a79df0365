/*
 * Runs a CUdpSocket endpoint on a real widget and plays its partner with a loopback peer. On each
 * tick the endpoint reports the window's state in one byte, 47 for hidden and 31 for shown; single
 * bytes from the partner show or hide the window. init() builds a new partner, window and endpoint
 * for every test, the partner first because its port goes into the settings.
 */
#include "CLoopbackUdpPeer.h"
#include "CUdpSocket.h"

#include <QtTest>

// The window-control endpoint against a partner on loopback.
class TestWindowControl : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void reportsVisibilityEachTick();
    void partnerShowsAndHides();
    void hiddenWindowShownWhenPartnerSilent();
    void otherLengthsIgnored();

private:
    QScopedPointer<QWidget> m_window;
    QScopedPointer<CLoopbackUdpPeer> m_partner;
    // Not deleted by the fixture itself: do not use it once cleanup() has dropped the window it
    // was made with.
    CUdpSocket *m_endpoint = nullptr;
    quint16 m_localPort = 0;
};

void TestWindowControl::init()
{
    m_partner.reset(new CLoopbackUdpPeer);
    QVERIFY(m_partner->bind());
    // A free port for the endpoint.
    {
        // Port 0 lets the system choose a free one. The probe has to close at the end of this
        // block, before the endpoint binds the same number.
        QUdpSocket probe;
        QVERIFY(probe.bind(QHostAddress(QHostAddress::LocalHost), 0));
        m_localPort = probe.localPort();
    }
    m_window.reset(new QWidget);
    CUdpSocketSettings settings;
    settings.localPort = m_localPort;
    settings.partnerPort = m_partner->port();
    settings.tickMs = 30;
    m_endpoint = new CUdpSocket(m_window.data(), settings);
    QVERIFY(m_endpoint->isBound());
}

void TestWindowControl::cleanup()
{
    m_window.reset();
    m_partner.reset();
}

void TestWindowControl::reportsVisibilityEachTick()
{
    QVERIFY(m_partner->waitForDatagrams(1));
    QCOMPARE(m_partner->takeFirst().data, QByteArray(1, char(47)));
    m_window->show();
    // Reports sent while the window was hidden may still be queued; without this the next one
    // taken could be an old 47.
    m_partner->clear();
    QVERIFY(m_partner->waitForDatagrams(1));
    QCOMPARE(m_partner->takeFirst().data, QByteArray(1, char(31)));
}

void TestWindowControl::partnerShowsAndHides()
{
    m_partner->sendTo(QByteArray(1, char(1)), m_localPort);
    QTRY_VERIFY(m_window->isVisible());
    QVERIFY(m_window->isMaximized());
    bool answered = false;
    // The tick reports arrive in the same list, so the answer 2 may stand anywhere in it.
    for (const CLoopbackUdpPeer::Datagram &datagram : m_partner->datagrams())
        answered = answered || datagram.data == QByteArray(1, char(2));
    QVERIFY(answered);
    m_partner->sendTo(QByteArray(1, char(2)), m_localPort);
    QTRY_VERIFY(!m_window->isVisible());
    m_window->show();
    // 31 hides the window too, although the endpoint sends the same value to say that it is shown.
    m_partner->sendTo(QByteArray(1, char(31)), m_localPort);
    QTRY_VERIFY(!m_window->isVisible());
}

void TestWindowControl::hiddenWindowShownWhenPartnerSilent()
{
    QVERIFY(!m_window->isVisible());
    // Six silent ticks, then the window comes back.
    QTRY_VERIFY_WITH_TIMEOUT(m_window->isVisible(), 2000);
    QVERIFY(m_endpoint->silentTicks() > 5);
}

void TestWindowControl::otherLengthsIgnored()
{
    m_window->show();
    // A single byte 2 would hide the window; two of them in one datagram must not.
    m_partner->sendTo(QByteArray("\x02\x02", 2), m_localPort);
    m_partner->clear();
    // Two further reports give the endpoint time to read the datagram before the window is
    // checked.
    QVERIFY(m_partner->waitForDatagrams(2));
    QVERIFY(m_window->isVisible());
}

QTEST_MAIN(TestWindowControl)
#include "tst_windowcontrol.moc"
