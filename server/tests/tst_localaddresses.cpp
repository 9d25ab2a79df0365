/*
 * Drives CClient::checkUserAddress with local and foreign peers and watches the read counter of
 * the shared CLocalAddresses instance. That counter outlives a single test, so it is compared with
 * an earlier reading, not a fixed number.
 */
#include "CClient.h"
#include "CLocalAddresses.h"

#include <QProcess>
#include <QtTest>

namespace {
const QString kAdded = QStringLiteral("127.0.99.98");

// True only when ip ran and exited with 0; a missing program or a refused change both give false.
bool changeLoopback(const char *how)
{
    return QProcess::execute(QStringLiteral("ip"), {QStringLiteral("address"), QLatin1String(how), kAdded + QStringLiteral("/32"),
                                                    QStringLiteral("dev"), QStringLiteral("lo")})
           == 0;
}
} // namespace

// Whether a login comes from the server's own machine: the machine's
// addresses are listed once, not at each login, and again when they change.
class TestLocalAddresses : public QObject
{
    Q_OBJECT

private slots:
    void listedOnceForManyLogins();
    void listedAgainWhenTheyChange();
    // Removes the address if a failed check left it behind; otherwise the delete fails harmlessly,
    // so its result is ignored.
    void cleanupTestCase() { changeLoopback("del"); }
};

void TestLocalAddresses::listedOnceForManyLogins()
{
    QVERIFY(CClient::checkUserAddress(QStringLiteral("Local"), QStringLiteral("::1")));
    const int reads = CLocalAddresses::instance().reads();
    QVERIFY(reads >= 1);
    for (int i = 0; i < 1000; ++i) {
        // Gives 1000 distinct peers: i = 999 becomes 10.0.3.231.
        const QString peer = QStringLiteral("10.0.%1.%2").arg(i / 256).arg(i % 256);
        QVERIFY(CClient::checkUserAddress(QStringLiteral("Remote"), peer));
    }
    QCOMPARE(CLocalAddresses::instance().reads(), reads);
}

void TestLocalAddresses::listedAgainWhenTheyChange()
{
    QVERIFY(!CClient::checkUserAddress(QStringLiteral("Local"), kAdded));
    if (!changeLoopback("add"))
        QSKIP("addresses cannot be added to the loopback interface here");
    // Retries, since the new address may be noticed only after a delay.
    QTRY_VERIFY(CClient::checkUserAddress(QStringLiteral("Local"), kAdded));
    QVERIFY(!CClient::checkUserAddress(QStringLiteral("Remote"), kAdded));
    QVERIFY(changeLoopback("del"));
    QTRY_VERIFY(!CClient::checkUserAddress(QStringLiteral("Local"), kAdded));
}

QTEST_GUILESS_MAIN(TestLocalAddresses)
#include "tst_localaddresses.moc"
