#pragma once

#include <QGraphicsItem>
#include <QImage>
#include <QObject>

// The arrow between the input rows and the outputs of a formula, showing the
// formula-wide settings: linkage level, auto-restore mark and the activation
// count of stepped formulas.
class CRelationGraphicsItem : public QObject, public QGraphicsItem
{
    Q_OBJECT
    Q_INTERFACES(QGraphicsItem)

public:
    CRelationGraphicsItem();

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    QString levelText() const;
    QString countText() const;

    double m_dWidth;
    double m_dHeight;
    bool m_bInputsBelow = false;
    bool m_bOutputsBelow = false;
    bool m_bLowerGroupComplete = false;
    bool m_bAnyGroupComplete = false;
    bool m_bRestore = false;
    int m_nCount = 0;
    int m_nUsedCount = 0;
    int m_nLevel = 0;
    QImage m_imgRestore;

signals:
    void itemClick();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
};
