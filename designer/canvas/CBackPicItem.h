#pragma once

#include <QGraphicsPixmapItem>

// Picture background of a canvas, below every symbol.
class CBackPicItem : public QGraphicsPixmapItem
{
public:
    enum { Type = 30001 };
    explicit CBackPicItem(const QPixmap &pixmap = QPixmap()) : QGraphicsPixmapItem(pixmap) { setZValue(-1); }
    int type() const override { return Type; }
};
