#pragma once

#include <QGraphicsItem>

// A connector cell of the relation column below the relation item: its left
// edge joins the input rows, its right edge the output rows.
class CLineGraphicsItem : public QGraphicsItem
{
public:
    CLineGraphicsItem();

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    double m_dWidth;
    double m_dHeight;
    bool m_bUpperLeft = false;
    bool m_bLowerLeft = false;
    bool m_bUpperRight = false;
    bool m_bLowerRight = false;
    // Green instead of gray, per segment in the same order.
    bool m_bUpperLeftActive = false;
    bool m_bLowerLeftActive = false;
    bool m_bUpperRightActive = false;
    bool m_bLowerRightActive = false;
};
