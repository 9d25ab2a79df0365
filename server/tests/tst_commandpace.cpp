#include "CCommandPace.h"

#include <QtTest>

// Which of a station's commands are carried out and which the daily log
// names: a person's pace of each, the rest counted into one summary.
class TestCommandPace : public QObject
{
    Q_OBJECT

private slots:
    void commandsBeyondAPersonsPace_data()
    {
        QTest::addColumn<int>("commands");
        QTest::addColumn<int>("everyMs");
        QTest::addColumn<int>("carried");
        QTest::addColumn<int>("named");
        // At once: a burst, and nothing more.
        QTest::newRow("1000 at once") << 1000 << 0 << CCommandPace::kBurst << CCommandPace::kBurst;
        // A person's clicks, one a second for a minute: each carried out,
        // the first ones named and the rest told together.
        QTest::newRow("one a second") << 60 << 1000 << 60 << CCommandPace::kNamedBurst;
        // Ten a second for ten seconds: two a second after the burst.
        QTest::newRow("ten a second") << 100 << 100 << CCommandPace::kBurst + 9900 / CCommandPace::kEveryMs
                                      << CCommandPace::kNamedBurst;
    }

    void commandsBeyondAPersonsPace()
    {
        QFETCH(int, commands);
        QFETCH(int, everyMs);
        QFETCH(int, carried);
        QFETCH(int, named);
        CCommandPace pace;
        int carriedOut = 0;
        int namedOnes = 0;
        for (int i = 0; i < commands; ++i) {
            const CCommandPace::Verdict verdict = pace.take(QStringLiteral("复位"), qint64(i) * everyMs);
            carriedOut += verdict != CCommandPace::Verdict::Refused ? 1 : 0;
            namedOnes += verdict == CCommandPace::Verdict::CarriedNamed ? 1 : 0;
        }
        QCOMPARE(carriedOut, carried);
        QCOMPARE(namedOnes, named);
        const QString summary = pace.takeSummary(qint64(commands) * everyMs);
        QCOMPARE(summary.isEmpty(), carriedOut == namedOnes && carriedOut == commands);
        if (!summary.isEmpty()) {
            QVERIFY2(summary.startsWith(QStringLiteral("%1 commands within a person's pace and %2 beyond it")
                                            .arg(carriedOut - namedOnes)
                                            .arg(commands - carriedOut)),
                     qPrintable(summary));
            QVERIFY2(summary.endsWith(QStringLiteral("复位 x%1").arg(commands - namedOnes)), qPrintable(summary));
        }
        // Told once: the count starts again.
        QVERIFY(pace.takeSummary(qint64(commands) * everyMs).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCommandPace)
#include "tst_commandpace.moc"
