#pragma once

#include <QGraphicsItem>
#include <QObject>

// A filler cell of an input row shorter than the longest: a line carrying
// the row on to the relation column.
class CBlankGraphicsItem : public QObject, public QGraphicsItem
{
    Q_OBJECT
    Q_INTERFACES(QGraphicsItem)

public:
    CBlankGraphicsItem();

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    double m_dWidth;
    double m_dHeight;
    int m_nWidthFactor = 1;
    bool m_bLine = false;
    // The row's group is complete: the line is drawn green.
    bool m_bActive = false;

signals:
    void doubleClick(CBlankGraphicsItem *item);

protected:
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;
};
