#pragma once

#include <QGraphicsItem>
#include <QObject>
#include <QPointF>

class CElement;
class QImage;

// One formula element on the formula canvas: the icon of its kind, its
// address and kind captions, state marks and the connector stubs towards the
// relation column.  It only reads its element; the canvas rebuilds every box
// after a change.
class CElementGraphicsItem : public QObject, public QGraphicsItem
{
    Q_OBJECT
    Q_INTERFACES(QGraphicsItem)

public:
    CElementGraphicsItem();
    ~CElementGraphicsItem() override;

    void setMovable(bool movable);

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    // The texts the box draws, for the element it shows.
    bool usesDeviceLayout() const;
    QString addressCaption() const;
    QString stepCaption() const;
    QString inputStateCaption() const;
    QString outputStateCaption() const;
    QString specialTopCaption() const;
    QString nameCaption() const;
    bool showsDelayImage() const;

    double m_dWidth;
    double m_dHeight;
    bool m_bDragging = false;
    QPointF m_ptMoveStart;
    quint8 m_uchAlarm = 1;
    quint8 m_uchFault;
    quint8 m_uchAction = 6;
    quint8 m_uchSupervise = 2;
    quint8 m_uchStart;
    bool m_bMovable = false;
    bool m_bMarked = false;
    bool m_bLineLeft = false;
    bool m_bLineRight = false;
    bool m_bStateCaption = false;
    CElement *m_pElement = nullptr;
    QImage *m_pDelayImage;

signals:
    void itemMove(QPointF from, QPointF to);
    void doubleClick(CElementGraphicsItem *item);

protected:
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;

private:
    // x, y, width and height in cells of W and H, each truncated toward zero.
    QRect cellRect(double x, double y, double width, double height) const;
    void paintIcon(QPainter *painter);
    void paintDeviceLayout(QPainter *painter);
    void paintOutputMarks(QPainter *painter, bool special);
    void paintSpecialLayout(QPainter *painter);
    void paintPenAndMarks(QPainter *painter, const QStyleOptionGraphicsItem *option);
    int kind() const;
};
