/*
 * Passes the parent to QGraphicsScene and adds no behaviour itself.
 */
#include "CElementScene.h"

CElementScene::CElementScene(QObject *parent)
    : QGraphicsScene(parent)
{
}
