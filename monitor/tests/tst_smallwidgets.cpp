/*
 * Tests a zoom slider, a splitter, a push button and a label, none of them shown on screen.
 * Clicks, events and timer ticks are handed to them directly and the signals that follow are
 * counted, so no test has to wait for a delay to run out.
 */
#include "CEnterLeaveSplitter.h"
#include "CIntervalPushButton.h"
#include "CZoomSlider.h"
#include "QClickedLabel.h"

#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTimerEvent>
#include <QToolButton>

// Counts the presses that reach it, including those a child widget has let through to its parent.
class PressCountingWidget : public QWidget
{
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

class tst_SmallWidgets : public QObject
{
    Q_OBJECT

private:
    // Gives null for a name the slider does not have, and the tests click the result unchecked, so
    // names must match the slider's buttons exactly.
    static QToolButton *button(CZoomSlider &slider, const char *name)
    {
        return slider.findChild<QToolButton *>(QLatin1String(name));
    }

private slots:
    void zoomPercentPicksStep_data()
    {
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("step");
        // The pairs 65/66, 90/91, 130/131 and 250/251 pin the last percent of one step and the
        // first of the next. Values beyond the scale end at the outer steps: 20 gives 1 and 500
        // gives 6.
        QTest::newRow("20") << 20 << 1;
        QTest::newRow("65") << 65 << 1;
        QTest::newRow("66") << 66 << 2;
        QTest::newRow("90") << 90 << 2;
        QTest::newRow("91") << 91 << 3;
        QTest::newRow("130") << 130 << 3;
        QTest::newRow("131") << 131 << 4;
        QTest::newRow("171") << 171 << 5;
        QTest::newRow("250") << 250 << 5;
        QTest::newRow("251") << 251 << 6;
        QTest::newRow("500") << 500 << 6;
    }

    void zoomPercentPicksStep()
    {
        QFETCH(int, percent);
        QFETCH(int, step);
        CZoomSlider slider;
        QSignalSpy changed(&slider, &CZoomSlider::valueChanged);
        slider.setZoomPercent(percent);
        QCOMPARE(slider.value(), step);
        // Setting the zoom from code moves the slider silently.
        QCOMPARE(changed.count(), 0);
        // The slider still reports the operator's own moves afterwards.
        slider.resetZoom();
        // resetZoom() goes to step 3, the factor 1.0. From any other step that is one change and
        // one signal; from 3 itself, as after 91 or 130 percent, there is none.
        QCOMPARE(changed.count(), step == 3 ? 0 : 1);
    }

    void stepButtonsEmitTheirFactor_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("factor");
        // Step 3 has no row because a new slider already stands there, and staying on a step emits
        // nothing.
        QTest::newRow("1") << "toolButton_1" << 0.5;
        QTest::newRow("2") << "toolButton_2" << 0.8;
        QTest::newRow("4") << "toolButton_4" << 1.5;
        QTest::newRow("5") << "toolButton_5" << 2.0;
        QTest::newRow("6") << "toolButton_6" << 3.0;
    }

    void stepButtonsEmitTheirFactor()
    {
        QFETCH(QString, name);
        QFETCH(double, factor);
        CZoomSlider slider;
        QSignalSpy changed(&slider, &CZoomSlider::valueChanged);
        button(slider, name.toLatin1().constData())->click();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().toDouble(), factor);
    }

    void zoomButtonsStopAtTheEnds()
    {
        CZoomSlider slider;
        QSignalSpy changed(&slider, &CZoomSlider::valueChanged);
        button(slider, "toolButton_1")->click();
        button(slider, "toolButton_zoomout")->click();
        QCOMPARE(slider.value(), 1);
        button(slider, "toolButton_zoomin")->click();
        QCOMPARE(slider.value(), 2);
        button(slider, "toolButton_6")->click();
        // Forgets the signals of the moves so far, so that the count below is that of the last
        // press alone.
        changed.clear();
        button(slider, "toolButton_zoomin")->click();
        QCOMPARE(slider.value(), 6);
        QCOMPARE(changed.count(), 0);
    }

    void resetAtHundredPercentEmitsNothing()
    {
        CZoomSlider slider;
        QSignalSpy changed(&slider, &CZoomSlider::valueChanged);
        slider.resetZoom();
        QCOMPARE(changed.count(), 0);
        button(slider, "toolButton_5")->click();
        slider.resetZoom();
        // One signal came from the button for step 5 and one from the way back to 1.0.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.last().first().toDouble(), 1.0);
    }

    void splitterReportsLeavingByDelay()
    {
        CEnterLeaveSplitter splitter(Qt::Vertical);
        QSignalSpy entered(&splitter, &CEnterLeaveSplitter::enter);
        QEvent enter(QEvent::Enter);
        QEvent leave(QEvent::Leave);

        QApplication::sendEvent(&splitter, &enter);
        QApplication::sendEvent(&splitter, &leave);
        QCOMPARE(entered.count(), 1);   // delay -1: only entering
        QCOMPARE(entered.first().first().toBool(), true);

        splitter.setLeaveDelay(0);
        // With delay 0 leaving is reported within the event itself, with false as the argument.
        QApplication::sendEvent(&splitter, &leave);
        QCOMPARE(entered.count(), 2);
        QCOMPARE(entered.last().first().toBool(), false);

        splitter.setLeaveDelay(15);
        QVERIFY(splitter.isCountingLeave());   // counting starts at once
        QApplication::sendEvent(&splitter, &enter);
        QVERIFY(!splitter.isCountingLeave());  // coming back cancels it
        QApplication::sendEvent(&splitter, &leave);
        QVERIFY(splitter.isCountingLeave());
        // The third report is the coming back; the second leaving is still held by the timer and
        // not yet counted.
        QCOMPARE(entered.count(), 3);
        // A hand-made timer event with the running timer's id stands for the end of the delay.
        QTimerEvent elapsed(splitter.leaveTimerId());
        QApplication::sendEvent(&splitter, &elapsed);
        QCOMPARE(entered.count(), 4);
        QCOMPARE(entered.last().first().toBool(), false);
        QVERIFY(!splitter.isCountingLeave());
    }

    void intervalButtonSwallowsQuickSecondPress_data()
    {
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("clicks");
        // -1 means that the test does not call setInterval() and the button keeps the interval it
        // was made with; 0 lets both quick clicks through.
        QTest::newRow("default") << -1 << 1;
        QTest::newRow("zero") << 0 << 2;
    }

    void intervalButtonSwallowsQuickSecondPress()
    {
        QFETCH(int, interval);
        QFETCH(int, clicks);
        CIntervalPushButton button(QStringLiteral("系统操作"));
        if (interval >= 0)
            button.setInterval(interval);
        button.resize(80, 30);
        QSignalSpy clicked(&button, &QPushButton::clicked);
        QTest::mouseClick(&button, Qt::LeftButton);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicked.count(), clicks);
        // Ends the interval by hand, so the next click counts again: 1 becomes 2 by default, and 2
        // becomes 3 with interval 0.
        button.onInterval();
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicked.count(), clicks + 1);
    }

    void labelPressReachesLabelAndParent()
    {
        PressCountingWidget parent;
        auto *label = new QClickedLabel(QStringLiteral("首警"), &parent);
        label->resize(40, 20);
        QSignalSpy clicked(label, &QClickedLabel::clicked);
        // Only a press is sent, with no release: the label must report it at once and still let it
        // through to the parent.
        QTest::mousePress(label, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(parent.presses, 1);
    }
};

QTEST_MAIN(tst_SmallWidgets)
#include "tst_smallwidgets.moc"
