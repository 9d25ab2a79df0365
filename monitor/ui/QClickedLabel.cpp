/*
 * Emits clicked() on a press of any mouse button, without waiting for the release, then ignores
 * the event.
 */
#include "QClickedLabel.h"

#include <QMouseEvent>

QClickedLabel::QClickedLabel(QWidget *parent, Qt::WindowFlags flags)
    : QLabel(parent, flags)
{
}

QClickedLabel::QClickedLabel(const QString &text, QWidget *parent, Qt::WindowFlags flags)
    : QLabel(text, parent, flags)
{
}

void QClickedLabel::mousePressEvent(QMouseEvent *event)
{
    emit clicked();
    event->ignore();
}
