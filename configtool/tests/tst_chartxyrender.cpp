/*
 * Builds small charts and checks the painter in two ways: by calling its position and label
 * functions directly, and by grabbing the viewport and looking at pixels. Each test makes its own
 * Fixture, so no state passes from one to the next. The usual order is to fill the model, scale
 * the limits to the data, adjust columns or border, and then grab, because limits stay unset until
 * an update. Qt Test runs the private slots, repeating a slot for each row of its _data partner if
 * it has one; the plain private helpers are not run as tests.
 */
#include "ChartXY.h"
#include "ChartXYBorder.h"
#include "ChartXYGrid.h"
#include "ChartXYRender.h"
#include "ChartXYScale.h"
#include "ChartXYSetting.h"

#include <QStandardItemModel>
#include <QtTest>

#include <cmath>
#include <limits>

// The chart painter: tick labels, where values land, and what a grab of the
// chart shows, including models a user should never see break the chart.
class TestChartXYRender : public QObject
{
    Q_OBJECT

private:
    // A frameless chart whose viewport is the whole widget.
    struct Fixture
    {
        ChartXY chart;
        QStandardItemModel model;

        // With no frame and no scroll bars the viewport is as large as the widget, so a size such
        // as 97 x 97 reaches the painter exactly and pixel positions follow from the border
        // settings alone.
        explicit Fixture(QSize size = QSize(400, 300))
        {
            chart.setFrameShape(QFrame::NoFrame);
            chart.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            chart.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            chart.setModel(&model);
            chart.resize(size);
            chart.show();
        }
        ChartXYRender *render() const { return chart.chartRender(); }
        ChartXYScale *scale() const { return chart.setting()->scale(); }
        // Takes the viewport and not the chart, so image coordinates can be used with dataRect()
        // and plotRect() without an offset.
        QImage grab() { return chart.viewport()->grab().toImage(); }

        // Rows of X and Y values; row 0 of every data column carries `color`.
        void fill(const QList<QVariantList> &rows, const QVariant &color = QColor(Qt::red))
        {
            // Empties the model first, so the rowCount() test below finds the first row again on a
            // second fill.
            model.clear();
            for (const QVariantList &values : rows) {
                QList<QStandardItem *> items;
                for (const QVariant &value : values) {
                    auto *item = new QStandardItem;
                    // The variant keeps its type: QVariant(10.0f) stays a float and 10.0 a double,
                    // and the painter tells the two apart.
                    item->setData(value, Qt::EditRole);
                    // A row is appended only after its items are complete, so the count is still 0
                    // for the whole first row. The list is empty for column 0, which holds X and
                    // gets no colour.
                    if (model.rowCount() == 0 && !items.isEmpty())
                        item->setData(color, Qt::DecorationRole);
                    items << item;
                }
                model.appendRow(items);
            }
        }
        // Limits straight from the data.
        void scaleToData()
        {
            // Both switches are needed. Auto scale alone keeps limits it already has, and auto
            // scroll alone gives the fixed Y range; together they follow the data on both axes.
            scale()->setAutoScale(true);
            scale()->setAutoScroll(true);
            chart.updateChart();
        }
        // Asks the painter for one axis label by label. Tick 0 is the lower limit and tick major()
        // - 1 the upper one. Unset limits give empty strings, so the list still has one entry per
        // tick.
        QStringList labels(bool yAxis)
        {
            const ChartXYLimits limits = scale()->viewLimits();
            const ChartXYGridTick tick = yAxis ? chart.setting()->grid()->yTick() : chart.setting()->grid()->xTick();
            QStringList texts;
            for (unsigned i = 0; i < tick.major(); ++i)
                texts << render()->tickValueToString(render()->tickValue(yAxis ? limits.y : limits.x, tick, i));
            return texts;
        }
    };

    // Red blended into white counts only from about 61 percent red: half and half is (255, 128,
    // 128) and fails on green and blue. Faint edges of a smoothed line are therefore not taken for
    // the curve.
    static bool isReddish(QRgb pixel) { return qRed(pixel) > 150 && qGreen(pixel) < 100 && qBlue(pixel) < 100; }

    // Both ends of the area are included, since bottom() and right() of a QRect are its last row
    // and column. The area has to lie inside the image, as nothing here clips it.
    static int countPixels(const QImage &image, const QRect &area, const std::function<bool(QRgb)> &test)
    {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                count += test(image.pixel(x, y)) ? 1 : 0;
        return count;
    }

    // Is some pixel of the two rows around y reddish in column x?
    static bool curveAt(const QImage &image, const QPointF &point)
    {
        // floor() gives the row that holds y, and the rows directly above and below are read too,
        // so a line that lands one pixel off still counts. The point needs a spare row on both
        // sides within the image.
        const int x = qRound(point.x());
        const int y = static_cast<int>(std::floor(point.y()));
        return isReddish(image.pixel(x, y)) || isReddish(image.pixel(x, y + 1)) || isReddish(image.pixel(x, y - 1));
    }

private slots:
    void tickLabels_data()
    {
        // The limits are QVariant columns because their type picks the label format. The tick
        // distance is the span divided by major - 1, so 0 to 30 in 7 ticks gives 30 / 6 = 5.
        QTest::addColumn<QVariant>("min");
        QTest::addColumn<QVariant>("max");
        QTest::addColumn<unsigned>("major");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("floats 0 to 30 in 7")
            << QVariant(0.0f) << QVariant(30.0f) << 7u << QStringList{"0", "5", "10", "15", "20", "25", "30"};
        QTest::newRow("a tick on zero reads 0")
            << QVariant(-300.0f) << QVariant(150.0f) << 4u << QStringList{"-300", "-150", "0", "150"};
        // Six significant digits are shown: 500000 just fits, while 1000000 needs seven and turns
        // into 1e+06.
        QTest::newRow("ints show whole ticks")
            << QVariant(0) << QVariant(1000000) << 3u << QStringList{"0", "500000", "1e+06"};
        // 29 seconds over 4 intervals are 7.25 each, so the inner ticks lie at 7.25, 14.5 and
        // 21.75. The fraction is dropped, not rounded, which is why 21 and not 22 is expected.
        QTest::newRow("times show whole seconds")
            << QVariant(QTime(10, 0, 0)) << QVariant(QTime(10, 0, 29)) << 5u
            << QStringList{"10:00:00", "10:00:07", "10:00:14", "10:00:21", "10:00:29"};
        QTest::newRow("dates") << QVariant(QDate(2020, 1, 1)) << QVariant(QDate(2020, 1, 5)) << 3u
                               << QStringList{"01/01/2020", "03/01/2020", "05/01/2020"};
        QTest::newRow("date-times")
            << QVariant(QDateTime(QDate(2020, 1, 1), QTime(0, 0))) << QVariant(QDateTime(QDate(2020, 1, 1), QTime(2, 0)))
            << 3u << QStringList{"01/01/2020 00:00:00", "01/01/2020 01:00:00", "01/01/2020 02:00:00"};
        QTest::newRow("huge") << QVariant(-1e300) << QVariant(1e300) << 3u << QStringList{"-1e+300", "0", "1e+300"};
        // An int and a double limit do not form an axis, even though both are numbers. The result
        // is the same as with no limits: one empty label per tick.
        QTest::newRow("two types") << QVariant(0) << QVariant(30.0) << 3u << QStringList{"", "", ""};
        QTest::newRow("no limits") << QVariant() << QVariant() << 3u << QStringList{"", "", ""};
    }

    void tickLabels()
    {
        QFETCH(QVariant, min);
        QFETCH(QVariant, max);
        QFETCH(unsigned, major);
        QFETCH(QStringList, labels);
        Fixture fixture;
        // The limits go straight to the painter, so neither the model nor the scale has a part in
        // the result.
        const ChartXYLimitAxis axis{min, max};
        ChartXYGridTick tick;
        tick.setMajor(major);
        QStringList texts;
        for (unsigned i = 0; i < major; ++i)
            texts << fixture.render()->tickValueToString(fixture.render()->tickValue(axis, tick, i));
        QCOMPARE(texts, labels);
    }

    void valuesMapOntoTheRectangle_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<QPointF>("position");
        // X limits 0..100 on 10..110, Y limits 0..50 on 70 (bottom) up to 20.
        QTest::newRow("lower limits, bottom left") << 0.0 << 0.0 << QPointF(10, 70);
        QTest::newRow("upper limits, top right") << 100.0 << 50.0 << QPointF(110, 20);
        QTest::newRow("middle") << 50.0 << 25.0 << QPointF(60, 45);
        // Positions are not clamped to the rectangle. 200 is two X spans from 0, so 10 + 2 * 100 =
        // 210; -50 is one Y span below 0, so 70 + 50 = 120.
        QTest::newRow("beyond the limits") << 200.0 << -50.0 << QPointF(210, 120);
    }

    void valuesMapOntoTheRectangle()
    {
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(QPointF, position);
        Fixture fixture;
        // The two rows only set the limits; the point under test need not be in the model.
        fixture.fill({{0.0, 0.0}, {100.0, 50.0}});
        fixture.scaleToData();
        // A QRect made from two points includes both, so right() is 110 but width() is 101. The
        // expected positions spread the values over the 100 pixels between the edges, not over
        // width().
        QCOMPARE(fixture.render()->dataGridPosition(QRect(QPoint(10, 20), QPoint(110, 70)), x, y), position);
    }

    void zeroSpanMapsToTheCentre()
    {
        Fixture fixture;
        // A single row makes the lower and upper limit equal on both axes, so dividing by the span
        // would be 0 / 0.
        fixture.fill({{5.0, 7.0}});
        fixture.scaleToData();
        const QPointF point = fixture.render()->dataGridPosition(QRect(QPoint(10, 20), QPoint(110, 70)), 5.0, 7.0);
        QCOMPARE(point, QPointF(60, 45));
        // Another value on a zero span lands in the middle as well, not at NaN.
        const QPointF other = fixture.render()->dataGridPosition(QRect(QPoint(10, 20), QPoint(110, 70)), 9.0, -3.0);
        QCOMPARE(other, QPointF(60, 45));
    }

    void farValuesStayFinite()
    {
        Fixture fixture;
        fixture.fill({{0.0, 0.0}, {1.0, 1.0}});
        fixture.scaleToData();
        const QRect rect(QPoint(10, 20), QPoint(110, 70));
        // On an axis from 0 to 1 over 100 pixels, 1e308 would land near 1e310, beyond the largest
        // double. The position has to stay finite and still lie on the correct side of the
        // rectangle.
        const QPointF point = fixture.render()->dataGridPosition(rect, 1e308, -1e308);
        QVERIFY(std::isfinite(point.x()) && std::isfinite(point.y()));
        QVERIFY(point.x() > rect.right());
        QVERIFY(point.y() > rect.bottom());
    }

    void tooSmallViewportShowsOnlyTheBorder_data()
    {
        // Border and margins use up 64 + 16 + 8 + 8 = 96 pixels in either direction. At 96 nothing
        // remains for the plot, at 97 a single pixel does.
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("plotShown");
        // Default border 64 + 16 across, 16 + 64 down, margin 8 on each side.
        QTest::newRow("one pixel too narrow") << QSize(96, 200) << false;
        QTest::newRow("one pixel too low") << QSize(200, 96) << false;
        QTest::newRow("just wide and high enough") << QSize(97, 97) << true;
    }

    void tooSmallViewportShowsOnlyTheBorder()
    {
        QFETCH(QSize, size);
        QFETCH(bool, plotShown);
        Fixture fixture(size);
        // With the border in one known colour, a pixel of another colour shows that the plot was
        // painted.
        fixture.chart.setting()->border()->setColor(Qt::blue);
        const QImage image = fixture.grab();
        QCOMPARE(image.size(), size);
        const int other = countPixels(image, image.rect(), [](QRgb p) { return p != QColor(Qt::blue).rgb(); });
        QCOMPARE(other > 0, plotShown);
    }

    void curveIsDrawnInItsColour()
    {
        Fixture fixture;
        // Column 1 lies at 10 on an axis from 0 to 20 that column 2 spans.
        fixture.fill({{0.0, 10.0, 0.0}, {10.0, 10.0, 20.0}});
        fixture.scaleToData();
        // Counted in the limits, left out of the drawing.
        fixture.render()->setColumn2Hidden(true);
        const QImage image = fixture.grab();
        const QRect data = fixture.render()->dataRect();
        // None of these X values is a row of the model, so it is the joining line that is found
        // and not a sample.
        for (double x : {1.0, 5.0, 9.0})
            QVERIFY(curveAt(image, fixture.render()->dataGridPosition(data, x, 10.0)));
        // 15 lies a quarter of the axis above the curve, far more than the one row that curveAt()
        // allows for.
        QVERIFY(!curveAt(image, fixture.render()->dataGridPosition(data, 5.0, 15.0)));
    }

    void rowsOfAnotherTypeAreLeftOutWithoutBreakingTheLine()
    {
        Fixture fixture;
        // Fixed Y limits are floats from 0 to 30: the double of row 1 is left out.
        fixture.fill({{0.0, QVariant(10.0f)}, {1.0, QVariant(29.0)}, {2.0, QVariant(10.0f)}});
        fixture.scale()->setAutoScroll(true);
        fixture.chart.updateChart();
        const QImage image = fixture.grab();
        const QRect data = fixture.render()->dataRect();
        // With row 1 left out, rows 0 and 2 are joined directly, so the line passes x = 1 at 10
        // although no sample lies there. The value is asked for as a float to match the type of
        // the limits.
        QVERIFY(curveAt(image, fixture.render()->dataGridPosition(data, 1.0, QVariant(10.0f))));
        QVERIFY(!curveAt(image, fixture.render()->dataGridPosition(data, 1.0, QVariant(29.0f))));
    }

    void beforeTheFirstUpdateNoCurveAndNoLabels()
    {
        Fixture fixture;
        // Without scaleToData() the rows are in the model but the limits are still unset.
        fixture.fill({{0.0, 10.0}, {10.0, 20.0}});
        const QImage image = fixture.grab();
        QCOMPARE(countPixels(image, image.rect(), isReddish), 0);
        // Four entries, because a new grid has four major ticks.
        QCOMPARE(fixture.labels(true), QStringList({"", "", "", ""}));
        // The grid and its axes are there: black on grey.
        const QRect plot = fixture.render()->plotRect();
        // More dark pixels than the plot is wide cannot come from a single one-pixel horizontal
        // line.
        QVERIFY(countPixels(image, plot, [](QRgb p) { return qGray(p) < 60; }) > plot.width());
    }

    void columnWithoutColourUsesThePaintersPen()
    {
        Fixture fixture;
        // A text in the decoration role does not give a colour, so the curve has to fall back to
        // the pen the painter already has.
        fixture.fill({{0.0, 10.0, 0.0}, {10.0, 10.0, 20.0}}, QStringLiteral("not a colour"));
        fixture.scaleToData();
        fixture.render()->setColumn2Hidden(true);
        // Grid lines are dark as well and could pass for the curve at the spot checked below.
        fixture.chart.setting()->grid()->setShowLines(false);
        const QImage image = fixture.grab();
        QCOMPARE(countPixels(image, image.rect(), isReddish), 0);
        const QRect data = fixture.render()->dataRect();
        const QPointF middle = fixture.render()->dataGridPosition(data, 5.0, 10.0);
        // One column by three rows, the same reach as curveAt(), but tested for darkness because
        // this curve is not red.
        const QRect around(qRound(middle.x()), static_cast<int>(std::floor(middle.y())) - 1, 1, 3);
        QVERIFY(countPixels(image, around, [](QRgb p) { return qGray(p) < 160; }) > 0);
    }

    void yLabelsNeedABorderOfSixteen_data()
    {
        // A border of 40 leaves labels the pixels from 4 to 28, ending 12 short of the border. At
        // 16 that is 4 to 4, so the labels have no width and nothing shows.
        QTest::addColumn<int>("left");
        QTest::addColumn<bool>("labelsShown");
        QTest::newRow("15") << 15 << false;
        QTest::newRow("16, labels of no width") << 16 << false;
        QTest::newRow("64") << 64 << true;
    }

    void yLabelsNeedABorderOfSixteen()
    {
        QFETCH(int, left);
        QFETCH(bool, labelsShown);
        Fixture fixture;
        fixture.fill({{0.0, 100000.0}, {10.0, 900000.0}});
        fixture.scaleToData();
        fixture.chart.setting()->border()->setLeft(left);
        const QImage image = fixture.grab();
        // Left of the longest tick mark only labels can draw.
        const QRect labelArea(0, 0, left - 9, image.height() - 64);
        const int marks = countPixels(image, labelArea, [](QRgb p) { return p != QColor(Qt::white).rgb(); });
        QCOMPARE(marks > 0, labelsShown);
    }

    void wideLabelsSpillIntoTheBorder()
    {
        Fixture fixture;
        // Four ticks from 0 to 1000000 put the second one at 333333.
        fixture.fill({{0.0, 0.0}, {10.0, 1000000.0}});
        fixture.scaleToData();
        fixture.chart.setting()->border()->setLeft(40);
        const QImage image = fixture.grab();
        // "333333" is wider than its 24 pixels from 4 to 28; cut to its
        // rectangle it would read as a smaller number.
        const QRect leftOfLabels(0, 0, 4, image.height() - 64);
        QVERIFY(countPixels(image, leftOfLabels, [](QRgb p) { return p != QColor(Qt::white).rgb(); }) > 0);
    }

    void oneRowDrawsADotInTheMiddle()
    {
        Fixture fixture;
        fixture.fill({{3.0, 4.0}});
        fixture.scaleToData();
        const QImage image = fixture.grab();
        const QRect data = fixture.render()->dataRect();
        // The centre is worked out from the rectangle and not by dataGridPosition(), so the test
        // does not lean on the mapping it checks.
        QVERIFY(curveAt(image, QPointF((data.left() + data.right()) / 2.0, (data.top() + data.bottom()) / 2.0)));
        // A line across the plot, some 300 pixels wide here, would go far over this cap.
        QVERIFY(countPixels(image, image.rect(), isReddish) < 30);
    }

    void badModelsStillDrawASaneChart_data()
    {
        QTest::addColumn<QList<QVariantList>>("rows");
        const double huge = std::numeric_limits<double>::max();
        const int most = std::numeric_limits<int>::max();
        QTest::newRow("empty") << QList<QVariantList>{};
        QTest::newRow("one row") << QList<QVariantList>{{1.0, 2.0}};
        QTest::newRow("equal values") << QList<QVariantList>{{1.0, 2.0}, {1.0, 2.0}, {1.0, 2.0}};
        QTest::newRow("negative") << QList<QVariantList>{{-10.0, -5.0}, {-1.0, -300.0}};
        QTest::newRow("huge") << QList<QVariantList>{{1e300, 1e300}, {1e300 + 1e290, 2e300}};
        // Each limit is a valid double, but their difference overflows to infinity.
        QTest::newRow("huge range") << QList<QVariantList>{{-huge, -huge}, {huge, huge}};
        // -most - 1 is the lowest int, written so that no step of the expression overflows.
        QTest::newRow("ints at the ends") << QList<QVariantList>{{-most - 1, -most - 1}, {most, most}};
        QTest::newRow("wide and off zero") << QList<QVariantList>{{1e12 + 3, 1e12 + 3}, {1e12 + 13, 2e12 + 13}};
        // NaN compares false with everything, so a search for the extent that started from it
        // would never move on. It stands in the first row to be met early.
        QTest::newRow("not a number") << QList<QVariantList>{{0.0, std::nan("")}, {1.0, 2.0}, {2.0, 3.0}};
        QTest::newRow("texts") << QList<QVariantList>{{QStringLiteral("x"), QStringLiteral("y")}};
    }

    void badModelsStillDrawASaneChart()
    {
        QFETCH(QList<QVariantList>, rows);
        Fixture fixture;
        fixture.fill(rows);
        // Nice limits bring in the alignment to whole steps, so that arithmetic meets the extreme
        // values too.
        fixture.scale()->setNiceLimits(true);
        fixture.scaleToData();
        const QImage image = fixture.grab();
        QVERIFY(!image.isNull());
        for (bool yAxis : {false, true}) {
            for (const QString &label : fixture.labels(yAxis)) {
                QVERIFY2(!label.contains(QStringLiteral("nan"), Qt::CaseInsensitive), qPrintable(label));
                QVERIFY2(!label.contains(QStringLiteral("inf"), Qt::CaseInsensitive), qPrintable(label));
            }
        }
        const QRect data = fixture.render()->dataRect();
        for (const QVariantList &row : rows) {
            // Values that cannot be drawn, such as NaN or a text, are asked for as well and must
            // still give finite coordinates.
            const QPointF point = fixture.render()->dataGridPosition(data, row.value(0), row.value(1));
            QVERIFY(std::isfinite(point.x()) && std::isfinite(point.y()));
        }
    }

    void leftPressShowsTheCrossUntilAnyRelease()
    {
        Fixture fixture;
        QCOMPARE(fixture.chart.cursor().shape(), Qt::ArrowCursor);
        // Mouse events go to the viewport, while the cursor is read from the chart itself. The
        // right button comes first to show that a press as such does not change it.
        QTest::mousePress(fixture.chart.viewport(), Qt::RightButton);
        QCOMPARE(fixture.chart.cursor().shape(), Qt::ArrowCursor);
        QTest::mouseRelease(fixture.chart.viewport(), Qt::RightButton);
        QTest::mousePress(fixture.chart.viewport(), Qt::LeftButton);
        QCOMPARE(fixture.chart.cursor().shape(), Qt::CrossCursor);
        QTest::mouseRelease(fixture.chart.viewport(), Qt::LeftButton);
        QCOMPARE(fixture.chart.cursor().shape(), Qt::ArrowCursor);
    }
};

// The class has Q_OBJECT inside a .cpp, so its moc output is included below, after the full
// definition.
QTEST_MAIN(TestChartXYRender)
#include "tst_chartxyrender.moc"
