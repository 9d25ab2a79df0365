#pragma once

#include <QPointF>

class CDevice;
class QGraphicsScene;

// The position rule shared by symbols and texts: an item stays inside its
// canvas, and its record follows every move.
class CCanvasPosition
{
public:
    // The proposed position clamped into the scene rectangle; the record
    // (when there is one) takes it truncated and the layout counts as modified.
    static QPointF follow(const QGraphicsScene *scene, const QPointF &proposed, CDevice *record);
};
