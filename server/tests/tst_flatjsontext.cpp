/*
 * Compares hand-written JSON text, byte for byte, with what QJsonDocument writes for the same
 * data. One test sends random events through CClientProtocol, once to messageText and once to
 * buildMessage, so both sides start from the same number, command and variant. The others drive
 * CFlatJsonText directly: members are added first, then finish hands out the bytes and its bool
 * says whether they may be used. A difference in layout, escaping or member order shows up as a
 * mismatch.
 */
#include "CClientHistory.h"
#include "CClientProtocol.h"
#include "CEvent.h"
#include "CFlatJsonText.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QtTest>

// The events the clients are told are written without building their JSON
// objects; Qt's own writer of the object is the judge of every byte.
class tst_FlatJsonText : public QObject
{
    Q_OBJECT

private:
    static QByteArray qtText(const QJsonObject &object) { return QJsonDocument(object).toJson(QJsonDocument::Indented); }

    // Texts of pieces Qt escapes, writes as they are or as UTF-8 of one to
    // four bytes; some of them are left to Qt's writer.
    static QString randomText(QRandomGenerator &random)
    {
        // The surrogate halves 0xd83d and 0xde00 are separate pieces, so a text may hold a whole
        // pair, a lone half or the two in the wrong order.
        static const QList<QChar> pieces{
            QChar('a'),    QChar('Z'),    QChar('"'),    QChar('\\'),   QChar('/'),    QChar('\t'),
            QChar('\n'),   QChar('\r'),   QChar('\b'),   QChar('\f'),   QChar(0x01),   QChar(0x1f),
            QChar(0x7f),   QChar(0x20),   QChar(0x80),   QChar(0xe9),   QChar(0x7ff),  QChar(0x800),
            QChar(0x8bbe), QChar(0xfffd), QChar(0xffff), QChar(0xd83d), QChar(0xde00), QChar(':'),
            QChar(','),    QChar('{'),    QChar('9'),    QChar(0x3000)};
        QString text;
        // The count is drawn once, before the loop, and is 0 to 4, so empty texts come up too.
        for (int i = random.bounded(5); i > 0; --i)
            text += pieces.at(random.bounded(pieces.size()));
        return text;
    }

    static qint32 randomNumber(QRandomGenerator &random)
    {
        // One number in three spans all 32 bits, negative ones included; the others run from -300
        // to 299, as the upper bound is excluded.
        return random.bounded(3) == 0 ? qint32(random.generate()) : random.bounded(-300, 300);
    }

    static CEvent randomEvent(QRandomGenerator &random)
    {
        CEvent event;
        event.com = quint8(random.bounded(256));
        event.panelId = quint8(random.bounded(256));
        event.panelType = randomNumber(random);
        event.eventGroup = randomNumber(random);
        event.eventCode = randomNumber(random);
        event.eventProperty = randomNumber(random);
        event.loop = randomNumber(random);
        event.address = randomNumber(random);
        event.deviceType = randomNumber(random);
        event.value = randomNumber(random);
        event.note = randomText(random);
        event.code = randomText(random);
        event.code2 = randomText(random);
        event.time = randomText(random);
        return event;
    }

private slots:
    // Whatever the event, its message's bytes are the ones Qt writes of the
    // message's object.
    void eventsAreWrittenAsQtWritesTheirObjects()
    {
        // Each run tries other events; the failure text prints the seed, and setting it here in
        // place of the drawn one repeats the same rounds.
        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator random(seed);
        const QStringList commands{QStringLiteral("NewEvent"), CClientHistory::EventCommand, QStringLiteral("LogOK")};
        for (int round = 0; round < 20000; ++round) {
            // About a quarter of the numbers are random text, so the escaping of the number itself
            // is tested as well; the rest run from 0 to 65534.
            const QString number = random.bounded(4) == 0 ? randomText(random) : QString::number(random.bounded(65535));
            const QString &command = commands.at(random.bounded(commands.size()));
            const QVariant data = randomEvent(random).toVariant();
            const QByteArray text = CClientProtocol::messageText(number, command, data);
            const QByteArray expected = qtText(CClientProtocol::buildMessage(number, command, data));
            // Both texts go in through one arg call, which fills %3 and %4 in a single pass, so
            // nothing inside the first text can be taken for the second one's marker.
            QVERIFY2(text == expected, qPrintable(QStringLiteral("seed %1, round %2:\n%3\nQt:\n%4")
                                                      .arg(seed)
                                                      .arg(round)
                                                      .arg(QString::fromUtf8(text), QString::fromUtf8(expected))));
        }
    }

    void whatIsLeftToQt_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("written");
        QTest::newRow("letters, quote, backslash, slash") << QStringLiteral("a\"b\\c/") << true;
        QTest::newRow("the named control characters") << QStringLiteral("\t\n\r\b\f") << true;
        QTest::newRow("two- and three-byte characters") << QStringLiteral("é߿ࠀ设\uffff") << true;
        QTest::newRow("another control character") << QStringLiteral("a\x01") << false;
        QTest::newRow("DEL") << QString(QChar(0x7f)) << false;
        QTest::newRow("a lone surrogate") << QString(QChar(0xd800)) << false;
        QTest::newRow("a surrogate pair") << QString::fromUcs4(U"\U0001F600") << false;
    }

    // What this writer makes is Qt's text; what it leaves, it says so.
    void whatIsLeftToQt()
    {
        QFETCH(QString, value);
        QFETCH(bool, written);
        CFlatJsonText text;
        text.addText(QStringLiteral("a"), value);
        // The smallest 32-bit number: its positive counterpart does not fit in 32 bits, so
        // negating it at that width before writing the digits would overflow.
        text.addNumber(QStringLiteral("b"), -2147483648LL);
        QByteArray bytes;
        QCOMPARE(text.finish(&bytes), written);
        // After a refusal the bytes are not looked at. QJsonObject sorts its keys, so "a" is added
        // before "b" above to give the same order.
        if (written)
            QCOMPARE(bytes, qtText(QJsonObject{{QStringLiteral("a"), value}, {QStringLiteral("b"), -2147483648LL}}));
    }

    void anEmptyObject()
    {
        QByteArray bytes;
        QVERIFY(CFlatJsonText().finish(&bytes));
        QCOMPARE(bytes, qtText(QJsonObject()));
    }
};

QTEST_GUILESS_MAIN(tst_FlatJsonText)
#include "tst_flatjsontext.moc"
