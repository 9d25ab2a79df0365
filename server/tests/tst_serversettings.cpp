#include "CServerSettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class tst_ServerSettings : public QObject
{
    Q_OBJECT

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
        if (!ini.isEmpty()) {
            QFile file(folder.filePath("config.ini"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(ini);
        }
        const CServerSettings settings(folder.path());
        QCOMPARE(settings.beaconTarget(QHostAddress(QHostAddress::Broadcast)).toString(), expected);
    }
};

QTEST_GUILESS_MAIN(tst_ServerSettings)
#include "tst_serversettings.moc"
