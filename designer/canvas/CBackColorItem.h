#pragma once

#include <QGraphicsRectItem>

// Plain colour background of a canvas.
class CBackColorItem : public QGraphicsRectItem
{
public:
    enum { Type = 30000 };
    CBackColorItem() = default;
    int type() const override { return Type; }
};
