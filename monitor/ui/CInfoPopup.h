#pragma once

#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include "CDevice.h"
class QLabel;

// The tool-tip window with the device information of the zone picture.  For
// a device with a value unit it adds a line with the current value, which
// follows the device's value changes while the window is shown; it hides
// itself after ten seconds or on a click.
class CInfoPopup : public QWidget
{
    Q_OBJECT

public:
    static constexpr int HideAfterMs = 10000;

    explicit CInfoPopup(QWidget *parent = nullptr);

    void showInfo(const QPoint &position, const QString &text, CDevice *device);

    QString labelText() const;
    CDevice *device() const { return popupDevice; }
    QTimer &hideTimerRef() { return hideTimer; }
    // Where showEvent puts a popup of that size placed at position.
    static QPoint keptOnScreen(const QPoint &position, const QSize &size, const QRect &screen);

public slots:
    void slotReceiveValue(int oldValue, int newValue);
    void slotTimeout();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    static QString valueLine(const QString &value);

    QLabel *m_pLabel = nullptr;
    QString popupText;
    QPointer<CDevice> popupDevice;
    QTimer hideTimer;
    QRect screenRect;
};
