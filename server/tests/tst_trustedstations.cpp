#include "CTrustedStations.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

// The file of trusted stations is a secret of the server's own: a symbolic
// link put in its place is neither read through nor written through.
class TestTrustedStations : public QObject
{
    Q_OBJECT

private slots:
    void keptAcrossARestart();
    void linkInItsPlaceIsReplacedNotFollowed();
    void linkInItsPlaceIsNotRead();

private:
    static QByteArray contents(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

void TestTrustedStations::keptAcrossARestart()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("TrustedStations.dat"));
    {
        CTrustedStations stations;
        stations.keepIn(path);
        stations.loggedIn(QStringLiteral("duty"), QStringLiteral("10.0.0.7"));
    }
    CTrustedStations again;
    again.keepIn(path);
    QVERIFY(again.isTrusted(QStringLiteral("duty"), QStringLiteral("10.0.0.7")));
    QVERIFY(!again.isTrusted(QStringLiteral("watch"), QStringLiteral("10.0.0.7")));
    QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());
    // Nothing of the writing is left beside it.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("TrustedStations.dat")});
}

// Whoever may write the folder links the file to another of the server's
// user: that file keeps its bytes, and the stations go to a file of their
// own in the link's place.
void TestTrustedStations::linkInItsPlaceIsReplacedNotFollowed()
{
    QTemporaryDir folder;
    const QString victim = folder.filePath(QStringLiteral("victim"));
    const QString path = folder.filePath(QStringLiteral("TrustedStations.dat"));
    QFile file(victim);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("precious\n");
    file.close();
    QVERIFY(QFile::link(victim, path));
    CTrustedStations stations;
    stations.keepIn(path);
    stations.loggedIn(QStringLiteral("duty"), QStringLiteral("10.0.0.7"));
    QCOMPARE(contents(victim), QByteArray("precious\n"));
    QVERIFY(!QFileInfo(path).isSymLink());
    QVERIFY(contents(path).startsWith("salt "));
    CTrustedStations again;
    again.keepIn(path);
    QVERIFY(again.isTrusted(QStringLiteral("duty"), QStringLiteral("10.0.0.7")));
}

// A link to a file of stations is not read: the server starts as with no
// file rather than take what another file says.
void TestTrustedStations::linkInItsPlaceIsNotRead()
{
    QTemporaryDir folder;
    const QString elsewhere = folder.filePath(QStringLiteral("elsewhere.dat"));
    const QString path = folder.filePath(QStringLiteral("TrustedStations.dat"));
    {
        CTrustedStations stations;
        stations.keepIn(elsewhere);
        stations.loggedIn(QStringLiteral("duty"), QStringLiteral("10.0.0.7"));
    }
    QVERIFY(QFile::link(elsewhere, path));
    CTrustedStations stations;
    stations.keepIn(path);
    QCOMPARE(stations.count(), 0);
    QVERIFY(!stations.isTrusted(QStringLiteral("duty"), QStringLiteral("10.0.0.7")));
}

QTEST_GUILESS_MAIN(TestTrustedStations)
#include "tst_trustedstations.moc"
