#pragma once

#include <QEvent>
#include <QPointF>

class QGraphicsScene;

// Sends one mouse event to the scene as a view would for a left-button
// press, drag, release or double click: the button is held from the press
// (at pressedAt) until the release.
void sendSceneMouse(QGraphicsScene *scene, QEvent::Type type, const QPointF &at, const QPointF &pressedAt);
