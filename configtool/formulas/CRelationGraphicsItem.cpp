/*
 * Draws the arrow of a formula with its connector lines, and reports a press on it as a signal.
 * The public fields are the whole input: paint() reads them afresh on each call, and nothing here
 * schedules a repaint when one of them changes.
 */
#include "CRelationGraphicsItem.h"

#include "CConfig.h"
#include "CGlobal.h"
#include "FormulaResources.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>

namespace {

QPen connectorPen(bool green)
{
    return QPen(QBrush(green ? Qt::green : Qt::gray), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

} // namespace

CRelationGraphicsItem::CRelationGraphicsItem()
    : m_dWidth(CGlobal::instance()->elementWidth),
      m_dHeight(CGlobal::instance()->elementHeight)
{
    initFormulaResources();
    m_imgRestore.load(QStringLiteral(":/ico/Ico/arrow_refresh.png"));
}

QRectF CRelationGraphicsItem::boundingRect() const
{
    return QRectF(-m_dWidth / 2, -m_dHeight / 2, m_dWidth, m_dHeight);
}

QString CRelationGraphicsItem::levelText() const
{
    // Controllers of other types show no level. For type 250, every value except 1 reads "II", the
    // initial 0 included.
    if (CConfig::instance()->controllerType() != 250)
        return QString();
    return m_nLevel == 1 ? QStringLiteral("I") : QStringLiteral("II");
}

QString CRelationGraphicsItem::countText() const
{
    return m_nCount > 0 ? QStringLiteral("%1/%2").arg(m_nUsedCount).arg(m_nCount) : QString();
}

void CRelationGraphicsItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    Q_UNUSED(option)
    Q_UNUSED(widget)
    const double w = m_dWidth;
    const double h = m_dHeight;
    // Coordinates are relative to the item's centre. With a width of 120 and a height of 80, the
    // level text fills y -40 to -20, the arrow -20 to 20 and the count 20 to 40, so the texts stay
    // clear of the arrow.
    auto band = [](double x, double y, double width, double height) {
        return QRect(static_cast<int>(x), static_cast<int>(y), static_cast<int>(width), static_cast<int>(height));
    };
    if (!levelText().isEmpty())
        painter->drawText(band(-w / 2, -h / 2, w, h / 4), Qt::AlignCenter, levelText());
    if (m_nCount > 0)
        painter->drawText(band(-w / 2, h / 4, w, h / 4), Qt::AlignHCenter | Qt::AlignTop, countText());

    if (m_bInputsBelow) {
        painter->setPen(connectorPen(m_bLowerGroupComplete));
        painter->drawLine(QPointF(-w / 2, 0), QPointF(-w / 2, h / 2));
    }
    painter->setPen(connectorPen(m_bAnyGroupComplete));
    // The green brush set here stays on the painter until the arrow polygon is filled; otherwise
    // the brush is cleared just before that.
    if (m_bAnyGroupComplete)
        painter->setBrush(QBrush(Qt::green));
    painter->drawLine(QPointF(-w / 2, 0), QPointF(-w / 6, 0));
    painter->drawLine(QPointF(w / 2, 0), QPointF(w / 4, 0));
    if (m_bOutputsBelow)
        painter->drawLine(QPointF(w / 2, 0), QPointF(w / 2, h / 2));

    painter->setPen(QPen(QBrush(Qt::black), 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    if (!m_bAnyGroupComplete)
        painter->setBrush(Qt::NoBrush);
    const QPointF arrow[3] = {QPointF(-w / 6, -h / 4), QPointF(w / 4, 0), QPointF(-w / 6, h / 4)};
    painter->drawPolygon(arrow, 3, Qt::OddEvenFill);

    if (m_bRestore && !m_imgRestore.isNull())
        painter->drawImage(QPointF(-w / 6 + 2, -h / 8),
                           m_imgRestore.scaled(static_cast<int>(w / 4 - 4), static_cast<int>(h / 4),
                                               Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

// The press itself counts as the click, without waiting for the release, and the button is not
// checked.
void CRelationGraphicsItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    Q_UNUSED(event)
    emit itemClick();
}
