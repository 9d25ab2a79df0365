/*
 * Checks two helpers that need no window. CDutyUserList is built from a stored text of
 * name!password entries parted by "@", changed through its methods, and judged by the text value()
 * gives back and by checkPassword(). CLivenessFiles writes one time stamp to two files in a folder
 * and reads the last one back, turning to the second file when the first is no use. Each test
 * makes its own list or temporary folder, so no state passes between them.
 */
#include "CDutyUserList.h"
#include "CLivenessFiles.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Pattern of a hashed password: the prefix, 16 lowercase hex digits, a colon and 64 more. It has
// no anchors of its own, so the tests put it between ^ and $ to match the whole value.
const QString Hashed = QStringLiteral("sha256:[0-9a-f]{16}:[0-9a-f]{64}");

// Includes empty entries, so a value that starts with "@" yields an empty name first.
QStringList namesOf(const CDutyUserList &users)
{
    QStringList names;
    for (int i = 0; i < users.count(); ++i)
        names << users.nameAt(i);
    return names;
}

// True just when every byte was accepted. The file is closed as the function returns, so the bytes
// are on disk before the test reads them.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
}

class tst_DutyUsers : public QObject
{
    Q_OBJECT

private slots:
    void additionsAppendToTheStoredValue()
    {
        CDutyUserList users;
        QVERIFY(users.add(QStringLiteral("li"), QStringLiteral("p1")));
        QVERIFY(QRegularExpression(QStringLiteral("^@li!%1$").arg(Hashed)).match(users.value()).hasMatch());
        // Name and password are both trimmed before they are stored: the checks below ask for
        // "wang" and "p2" without blanks.
        QVERIFY(users.add(QStringLiteral(" wang "), QStringLiteral(" p2 ")));
        // One arg() call replaces both %1 marks, so the pattern demands a hash in each of the two
        // entries.
        QVERIFY(QRegularExpression(QStringLiteral("^@li!%1@wang!%1$").arg(Hashed))
                    .match(users.value()).hasMatch());
        QVERIFY(!users.value().contains(QLatin1String("p1")));
        QVERIFY(users.checkPassword(QStringLiteral("li"), QStringLiteral("p1")));
        QVERIFY(users.checkPassword(QStringLiteral("wang"), QStringLiteral("p2")));
        QVERIFY(!users.checkPassword(QStringLiteral("wang"), QStringLiteral("p1")));
        // The stored list is all a restart has: it reads back the same.
        const CDutyUserList reread(users.value());
        // "@li!...@wang!..." splits at "@" into three parts, the first of them empty, and the list
        // keeps that part as an entry.
        QCOMPARE(namesOf(reread), QStringList({QString(), QStringLiteral("li"), QStringLiteral("wang")}));
        QVERIFY(reread.checkPassword(QStringLiteral("li"), QStringLiteral("p1")));
    }

    // "@" and "!" part the entries and fields of the stored text, so inside a name or password
    // they would change how it is read back. The colon belongs to the hashed form and is refused
    // too. A name of three blanks counts as empty.
    void badNamesAndPasswordsAreRefused_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::newRow("empty name beside the empty first entry") << "@a!1" << "" << "pw";
        QTest::newRow("empty name, list without an empty entry") << "a!1" << "" << "pw";
        QTest::newRow("blank name") << "a!1" << "   " << "pw";
        QTest::newRow("entry separator in the name") << "a!1" << "x@y" << "pw";
        QTest::newRow("field separator in the name") << "a!1" << "x!y" << "pw";
        QTest::newRow("separator in the password") << "a!1" << "b" << "p@w";
        QTest::newRow("empty password") << "a!1" << "b" << "";
        QTest::newRow("colon in the password") << "a!1" << "b" << "p:w";
        QTest::newRow("name in use") << "@a!1" << "a" << "pw";
    }

    void badNamesAndPasswordsAreRefused()
    {
        QFETCH(QString, stored);
        QFETCH(QString, name);
        QFETCH(QString, password);
        CDutyUserList users(stored);
        QVERIFY(!users.add(name, password));
        // A refused addition must leave the text exactly as it was, without even adding a leading
        // separator.
        QCOMPARE(users.value(), stored);
    }

    // In "@xa!1@a!1" the text "a!1" first occurs inside the entry of "xa". Removal therefore has
    // to compare whole names, as a plain text search would cut the wrong entry. Taking the last
    // user out of "@a!1" leaves an empty text, and a list without a leading "@" does not gain one.
    void removalTakesOnlyTheEntryFound_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("removed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first of two") << "@a!1@b!2" << "a" << true << "@b!2";
        QTest::newRow("last of two") << "@a!1@b!2" << "b" << true << "@a!1";
        QTest::newRow("only user") << "@a!1" << "a" << true << "";
        QTest::newRow("no leading separator") << "a!1@b!2" << "a" << true << "b!2";
        QTest::newRow("another entry holds the same text") << "@xa!1@a!1" << "a" << true << "@xa!1";
        QTest::newRow("name not in the list") << "@a!1" << "z" << false << "@a!1";
    }

    void removalTakesOnlyTheEntryFound()
    {
        QFETCH(QString, stored);
        QFETCH(QString, name);
        QFETCH(bool, removed);
        QFETCH(QString, expected);
        CDutyUserList users(stored);
        QCOMPARE(users.remove(name), removed);
        QCOMPARE(users.value(), expected);
    }

    // Removing the last user leaves an empty value. The next addition must still produce the
    // leading "@", the same form as in a list that was never used.
    void aNewUserAfterTheLastRemovalStartsTheValueAgain()
    {
        CDutyUserList users(QStringLiteral("@a!1"));
        QVERIFY(users.remove(QStringLiteral("a")));
        QVERIFY(users.add(QStringLiteral("b"), QStringLiteral("2")));
        QVERIFY(users.value().startsWith(QLatin1String("@b!sha256:")));
    }

    void passwordChangeKeepsTheOtherEntries()
    {
        CDutyUserList users(QStringLiteral("@a!1@b!2"));
        QVERIFY(users.changePassword(QStringLiteral("a"), QStringLiteral("new")));
        QVERIFY(QRegularExpression(QStringLiteral("^@a!%1@b!2$").arg(Hashed)).match(users.value()).hasMatch());
        QVERIFY(users.checkPassword(QStringLiteral("a"), QStringLiteral("new")));
        // The old clear password stops working once the hash has replaced it.
        QVERIFY(!users.checkPassword(QStringLiteral("a"), QStringLiteral("1")));
        // An unknown name and a password holding a separator both give false, and the entry of "b"
        // keeps its clear "2".
        QVERIFY(!users.changePassword(QStringLiteral("z"), QStringLiteral("new")));
        QVERIFY(!users.changePassword(QStringLiteral("b"), QStringLiteral("x!y")));
        QVERIFY(users.value().endsWith(QLatin1String("@b!2")));
    }

    // Clear passwords from older lists are still accepted. With "@a!1@a!2" the first "a" decides,
    // so "2" fails although a later entry holds it. An empty password is refused in each row that
    // tries it, even where the entry's own field is empty or absent; otherwise the empty entry
    // before the first "@" would let an empty name in.
    void passwordCheck_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("older entry in the clear") << "@a!1" << "a" << "1" << true;
        QTest::newRow("wrong password") << "@a!1" << "a" << "2" << false;
        QTest::newRow("letter case counts") << "@a!1" << "A" << "1" << false;
        QTest::newRow("first entry of a name decides") << "@a!1@a!2" << "a" << "2" << false;
        QTest::newRow("empty entry has no password") << "@a!1" << "" << "" << false;
        QTest::newRow("empty value") << "" << "" << "" << false;
        QTest::newRow("entry without a password field") << "a@b!2" << "a" << "" << false;
        QTest::newRow("mangled hash") << "a!sha256:zz" << "a" << "x" << false;
        QTest::newRow("separators only") << "!!@@!@" << "" << "" << false;
        QTest::newRow("empty stored password") << "a!" << "a" << "" << false;
    }

    void passwordCheck()
    {
        QFETCH(QString, stored);
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        QCOMPARE(CDutyUserList(stored).checkPassword(name, password), accepted);
    }

    void livenessFilesHoldOneStamp()
    {
        QTemporaryDir folder;
        const QDateTime moment(QDate(2026, 3, 4), QTime(5, 6, 7));
        CLivenessFiles::write(folder.path(), moment);
        for (const QString &path : {CLivenessFiles::firstPath(folder.path()), CLivenessFiles::secondPath(folder.path())}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // The whole content is compared, so both files hold exactly these 19 characters,
            // zero-padded and without a line end.
            QCOMPARE(file.readAll(), QByteArray("2026-03-04 05:06:07"));
        }
        QCOMPARE(CLivenessFiles::lastAlive(folder.path()), QStringLiteral("2026-03-04 05:06:07"));
    }

    // The first file is used when it holds a complete stamp, even if the second differs.
    // "2026-01-01 00:" is cut short, so the second is read. That one is not checked for form:
    // "also junk" comes back unchanged, and of 80 characters the first 50 are returned. An empty
    // array in a row means that the file does not exist.
    void livenessReadFallsBackToTheSecondFile_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first valid") << QByteArray("2026-01-01 00:00:01") << QByteArray("2025-01-01 00:00:00")
                                     << "2026-01-01 00:00:01";
        QTest::newRow("first cut short") << QByteArray("2026-01-01 00:") << QByteArray("2025-01-01 00:00:00")
                                         << "2025-01-01 00:00:00";
        QTest::newRow("first missing") << QByteArray() << QByteArray("2025-01-01 00:00:00") << "2025-01-01 00:00:00";
        QTest::newRow("second taken as it stands") << QByteArray("junk") << QByteArray("also junk") << "also junk";
        QTest::newRow("both missing") << QByteArray() << QByteArray() << "";
        QTest::newRow("long file read to 50 bytes") << QByteArray() << QByteArray(80, 'x') << QString(50, 'x');
    }

    void livenessReadFallsBackToTheSecondFile()
    {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QFETCH(QString, expected);
        QTemporaryDir folder;
        // An empty array writes no file at all, so these rows test a missing file and not an empty
        // one.
        if (!first.isEmpty())
            QVERIFY(writeFile(CLivenessFiles::firstPath(folder.path()), first));
        if (!second.isEmpty())
            QVERIFY(writeFile(CLivenessFiles::secondPath(folder.path()), second));
        QCOMPARE(CLivenessFiles::lastAlive(folder.path()), expected);
    }
};

// Runs with a core application and no display, so the tests here must not create widgets.
QTEST_GUILESS_MAIN(tst_DutyUsers)
#include "tst_dutyusers.moc"
