#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// Every message box of the system goes through here, so tests can record the
// boxes and answer them instead of blocking on a modal dialog.  Only test
// code installs a handler; the shipped programs always show their boxes.
class CMessageSink
{
public:
    enum Icon { Information, Warning, Critical, Question };

    struct Message
    {
        Icon icon = Information;
        QString title;
        QString text;
        QStringList buttons;
        int defaultButton = 0;
    };

    // Returns the index of the chosen button in message.buttons.
    using Handler = std::function<int(const Message &message)>;

    static int show(QWidget *parent, const Message &message);
    static int information(QWidget *parent, const QString &title, const QString &text,
                           const QString &button);
    // Two buttons, yes first; true when the operator chose yes.
    static bool question(QWidget *parent, const QString &title, const QString &text,
                         const QString &yes, const QString &no, bool defaultYes = true);

    // The programs name the standard buttons in English ("Yes", "No", "OK",
    // "Cancel").  A program without a translation of its own shows its
    // built-in Chinese interface, and these buttons read in Chinese there;
    // a program that loaded its interface translation says so here.
    static void setInterfaceTranslated(bool translated);
    // The text a box shows on the button the caller named so.
    static QString shownButtonText(const QString &text);

    static void setHandler(Handler handler);
    static void resetHandler();

    static QByteArray toJsonLine(const Message &message);
};
