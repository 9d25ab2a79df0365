/*
 * Routes the colour, font and wording questions to a replaceable object. The one set with
 * setCurrent is not owned and withdraws itself when destroyed; without one, a built-in instance
 * opens the dialogs.
 */
#include "CTextChoices.h"

#include "TextItem.h"

#include <QColorDialog>
#include <QFontDialog>

namespace {
CTextChoices *g_choices = nullptr;
}

CTextChoices::~CTextChoices()
{
    if (g_choices == this)
        g_choices = nullptr;
}

CTextChoices *CTextChoices::current()
{
    // Created on first use and kept for the whole run, so the result is never null.
    static CTextChoices dialogs;
    return g_choices ? g_choices : &dialogs;
}

void CTextChoices::setCurrent(CTextChoices *choices)
{
    g_choices = choices;
}

QColor CTextChoices::chooseColor(const QColor &initial, bool *ok)
{
    // A cancelled dialog returns an invalid colour, and ok is derived from that.
    const QColor color = QColorDialog::getColor(initial, nullptr, QString());
    *ok = color.isValid();
    return color;
}

QFont CTextChoices::chooseFont(const QFont &initial, bool *ok)
{
    return QFontDialog::getFont(ok, initial, nullptr, QString());
}

QString CTextChoices::enterText(const QString &initial, bool *ok)
{
    TextItem dialog;
    dialog.setText(initial);
    dialog.setFixedSize(450, 90);
    *ok = dialog.exec() == 0;
    return dialog.text();
}
