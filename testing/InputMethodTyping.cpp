/*
 * Sends a widget one key click, without modifiers, for each UTF-16 unit.
 */
#include "InputMethodTyping.h"

#include <QtTest>

void typeAsInputMethod(QWidget *widget, const QString &text)
{
    for (const QChar character : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(character), Qt::NoModifier);
}
