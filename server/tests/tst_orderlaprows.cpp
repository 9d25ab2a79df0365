#include "CLogControllers.h"
#include "COrderLapRows.h"
#include "CServerContext.h"
#include "CServerFixture.h"
#include "CSysLog.h"

#include <QtTest>

#include <algorithm>

// A link quiet while another wrote thousands of rows: at start its own rows
// of its last lap (a lap and a window behind its count) are read back from
// behind the newest rows, however many pages they take, and handed to the
// order oldest first, as the link took them.
class tst_OrderLapRows : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void quietLinksLapReadBackOldestFirst_data();
    void quietLinksLapReadBackOldestFirst();

private:
    static constexpr quint8 kQuietLink = 9;
    static constexpr int kQuietController = 5;
    static constexpr qint64 kFirstPlace = 1000;
    // The rows the start reads for the order, newest first.
    static constexpr int kNewestRows = 8192;
    // A lap and a window, as the link's count numbers them.
    static constexpr qint64 kLapAndWindow = 256 + 64;

    static CEvent eventAt(qint32 code, quint8 com, int controller, const QString &device, qint64 place);
    QScopedPointer<CServerFixture> m_fixture;
};

void tst_OrderLapRows::init()
{
    m_fixture.reset(new CServerFixture);
    QVERIFY(m_fixture->isValid());
}

void tst_OrderLapRows::cleanup()
{
    m_fixture.reset();
}

CEvent tst_OrderLapRows::eventAt(qint32 code, quint8 com, int controller, const QString &device, qint64 place)
{
    CEvent event = CServerFixture::event(code, 1, device, quint8(controller));
    event.com = com;
    event.sequence = int(place & 0xFF);
    event.place = place;
    return event;
}

void tst_OrderLapRows::quietLinksLapReadBackOldestFirst_data()
{
    QTest::addColumn<int>("quietRows");
    QTest::addColumn<int>("quietAmongNewest");
    // Rows of every place of the link, some pages of the read-back.
    QTest::newRow("400 rows, all behind the newest") << 400 << 0;
    // The read-back begins within the link's rows: its pages lie otherwise.
    QTest::newRow("400 rows, the newest hundred among the newest") << 400 << 100;
    QTest::newRow("a lap and a window of rows and 1, behind the newest") << 321 << 0;
}

void tst_OrderLapRows::quietLinksLapReadBackOldestFirst()
{
    QFETCH(int, quietRows);
    QFETCH(int, quietAmongNewest);
    const qint32 fault = 7;
    CSysLog log(m_fixture->folder());
    const auto writeOther = [&](int rows) {
        for (int row = 0; row < rows; ++row)
            QVERIFY(log.writeEvent(eventAt(fault, 1, 1, QStringLiteral("0102002150"), 65536 + row)));
    };
    writeOther(50);
    const qint64 newestQuiet = kFirstPlace + quietRows - 1;
    for (qint64 place = kFirstPlace; place <= newestQuiet; ++place)
        QVERIFY(log.writeEvent(eventAt(fault, kQuietLink, kQuietController, QStringLiteral("Q%1").arg(place), place)));
    writeOther(kNewestRows - quietAmongNewest);
    CLinkCounts::Kept kept;
    kept.place = newestQuiet;
    log.noteCount(kQuietLink, kept);
    QVERIFY(log.flushPending());

    const auto decode = [](const SysLogRow &row, CEvent *event) {
        *event = CSysLog::eventOf(row);
        return true;
    };
    QList<CEvent> newest;
    for (const SysLogRow &row : log.newestRows(kNewestRows)) {
        CEvent event;
        decode(row, &event);
        newest << event;
    }
    const QList<CEvent> read = COrderLapRows::olderThanNewest(
        log, newest, kNewestRows, log.keptCounts(), CLogControllers::read(CServerContext::instance().database), decode);

    // What the newest rows do not hold: every place of the lap and the
    // window behind the count, oldest first, and nothing of another link.
    const qint64 oldestNeeded = qMax(kFirstPlace, newestQuiet - kLapAndWindow);
    const qint64 newestNeeded = newestQuiet - quietAmongNewest;
    QList<qint64> places;
    for (const CEvent &event : read) {
        QCOMPARE(int(event.com), int(kQuietLink));
        places << event.place;
    }
    QVERIFY2(std::is_sorted(places.cbegin(), places.cend()), "the rows are handed over oldest first");
    QVERIFY(!places.isEmpty());
    QCOMPARE(places.last(), newestNeeded);
    QVERIFY2(places.first() <= oldestNeeded, qPrintable(QStringLiteral("read back from place %1, %2 needed")
                                                            .arg(places.first()).arg(oldestNeeded)));
    QCOMPARE(places.size(), int(newestNeeded - places.first() + 1));
}

QTEST_GUILESS_MAIN(tst_OrderLapRows)
#include "tst_orderlaprows.moc"
