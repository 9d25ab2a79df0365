#pragma once

#include <QString>

class QWidget;

// Types the text into the widget as an input method delivers it: a key event
// with the character and no key code for each character, so that characters
// past ASCII (Chinese names) arrive as a person's typing does.
void typeAsInputMethod(QWidget *widget, const QString &text);
