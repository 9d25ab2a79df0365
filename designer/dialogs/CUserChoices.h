#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

// The choices the designer's items and dialogs ask of the user: a colour, a
// font, a text's wording and an existing file.  The program uses the standard
// dialogs; tests put answers in their place, so no dialog blocks them.
class QPrinter;
class QWidget;

class CUserChoices
{
public:
    virtual ~CUserChoices();

    static CUserChoices *current();
    // Null puts the standard dialogs back.
    static void setCurrent(CUserChoices *choices);

    // Each sets ok to false when the user cancelled.
    virtual QColor chooseColor(const QColor &initial, bool *ok);
    virtual QFont chooseFont(const QFont &initial, bool *ok);
    virtual QString enterText(const QString &initial, bool *ok);
    // Empty when cancelled.
    virtual QString chooseFile(const QString &title, const QString &folder, const QString &filter);
    // Several existing files; empty when cancelled.
    virtual QStringList chooseFiles(const QString &title, const QString &folder, const QString &filter);
    // A file name to write, starting from a proposed one; empty when cancelled.
    virtual QString chooseSaveFile(const QString &title, const QString &proposed, const QString &filter);
    // A printer the system knows of (on this platform a printer is always
    // "valid", printing then only to a nameless file).
    virtual bool printerConfigured();
    // The page set-up of a print job; false when cancelled.
    virtual bool setUpPage(QPrinter *printer, QWidget *parent);
};
