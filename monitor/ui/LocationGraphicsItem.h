#pragma once

#include <QGraphicsSvgItem>
#include <QTimer>

// One of the four arrows pointing at a located device; while shown it bobs
// 5 units away from the device and back every 500 ms.
class LocationGraphicsItem : public QGraphicsSvgItem
{
    Q_OBJECT

public:
    enum Direction { Down = 0, Up = 1, Right = 2, Left = 3 };

    explicit LocationGraphicsItem(const QString &fileName);

    void setSize(double width, double height);
    void setPosition(double x, double y);
    void setDirection(int direction) { m_nDirection = direction; }
    void setShown(bool shown);
    bool isBobbing() const { return m_timer.isActive(); }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private slots:
    void onTimeoutUpdateItems();

private:
    double m_dWidth = 48;
    double m_dHeight = 48;
    double m_dX = 0;
    double m_dY = 0;
    int m_nDirection = Down;
    QTimer m_timer;
    bool m_bPhase = true;
};
