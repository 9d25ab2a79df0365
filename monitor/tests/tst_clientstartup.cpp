/*
 * Checks how the client reads its style sheet: a file up to and including the size cap comes back
 * whole, a larger one gives an empty string and a warning, and a missing one gives an empty
 * string.
 */
#include "CClientStartup.h"

#include <QTemporaryDir>
#include <QtTest>

// The style sheet the client reads at start from skins/styleControl.qss.
class tst_ClientStartup : public QObject
{
    Q_OBJECT

private slots:
    void readStyleSheet_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("used");
        QTest::newRow("a few KB") << qint64(1536) << true;
        QTest::newRow("at the cap") << CClientStartup::maxStyleSheetBytes << true;
        QTest::newRow("one byte over the cap") << CClientStartup::maxStyleSheetBytes + 1 << false;
        QTest::newRow("100 MB") << qint64(100) * 1024 * 1024 << false;
    }
    void readStyleSheet()
    {
        QFETCH(qint64, size);
        QFETCH(bool, used);
        QTemporaryDir dir;
        const QString path = dir.filePath("styleControl.qss");
        const QByteArray rule = "QWidget { color: red; }\n";
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QByteArray block;
        // Stops at 65544 bytes, 2731 whole rules of 24 bytes, so blocks written one after another
        // never break a rule in two.
        while (block.size() < 64 * 1024)
            block += rule;
        for (qint64 left = size; left > 0; left -= block.size())
            QVERIFY(file.write(block.left(int(qMin<qint64>(left, block.size())))) > 0);
        file.close();
        QCOMPARE(file.size(), size);

        // Has to precede the call: the expected warning is registered first, and the test fails if
        // it never comes.
        if (!used)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("style sheet .* is larger than"));
        const QString sheet = CClientStartup::readStyleSheet(path);
        // The rule is plain ASCII, so characters and bytes count alike.
        QCOMPARE(sheet.size(), used ? int(size) : 0);
        if (used)
            QVERIFY(sheet.startsWith(QString::fromLatin1(rule)));
    }

    void missingFileGivesTheDefaultLook()
    {
        QTemporaryDir dir;
        QVERIFY(CClientStartup::readStyleSheet(dir.filePath("none.qss")).isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_ClientStartup)
#include "tst_clientstartup.moc"
