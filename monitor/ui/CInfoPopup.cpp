/*
 * Shows a device text beside a given point and, for a device with a value unit, keeps its value
 * line current. showInfo stores the text and the device, connects the value signal and shows the
 * window; showEvent then corrects the position. Each later value rebuilds the label from the
 * stored text. Hiding, whether by timer, click or the next showInfo, ends the connection.
 */
#include "CInfoPopup.h"

#include "CDevice.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace {
// Room for the cursor when the popup opens above it.
constexpr int CursorRoom = 26;
}

CInfoPopup::CInfoPopup(QWidget *parent)
    : QWidget(parent, Qt::ToolTip)
{
    m_pLabel = new QLabel(this);
    m_pLabel->setStyleSheet(QStringLiteral("background-color: #F3F4F8;color:black;border: 1px solid;"
                                           "border-radius: 1px;border-color: black;"));
    m_pLabel->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pLabel);
    setStyleSheet(QStringLiteral("background-color: transparent;"));
    hideTimer.setSingleShot(true);
    connect(&hideTimer, &QTimer::timeout, this, &CInfoPopup::slotTimeout);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        screenRect = screen->geometry();
}

QString CInfoPopup::valueLine(const QString &value)
{
    return QStringLiteral("<li><b>") + tr("当前值：") + value + QStringLiteral("</b></li>");
}

void CInfoPopup::showInfo(const QPoint &position, const QString &text, CDevice *device)
{
    // Hiding comes before popupDevice changes, because hideEvent disconnects the device stored
    // there; otherwise the previous device would stay connected. It also makes the show below
    // raise a new showEvent.
    if (isVisible())
        hide();
    move(position + QPoint(1, 16));
    popupText = text;
    popupDevice = device;
    QString shown = text;
    if (device && device->valueUnit() != 0) {
        shown += valueLine(tr("正在读取，请稍后..."));
        // The unique connection keeps a repeated showInfo from connecting the same device twice.
        connect(device, &CDevice::valueChanged, this, &CInfoPopup::slotReceiveValue, Qt::UniqueConnection);
    }
    m_pLabel->setText(shown);
    m_pLabel->adjustSize();
    show();
    hideTimer.start(HideAfterMs);
}

QString CInfoPopup::labelText() const
{
    return m_pLabel->text();
}

void CInfoPopup::slotReceiveValue(int, int newValue)
{
    // popupDevice is a QPointer and turns null when the device is deleted.
    if (!isVisible() || !popupDevice)
        return;
    const QString unit = popupDevice->valueUnit() == 1 ? QStringLiteral("mA") : QStringLiteral("℃");
    m_pLabel->setText(popupText + valueLine(QString::number(newValue) + unit));
}

void CInfoPopup::slotTimeout()
{
    if (isVisible())
        hide();
}

QPoint CInfoPopup::keptOnScreen(const QPoint &position, const QSize &size, const QRect &screen)
{
    const int w = size.width();
    const int h = size.height();
    int dx = 0;
    int dy = 0;
    // Flips to the left or above only if the popup overflows there and has room on the other side.
    // On a 1920x1080 screen, a 300x100 popup at (1800, 1050) moves by (-300, -126) to (1500, 924).
    if (position.x() + w > screen.width() && position.x() - w > 0)
        dx = -w;
    if (position.y() + h > screen.height() && position.y() - h > CursorRoom)
        dy = -(h + CursorRoom);
    return position + QPoint(dx, dy);
}

void CInfoPopup::showEvent(QShowEvent *event)
{
    // The window takes the label's size, which showInfo has already adjusted to the text, so the
    // overflow is judged with the real size.
    const QSize size = m_pLabel->size();
    resize(size);
    const QPoint kept = keptOnScreen(pos(), size, screenRect);
    if (kept != pos())
        move(kept);
    QWidget::showEvent(event);
}

void CInfoPopup::hideEvent(QHideEvent *event)
{
    if (popupDevice)
        disconnect(popupDevice, &CDevice::valueChanged, this, &CInfoPopup::slotReceiveValue);
    QWidget::hideEvent(event);
}

void CInfoPopup::mousePressEvent(QMouseEvent *)
{
    hide();
}
