#include "CServerSettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class tst_ServerSettings : public QObject
{
    Q_OBJECT

    // The folder's config.ini holds the text; no file at all for an empty one.
    static bool writeConfigIni(const QTemporaryDir &folder, const QByteArray &ini)
    {
        if (ini.isEmpty())
            return true;
        QFile file(folder.filePath("config.ini"));
        return file.open(QIODevice::WriteOnly) && file.write(ini) == ini.size();
    }

private slots:
    // The beacon of the UDP controller links must be aimable away from the
    // broadcast address (a site's subnet, or loopback in a test).
    void beaconTargetComesFromConfigIni_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("expected");
        const QString broadcast = QHostAddress(QHostAddress::Broadcast).toString();
        QTest::newRow("no file") << QByteArray() << broadcast;
        QTest::newRow("no key") << QByteArray("[System]\nmode=2\n") << broadcast;
        QTest::newRow("loopback") << QByteArray("[Network]\nBeaconAddress=127.0.0.1\n") << "127.0.0.1";
        QTest::newRow("subnet") << QByteArray("[Network]\nBeaconAddress= 192.168.3.255 \n")
                                << "192.168.3.255";
        QTest::newRow("not an address") << QByteArray("[Network]\nBeaconAddress=everyone\n") << broadcast;
    }
    void beaconTargetComesFromConfigIni()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, expected);
        QTemporaryDir folder;
        QVERIFY(writeConfigIni(folder, ini));
        const CServerSettings settings(folder.path());
        QCOMPARE(settings.beaconTarget(QHostAddress(QHostAddress::Broadcast)).toString(), expected);
    }

    // How many clients and remote queries are served at once: a site may
    // raise or lower the defaults, never turn the caps off.
    void limitsComeFromConfigIni_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<int>("clients");
        QTest::addColumn<int>("queries");
        QTest::newRow("no file") << QByteArray() << 64 << 8;
        QTest::newRow("set") << QByteArray("[Limits]\nMaxClients=10\nMaxQueryThreads= 3 \n") << 10 << 3;
        QTest::newRow("zero and negative") << QByteArray("[Limits]\nMaxClients=0\nMaxQueryThreads=-4\n") << 64 << 8;
        QTest::newRow("not numbers") << QByteArray("[Limits]\nMaxClients=all\nMaxQueryThreads=\n") << 64 << 8;
    }
    void limitsComeFromConfigIni()
    {
        QFETCH(QByteArray, ini);
        QFETCH(int, clients);
        QFETCH(int, queries);
        QTemporaryDir folder;
        QVERIFY(writeConfigIni(folder, ini));
        const CServerSettings settings(folder.path());
        QCOMPARE(settings.maxClients(64), clients);
        QCOMPARE(settings.maxQueryThreads(8), queries);
    }

    // The remote centre's addresses as an installer writes them; a file
    // written before the setting existed names none.
    void remoteCentreComesFromConfigIni_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no file") << QByteArray() << "";
        QTest::newRow("no key") << QByteArray("[Network]\nBeaconAddress=127.0.0.1\n") << "";
        QTest::newRow("one") << QByteArray("[Network]\nRemoteCentre=192.0.2.20\n") << "192.0.2.20";
        QTest::newRow("two, with commas") << QByteArray("[Network]\nRemoteCentre=192.0.2.20, 2001:db8::7\n")
                                          << "192.0.2.20,2001:db8::7";
    }
    void remoteCentreComesFromConfigIni()
    {
        QFETCH(QByteArray, ini);
        QTemporaryDir folder;
        QVERIFY(writeConfigIni(folder, ini));
        QTEST(CServerSettings(folder.path()).remoteCentre(), "expected");
    }
};

QTEST_GUILESS_MAIN(tst_ServerSettings)
#include "tst_serversettings.moc"
