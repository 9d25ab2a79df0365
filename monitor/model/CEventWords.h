#pragma once

#include <QCoreApplication>
#include <QString>

// Words the client keeps in Chinese and shows translated: the names of the
// shipped event catalogue, and what the run log files in its action and
// content columns, which the server's remote query and a remote centre
// compare with the Chinese words whatever language the interface speaks.
// A writer marks its word with QT_TRANSLATE_NOOP("CEventWords", ...) and
// stores kept(word); a window shows shown(word).
class CEventWords
{
    Q_DECLARE_TR_FUNCTIONS(CEventWords)

public:
    static QString kept(const char *word) { return QString::fromUtf8(word); }
    // The word in the interface's language; a word nobody translated (a
    // name the site gave) as it is.
    static QString shown(const QString &word);
    // A run-log content as a person reads it: a content with values has its
    // fixed parts translated (and a value that is a word, the event text),
    // any other the whole text.
    static QString shownContent(const QString &content);

    // Kinds of run-log rows besides the catalogue's categories: what the
    // controllers report, what happens to the client, the operator's
    // commands and maintenance notes.
    static const char *const ControllerEvent;
    static const char *const SystemEvent;
    static const char *const Reset;
    static const char *const Silence;
    static const char *const TimeSync;
    static const char *const Start;
    static const char *const Stop;
    static const char *const Disable;
    static const char *const Enable;
    static const char *const Maintenance;
    // The user of a row done under the access code: the way in, never the code.
    static const char *const AccessCode;
    // Those kinds in the order the run-log dialog offers them.
    static QStringList filedKinds();

    // Contents with values: a device event's row (controller, event text,
    // code, device type, description), a device command's (code) and a
    // remote control's (first and last code, device type).
    static const char *const DeviceEventContent;
    static const char *const CommandContent;
    static const char *const RemoteControlContent;
};
