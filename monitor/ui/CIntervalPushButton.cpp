/*
 * Mouse and key presses pass one shared gate, acceptPress, before they reach QPushButton.
 */
#include "CIntervalPushButton.h"

#include <QTimer>

CIntervalPushButton::CIntervalPushButton(QWidget *parent)
    : QPushButton(parent)
{
}

CIntervalPushButton::CIntervalPushButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
}

bool CIntervalPushButton::acceptPress()
{
    // With an interval of 200, a press at 0 ms is accepted, one at 150 is swallowed without
    // prolonging the wait, and one at 250 is accepted.
    if (ready) {
        if (interval > 0) {
            ready = false;
            QTimer::singleShot(interval, this, &CIntervalPushButton::onInterval);
        }
        return true;
    }
    return interval == 0;
}

void CIntervalPushButton::mousePressEvent(QMouseEvent *event)
{
    if (acceptPress())
        QPushButton::mousePressEvent(event);
}

void CIntervalPushButton::keyPressEvent(QKeyEvent *event)
{
    if (acceptPress())
        QPushButton::keyPressEvent(event);
}
