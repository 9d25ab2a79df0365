#include "CJsonFramer.h"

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
    void byteByByte();
};

using Reads = QList<QByteArray>;
using Objects = QList<QByteArray>;

void TestJsonFramer::frames_data()
{
    QTest::addColumn<Reads>("reads");
    QTest::addColumn<Objects>("objects");
    QTest::addColumn<int>("dropped");
    const QByteArray beat = "{\n    \"b\": \"BEAT\"\n}\n";
    QTest::newRow("one indented message") << Reads{beat} << Objects{beat.trimmed()} << 0;
    QTest::newRow("two joined") << Reads{"{\"b\":\"BEAT\"}{\"b\":\"BEAT\"}"}
                                << Objects{"{\"b\":\"BEAT\"}", "{\"b\":\"BEAT\"}"} << 0;
    QTest::newRow("split inside a string") << Reads{"{\"b\":\"Log", "in\",\"t\":\"a\"}"}
                                           << Objects{"{\"b\":\"Login\",\"t\":\"a\"}"} << 0;
    QTest::newRow("split, then joined with the next")
        << Reads{"{\"b\":", "\"X\"}{\"b\"", ":\"Y\"}\n"} << Objects{"{\"b\":\"X\"}", "{\"b\":\"Y\"}"} << 0;
    QTest::newRow("braces in a text") << Reads{"{\"l\":\"}{ a } b {\"}"} << Objects{"{\"l\":\"}{ a } b {\"}"} << 0;
    QTest::newRow("escaped quote and backslash in a text")
        << Reads{"{\"l\":\"say \\\"}\\\" \\\\\"}", "{\"b\":\"Z\"}"}
        << Objects{"{\"l\":\"say \\\"}\\\" \\\\\"}", "{\"b\":\"Z\"}"} << 0;
    QTest::newRow("nested object") << Reads{"{\"a\":{\"b\":{}}}"} << Objects{"{\"a\":{\"b\":{}}}"} << 0;
    QTest::newRow("junk before and between") << Reads{"hello{\"b\":\"X\"}] ", "{\"b\":\"Y\"}"}
                                             << Objects{"{\"b\":\"X\"}", "{\"b\":\"Y\"}"} << 2;
    QTest::newRow("junk only") << Reads{"not json at all"} << Objects{} << 1;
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
        drops += framer.takeDropped();
    }
    QCOMPARE(found, objects);
    QCOMPARE(drops.size(), dropped);
}

void TestJsonFramer::oversizeMessageDroppedAndNextKept()
{
    CJsonFramer framer(100);
    const QByteArray big = "{\"l\":\"" + QByteArray(300, 'x') + "{\"}";
    QVERIFY(framer.feed(big.left(150)).isEmpty());
    // Nothing beyond the cap is held while the rest arrives.
    QVERIFY(framer.pendingSize() <= 100);
    const Objects after = framer.feed(big.mid(150) + "{\"b\":\"OK\"}");
    QCOMPARE(after, Objects{"{\"b\":\"OK\"}"});
    const QStringList dropped = framer.takeDropped();
    QCOMPARE(dropped.size(), 1);
    QVERIFY(dropped.first().contains(QString::number(big.size())));
    QCOMPARE(CJsonFramer::kMaxMessageSize, 65536);
}

void TestJsonFramer::byteByByte()
{
    const QByteArray stream = "{\"b\":\"A\",\"l\":\"{\\\"}\"}\n{\"b\":\"B\"}";
    CJsonFramer framer;
    Objects found;
    for (const char c : stream)
        found += framer.feed(QByteArray(1, c));
    QCOMPARE(found, (Objects{"{\"b\":\"A\",\"l\":\"{\\\"}\"}", "{\"b\":\"B\"}"}));
    QVERIFY(!framer.isInsideObject());
}

QTEST_GUILESS_MAIN(TestJsonFramer)
#include "tst_jsonframer.moc"
