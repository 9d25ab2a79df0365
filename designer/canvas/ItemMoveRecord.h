#pragma once

#include <QList>
#include <QString>

class CItemView;
class QGraphicsItem;

// Geometry of one canvas item for a move or resize undo step.
struct ItemMoveRecord
{
    QString m_strKey;
    double m_dX = 0;
    double m_dY = 0;
    double m_dWidth = 0;
    double m_dHeight = 0;
    CItemView *m_pItemView = nullptr;

    // One record per selected symbol or text of the item's scene; owner is
    // the tree item of the canvas.
    static QList<ItemMoveRecord> ofSelection(const QGraphicsItem *anyItemOfScene, CItemView *owner);
};
