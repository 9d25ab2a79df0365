#pragma once

#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QRect;
class QVBoxLayout;
class QWidget;

// Building blocks the element editors of the formula window share: fonts,
// the blue title bar, the shaded frame, the rounded buttons and the rows of
// their vertical layouts.
namespace ElementEditorParts {

QFont pointFont(int size);

template<typename T>
T *named(T *widget, const char *name, int pointSize = 12)
{
    widget->setObjectName(QLatin1String(name));
    widget->setFont(pointFont(pointSize));
    return widget;
}

// A row widget holding the given widgets side by side.
QWidget *row(QWidget *parent, const char *name, const QList<QWidget *> &widgets);

void styleTitle(QLabel *title);
void styleFrame(QFrame *frame);
void styleOkButton(QPushButton *button);
void styleCancelButton(QPushButton *button);

// The shaded frame filling a small setting panel of the given size, and its
// blue "设置" title bar across the top.
void addSettingFrame(QWidget *panel, int width, int height, QFrame *&frame, QLabel *&title);

// The OK and Cancel buttons along the bottom of a small setting panel.
void addSettingButtons(QWidget *panel, QPushButton *&ok, QPushButton *&cancel);

// The column of rows under a define editor's title bar, at the given place,
// its layout without spacing or margins.
void addRowColumn(QWidget *editor, const QRect &place, QWidget *&column, QVBoxLayout *&layout);

// The error line over OK and Cancel at the foot of a row column.
QWidget *addErrorAndButtons(QWidget *column, QLabel *&error, QPushButton *&ok, QPushButton *&cancel);

// Selects the item "%02d" of the text's number (0 for a text that is not a
// number); no item when the list has none.
void selectTwoDigits(QComboBox *box, const QString &text);

// "00" .. the last number, two digits each.
QStringList twoDigitItems(int last);

// The small editors' combo box of two-digit numbers, 12-point Arial.
QComboBox *twoDigitBox(const char *name, int last);

} // namespace ElementEditorParts
