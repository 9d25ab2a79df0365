#pragma once

#include "ItemMoveRecord.h"

#include <QColor>
#include <QGraphicsSvgItem>
#include <QList>
#include <QPointF>

class CDevice;
class QSvgRenderer;

// The SVG symbol of a placed device, centred on its position, with a
// selection frame and eight resize handles.
class CDeviceGraphicItem : public QGraphicsSvgItem
{
    Q_OBJECT
public:
    enum { Type = QGraphicsItem::UserType + 2 };

    CDeviceGraphicItem();

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    int type() const override { return Type; }
    QPainterPath shape() const override;

    void loadSymbol(CDevice *device, const QString &path);
    void setSize(double width, double height);
    // Handle code under a point of item coordinates: 1 top middle, clockwise
    // to 8 top left; 0 none.
    int handleAt(const QPointF &point) const;
    static QRectF handleRect(int handle, double width, double height);
    QString toolTipText() const;

    CDevice *m_pDevice = nullptr;
    QColor m_color;
    QSvgRenderer *m_pRenderer = nullptr;
    double m_dWidth;
    double m_dHeight;
    QList<ItemMoveRecord> m_listMoveRecords;
    int m_nHandle = 0;
    QPointF m_pressPos;
    QPointF m_pressScreenPos;
    bool m_bResizing = false;
    bool m_bMoving = false;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;

private:
    void resizeSelection(const QPointF &delta);
    void resizeBy(const QPointF &delta);
    void finishGesture(const QPointF &releaseScreenPos);
    QString richToolTip() const;
};
