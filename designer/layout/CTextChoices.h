#pragma once

#include <QColor>
#include <QFont>
#include <QString>

// The three choices a free text asks of the user: colour, font and wording.
// The program uses the standard dialogs; tests put answers in their place,
// so no dialog blocks them.
class CTextChoices
{
public:
    virtual ~CTextChoices();

    static CTextChoices *current();
    // Null puts the standard dialogs back.
    static void setCurrent(CTextChoices *choices);

    // Each sets ok to false when the user cancelled.
    virtual QColor chooseColor(const QColor &initial, bool *ok);
    virtual QFont chooseFont(const QFont &initial, bool *ok);
    virtual QString enterText(const QString &initial, bool *ok);
};
