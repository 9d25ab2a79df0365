/*
 * Checks the text stored for a password and the comparison of a typed password with it. The tests
 * make stored texts with make(), or put them together by hand as "pbkdf2-sha256$rounds$salt$key",
 * and give them to matches(), which gets nothing but the stored and the typed text. The tests
 * share no state.
 */
#include "CPasswordHash.h"

#include <QRegularExpression>
#include <QtTest>

// Few rounds keep the test fast; the rounds travel inside the stored text.
constexpr int TestRounds = 50;

class TestPasswordHash : public QObject
{
    Q_OBJECT
private slots:
    void storedFormHoldsNoPassword();
    void matches_data();
    void matches();
    void defaultRoundsAreUsed();
};

void TestPasswordHash::storedFormHoldsNoPassword()
{
    const QString first = CPasswordHash::make(QStringLiteral("secret|123"), TestRounds);
    const QString second = CPasswordHash::make(QStringLiteral("secret|123"), TestRounds);
    QVERIFY(CPasswordHash::isHashed(first));
    QVERIFY(!first.contains(QStringLiteral("secret")));
    // Safe inside an XML attribute or after "pwd|" on one line.
    QVERIFY(QRegularExpression(QStringLiteral("^[a-z0-9$-]+$")).match(first).hasMatch());
    // A fresh salt every time: equal passwords do not give equal texts.
    QVERIFY(first != second);
    QVERIFY(CPasswordHash::matches(first, QStringLiteral("secret|123")));
    QVERIFY(CPasswordHash::matches(second, QStringLiteral("secret|123")));
}

void TestPasswordHash::matches_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("match");
    const QString hashed = CPasswordHash::make(QStringLiteral("密码42"), TestRounds);
    // Hex digits, 32 for the salt and 64 for the key, so that a row below spoils the part its name
    // tells and leaves the others well formed.
    const QString salt(32, QLatin1Char('a'));
    const QString key(64, QLatin1Char('b'));
    QTest::newRow("right password") << hashed << "密码42" << true;
    QTest::newRow("wrong password") << hashed << "密码43" << false;
    QTest::newRow("empty typed") << hashed << "" << false;
    QTest::newRow("prefix of it") << hashed << "密码" << false;
    // A stored text that is not in the hashed form is compared as it stands.
    QTest::newRow("older clear value") << "123" << "123" << true;
    QTest::newRow("older clear value, wrong") << "123" << "124" << false;
    // Two empty texts are equal, yet an empty stored value must match nothing.
    QTest::newRow("empty stored") << "" << "" << false;
    // A hashed text must not fall back to the plain comparison, or the stored text itself would
    // serve as the password.
    QTest::newRow("the stored text typed") << hashed << hashed << false;
    QTest::newRow("zero rounds") << "pbkdf2-sha256$0$" + salt + "$" + key << "" << false;
    // Working through two billion rounds would stall the caller, so the count has to be refused
    // before any key is derived.
    QTest::newRow("endless rounds") << "pbkdf2-sha256$2000000000$" + salt + "$" + key << "x" << false;
    QTest::newRow("rounds not a number") << "pbkdf2-sha256$ten$" + salt + "$" + key << "x" << false;
    QTest::newRow("short salt") << "pbkdf2-sha256$10$aa$" + key << "x" << false;
    QTest::newRow("key not hex") << "pbkdf2-sha256$10$" + salt + "$" + QString(64, 'z') << "x" << false;
    QTest::newRow("missing part") << "pbkdf2-sha256$10$" + salt << "x" << false;
}

void TestPasswordHash::matches()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, match);
    QCOMPARE(CPasswordHash::matches(stored, typed), match);
}

void TestPasswordHash::defaultRoundsAreUsed()
{
    const QString stored = CPasswordHash::make(QStringLiteral("000"));
    // The rounds are the second field, so the text up to the second "$" shows which count was
    // used.
    QVERIFY(stored.startsWith("pbkdf2-sha256$" + QString::number(CPasswordHash::DefaultRounds) + "$"));
    QVERIFY(CPasswordHash::matches(stored, QStringLiteral("000")));
}

QTEST_GUILESS_MAIN(TestPasswordHash)
#include "tst_passwordhash.moc"
