#pragma once

#include "ItemMoveRecord.h"

#include <QList>

class CDevice;
class CItemView;
class QGraphicsItem;

// Alignment and equal sizes of the selected symbols and texts of a canvas,
// and the symbol size applied to a selection.  Each operation changes the
// items and returns their geometry before and after, one record per item
// it processed, for the caller's undo step.
class CAlignment
{
public:
    enum Mode {
        AlignLeft = 0, AlignTop, AlignBottom, AlignRight, MiddleVertical, MiddleHorizontal,
        EqualWidth, EqualHeight, EqualSize
    };

    struct Change
    {
        QList<ItemMoveRecord> before;
        QList<ItemMoveRecord> after;
    };

    // x truncated to an integer and compared as an unsigned 32-bit number:
    // sorting by it gives falling x with negative positions first.
    static bool itemXGreater(const QGraphicsItem *a, const QGraphicsItem *b);

    // Applies a mode to the selected items (scene order); fewer than two
    // items change nothing.  The owner is the canvas's tree item.
    static Change align(int mode, const QList<QGraphicsItem *> &selected, CItemView *owner);
    // Gives every selected symbol (texts keep their size) width x height.
    static Change resize(const QList<QGraphicsItem *> &selected, int width, int height, CItemView *owner);

    // The placed record a canvas symbol or text shows, or null.
    static CDevice *deviceOf(const QGraphicsItem *item);

private:
    static ItemMoveRecord record(const QGraphicsItem *item, CItemView *owner);
    static QGraphicsItem *reference(int mode, const QList<QGraphicsItem *> &selected, const QList<QGraphicsItem *> &sorted);
    static void apply(int mode, QGraphicsItem *item, const QGraphicsItem *reference);
};
