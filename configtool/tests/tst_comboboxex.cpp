/*
 * Checks a combo box whose popup is a frame holding a grid of tiles with an OK and a close button.
 * The tests fill the box, open the popup, and then read the list, the model's roles and the widget
 * geometry, or press a button and watch the signals. Scrolling by flick is driven with hand-made
 * mouse and timer events, so no real time has to pass. The last test needs no combo box and
 * compares images painted by the tile delegate.
 */
#include "QComboBoxEx.h"
#include "QDelegateComboxItem.h"
#include "QListWidgetEx.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTimerEvent>
#include <QToolButton>
#include <QtTest>

namespace {

// Numbers from 0, so the number in a text equals its row.
void fill(QComboBoxEx &combo, int count)
{
    for (int i = 0; i < count; ++i)
        combo.addItem(QStringLiteral("项目%1").arg(i));
}

// Reads the shade from the model rather than from pixels; a row without a background gives an
// invalid colour.
QColor shadeOf(const QComboBoxEx &combo, int row)
{
    return combo.model()->index(row, 0).data(Qt::BackgroundRole).value<QColor>();
}

// Searches the popup frame by label and returns null if no button matches.
QToolButton *button(const QComboBoxEx &combo, const QString &text)
{
    for (QToolButton *candidate : combo.popupFrame()->findChildren<QToolButton *>()) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

} // namespace

class TestComboBoxEx : public QObject
{
    Q_OBJECT

private slots:
    void itemsAreTheTiles();
    void tileShadesMakeAChequerboard_data();
    void tileShadesMakeAChequerboard();
    void popupIsCentredOnTheDesktop_data();
    void popupIsCentredOnTheDesktop();
    void okTakesTheCurrentTile();
    void okWithoutTileChangesNothing();
    void flickScrollsAtMostTenSteps_data();
    void flickScrollsAtMostTenSteps();
    void twoLineTileShowsTheToolTipBelow();
};

void TestComboBoxEx::itemsAreTheTiles()
{
    QComboBoxEx combo;
    fill(combo, 3);
    QCOMPARE(combo.list()->count(), 3);
    QCOMPARE(combo.list()->item(2)->text(), QStringLiteral("项目2"));
    // The cast gives both sides of the comparison the same pointer type.
    QCOMPARE(combo.view(), static_cast<QAbstractItemView *>(combo.list()));
    QCOMPARE(combo.list()->viewMode(), QListView::IconMode);
    QCOMPARE(combo.list()->gridSize(), QSize(140, 60));
    QVERIFY(button(combo, QStringLiteral("确定")));
    QVERIFY(button(combo, QStringLiteral("关闭")));
}

void TestComboBoxEx::tileShadesMakeAChequerboard_data()
{
    QTest::addColumn<bool>("twoLine");
    QTest::addColumn<int>("below");
    // The column count is also the row number of the tile straight below tile 0. With five
    // columns, tiles 1 and 5 touch tile 0 and must differ from it, while tile 6 lies diagonally
    // and must match; with four columns these are tiles 1, 4 and 5.
    QTest::newRow("one-line, five columns") << false << 5;
    QTest::newRow("two-line, four columns") << true << 4;
}

void TestComboBoxEx::tileShadesMakeAChequerboard()
{
    QFETCH(bool, twoLine);
    QFETCH(int, below);
    QComboBoxEx combo;
    combo.setItemMode(twoLine);
    fill(combo, 12);
    // The shades are read only once the popup has been opened in the chosen item mode.
    combo.showPopup();
    QVERIFY(shadeOf(combo, 0) != shadeOf(combo, 1));
    QVERIFY(shadeOf(combo, 0) != shadeOf(combo, below));
    QCOMPARE(shadeOf(combo, 0), shadeOf(combo, below + 1));
    QCOMPARE(combo.model()->index(3, 0).data(Qt::SizeHintRole).toSize(), QSize(combo.tileWidth(), 60));
    combo.hidePopup();
}

void TestComboBoxEx::popupIsCentredOnTheDesktop_data()
{
    QTest::addColumn<bool>("twoLine");
    QTest::addColumn<int>("width");
    QTest::newRow("one-line") << false << 761;
    QTest::newRow("two-line") << true << 740;
}

void TestComboBoxEx::popupIsCentredOnTheDesktop()
{
    QFETCH(bool, twoLine);
    QFETCH(int, width);
    QWidget window;
    auto *combo = new QComboBoxEx(&window);
    // An offset from the window's corner, so a popup placed relative to the box would miss the
    // expected position.
    combo->move(3, 7);
    combo->setItemMode(twoLine);
    fill(*combo, 4);
    window.show();
    combo->showPopup();
    // The full screen is the reference, not the area left free by task bars. On a 1920 by 1080
    // screen the one-line popup starts at (1920 - 761) / 2 = 579 and (1080 - 350) / 2 = 365.
    const QRect desktop = QGuiApplication::primaryScreen()->geometry();
    QCOMPARE(combo->popupFrame()->geometry(),
             QRect((desktop.width() - width) / 2, (desktop.height() - 350) / 2, width, 350));
    // The list leaves a margin of one pixel at the left, right and top; the buttons lie below it
    // at the same place for both widths.
    QCOMPARE(combo->list()->geometry(), QRect(1, 1, width - 2, 300));
    QCOMPARE(button(*combo, QStringLiteral("确定"))->geometry(), QRect(200, 303, 100, 45));
    QCOMPARE(button(*combo, QStringLiteral("关闭"))->geometry(), QRect(320, 303, 100, 45));
    combo->hidePopup();
}

void TestComboBoxEx::okTakesTheCurrentTile()
{
    QComboBoxEx combo;
    fill(combo, 6);
    // The overload is picked by hand because activated also exists with a string argument in Qt 5.
    QSignalSpy rows(&combo, QOverload<int>::of(&QComboBoxEx::activated));
    QSignalSpy texts(&combo, &QComboBoxEx::textActivated);
    combo.showPopup();
    // Moves only the list's current tile; the box must take it over when OK is pressed.
    combo.list()->setCurrentRow(4);
    button(combo, QStringLiteral("确定"))->click();
    QCOMPARE(combo.currentIndex(), 4);
    QCOMPARE(rows.count(), 1);
    QCOMPARE(rows.at(0).at(0).toInt(), 4);
    QCOMPARE(texts.at(0).at(0).toString(), QStringLiteral("项目4"));
    QVERIFY(!combo.popupFrame()->isVisible());
}

void TestComboBoxEx::okWithoutTileChangesNothing()
{
    QComboBoxEx combo;
    fill(combo, 3);
    combo.setCurrentIndex(1);
    QSignalSpy rows(&combo, QOverload<int>::of(&QComboBoxEx::activated));
    combo.showPopup();
    // An invalid index leaves the list without a current tile, while the box itself stays on row
    // 1.
    combo.list()->setCurrentIndex(QModelIndex());
    combo.slotBtnOK();
    QCOMPARE(combo.currentIndex(), 1);
    QCOMPARE(rows.count(), 0);
    QVERIFY(!combo.popupFrame()->isVisible());
}

void TestComboBoxEx::flickScrollsAtMostTenSteps_data()
{
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QPoint>("release");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");

    // Dragging 150 pixels up moves the bar by 300. The second row would pass the top and is held
    // at 0, and the third, 30 pixels down and 20 across, is too short to count as a flick.
    QTest::newRow("flick up the list scrolls down") << QPoint(100, 250) << QPoint(100, 100) << 0 << 300;
    QTest::newRow("flick down scrolls up, stops at 0") << QPoint(100, 20) << QPoint(100, 200) << 100 << 0;
    QTest::newRow("small move does not scroll") << QPoint(100, 100) << QPoint(120, 130) << 50 << 50;
}

void TestComboBoxEx::flickScrollsAtMostTenSteps()
{
    QFETCH(QPoint, press);
    QFETCH(QPoint, release);
    QFETCH(int, start);
    QFETCH(int, end);
    QComboBoxEx combo;
    fill(combo, 400);
    combo.showPopup();
    QScrollBar *bar = combo.list()->verticalScrollBar();
    // Makes sure that the end of the range cannot be what stops the first flick at 300.
    QVERIFY(bar->maximum() > 400);
    bar->setValue(start);
    QWidget *viewport = combo.list()->viewport();
    // The box gets the viewport's mouse events as an event filter. Installing a filter that is
    // already there does not make it run twice.
    viewport->installEventFilter(&combo);
    QMouseEvent down(QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, release, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &up);
    // Timer events are delivered by hand, as no event loop runs here. An id of -1 means that
    // scrolling has stopped; the limit of 12 ends the loop if it never does, and the check below
    // then fails.
    for (int tick = 0; tick < 12 && combo.scrollTimerId() != -1; ++tick) {
        QTimerEvent step(combo.scrollTimerId());
        QCoreApplication::sendEvent(&combo, &step);
    }
    QCOMPARE(combo.scrollTimerId(), -1);
    QCOMPARE(bar->value(), end);
    combo.hidePopup();
}

void TestComboBoxEx::twoLineTileShowsTheToolTipBelow()
{
    QStandardItemModel model(2, 1);
    model.setData(model.index(0, 0), QStringLiteral("A1"));
    // Both rows have the same text and only the second has a tool tip, so any difference between
    // the images comes from the tool tip.
    model.setData(model.index(1, 0), QStringLiteral("A1"));
    model.setData(model.index(1, 0), QStringLiteral("说明"), Qt::ToolTipRole);
    QDelegateComboxItem delegate;
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 170, 60);
    const auto render = [&](int row) {
        QImage image(170, 60, QImage::Format_RGB32);
        // A new QImage holds undefined pixels, which would make the comparisons random.
        image.fill(Qt::white);
        QPainter painter(&image);
        delegate.paint(&painter, option, model.index(row, 0));
        return image;
    };
    const QImage plain = render(0);
    const QImage described = render(1);
    QCOMPARE(plain.copy(0, 0, 170, 30), described.copy(0, 0, 170, 30));
    QVERIFY(plain.copy(0, 30, 170, 30) != described.copy(0, 30, 170, 30));
    // Guards the first comparison: two upper halves with nothing painted on them would also be
    // equal.
    QImage blank(170, 30, QImage::Format_RGB32);
    blank.fill(Qt::white);
    QVERIFY(plain.copy(0, 0, 170, 30) != blank);
}

QTEST_MAIN(TestComboBoxEx)
#include "tst_comboboxex.moc"
