/*
 * Implements a combo box whose popup is a grid of large tiles with its own OK and close buttons.
 * Pressing a tile only makes it current; the combo box takes it over when OK is clicked. A press
 * released far enough away counts as a flick and starts a timer that scrolls the grid in steps.
 * The event filter handles the mouse on the list's viewport, startScroll and stopScroll own the
 * timer, and timerEvent moves the scroll bar.
 */
#include "QComboBoxEx.h"

#include "QDelegateComboxItem.h"
#include "QListWidgetEx.h"

#include <QGuiApplication>
#include <QLayout>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTimerEvent>
#include <QToolButton>

namespace {

const int kTileHeight = 60;
const int kPopupHeight = 350;
const int kFlick = 50;
// One flick moves the scroll bar by at most 10 steps of 30, that is 300 units, in about 300 ms.
const int kScrollStep = 30;
const int kScrollTicks = 10;
const int kScrollIntervalMs = 30;

} // namespace

QComboBoxEx::QComboBoxEx(QWidget *parent)
    : QComboBox(parent)
    , m_pList(new QListWidgetEx(this))
{
    // The grid and the combo box share one model: the items are the tiles.
    setModel(m_pList->model());
    // The shared model must be set first, because setView would otherwise try to give the list
    // widget a different model, which it does not accept. setView also moves the list into the
    // popup container, so popupFrame returns the right parent for the buttons only from here on.
    setView(m_pList);
    m_pBtnOK = new QToolButton(popupFrame());
    m_pBtnOK->setText(tr("确定"));
    m_pBtnClose = new QToolButton(popupFrame());
    m_pBtnClose->setText(tr("关闭"));
    connect(m_pBtnOK, &QToolButton::clicked, this, &QComboBoxEx::slotBtnOK);
    connect(m_pBtnClose, &QToolButton::clicked, this, &QComboBoxEx::slotBtnClose);
    setItemMode(false);
}

QWidget *QComboBoxEx::popupFrame() const
{
    return m_pList->parentWidget();
}

// Sets the tile width and column count that showPopup reads, so items already present get their
// new size the next time the popup opens.
void QComboBoxEx::setItemMode(bool twoLine)
{
    if (twoLine) {
        m_nTileWidth = 170;
        m_nColumns = 4;
        m_pList->setItemDelegate(new QDelegateComboxItem(m_pList));
    } else {
        m_nTileWidth = 140;
        m_nColumns = 5;
    }
    m_pList->setGridSize(QSize(m_nTileWidth, kTileHeight));
}

void QComboBoxEx::showPopup()
{
    const QColor shades[2] = {QColor(190, 190, 190), QColor(220, 220, 220)};
    const QFont font(QStringLiteral("Arial"), 9, QFont::Normal);
    QAbstractItemModel *items = model();
    // Size, font and shade are set again at each opening, which covers items added since the last
    // one.
    for (int i = 0; i < items->rowCount(rootModelIndex()); ++i) {
        const QModelIndex tile = items->index(i, modelColumn(), rootModelIndex());
        // A chequerboard across the rows for either column count.
        const int shade = m_nColumns % 2 == 1 ? i % 2 : ((i / m_nColumns) % 2) ^ (i % 2);
        items->setData(tile, QSize(m_nTileWidth, kTileHeight), Qt::SizeHintRole);
        items->setData(tile, font, Qt::FontRole);
        // With five columns tile 5 begins the second row and is odd, so it differs from tile 0
        // above it. With four, tile 4 is even and the row number 1 flips its shade.
        items->setData(tile, shades[shade], Qt::BackgroundRole);
    }
    // Five tiles of 140 make 761 pixels, four of 170 make 740.
    const int width = m_nColumns * m_nTileWidth + m_nColumns + 56;
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a screen the rectangle equals the popup's own size, which puts the frame at 0, 0.
    const QRect desktop = screen ? screen->geometry() : QRect(0, 0, width, kPopupHeight);
    QWidget *frame = popupFrame();
    // The grid and the buttons sit where they are put, not where the frame's
    // own layout would stretch them.
    if (QLayout *layout = frame->layout())
        layout->removeWidget(m_pList);
    frame->setGeometry((desktop.width() - width) / 2, (desktop.height() - kPopupHeight) / 2, width, kPopupHeight);
    // The grid takes the upper 300 of the 350 pixels; the buttons below it end at 348.
    m_pList->setGeometry(1, 1, width - 2, 300);
    m_pBtnOK->setGeometry(200, 303, 100, 45);
    m_pBtnClose->setGeometry(320, 303, 100, 45);
    // The frame is shown directly, as QComboBox::showPopup would work out a geometry of its own.
    frame->show();
}

void QComboBoxEx::slotBtnOK()
{
    const QModelIndex current = m_pList->currentIndex();
    // setCurrentIndex does not emit the activated signals, which Qt keeps for user choices, so
    // they are sent by hand. With no current tile the popup just closes.
    if (current.isValid()) {
        setCurrentIndex(current.row());
        emit activated(current.row());
        emit textActivated(current.data(Qt::DisplayRole).toString());
    }
    hidePopup();
}

void QComboBoxEx::slotBtnClose()
{
    hidePopup();
}

void QComboBoxEx::startScroll(bool up)
{
    m_bScrollUp = up;
    m_nTicks = 0;
    m_nScrollTimer = startTimer(kScrollIntervalMs, Qt::CoarseTimer);
}

void QComboBoxEx::stopScroll()
{
    killTimer(m_nScrollTimer);
    // The value -1 means that no scroll is running; eventFilter checks it so that a second flick
    // cannot start another timer.
    m_nScrollTimer = -1;
}

bool QComboBoxEx::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_pList->viewport())
        return QComboBox::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        m_pressPoint = static_cast<QMouseEvent *>(event)->localPos().toPoint();
        m_bPressed = true;
        const QModelIndex tile = m_pList->indexAt(m_pressPoint);
        if (tile.isValid())
            m_pList->setCurrentIndex(tile);
        return true;
    }
    case QEvent::MouseMove:
        // Dragging removes the highlight but not the current index, which slotBtnOK reads.
        if (m_bPressed)
            m_pList->clearSelection();
        return true;
    case QEvent::MouseButtonRelease: {
        if (m_bPressed && m_nScrollTimer == -1) {
            const QPoint release = static_cast<QMouseEvent *>(event)->localPos().toPoint();
            // A press at y 200 released at 140 moved 60 up, more than 50, and scrolls towards the
            // end; released at 160 it starts no scroll. Left counts like up and right like down,
            // and the first test wins when a diagonal meets both.
            if (m_pressPoint.x() - release.x() > kFlick || m_pressPoint.y() - release.y() > kFlick)
                startScroll(false);
            else if (release.x() - m_pressPoint.x() > kFlick || release.y() - m_pressPoint.y() > kFlick)
                startScroll(true);
        }
        m_bPressed = false;
        return true;
    }
    default:
        return false;
    }
}

void QComboBoxEx::timerEvent(QTimerEvent *event)
{
    // Timers other than the scroll timer belong to the base class.
    if (event->timerId() != m_nScrollTimer || m_nScrollTimer == -1) {
        QComboBox::timerEvent(event);
        return;
    }
    if (m_pList->count() == 0) {
        stopScroll();
        return;
    }
    QScrollBar *bar = m_pList->verticalScrollBar();
    const int value = bar->value();
    // Both ends are clamped: scrolling up from 20 lands on 0, not on -10.
    if (m_bScrollUp)
        bar->setValue(value <= kScrollStep ? 0 : value - kScrollStep);
    else
        bar->setValue(value + kScrollStep < bar->maximum() ? value + kScrollStep : bar->maximum());
    if (++m_nTicks >= kScrollTicks)
        stopScroll();
    QComboBox::timerEvent(event);
}
