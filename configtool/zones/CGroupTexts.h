#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// One groupinfo row: the member controller of a group with the group's number,
// name and flags, every value as the database gives it in text.
struct GroupRow
{
    QString id;
    QString controllerId;
    QString groupId;
    QString groupName;
    QHash<QString, QString> flags;   // by column name: Reset, Silencer, Action ...

    QString flag(const QString &column) const { return flags.value(column); }
};

// Texts of the controller-group dialogs and of the group download record 114.
class CGroupTexts
{
public:
    // The seven flag columns in the order the database lists them.
    static const QStringList &flagColumns();

    // Group lists show a long name over two lines; the editor takes the break out again.
    static QString shownName(const QString &name);
    static QString storedName(const QString &shownName);
    static QString memberSeparator();

    // "是" for a stored "1", "否" for anything else.
    static QString flagText(const QString &value);

    // Characters a group name may not hold: the controller's command separators
    // and the quotes among them.
    static QString forbiddenCharacters();
    // Empty when the name may be stored; otherwise the message that refuses it.
    static QString nameCharacterError(const QString &name);

    // "<groups>$" followed by one record 114 per member row, each field closed by "&".
    static QString downloadText(int controllerId, int groupCount, const QList<GroupRow> &rows);
};
