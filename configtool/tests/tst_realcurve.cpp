/*
 * Builds the real-time curve window with three start numbers and a fixed clock, then compares its
 * level, axis limits and model cells with values worked out by hand. The model feeds the chart, so
 * the tests read the numbers from the model and the limits from the chart's scale. The last test
 * grabs the shown window as an image and looks for colours where the chart's own renderer says a
 * value lands. Freezing the clock is what makes the expected times exact.
 */
#include "ChartXY.h"
#include "ChartXYRender.h"
#include "ChartXYScale.h"
#include "ChartXYSetting.h"
#include "QWidgetRealCurve.h"

#include <QLabel>
#include <QStandardItemModel>
#include <QStyle>
#include <QToolButton>
#include <QtTest>

#include <cmath>

// The real-time curve window: what it computes from the device's numbers
// and the clock, and what an offscreen grab of it shows.
class TestRealCurve : public QObject
{
    Q_OBJECT

private:
    // The time is captured by value, so the clock gives the same moment however often the window
    // asks. The date is fixed too, which keeps the day on which the tests run out of the results.
    static QWidgetRealCurve::Clock clockAt(const QTime &time)
    {
        return [time] { return QDateTime(QDate(2026, 12, 13), time); };
    }

    static QVariant cell(const QWidgetRealCurve &window, int row, int column, int role = Qt::DisplayRole)
    {
        // An index outside the model, or a cell with nothing stored, gives an invalid QVariant;
        // modelHoldsTheLastThirtySeconds relies on that for the empty cell.
        return window.model()->index(row, column).data(role);
    }

    // Pixels of the dialog around where a value lands on the chart.
    static QRgb pixelAt(const QImage &image, const QWidgetRealCurve &window, const QPointF &onViewport)
    {
        // The renderer works in viewport coordinates while the image covers the whole dialog, so
        // the point is moved by the chart's place in the window. Widget and image coordinates
        // agree at a device pixel ratio of 1.
        const QPoint point = window.chart()->viewport()->mapTo(
            &const_cast<QWidgetRealCurve &>(window), QPoint(qRound(onViewport.x()), qRound(onViewport.y())));
        return image.pixel(point);
    }

    // Is there a pixel of `color` within a pixel of where (x, y) lands?
    static bool colourNear(const QImage &image, const QWidgetRealCurve &window, const QVariant &x,
                           const QVariant &y, const QColor &color)
    {
        ChartXYRender *render = window.chart()->chartRender();
        const QPointF centre = render->dataGridPosition(render->dataRect(), x, y);
        // The curves looked for are horizontal, so a rounding error can miss them upwards or
        // downwards but not sideways. Three pixels of one column are therefore enough.
        for (int dy = -1; dy <= 1; ++dy) {
            const QRgb p = pixelAt(image, window, centre + QPointF(0, dy));
            // Each channel may be off by up to 59, which lets blended edge pixels pass: (200, 50,
            // 50) still counts as red, (190, 0, 0) does not.
            if (qAbs(qRed(p) - color.red()) < 60 && qAbs(qGreen(p) - color.green()) < 60
                && qAbs(qBlue(p) - color.blue()) < 60)
                return true;
        }
        return false;
    }

private slots:
    void levelPicksTheYAxis_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<int>("third");
        QTest::addColumn<int>("level");
        QTest::addColumn<float>("yMax");
        // The level is first minus second plus third: 10 - 4 + 30 = 36, for which the axis has to
        // reach 60.
        QTest::newRow("10, 4, 30") << 10 << 4 << 30 << 36 << 60.0f;
        QTest::newRow("level 20") << 20 << 0 << 0 << 20 << 30.0f;
        QTest::newRow("level 100") << 50 << 0 << 50 << 100 << 150.0f;
        // The axis stops at 180 even when the level lies above it.
        QTest::newRow("above 180") << 0 << 0 << 200 << 200 << 180.0f;
        // 0 - 10 + 0 gives -10. The axis still starts at 0 and gets the same upper end as level
        // 20.
        QTest::newRow("negative") << 0 << 10 << 0 << -10 << 30.0f;
    }

    void levelPicksTheYAxis()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(int, third);
        QFETCH(int, level);
        QFETCH(float, yMax);
        QWidgetRealCurve window(nullptr, first, second, third, QStringLiteral("1-1-001"), clockAt(QTime(12, 0, 30)));
        QCOMPARE(window.level(), level);
        QCOMPARE(window.chart()->setting()->scale()->yRangeValue, level);
        const ChartXYLimits limits = window.chart()->setting()->scale()->viewLimits();
        QCOMPARE(limits.y.min, QVariant(0.0f));
        QCOMPARE(limits.y.max, QVariant(yMax));
        // The limits were taken before the newest sample: 30 s to 1 s ago.
        QCOMPARE(limits.x.min, QVariant(QTime(12, 0, 0)));
        QCOMPARE(limits.x.max, QVariant(QTime(12, 0, 29)));
        // The newest row holds the level unclipped: in the row "above 180" this cell is 200
        // although the axis ends at 180.
        QCOMPARE(cell(window, 29, 2), QVariant(float(level)));
    }

    void modelHoldsTheLastThirtySeconds()
    {
        QWidgetRealCurve window(nullptr, 10, 4, 30, QStringLiteral("1-1-001"), clockAt(QTime(12, 0, 30)));
        QCOMPARE(window.model()->rowCount(), 30);
        QCOMPARE(window.model()->columnCount(), 4);
        // Row r stands for 12:00:01 plus r seconds, so row 29 is the moment the window was opened.
        QCOMPARE(cell(window, 0, 0), QVariant(QTime(12, 0, 1)));
        QCOMPARE(cell(window, 29, 0), QVariant(QTime(12, 0, 30)));
        for (int row : {0, 28, 29}) {
            QCOMPARE(cell(window, row, 1), QVariant(0.0f));
            QCOMPARE(cell(window, row, 2), QVariant(36.0f));
            // The decoration role carries the colour of the column's curve: green for column 1,
            // red for column 2, yellow for column 3.
            QCOMPARE(cell(window, row, 1, Qt::DecorationRole), QVariant(QColor(0, 255, 0)));
            QCOMPARE(cell(window, row, 2, Qt::DecorationRole), QVariant(QColor(255, 0, 0)));
        }
        QCOMPARE(cell(window, 0, 3), QVariant(0.1f));
        QCOMPARE(cell(window, 0, 3, Qt::DecorationRole), QVariant(QColor(255, 255, 0)));
        // Column 3 has 0.1 in the first row but nothing at all in the newest, which is not the
        // same as 0.
        QVERIFY(!cell(window, 29, 3).isValid());
    }

    void samplesAreHeldAtTheCeiling_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<float>("shown");
        QTest::newRow("50") << 50 << 50.0f;
        QTest::newRow("180") << 180 << 180.0f;
        // Samples have a ceiling but no floor: 500 is stored as 180, while -5 below stays as it
        // is.
        QTest::newRow("500") << 500 << 180.0f;
        QTest::newRow("negative") << -5 << -5.0f;
    }

    void samplesAreHeldAtTheCeiling()
    {
        QFETCH(int, value);
        QFETCH(float, shown);
        QWidgetRealCurve window(nullptr, 10, 4, 30, QString(), clockAt(QTime(12, 0, 30)));
        // The oldest row gives way to the new one. The count stays 30 and the first row moves from
        // 12:00:01 to 12:00:02, though the clock itself stands still.
        window.appendSample(value);
        QCOMPARE(window.model()->rowCount(), 30);
        QCOMPARE(cell(window, 0, 0), QVariant(QTime(12, 0, 2)));
        QCOMPARE(cell(window, 29, 1), QVariant(shown));
        QCOMPARE(cell(window, 29, 1, Qt::DecorationRole), QVariant(QColor(0, 255, 0)));
    }

    void openedAfterMidnightTakesTheTimeOfDay()
    {
        QWidgetRealCurve window(nullptr, 10, 4, 30, QString(), clockAt(QTime(0, 0, 10)));
        // 00:00:10 less 29 seconds is 23:59:41, because the cells hold a time of day without a
        // date.
        QCOMPARE(cell(window, 0, 0), QVariant(QTime(23, 59, 41)));
        // Thirty seconds ago is 23:59:40 and one second ago is 00:00:09, so the usual limits would
        // have their start after their end. The axis is expected to span the whole day instead.
        const ChartXYLimits limits = window.chart()->setting()->scale()->viewLimits();
        QCOMPARE(limits.x.min, QVariant(QTime(0, 0, 0)));
        QCOMPARE(limits.x.max, QVariant(QTime(23, 59, 59)));
    }

    void codeLabel_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("code") << QStringLiteral("1-2-003") << QStringLiteral("编码:1-2-003");
        QTest::newRow("empty code") << QString() << QStringLiteral("编码:");
    }

    void codeLabel()
    {
        QFETCH(QString, code);
        QFETCH(QString, text);
        QWidgetRealCurve window(nullptr, 10, 4, 30, code);
        const QList<QLabel *> labels = window.findChildren<QLabel *>();
        // findChildren searches the whole tree, so a second QLabel anywhere in the window would
        // fail here and in the grab test.
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first()->text(), text);
    }

    void windowIsLaidOutAsAFixedDialog()
    {
        QWidgetRealCurve window(nullptr, 10, 4, 30, QStringLiteral("1-1-001"));
        QCOMPARE(window.windowTitle(), QStringLiteral("实时曲线"));
        // Equal minimum and maximum sizes are what fixes the dialog. The chart below leaves 5 px
        // free at the left and right: 5 + 790 + 5 = 800.
        QCOMPARE(window.minimumSize(), QSize(800, 430));
        QCOMPARE(window.maximumSize(), QSize(800, 430));
        QCOMPARE(window.chart()->objectName(), QStringLiteral("CurveChart"));
        QCOMPARE(window.chart()->geometry(), QRect(5, 40, 790, 380));
        QCOMPARE(window.chart()->windowTitle(), QStringLiteral("RealCurve"));
        // Focus given to the chart passes on to the window, so key presses arrive there.
        QCOMPARE(window.chart()->focusProxy(), &window);
        QCOMPARE(window.chart()->model(), window.model());
        QVERIFY(!window.backButton()->icon().isNull());
        QCOMPARE(window.chart()->chartRender()->lineWidth(), 2u);
    }

    void backButtonClosesWithoutDeleting()
    {
        QWidget view;
        QPointer<QWidgetRealCurve> window = new QWidgetRealCurve(&view, 10, 4, 30, QString());
        window->show();
        QVERIFY(window->isVisible());
        QTest::mouseClick(window->backButton(), Qt::LeftButton);
        QVERIFY(!window->isVisible());
        // deleteLater takes effect when its event is delivered. Delivering such events here makes
        // a delayed deletion show up, since the QPointer would then turn null. The window is freed
        // with its parent at the end of the test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(window);
    }

    void grabShowsPlotGridLabelsAndCurves()
    {
        QWidgetRealCurve window(nullptr, 10, 4, 30, QStringLiteral("1-1-001"), clockAt(QTime(12, 0, 30)));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QImage image = window.grab().toImage();
        const QString saved = QDir(QDir::tempPath()).filePath(QStringLiteral("tst_realcurve.png"));
        QVERIFY(image.save(saved));
        qInfo() << "grab saved to" << saved;

        // Title bar in its blue, looked at between the end of its text and
        // the window's edge: where the text falls depends on the fonts.
        const QList<QLabel *> labels = window.findChildren<QLabel *>();
        QCOMPARE(labels.size(), 1);
        const QLabel *title = labels.first();
        // The label may reach beyond the window, and the image has no pixels there, so the bar is
        // cut to the window's area.
        const QRect bar = title->geometry() & window.rect();
        // The text is centred over the label's full width, so its place is worked out from the
        // uncut geometry.
        const QRect text = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter,
                                               QFontMetrics(title->font()).size(0, title->text()), title->geometry());
        // The pixel halfway between the text's end and the bar's end is sampled below; without a
        // gap it could hit a letter.
        QVERIFY2(text.right() + 4 < bar.right(), "the title text fills the bar");
        QVERIFY(!window.backButton()->geometry().contains(bar.right() - 2, bar.center().y()));
        QCOMPARE(QColor(image.pixel((text.right() + bar.right()) / 2, bar.center().y())), QColor(99, 198, 255));
        QCOMPARE(QColor(image.pixel(bar.right() - 2, bar.top() + 2)), QColor(99, 198, 255));
        ChartXYRender *render = window.chart()->chartRender();
        const QRect data = render->dataRect();
        // A red line at 36 on 0..60 and a green one along the bottom, across the data area.
        for (int second : {5, 15, 25}) {
            // The seconds lie inside the x limits of 12:00:00 to 12:00:29. The red value is the
            // level, 10 - 4 + 30 = 36, and the green one is the 0 that the samples start with.
            QVERIFY(colourNear(image, window, QTime(12, 0, second), 36.0f, Qt::red));
            QVERIFY(colourNear(image, window, QTime(12, 0, second), 0.0f, Qt::green));
        }
        // No yellow: series 3 is hidden.
        int yellow = 0;
        int white = 0;
        int black = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor p(image.pixel(x, y));
                // The limits leave some room for blending, so a faint trace of a yellow curve is
                // noticed too.
                yellow += p.red() > 200 && p.green() > 200 && p.blue() < 60 ? 1 : 0;
                white += p == Qt::white ? 1 : 0;
                black += p == Qt::black ? 1 : 0;
            }
        }
        QCOMPARE(yellow, 0);
        // More than half of the 800 x 430 pixels, that is over 172000, must be the black
        // background.
        QVERIFY(black > image.width() * image.height() / 2);
        // Grid, axes, ticks and labels in white.
        QVERIFY(white > data.width() + data.height());
        // Y labels stand left of the axis, X labels below it.
        const QRect yLabels(window.chart()->viewport()->mapTo(&window, QPoint(0, data.top())),
                            QSize(75 - 12, data.height()));
        const QRect xLabels(window.chart()->viewport()->mapTo(&window, QPoint(data.left(), data.bottom() + 20)),
                            QSize(data.width(), 14));
        // Counting light pixels shows that something is written there without depending on the
        // font. Pure red has a qGray of 87 and pure green 127, so neither curve colour passes the
        // limit of 128.
        for (const QRect &area : {yLabels, xLabels}) {
            int marks = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    marks += qGray(image.pixel(x, y)) > 128 ? 1 : 0;
            QVERIFY2(marks > 20, qPrintable(QString::number(marks)));
        }
    }
};

QTEST_MAIN(TestRealCurve)
#include "tst_realcurve.moc"
