/*
 * Feeds byte streams to CJsonFramer and checks which whole JSON objects come out and what is
 * reported as dropped. feed() returns the objects completed by that read and keeps an unfinished
 * one for the next; takeDropped() hands over the lines on what was thrown away and empties their
 * list. The tests for the size cap and for repeated keys send messages both in one piece and byte
 * by byte, because the cuts between reads must not change the result.
 */
#include "CJsonFramer.h"
#include "CollidingKeys.h"

#include <QJsonDocument>
#include <QtTest>

// Cutting JSON objects out of a byte stream: split, joined, braces and
// escapes in strings, junk between objects, the size cap.
class TestJsonFramer : public QObject
{
    Q_OBJECT

private slots:
    void frames_data();
    void frames();
    void oversizeMessageDroppedAndNextKept();
    void capCountsEveryByte_data();
    void capCountsEveryByte();
    void byteByByte();
    void repeatedKeys_data();
    void repeatedKeys();
};

using Reads = QList<QByteArray>;
using Objects = QList<QByteArray>;

void TestJsonFramer::frames_data()
{
    // Reads and Objects are the same type under two names, one for what goes in and one for what
    // comes out.
    QTest::addColumn<Reads>("reads");
    QTest::addColumn<Objects>("objects");
    QTest::addColumn<int>("dropped");
    const QByteArray beat = "{\n    \"b\": \"BEAT\"\n}\n";
    // The line feed after the closing brace belongs to no object, yet it does not count as junk.
    QTest::newRow("one indented message") << Reads{beat} << Objects{beat.trimmed()} << 0;
    QTest::newRow("two joined") << Reads{"{\"b\":\"BEAT\"}{\"b\":\"BEAT\"}"}
                                << Objects{"{\"b\":\"BEAT\"}", "{\"b\":\"BEAT\"}"} << 0;
    // The first read ends within a string, so the framer has to remember between reads that it is
    // inside one.
    QTest::newRow("split inside a string") << Reads{"{\"b\":\"Log", "in\",\"t\":\"a\"}"}
                                           << Objects{"{\"b\":\"Login\",\"t\":\"a\"}"} << 0;
    QTest::newRow("split, then joined with the next")
        << Reads{"{\"b\":", "\"X\"}{\"b\"", ":\"Y\"}\n"} << Objects{"{\"b\":\"X\"}", "{\"b\":\"Y\"}"} << 0;
    QTest::newRow("braces in a text") << Reads{"{\"l\":\"}{ a } b {\"}"} << Objects{"{\"l\":\"}{ a } b {\"}"} << 0;
    // The bytes are {"l":"say \"}\" \\"}. The escaped quotes do not end the string, so the brace
    // between them is text. The last quote follows an escaped backslash and does end it. The
    // second object shows that the framer is back outside.
    QTest::newRow("escaped quote and backslash in a text")
        << Reads{"{\"l\":\"say \\\"}\\\" \\\\\"}", "{\"b\":\"Z\"}"}
        << Objects{"{\"l\":\"say \\\"}\\\" \\\\\"}", "{\"b\":\"Z\"}"} << 0;
    QTest::newRow("nested object") << Reads{"{\"a\":{\"b\":{}}}"} << Objects{"{\"a\":{\"b\":{}}}"} << 0;
    // A run of junk counts once, however long: "hello" is one drop and the bracket after the first
    // object the other.
    QTest::newRow("junk before and between") << Reads{"hello{\"b\":\"X\"}] ", "{\"b\":\"Y\"}"}
                                             << Objects{"{\"b\":\"X\"}", "{\"b\":\"Y\"}"} << 2;
    QTest::newRow("junk only") << Reads{"not json at all"} << Objects{} << 1;
    // An unfinished object is kept for the next read, so it is neither returned nor reported.
    QTest::newRow("truncated: nothing yet") << Reads{"{\"b\":\"Login\",\"t\":"} << Objects{} << 0;
    QTest::newRow("UTF-8 text") << Reads{QByteArray("{\"l\":\"火警\"}")} << Objects{QByteArray("{\"l\":\"火警\"}")}
                                << 0;
}

void TestJsonFramer::frames()
{
    QFETCH(Reads, reads);
    QFETCH(Objects, objects);
    QFETCH(int, dropped);
    CJsonFramer framer;
    Objects found;
    QStringList drops;
    for (const QByteArray &read : reads) {
        found += framer.feed(read);
        // Drops are collected after each read. As takeDropped() empties its list, no drop is
        // counted twice.
        drops += framer.takeDropped();
    }
    QCOMPARE(found, objects);
    QCOMPARE(drops.size(), dropped);
}

void TestJsonFramer::oversizeMessageDroppedAndNextKept()
{
    CJsonFramer framer(100);
    // The message has 6 + 300 + 3 = 309 bytes, and its first 150 are already past the cap of 100.
    // The brace near the end is inside the string, so the framer must go on following strings
    // while it skips; otherwise it would take the brace for a nested object and swallow the next
    // message.
    const QByteArray big = "{\"l\":\"" + QByteArray(300, 'x') + "{\"}";
    QVERIFY(framer.feed(big.left(150)).isEmpty());
    // Nothing beyond the cap is held while the rest arrives.
    QVERIFY(framer.pendingSize() <= 100);
    const Objects after = framer.feed(big.mid(150) + "{\"b\":\"OK\"}");
    QCOMPARE(after, Objects{"{\"b\":\"OK\"}"});
    const QStringList dropped = framer.takeDropped();
    QCOMPARE(dropped.size(), 1);
    // The line gives the full 309 bytes, so those skipped after the cap was passed are counted
    // too.
    QVERIFY(dropped.first().contains(QString::number(big.size())));
    QCOMPARE(CJsonFramer::kMaxMessageSize, 65536);
}

void TestJsonFramer::capCountsEveryByte_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("readSize");
    QTest::addColumn<bool>("kept");
    QTest::newRow("at the cap, one read") << 100 << 1000 << true;
    QTest::newRow("one past the cap, one read") << 101 << 1000 << false;
    QTest::newRow("at the cap, byte by byte") << 100 << 1 << true;
    QTest::newRow("one past the cap, byte by byte") << 101 << 1 << false;
    // The first read fills the cap exactly and the second brings only the closing brace, which
    // must still be counted.
    QTest::newRow("one past the cap, the brace alone last") << 101 << 100 << false;
}

// A message of exactly the cap's size, its closing brace counted, is kept;
// one byte more is dropped however the bytes come, and the framer says so.
void TestJsonFramer::capCountsEveryByte()
{
    QFETCH(int, size);
    QFETCH(int, readSize);
    QFETCH(bool, kept);
    // Six bytes come before the text and two after it, hence the 8: a size of 100 takes 92 times
    // x.
    const QByteArray message = "{\"l\":\"" + QByteArray(size - 8, 'x') + "\"}";
    QCOMPARE(message.size(), size);
    CJsonFramer framer(100);
    Objects found;
    for (int at = 0; at < message.size(); at += readSize)
        found += framer.feed(message.mid(at, readSize));
    QCOMPARE(found, kept ? Objects{message} : Objects{});
    QCOMPARE(framer.takeDropped().size(), kept ? 0 : 1);
    QCOMPARE(framer.metOversized(), !kept);
    // A dropped message is followed to its closing brace as well, so the framer ends outside an
    // object in both cases.
    QVERIFY(!framer.isInsideObject());
}

void TestJsonFramer::byteByByte()
{
    // The text under "l" is an open brace, an escaped quote and a closing brace. Read singly, each
    // backslash arrives apart from the character it escapes, and neither brace may change the
    // depth.
    const QByteArray stream = "{\"b\":\"A\",\"l\":\"{\\\"}\"}\n{\"b\":\"B\"}";
    CJsonFramer framer;
    Objects found;
    for (const char c : stream)
        found += framer.feed(QByteArray(1, c));
    QCOMPARE(found, (Objects{"{\"b\":\"A\",\"l\":\"{\\\"}\"}", "{\"b\":\"B\"}"}));
    QVERIFY(!framer.isInsideObject());
}

namespace {
// An object of that many such keys, the last one again when repeated.
QByteArray collidingKeys(int count, bool repeated)
{
    QByteArray message = "{";
    for (int i = 0; i < count; ++i)
        message += '"' + collidingKey(i) + "\":0,";
    // With a count of 600 the loop writes keys 0 to 599. The last member is then key 599 again, or
    // key 600 when nothing repeats, so both messages have 601 members.
    message += '"' + collidingKey(repeated ? count - 1 : count) + "\":1}";
    return message;
}
} // namespace

// The system's JSON reader loses memory on an object whose key comes twice:
// such a message never leaves the framer, whole or read byte by byte, and
// the message after it is kept.  Keys are compared as the reader decodes
// them; the same text as a value, in another object or in an array is no
// repeat.
void TestJsonFramer::repeatedKeys_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<bool>("refused");
    // The key the dropped message's line names.
    QTest::addColumn<QString>("key");
    QTest::newRow("object first, then a text") << QByteArray(R"({"b":{"l":"x"},"b":"BEAT"})") << true << QStringLiteral("b");
    QTest::newRow("array first") << QByteArray(R"({"b":[1,{"c":2}],"b":"BEAT"})") << true << QStringLiteral("b");
    QTest::newRow("texts only") << QByteArray(R"({"b":"A","t":"u","b":"B"})") << true << QStringLiteral("b");
    // The repeat is in the inner object, but the whole outer message is refused, and the line
    // names the inner key.
    QTest::newRow("in a nested object") << QByteArray(R"({"b":"X","d":{"k":{"q":[]},"k":1}})") << true << QStringLiteral("k");
    QTest::newRow("in an object inside an array") << QByteArray(R"({"l":[{"k":1},{"k":[2],"k":3}]})") << true << QStringLiteral("k");
    QTest::newRow("escaped the second time") << QByteArray(R"({"b":{"l":"x"},"\u0062":"BEAT"})") << true << QStringLiteral("b");
    QTest::newRow("escaped quote in both") << QByteArray(R"({"a\"b":[1],"a\u0022b":2})") << true << QStringLiteral("a\"b");
    // The two escapes are a surrogate pair for one character, the same one the second key writes
    // directly in UTF-8.
    QTest::newRow("escaped pair and UTF-8") << QByteArray(R"({"\ud83d\udd25":[1],"🔥":2})") << true << QStringLiteral("🔥");
    QTest::newRow("Chinese key twice") << QByteArray(R"({"火警":{"a":1},"火警":0})") << true << QStringLiteral("火警");
    QTest::newRow("after many keys") << QByteArray(R"({"a":1,"c":2,"d":3,"e":4,"f":5,"g":6,"h":7,"a":{}})") << true << QStringLiteral("a");
    QTest::newRow("among keys sharing one hash") << collidingKeys(600, true) << true << QString::fromLatin1(collidingKey(599));
    QTest::newRow("keys sharing one hash, none twice") << collidingKeys(600, false) << false << QString();
    QTest::newRow("same key in sibling objects") << QByteArray(R"({"a":{"k":1},"b":{"k":2}})") << false << QString();
    QTest::newRow("same key in array objects") << QByteArray(R"({"l":[{"k":1},{"k":2}]})") << false << QString();
    // Each object has its own set of keys, so one name may occur at every depth.
    QTest::newRow("nested key as the outer one") << QByteArray(R"({"k":{"k":{"k":1}}})") << false << QString();
    QTest::newRow("key text as values") << QByteArray(R"({"b":"b","c":["b","b"],"d":"b"})") << false << QString();
    QTest::newRow("keys differing by case") << QByteArray(R"({"b":{"l":1},"B":2})") << false << QString();
    QTest::newRow("escape that differs") << QByteArray(R"({"b":{"l":1},"\u0063":2})") << false << QString();
    // The text holds an escaped quote, a, another quote and a colon. Taken out of its string it
    // would look like a second key "a".
    QTest::newRow("key, then a colon in a text") << QByteArray(R"({"a":"x,\"a\":1","b":2})") << false << QString();
}

void TestJsonFramer::repeatedKeys()
{
    QFETCH(QByteArray, message);
    QFETCH(bool, refused);
    QFETCH(QString, key);
    const QByteArray next = R"({"b":"OK"})";
    // The message that follows must come out in either case; a refusal costs only the message with
    // the repeat.
    const Objects expected = refused ? Objects{next} : Objects{message, next};
    CJsonFramer whole;
    QCOMPARE(whole.feed(message + next), expected);
    const QStringList dropped = whole.takeDropped();
    QCOMPARE(dropped.size(), refused ? 1 : 0);
    if (refused)
        QVERIFY2(dropped.first().contains(QStringLiteral("key \"%1\" comes twice").arg(key)), qPrintable(dropped.first()));
    CJsonFramer bytes;
    Objects found;
    for (const char c : message + next)
        found += bytes.feed(QByteArray(1, c));
    QCOMPARE(found, expected);
    // What passes is what the reader takes as written, every key kept.
    if (!refused)
        QVERIFY(QJsonDocument::fromJson(message).isObject());
}

QTEST_GUILESS_MAIN(TestJsonFramer)
#include "tst_jsonframer.moc"
