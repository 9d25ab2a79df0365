/*
 * Drives the chart's scale without painting: a test fills a model, sets the scale's switches, runs
 * one update and reads back the limits. Alignment and the conversions between variants and numbers
 * are also called directly, with no chart at all. Two switches decide what an update does: with
 * neither set the limits stay as they are, auto scroll alone takes X from the data and a fixed Y
 * range, and auto scale takes both axes from the data, once or on each update depending on the
 * limits already held. Variant types matter throughout, so several tests check the type next to
 * the value.
 */
#include "ChartXY.h"
#include "ChartXYGrid.h"
#include "ChartXYGridTick.h"
#include "ChartXYScale.h"
#include "ChartXYSetting.h"
#include "ChartXYValue.h"

#include <QElapsedTimer>
#include <QStandardItemModel>
#include <QtTest>

#include <cmath>
#include <limits>

// The chart's axis limits: fixed Y ranges, limits from the data, alignment
// to whole steps, and the value conversions the painter shares.
class TestChartXYScale : public QObject
{
    Q_OBJECT

private:
    // One row per X value; every further column of a row is one curve.
    static void fill(QStandardItemModel &model, const QList<QVariantList> &rows)
    {
        // Lets a test replace the data of a model that a chart already shows, so two updates of
        // one chart can be compared.
        model.clear();
        for (const QVariantList &values : rows) {
            QList<QStandardItem *> items;
            for (const QVariant &value : values) {
                auto *item = new QStandardItem;
                // The type is kept as given, because the extent takes over the variant it finds
                // and not just its number.
                item->setData(value, Qt::EditRole);
                items << item;
            }
            model.appendRow(items);
        }
    }

    // The limits are returned by value, so a result kept from one update can be compared with that
    // of the next.
    static ChartXYLimits limitsAfterUpdate(ChartXY &chart)
    {
        chart.updateChart();
        return chart.setting()->scale()->viewLimits();
    }

private slots:
    void tickCountsAreAtLeastTwo_data()
    {
        // Ticks stand at both ends of an axis, so n ticks make n - 1 intervals. With fewer than
        // two there would be no interval to divide the range by, which is why 0 and 1 are raised
        // to 2.
        QTest::addColumn<unsigned>("given");
        QTest::addColumn<unsigned>("stored");
        QTest::newRow("0") << 0u << 2u;
        QTest::newRow("1") << 1u << 2u;
        QTest::newRow("2") << 2u << 2u;
        QTest::newRow("7") << 7u << 7u;
    }

    void tickCountsAreAtLeastTwo()
    {
        QFETCH(unsigned, given);
        QFETCH(unsigned, stored);
        ChartXYGridTick tick;
        // The defaults are checked before the setters overwrite them.
        QCOMPARE(tick.major(), 4u);
        QCOMPARE(tick.minor(), 4u);
        tick.setMajor(given);
        tick.setMinor(given);
        QCOMPARE(tick.major(), stored);
        QCOMPARE(tick.minor(), stored);
    }

    void fixedYRangeFollowsRangeValue_data()
    {
        // The rows sit on both sides of the edges. Up to 20 the top is 30, and each further 20
        // adds 30, so 21 to 40 gives 60 and 81 to 100 gives 150. From 101 on it stays at 180, and
        // negative values count like 0.
        QTest::addColumn<int>("rangeValue");
        QTest::addColumn<float>("yMax");
        QTest::newRow("lowest int") << std::numeric_limits<int>::min() << 30.0f;
        QTest::newRow("negative") << -5 << 30.0f;
        QTest::newRow("0") << 0 << 30.0f;
        QTest::newRow("20") << 20 << 30.0f;
        QTest::newRow("21") << 21 << 60.0f;
        QTest::newRow("40") << 40 << 60.0f;
        QTest::newRow("41") << 41 << 90.0f;
        QTest::newRow("61") << 61 << 120.0f;
        QTest::newRow("81") << 81 << 150.0f;
        QTest::newRow("100") << 100 << 150.0f;
        QTest::newRow("101") << 101 << 180.0f;
        QTest::newRow("highest int") << std::numeric_limits<int>::max() << 180.0f;
    }

    void fixedYRangeFollowsRangeValue()
    {
        QFETCH(int, rangeValue);
        QFETCH(float, yMax);
        ChartXY chart;
        QStandardItemModel model;
        chart.setModel(&model);
        chart.setting()->scale()->setAutoScroll(true);
        // Set before the update, which is when the value is turned into a range.
        chart.setting()->scale()->yRangeValue = rangeValue;
        const ChartXYLimits limits = limitsAfterUpdate(chart);
        QCOMPARE(limits.y.min, QVariant(0.0f));
        QCOMPARE(limits.y.max, QVariant(yMax));
        // The type is checked separately, since a float and a double of equal value compare equal
        // as variants. The painter leaves out rows whose type differs from the limits, so a change
        // to double would hide float curves.
        QCOMPARE(limits.y.max.userType(), int(QMetaType::Float));
        // An empty model gives no X extent.
        QVERIFY(!limits.x.min.isValid());
        QVERIFY(!limits.x.max.isValid());
    }

    void limitsStayWithoutScaleOrScroll()
    {
        ChartXY chart;
        QStandardItemModel model;
        fill(model, {{1.0, 5.0}, {2.0, 9.0}});
        chart.setModel(&model);
        const ChartXYLimits limits = limitsAfterUpdate(chart);
        // The model has data, but with both switches off the update must leave the limits in their
        // default, unset state.
        QCOMPARE(limits, ChartXYLimits());
        QCOMPARE(limits.commonType(), int(QMetaType::UnknownType));
    }

    void hiddenColumnsLeaveTheYExtent_data()
    {
        // 0 and 4 match neither call in the test and so leave all columns in. Without column 1 the
        // minimum moves from 1 to 2, the first value of column 2. Column 3 holds neither extreme,
        // so hiding it changes nothing.
        QTest::addColumn<int>("hiddenColumn");
        QTest::addColumn<double>("yMin");
        QTest::addColumn<double>("yMax");
        // Columns 1..4 hold 1..4 in row 0 and 10..40 in row 1.
        QTest::newRow("none hidden") << 0 << 1.0 << 40.0;
        QTest::newRow("column 1 hidden") << 1 << 2.0 << 40.0;
        QTest::newRow("column 3 hidden") << 3 << 1.0 << 40.0;
        QTest::newRow("column 4 cannot be hidden") << 4 << 1.0 << 40.0;
    }

    void hiddenColumnsLeaveTheYExtent()
    {
        QFETCH(int, hiddenColumn);
        QFETCH(double, yMin);
        QFETCH(double, yMax);
        ChartXY chart;
        QStandardItemModel model;
        fill(model, {{0.0, 1.0, 2.0, 3.0, 4.0}, {1.0, 10.0, 20.0, 30.0, 40.0}});
        chart.setModel(&model);
        // Auto scale alone is enough on a new chart: it has no limits to keep yet.
        chart.setting()->scale()->setAutoScale(true);
        if (hiddenColumn == 1)
            chart.setColumn1Hidden(true);
        if (hiddenColumn == 3)
            chart.setColumn3Hidden(true);
        const ChartXYLimits limits = limitsAfterUpdate(chart);
        QCOMPARE(limits.y.min, QVariant(yMin));
        QCOMPARE(limits.y.max, QVariant(yMax));
        // X comes from column 0, which hiding a curve does not touch.
        QCOMPARE(limits.x.min, QVariant(0.0));
        QCOMPARE(limits.x.max, QVariant(1.0));
    }

    void hidingColumnTwoNarrowsTheExtent()
    {
        ChartXY chart;
        QStandardItemModel model;
        // Column 2 holds both extremes, so leaving it out moves both ends of the axis, from
        // -100..100 to 5..8.
        fill(model, {{0.0, 5.0, -100.0, 6.0}, {1.0, 7.0, 100.0, 8.0}});
        chart.setModel(&model);
        chart.setting()->scale()->setAutoScale(true);
        chart.setColumn2Hidden(true);
        const ChartXYLimits limits = limitsAfterUpdate(chart);
        QCOMPARE(limits.y.min, QVariant(5.0));
        QCOMPARE(limits.y.max, QVariant(8.0));
    }

    void tiesKeepTheEarlierValue()
    {
        ChartXY chart;
        QStandardItemModel model;
        // Same number, different variant types: the first one read stays.
        fill(model, {{0, 3.0}, {1, QVariant(3.0f)}});
        chart.setModel(&model);
        chart.setting()->scale()->setAutoScale(true);
        const ChartXYLimits limits = limitsAfterUpdate(chart);
        // 3.0 and 3.0f are equal in value, so only the type shows which row was kept. Replacing on
        // equality would give Float here.
        QCOMPARE(limits.y.min.userType(), int(QMetaType::Double));
        QCOMPARE(limits.y.max.userType(), int(QMetaType::Double));
    }

    void autoScaleKeepsLimitsOfOneType()
    {
        ChartXY chart;
        QStandardItemModel model;
        fill(model, {{0.0, 5.0}, {1.0, 9.0}});
        chart.setModel(&model);
        chart.setting()->scale()->setAutoScale(true);
        // The first update finds no limits and takes them from the data, which leaves both axes
        // with the common type double.
        const ChartXYLimits first = limitsAfterUpdate(chart);
        fill(model, {{0.0, 5.0}, {1.0, 9.0}, {2.0, 50.0}});
        // The new row reaches to 2 and 50, yet the limits must not move: auto scale alone does not
        // replace limits that share one type.
        QCOMPARE(limitsAfterUpdate(chart), first);

        // With auto scroll added, the same data is read again and the limits follow it.
        chart.setting()->scale()->setAutoScroll(true);
        const ChartXYLimits followed = limitsAfterUpdate(chart);
        QCOMPARE(followed.x.max, QVariant(2.0));
        QCOMPARE(followed.y.max, QVariant(50.0));
    }

    void autoScaleFollowsWhenTheAxesDifferInType()
    {
        ChartXY chart;
        QStandardItemModel model;
        fill(model, {{QTime(10, 0, 0), 5.0}, {QTime(10, 0, 1), 9.0}});
        chart.setModel(&model);
        chart.setting()->scale()->setAutoScale(true);
        // X holds times and Y doubles, so there is no common type. The scale treats such limits as
        // not yet set, and the next update reads the data again even without auto scroll.
        QCOMPARE(limitsAfterUpdate(chart).commonType(), int(QMetaType::UnknownType));
        fill(model, {{QTime(10, 0, 0), 5.0}, {QTime(10, 0, 2), 50.0}});
        const ChartXYLimits limits = limitsAfterUpdate(chart);
        QCOMPARE(limits.x.max, QVariant(QTime(10, 0, 2)));
        QCOMPARE(limits.y.max, QVariant(50.0));
    }

    void niceLimitsAlignBothAxes()
    {
        ChartXY chart;
        QStandardItemModel model;
        fill(model, {{3, 3}, {47, 47}});
        chart.setModel(&model);
        chart.setting()->scale()->setAutoScale(true);
        chart.setting()->scale()->setNiceLimits(true);
        // Major ticks count the ends, so 5 and 6 ticks give alignment 4 and 5 intervals. The same
        // data therefore ends at 48 on X and 50 on Y.
        chart.setting()->grid()->xTick().setMajor(5);
        chart.setting()->grid()->yTick().setMajor(6);
        const ChartXYLimits limits = limitsAfterUpdate(chart);
        QCOMPARE(limits.x.min, QVariant(0));
        QCOMPARE(limits.x.max, QVariant(48));
        // Five intervals: step 9 tops out at 54 and leaves the bottom at 9,
        // above 3; step 10 gives 0 to 50.
        QCOMPARE(limits.y.min, QVariant(0));
        QCOMPARE(limits.y.max, QVariant(50));
    }

    void alignLimits_data()
    {
        // min and max go in, alignedMin and alignedMax are expected back. Pairs that cannot be
        // aligned are expected to return unchanged, not to be cleared or swapped.
        QTest::addColumn<QVariant>("min");
        QTest::addColumn<QVariant>("max");
        QTest::addColumn<unsigned>("intervals");
        QTest::addColumn<QVariant>("alignedMin");
        QTest::addColumn<QVariant>("alignedMax");

        // 44 / 4 gives step 11, which tops out at 55 and leaves the bottom at 11, above 3. Step 12
        // gives 0 to 48, which takes in the range.
        QTest::newRow("3 to 47 in 4") << QVariant(3) << QVariant(47) << 4u << QVariant(0) << QVariant(48);
        QTest::newRow("doubles 3 to 47") << QVariant(3.0) << QVariant(47.0) << 4u << QVariant(0.0) << QVariant(48.0);
        // A range wholly below zero is left as it is.
        QTest::newRow("below zero") << QVariant(-47.0) << QVariant(-3.0) << 4u << QVariant(-47.0)
                                    << QVariant(-3.0);
        // 10 / 4 = 2.5 is raised to the whole step 3, and two steps on either side of zero give -6
        // to 6.
        QTest::newRow("across zero") << QVariant(-5.0) << QVariant(5.0) << 4u << QVariant(-6.0) << QVariant(6.0);
        // Equal limits have no span to divide, so no step can be derived from them.
        QTest::newRow("equal") << QVariant(5.0) << QVariant(5.0) << 4u << QVariant(5.0) << QVariant(5.0);
        QTest::newRow("reversed") << QVariant(9.0) << QVariant(1.0) << 4u << QVariant(9.0) << QVariant(1.0);
        // The pair has to share one type, as the result is written back in it; int with double is
        // left alone.
        QTest::newRow("two types") << QVariant(3) << QVariant(47.0) << 4u << QVariant(3) << QVariant(47.0);
        // Times and dates convert to numbers elsewhere, but alignment does not touch them: whole
        // steps of milliseconds would not be round times.
        QTest::newRow("times") << QVariant(QTime(1, 0)) << QVariant(QTime(2, 0)) << 4u << QVariant(QTime(1, 0))
                               << QVariant(QTime(2, 0));
        QTest::newRow("dates") << QVariant(QDate(2020, 1, 3)) << QVariant(QDate(2020, 2, 1)) << 4u
                               << QVariant(QDate(2020, 1, 3)) << QVariant(QDate(2020, 2, 1));
        QTest::newRow("not numbers") << QVariant(QStringLiteral("a")) << QVariant(QStringLiteral("b")) << 4u
                                     << QVariant(QStringLiteral("a")) << QVariant(QStringLiteral("b"));
        // 0 to 2^31 would wrap as an int: the pair keeps its values.
        QTest::newRow("int top past INT_MAX")
            << QVariant(0) << QVariant(std::numeric_limits<int>::max()) << 4u << QVariant(0)
            << QVariant(std::numeric_limits<int>::max());
        // Both ends are finite, but the span of 2e308 is beyond the largest double, so no step can
        // be worked out.
        QTest::newRow("infinite range") << QVariant(-1e308) << QVariant(1e308) << 4u << QVariant(-1e308)
                                        << QVariant(1e308);
        // One interval cannot take in a range across zero.
        QTest::newRow("one interval across zero") << QVariant(-5.0) << QVariant(5.0) << 1u << QVariant(-5.0)
                                                  << QVariant(5.0);
        // Step 4 tops out at 8 with the bottom at 4; step 7 reaches from 0.
        QTest::newRow("one interval") << QVariant(3.0) << QVariant(7.0) << 1u << QVariant(0.0) << QVariant(7.0);
    }

    void alignLimits()
    {
        QFETCH(QVariant, min);
        QFETCH(QVariant, max);
        QFETCH(unsigned, intervals);
        QFETCH(QVariant, alignedMin);
        QFETCH(QVariant, alignedMax);
        // The two variants are changed in place, so the fetched inputs hold the result afterwards.
        ChartXYScale::alignLimits(min, max, intervals, 1.0);
        // Variants of different number types can compare equal, so without this line an int pair
        // that came back as doubles would pass.
        QCOMPARE(min.userType(), alignedMin.userType());
        QCOMPARE(min, alignedMin);
        QCOMPARE(max, alignedMax);
    }

    // Ranges whose alignment takes one addition per unit, or one pass per
    // unit of step, when done by counting: each must come back at once with
    // whole steps that take in the range.
    void alignLimitsOfWideRangesIsImmediate_data()
    {
        // No exact results are listed; the test checks properties that must hold for each range.
        // The offsets such as 1e12 + 3 keep the ends from lying on a round step already.
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::addColumn<unsigned>("intervals");
        QTest::newRow("0 to 4e11") << 0.0 << 4e11 << 4u;
        QTest::newRow("1e12+1 to 2e12+1") << 1e12 + 1 << 2e12 + 1 << 4u;
        QTest::newRow("1e12+3 to 1e12+13, one interval") << 1e12 + 3 << 1e12 + 13 << 1u;
        QTest::newRow("1e12+1 to 1e12+7e5 in 6") << 1e12 + 1 << 1e12 + 7e5 << 6u;
        // Unlike a range of 1e308 on either side, this span still fits a double, so it has to be
        // aligned and not just returned.
        QTest::newRow("-1e300 to 1e300") << -1e300 << 1e300 << 4u;
        // The opposite extreme: a span of about 1e-12, where the step must still come out above
        // zero.
        QTest::newRow("tiny range") << 1.0 << 1.0 + 1e-12 << 4u;
    }

    void alignLimitsOfWideRangesIsImmediate()
    {
        QFETCH(double, lo);
        QFETCH(double, hi);
        QFETCH(unsigned, intervals);
        QVariant min(lo);
        QVariant max(hi);
        QElapsedTimer timer;
        timer.start();
        ChartXYScale::alignLimits(min, max, intervals, 1.0);
        // One second is generous for plain arithmetic but far too short for 4e11 additions, so it
        // separates the two without depending on a fast machine.
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
        const double v = min.toDouble();
        const double u = max.toDouble();
        QVERIFY(std::isfinite(v) && std::isfinite(u));
        // 17 significant digits tell neighbouring doubles apart; with the usual six, 1e12 + 1 and
        // 1e12 would print alike on a failure.
        QVERIFY2(v <= lo && u >= hi, qPrintable(QStringLiteral("%1 %2").arg(v, 0, 'g', 17).arg(u, 0, 'g', 17)));
        // Not wider than the ticks need: at most a few steps beyond the range.
        const double step = (u - v) / intervals;
        // The step is worked back from the result, so a pair that collapsed to one value fails
        // here, before the two bounds below use it.
        QVERIFY(step > 0);
        // Taking in the range is not enough, since limits far too wide would do so too. Less than
        // two steps may be spare at either end.
        QVERIFY(lo - v < 2 * step);
        QVERIFY(u - hi < 2 * step);
    }

    void variantToNumber_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<double>("number");
        // The 123 milliseconds at the end show that the conversion does not cut to whole seconds.
        const QDateTime dateTime = QDateTime::fromMSecsSinceEpoch(1600000000123);
        // Milliseconds since midnight: 3600000 + 2 * 60000 + 3 * 1000 + 4 = 3723004.
        QTest::newRow("time") << QVariant(QTime(1, 2, 3, 4)) << 3723004.0;
        QTest::newRow("date-time") << QVariant(dateTime) << 1600000000123.0;
        // A date counts from its midnight in local time, so the expected number is computed here
        // and not written out; it differs between time zones.
        QTest::newRow("date") << QVariant(dateTime.date())
                              << double(QDateTime(dateTime.date(), QTime(0, 0)).toMSecsSinceEpoch());
        // Invalid dates, texts that are no number and empty variants all become 0, so a caller
        // cannot tell them from a real 0.
        QTest::newRow("invalid date") << QVariant(QDate()) << 0.0;
        QTest::newRow("float") << QVariant(2.5f) << 2.5;
        QTest::newRow("number text") << QVariant(QStringLiteral("12.5")) << 12.5;
        QTest::newRow("other text") << QVariant(QStringLiteral("abc")) << 0.0;
        QTest::newRow("invalid") << QVariant() << 0.0;
    }

    void variantToNumber()
    {
        QFETCH(QVariant, value);
        QFETCH(double, number);
        // The leading :: is needed because this slot has the same name and would hide the free
        // function.
        QCOMPARE(::variantToNumber(value), number);
    }

    void numbersBecomeCalendarValues()
    {
        // The reverse of the conversion above: the same 3723004 must lead back to 01:02:03.004.
        QCOMPARE(numberToTimeVariant(3723004), QVariant(QTime(1, 2, 3, 4)));
        // Times wrap at midnight.
        QCOMPARE(numberToTimeVariant(86400000ull + 5000), QVariant(QTime(0, 0, 5)));
        QCOMPARE(numberToDateTimeVariant(1600000000123), QVariant(QDateTime::fromMSecsSinceEpoch(1600000000123)));
        // The time of day is dropped, so this direction loses information: converting the date
        // back gives its local midnight, not the number put in.
        QCOMPARE(numberToDateVariant(1600000000123), QVariant(QDateTime::fromMSecsSinceEpoch(1600000000123).date()));
    }
};

QTEST_MAIN(TestChartXYScale)
#include "tst_chartxyscale.moc"
