#pragma once

#include <QGraphicsSvgItem>

// A device symbol: its SVG drawing stretched over the device's rectangle,
// lying under the device item.
class DeviceSvgGraphicsItem : public QGraphicsSvgItem
{
    Q_OBJECT

public:
    explicit DeviceSvgGraphicsItem(QGraphicsItem *parent = nullptr);
    DeviceSvgGraphicsItem(const QString &fileName, QGraphicsItem *parent = nullptr);

    void setSize(double width, double height);

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    double m_dWidth = 16;
    double m_dHeight = 16;
};
