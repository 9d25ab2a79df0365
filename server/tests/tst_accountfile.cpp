/*
 * Each test works in its own temporary folder: it saves accounts with the writer or lays down
 * bytes by hand, then checks the result through the reader, through the raw bytes or through the
 * file's permissions. Decoding the raw bytes here, apart from the reader, keeps a mistake shared
 * by writer and reader from cancelling itself out. The later tests pair a data function with a
 * test of the same name, which runs once per row and covers refused files, the check for the
 * encoded form and the check of single fields.
 */
#include "CAccountFile.h"
#include "CAccountFileWriter.h"
#include "CTempAppFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QTextCodec>
#include <QtTest>

// Writing FireServerInfo.cfg: three layers of Base64 over GBK lines, read
// back by the client link's reader.
class tst_AccountFile : public QObject
{
    Q_OBJECT

private:
    // Undoes the layers from the outside in and only then converts from GBK, since the text was
    // turned into bytes before the first layer was laid on.
    static QString decodedFile(const QByteArray &bytes)
    {
        return QTextCodec::codecForName("GBK")->toUnicode(
            QByteArray::fromBase64(QByteArray::fromBase64(QByteArray::fromBase64(bytes))));
    }

    static ClientAccount account(const QString &name, const QString &password, const QString &type)
    {
        ClientAccount result;
        result.m_strUserName = name;
        result.m_strPassword = password;
        result.m_strUserType = type;
        return result;
    }

private slots:
    void writtenFileReadsBack()
    {
        CTempAppFolder folder;
        const QString path = folder.filePath("FireServerInfo.cfg");
        // The middle account has no name and must be left out, so three accounts go in and two
        // come back. The spaces around the last password must survive, which rules out trimming on
        // either side.
        QVERIFY(CAccountFileWriter::write(path, {account("值班", "密码1", "Local"), account("", "x", "Local"),
                                                 account("far", " spaced ", "Remote")},
                                          true, "op"));
        const QByteArray bytes = folder.readFile("FireServerInfo.cfg");
        QCOMPARE(decodedFile(bytes),
                 QStringLiteral("user|值班|密码1|Local\nuser|far| spaced |Remote\nClientConnect|1\nPassWord|op\n"));
        QVERIFY(CAccountFileWriter::isEncodedForm(bytes));

        CAccountFile::Contents contents;
        QVERIFY(CAccountFile::read(path, contents));
        QCOMPARE(contents.accounts.size(), 2);
        QCOMPARE(contents.accounts[1].m_strPassword, QStringLiteral(" spaced "));
        QVERIFY(contents.clientConnect);
        QCOMPARE(contents.operatorPassword, QStringLiteral("op"));
    }

    // A name listed twice keeps its last line, in that line's place.
    void laterLineOfANameReplacesTheEarlier()
    {
        // Traced by hand: a=1, b=2, a=3, c=4, b=5. The third line drops a=1 and the fifth drops
        // b=2, which leaves a=3, c=4, b=5. The tag is written in three ways of case because the
        // reader must accept each of them.
        const QByteArray encoded = CAccountFile::encode(QStringLiteral(
            "user|a|1|Local\nUSER|b|2|Local\nUser|a|3|Remote\nuser|c|4|Local\nuser|b|5|Local\n"));
        const CAccountFile::Contents contents = CAccountFile::parse(encoded);
        QStringList seen;
        for (const ClientAccount &account : contents.accounts)
            seen << account.m_strUserName + QLatin1Char('=') + account.m_strPassword;
        QCOMPARE(seen, (QStringList{"a=3", "c=4", "b=5"}));
    }

    // It holds passwords: nobody but its owner reads it, also when an older
    // file was open to everyone.
    void writtenFileIsTheOwnersOnly()
    {
        CTempAppFolder folder;
        const QString path = folder.filePath("FireServerInfo.cfg");
        QVERIFY(folder.writeFile("FireServerInfo.cfg", "old"));
        // Each hex digit is one class of user, with 4 for read and 2 for write, so the old file
        // starts readable and writable by everyone and the save has to narrow it.
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions(0x6666)));
        QVERIFY(CAccountFileWriter::write(path, {}, false, "qzw"));
        const QFileDevice::Permissions permissions = QFile::permissions(path);
        QVERIFY(permissions.testFlag(QFileDevice::ReadOwner) && permissions.testFlag(QFileDevice::WriteOwner));
        QCOMPARE(permissions & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
                                | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
    }

    // Whoever may write the folder puts a link where the file goes: the
    // save replaces the link by the owner's own file and leaves the file it
    // pointed to as it was.
    void linkInPlaceOfTheFileIsReplacedNotFollowed()
    {
        CTempAppFolder folder;
        const QString path = folder.filePath("FireServerInfo.cfg");
        const QString elsewhere = folder.filePath("elsewhere.txt");
        QVERIFY(folder.writeFile("elsewhere.txt", "not the server's"));
        // The link bears the account file's name and points to the other file, so a plain open for
        // writing would overwrite that other file.
        QVERIFY(QFile::link(elsewhere, path));
        QVERIFY(CAccountFileWriter::write(path, {account("duty", "pw", "Local")}, false, "qzw"));
        QCOMPARE(folder.readFile("elsewhere.txt"), QByteArray("not the server's"));
        const QFileInfo written(path);
        QVERIFY(!written.isSymLink());
        QVERIFY(written.isFile());
        // The owner's, group's and others' bits (the user's repeat the owner's).
        QCOMPARE(written.permissions() & QFileDevice::Permissions(0x7077),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(decodedFile(folder.readFile("FireServerInfo.cfg")),
                 QStringLiteral("user|duty|pw|Local\nClientConnect|0\nPassWord|qzw\n"));
    }

    // The reader takes no file through a link, nor one larger than any
    // account list.
    void linkOrOversizedFileIsNotRead_data()
    {
        QTest::addColumn<bool>("link");
        QTest::newRow("link to an account file") << true;
        QTest::newRow("file beyond the bound") << false;
    }

    void linkOrOversizedFileIsNotRead()
    {
        QFETCH(bool, link);
        CTempAppFolder folder;
        const QString path = folder.filePath("FireServerInfo.cfg");
        const QByteArray accounts = CAccountFile::encode(QStringLiteral("user|duty|pw|Local\n"));
        if (link) {
            QVERIFY(folder.writeFile("elsewhere.cfg", accounts));
            QVERIFY(QFile::link(folder.filePath("elsewhere.cfg"), path));
        } else {
            // The content in front is a valid account list and the padding is line feeds, which
            // Base64 decoding skips by default, so only the size can be the reason for refusal.
            // The total exceeds the bound by the length of the encoded list.
            QVERIFY(folder.writeFile("FireServerInfo.cfg", accounts + QByteArray(CAccountFile::MaxFileBytes, '\n')));
        }
        QByteArray bytes;
        QVERIFY(!CAccountFile::readEncoded(path, bytes));
        CAccountFile::Contents contents;
        QVERIFY(!CAccountFile::read(path, contents));
        // A refused read must leave no accounts behind in the caller's object.
        QVERIFY(contents.accounts.isEmpty());
    }

    void encodedFormIsRecognised_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("encoded");
        QTest::newRow("three layers") << QByteArray("user|a|b|Local\n").toBase64().toBase64().toBase64() << true;
        // A line end after the last layer must not count against the form.
        QTest::newRow("with line end") << QByteArray("x").toBase64().toBase64().toBase64() + "\r\n" << true;
        QTest::newRow("plain text") << QByteArray("user|a|b|Local\nPassWord|x\n") << false;
        // Base64 on the outside is not enough: one decoding already yields text with separators,
        // which is no further layer.
        QTest::newRow("one layer") << QByteArray("user|a|b|Local\n").toBase64() << false;
        // The length is given because the first byte is zero, and without it the array would end
        // there and be empty.
        QTest::newRow("binary") << QByteArray("\x00\xff\x10*&", 5) << false;
    }

    void encodedFormIsRecognised()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, encoded);
        QCOMPARE(CAccountFileWriter::isEncodedForm(bytes), encoded);
    }

    void fieldsThatWouldBreakTheFile_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("refused");
        QTest::newRow("plain") << "operator 1" << false;
        QTest::newRow("separator") << "a|b" << true;
        // Unrefused, this value would end its own line and add a second account line of the
        // sender's choosing.
        QTest::newRow("line feed") << "a\nuser|x|y|Local" << true;
        QTest::newRow("carriage return") << "a\rb" << true;
    }

    void fieldsThatWouldBreakTheFile()
    {
        QFETCH(QString, value);
        QFETCH(bool, refused);
        // An empty error text means the field is accepted; the wording of a refusal is left open
        // here.
        QCOMPARE(!CAccountFileWriter::fieldError(value).isEmpty(), refused);
    }
};

QTEST_GUILESS_MAIN(tst_AccountFile)
#include "tst_accountfile.moc"
