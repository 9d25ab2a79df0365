#pragma once

#include <QGraphicsScene>

// The scene of the formula canvas.
class CElementScene : public QGraphicsScene
{
    Q_OBJECT

public:
    explicit CElementScene(QObject *parent = nullptr);
};
