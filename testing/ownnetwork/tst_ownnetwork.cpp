/*
 * Tests the launcher from outside, by its exit codes and output. main() gives this program two
 * roles: with the inside argument and a port it runs bindInside(), otherwise it runs the tests.
 * The first test holds a port itself and has the launcher start this same program on that port
 * number, then compares the printed lines exactly, so the output of bindInside() and the expected
 * text must change together.
 */
#include <QCoreApplication>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QUdpSocket>
#include <QtTest>

#include <unistd.h>

// The launcher that gives each test on the system's fixed ports a network of
// its own.  This program is also what it starts: with "--inside <port>" it
// binds that port on both loopbacks, connects to itself there and says who
// it runs as.
namespace {

const char insideArgument[] = "--inside";

int bindInside(quint16 port)
{
    QTcpServer tcp4;
    QTcpServer tcp6;
    QUdpSocket udp4;
    QTcpSocket connection;
    QTextStream out(stdout);
    // Each result prints as 1 or 0 and does not affect the exit code, so a failed bind shows up in
    // the compared text. The servers stay open until the function returns, which lets the
    // connection below reach tcp4.
    out << "tcp4 " << tcp4.listen(QHostAddress::LocalHost, port) << '\n'
        << "tcp6 " << tcp6.listen(QHostAddress::LocalHostIPv6, port) << '\n'
        << "udp4 " << udp4.bind(QHostAddress::LocalHost, port) << '\n';
    connection.connectToHost(QHostAddress::LocalHost, port);
    // The system completes the connection for a listening socket, so this succeeds although
    // nothing here accepts it.
    out << "connected " << connection.waitForConnected(10000) << '\n'
        << "uid " << ::getuid() << '\n';
    return 0;
}

} // namespace

class tst_ownnetwork : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A skip in initTestCase() skips all the tests of the class.
        if (!ZYN_OWN_NETWORK_WORKS)
            QSKIP("this machine gives a test no network of its own; the tests on fixed ports run one after another");
    }

    void aPortHeldOutsideIsFreeInside()
    {
        QTcpServer outside;
        QVERIFY(outside.listen(QHostAddress::LocalHost));
        QUdpSocket outsideUdp;
        // TCP and UDP ports are counted separately, so the number just given to the TCP server has
        // to be taken for UDP too.
        QVERIFY(outsideUdp.bind(QHostAddress::LocalHost, outside.serverPort()));

        QProcess inside;
        inside.start(QStringLiteral(ZYN_OWN_NETWORK_PROGRAM),
                     {QCoreApplication::applicationFilePath(), QString::fromLatin1(insideArgument),
                      QString::number(outside.serverPort())});
        QVERIFY(inside.waitForFinished(30000));
        QCOMPARE(inside.exitStatus(), QProcess::NormalExit);
        QCOMPARE(inside.exitCode(), 0);
        const QString said = QString::fromLocal8Bit(inside.readAllStandardOutput());
        // The uid must equal the one out here, since the launcher maps the user onto itself.
        QCOMPARE(said, QStringLiteral("tcp4 1\ntcp6 1\nudp4 1\nconnected 1\nuid %1\n").arg(::getuid()));
        QVERIFY(outside.isListening());
    }

    void theProbeSaysItWorks()
    {
        QProcess probe;
        probe.start(QStringLiteral(ZYN_OWN_NETWORK_PROGRAM), {QStringLiteral("--probe")});
        QVERIFY(probe.waitForFinished(30000));
        QCOMPARE(probe.exitCode(), 0);
        QCOMPARE(probe.readAllStandardError(), QByteArray());
    }

    void aProgramThatCannotStartFails()
    {
        QProcess launcher;
        launcher.start(QStringLiteral(ZYN_OWN_NETWORK_PROGRAM), {QStringLiteral("/nonexistent/program")});
        QVERIFY(launcher.waitForFinished(30000));
        // The launcher returns 127 only when the program cannot be started; failing to set up the
        // network gives 1.
        QCOMPARE(launcher.exitCode(), 127);
        QVERIFY(launcher.readAllStandardError().contains("cannot start /nonexistent/program"));
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], insideArgument) == 0)
        return bindInside(static_cast<quint16>(QByteArray(argv[2]).toUInt()));
    tst_ownnetwork test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ownnetwork.moc"
