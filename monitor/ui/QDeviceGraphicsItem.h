#pragma once

#include <QGraphicsItem>
#include <QObject>

class CDevice;

// One placed device on a zone picture. While the device is normal it paints
// nothing but its selection frame and first-alarm mark; in the "on" phase of
// the blinking it fills itself with the device's state colour.
class QDeviceGraphicsItem : public QObject, public QGraphicsItem
{
    Q_OBJECT
    Q_INTERFACES(QGraphicsItem)

public:
    // How the zone view tells device items from the other items of a scene.
    enum { Type = QGraphicsItem::UserType + 2 };

    // The controller type of free text labels: such an entry is no device.
    static constexpr int OutsideControllerType = 999;

    QDeviceGraphicsItem();

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    int type() const override { return Type; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    void setSize(double width, double height);
    void setDevice(CDevice *device);
    CDevice *device() const { return m_pDevice; }
    int deviceState() const;

    void setIcon(QGraphicsItem *icon) { m_pIcon = icon; }
    QGraphicsItem *icon() const { return m_pIcon; }
    quint8 systemNo() const { return m_uchSystemNo; }
    void setBlink(bool on) { m_bBlink = on; }
    bool blink() const { return m_bBlink; }
    int handleSize() const { return m_nHandleSize; }

    // The eight selection handles at the corners and edge middles, inside
    // the frame, in item coordinates.
    QList<QRectF> handleRects() const;
    // The state a double click toggles: 1 for a detector, 7 otherwise.
    int testState() const;

protected:
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private slots:
    void onDevStateChanged(int oldState, int newState);

private:
    quint8 m_uchSystemNo = 0;
    QGraphicsItem *m_pIcon = nullptr;
    CDevice *m_pDevice = nullptr;
    bool m_bBlink = false;
    // The local test state this item's double click added, and only that,
    // is taken away by the next double click.
    bool m_bTestStateShown = false;
    double m_dWidth = 16;
    double m_dHeight = 16;
    int m_nHandleSize = 4;
};
