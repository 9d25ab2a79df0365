/*
 * Builds a left-button scene event by hand and sends it synchronously, without a view.
 */
#include "SceneMouse.h"

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>

void sendSceneMouse(QGraphicsScene *scene, QEvent::Type type, const QPointF &at, const QPointF &pressedAt)
{
    QGraphicsSceneMouseEvent event(type);
    event.setScenePos(at);
    event.setScreenPos(at.toPoint());
    event.setLastScenePos(at);
    event.setButtonDownScenePos(Qt::LeftButton, pressedAt);
    event.setButtonDownScreenPos(Qt::LeftButton, pressedAt.toPoint());
    // button() names the button that caused the event, so a move has none; buttons() names those
    // still held, so a release has none.
    event.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : Qt::LeftButton);
    event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
    QCoreApplication::sendEvent(scene, &event);
}
