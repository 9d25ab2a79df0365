#include "CAccountFile.h"
#include "CTempAppFolder.h"

#include <QFile>
#include <QTextCodec>
#include <QtTest>

// FireServerInfo.cfg: three layers of Base64 over GBK lines.
class tst_AccountFile : public QObject
{
    Q_OBJECT

private:
    static QByteArray encodedFile(const QString &text)
    {
        return QTextCodec::codecForName("GBK")->fromUnicode(text).toBase64().toBase64().toBase64();
    }

    static QString decodedFile(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        QByteArray plain;
        if (!CAccountFile::decode(file.readAll(), &plain))
            return QStringLiteral("<undecodable>");
        return QTextCodec::codecForName("GBK")->toUnicode(plain);
    }

private slots:
    void readsAccountsFlagAndPassword()
    {
        const QString text = "user|本地|pw1|Local\nUSER|far| spaced |Remote\nUsEr|api|p3|API\n"
                             "clientconnect|1\nClientConnect| 1 \n  PassWord| secret \r\n";
        const CAccountFile::Content content = CAccountFile::parse(text);
        QCOMPARE(content.accounts.size(), 3);
        QCOMPARE(content.accounts[0].userName, QStringLiteral("本地"));
        QCOMPARE(content.accounts[1].password, QStringLiteral(" spaced "));
        QCOMPARE(content.accounts[2].userType, QStringLiteral("API"));
        QVERIFY(content.clientConnect);
        QCOMPARE(content.operatorPassword, QStringLiteral("secret"));
    }

    void shortAccountLinesAreSkipped_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("name only") << "user|alone";
        QTest::newRow("no type") << "user|name|pw";
        QTest::newRow("empty name") << "user||pw|Local";
        QTest::newRow("prefix only") << "user";
    }

    void shortAccountLinesAreSkipped()
    {
        QFETCH(QString, line);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("account line .* skipped"));
        const CAccountFile::Content content = CAccountFile::parse(line + "\nuser|ok|pw|Local\n");
        QCOMPARE(content.accounts.size(), 1);
        QCOMPARE(content.accounts[0].userName, QStringLiteral("ok"));
        QCOMPARE(content.skippedLines, 1);
    }

    void writeThenReadGivesTheSameAccounts()
    {
        CTempAppFolder folder;
        const QString path = folder.filePath("FireServerInfo.cfg");
        AccountRecord local;
        local.userName = "值班";
        local.password = "密码1";
        local.userType = "Local";
        AccountRecord unnamed;
        unnamed.password = "x";
        QVERIFY(CAccountFile::write(path, {local, unnamed}, true, "op"));
        QCOMPARE(decodedFile(path), QStringLiteral("user|值班|密码1|Local\nClientConnect|1\nPassWord|op\n"));
        // It holds passwords: nobody but its owner reads it.
        const QFileDevice::Permissions permissions = QFile::permissions(path);
        QVERIFY(permissions.testFlag(QFileDevice::ReadOwner) && permissions.testFlag(QFileDevice::WriteOwner));
        QCOMPARE(permissions & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
                                | QFileDevice::WriteOther),
                 QFileDevice::Permissions());

        CAccountFile::Content content;
        QVERIFY(CAccountFile::read(path, &content));
        QCOMPARE(content.accounts.size(), 1);
        QCOMPARE(content.accounts[0].password, QStringLiteral("密码1"));
        QCOMPARE(content.operatorPassword, QStringLiteral("op"));
    }

    void undecodableFileIsNeitherReadNorRewritten_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("plain text") << QByteArray("user|a|b|Local\nPassWord|x\n");
        QTest::newRow("one layer only") << QByteArray("user|a|b|Local\n").toBase64();
        QTest::newRow("binary") << QByteArray("\x00\xff\x10*&", 5);
    }

    void undecodableFileIsNeitherReadNorRewritten()
    {
        QFETCH(QByteArray, bytes);
        CTempAppFolder folder;
        QVERIFY(folder.writeFile("FireServerInfo.cfg", bytes));
        CAccountFile::Content content;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not in its encoded form"));
        QVERIFY(!CAccountFile::read(folder.filePath("FireServerInfo.cfg"), &content));
        QVERIFY(content.undecodable);
        QVERIFY(content.accounts.isEmpty());
        QCOMPARE(folder.readFile("FireServerInfo.cfg"), bytes);
    }

    void missingFileIsEmpty()
    {
        CTempAppFolder folder;
        CAccountFile::Content content;
        QVERIFY(CAccountFile::read(folder.filePath("FireServerInfo.cfg"), &content));
        QVERIFY(content.accounts.isEmpty());
        QVERIFY(!content.passwordSeen);
        QVERIFY(!QFile::exists(folder.filePath("FireServerInfo.cfg")));
    }

    void fieldsThatWouldBreakTheFile_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("refused");
        QTest::newRow("plain") << "operator 1" << false;
        QTest::newRow("separator") << "a|b" << true;
        QTest::newRow("line feed") << "a\nuser|x|y|Local" << true;
        QTest::newRow("carriage return") << "a\rb" << true;
    }

    void fieldsThatWouldBreakTheFile()
    {
        QFETCH(QString, value);
        QFETCH(bool, refused);
        QCOMPARE(!CAccountFile::fieldError(value).isEmpty(), refused);
    }

    void encodedFileOfTheSiteFormatReads()
    {
        CTempAppFolder folder;
        QVERIFY(folder.writeFile("FireServerInfo.cfg", encodedFile("user|a|b|Remote\nPassWord|pp\n")));
        CAccountFile::Content content;
        QVERIFY(CAccountFile::read(folder.filePath("FireServerInfo.cfg"), &content));
        QCOMPARE(content.accounts.size(), 1);
        QCOMPARE(content.accounts[0].userType, QStringLiteral("Remote"));
        QCOMPARE(content.operatorPassword, QStringLiteral("pp"));
    }
};

QTEST_GUILESS_MAIN(tst_AccountFile)
#include "tst_accountfile.moc"
