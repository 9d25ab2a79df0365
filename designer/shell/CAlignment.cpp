/*
 * Moves or resizes selected canvas items and records the geometry of each processed item around
 * the change. align() sorts the selection, picks a reference item, then treats the items one by
 * one; resize() needs no reference and takes symbols only. The two lists of a Change run in
 * parallel, so entry n of both describes the same item.
 */
#include "CAlignment.h"

#include "CDevice.h"
#include "CDeviceGraphicItem.h"
#include "CDeviceTextItem.h"
#include "CItemView.h"

#include <QGraphicsItem>
#include <QMap>

#include <algorithm>

namespace {

double widthOf(const QGraphicsItem *item) { return item->boundingRect().width(); }
double heightOf(const QGraphicsItem *item) { return item->boundingRect().height(); }

void setItemSize(QGraphicsItem *item, double width, double height)
{
    // Texts keep the size their wording gives them.
    if (item->type() == CDeviceGraphicItem::Type)
        static_cast<CDeviceGraphicItem *>(item)->setSize(width, height);
}

} // namespace

// The cast goes through the signed type because converting a negative double straight to unsigned
// is undefined. An x of -5 becomes 4294967291 and so sorts ahead of 300.
bool CAlignment::itemXGreater(const QGraphicsItem *a, const QGraphicsItem *b)
{
    const auto x = [](const QGraphicsItem *item) { return static_cast<quint32>(static_cast<qint32>(item->pos().x())); };
    return x(a) > x(b);
}

CDevice *CAlignment::deviceOf(const QGraphicsItem *item)
{
    if (!item)
        return nullptr;
    if (item->type() == CDeviceGraphicItem::Type)
        return static_cast<const CDeviceGraphicItem *>(item)->m_pDevice;
    if (item->type() == CDeviceTextItem::Type)
        return static_cast<const CDeviceTextItem *>(item)->m_pDevice;
    return nullptr;
}

// Without an owner the key comes from the device itself; an item that shows no device leaves the
// key unset.
ItemMoveRecord CAlignment::record(const QGraphicsItem *item, CItemView *owner)
{
    ItemMoveRecord record;
    if (const CDevice *device = deviceOf(item))
        record.m_strKey = owner ? owner->tableKey(device) : device->deviceKey();
    record.m_dX = item->pos().x();
    record.m_dY = item->pos().y();
    record.m_dWidth = widthOf(item);
    record.m_dHeight = heightOf(item);
    record.m_pItemView = owner;
    return record;
}

// Picks the item the others follow; both lists must be non-empty. Middle and size modes take the
// end of the sorted list, so an item whose whole x is negative is chosen only when all are
// negative. Edge modes compare signed positions, not edges: with x of 10.2 and then 10.8 both keys
// are 10 and the second item wins.
QGraphicsItem *CAlignment::reference(int mode, const QList<QGraphicsItem *> &selected,
                                     const QList<QGraphicsItem *> &sorted)
{
    if (mode > AlignRight)
        return sorted.last();
    // A later item of the same whole coordinate takes the place of an earlier one.
    QMap<int, QGraphicsItem *> byCoordinate;
    const bool horizontal = mode == AlignLeft || mode == AlignRight;
    for (QGraphicsItem *item : selected)
        byCoordinate.insert(static_cast<int>(horizontal ? item->pos().x() : item->pos().y()), item);
    return mode == AlignLeft || mode == AlignTop ? byCoordinate.first() : byCoordinate.last();
}

// Edge modes treat pos() as the item's centre. For AlignLeft with a reference at x 100, width 40,
// and an item of width 20, the new x is 100 - 20 + 10 = 90, which puts both left edges at 80.
void CAlignment::apply(int mode, QGraphicsItem *item, const QGraphicsItem *ref)
{
    const QPointF at = item->pos();
    const QPointF refAt = ref->pos();
    switch (mode) {
    case AlignLeft:
        item->setPos(refAt.x() - widthOf(ref) / 2 + widthOf(item) / 2, at.y());
        break;
    case AlignTop:
        item->setPos(at.x(), refAt.y() - heightOf(ref) / 2 + heightOf(item) / 2);
        break;
    case AlignBottom:
        item->setPos(at.x(), refAt.y() + heightOf(ref) / 2 - heightOf(item) / 2);
        break;
    case AlignRight:
        item->setPos(refAt.x() + widthOf(ref) / 2 - widthOf(item) / 2, at.y());
        break;
    case MiddleVertical:
        item->setPos(refAt.x(), at.y());
        break;
    case MiddleHorizontal:
        item->setPos(at.x(), refAt.y());
        break;
    // In the size modes a text can be the reference and lend its size, though its own never
    // changes.
    case EqualWidth:
        setItemSize(item, widthOf(ref), heightOf(item));
        break;
    case EqualHeight:
        setItemSize(item, widthOf(item), heightOf(ref));
        break;
    case EqualSize:
        setItemSize(item, widthOf(ref), heightOf(ref));
        break;
    default:
        break;
    }
}

CAlignment::Change CAlignment::align(int mode, const QList<QGraphicsItem *> &selected, CItemView *owner)
{
    Change change;
    if (mode < AlignLeft || mode > EqualSize || selected.size() < 2)
        return change;
    QList<QGraphicsItem *> sorted = selected;
    std::stable_sort(sorted.begin(), sorted.end(), itemXGreater);
    QGraphicsItem *ref = reference(mode, selected, sorted);
    // In the size modes the reference is processed too (last, as it has the
    // smallest x) and keeps its own size.
    if (mode <= AlignRight)
        sorted.removeOne(ref);
    for (QGraphicsItem *item : qAsConst(sorted)) {
        change.before.append(record(item, owner));
        apply(mode, item, ref);
        change.after.append(record(item, owner));
    }
    return change;
}

CAlignment::Change CAlignment::resize(const QList<QGraphicsItem *> &selected, int width, int height, CItemView *owner)
{
    Change change;
    for (QGraphicsItem *item : selected) {
        // Texts get no record here, whereas align() records them even in modes that cannot change
        // them.
        if (item->type() != CDeviceGraphicItem::Type)
            continue;
        change.before.append(record(item, owner));
        setItemSize(item, width, height);
        change.after.append(record(item, owner));
    }
    return change;
}
