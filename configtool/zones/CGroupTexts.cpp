/*
 * Makes the texts in which controller groups are shown and sent. One pair of functions puts a line
 * break into long names and takes it out again, another checks names for characters with a meaning
 * in commands, and downloadText joins the member rows into the download record.
 */
#include "CGroupTexts.h"

namespace {

// storedName searches for exactly this sequence, so both directions have to use the same constant.
const QString kNameBreak = QStringLiteral(" \r\n");
const int kShownNameWidth = 10;

} // namespace

const QStringList &CGroupTexts::flagColumns()
{
    // CGroupStore fills the flags of a row by position in this list, so the order matters there.
    static const QStringList columns{QStringLiteral("Reset"),     QStringLiteral("Silencer"),
                                     QStringLiteral("Action"),    QStringLiteral("FireAlarm"),
                                     QStringLiteral("Supervise"), QStringLiteral("Fault"),
                                     QStringLiteral("Quarantine")};
    return columns;
}

QString CGroupTexts::shownName(const QString &name)
{
    // A name of 10 characters stays whole; one of 12 becomes its first 10, the break, and the last
    // 2.
    if (name.size() <= kShownNameWidth)
        return name;
    return name.left(kShownNameWidth) + kNameBreak + name.mid(kShownNameWidth);
}

QString CGroupTexts::storedName(const QString &shownName)
{
    QString name = shownName;
    const int at = name.indexOf(kNameBreak);
    // Only the first break is removed, which is all that shownName puts in; a name without one
    // comes back unchanged.
    if (at >= 0)
        name.remove(at, kNameBreak.size());
    return name;
}

QString CGroupTexts::memberSeparator()
{
    return QStringLiteral("  \r\n");
}

QString CGroupTexts::flagText(const QString &value)
{
    return value == QLatin1String("1") ? QStringLiteral("是") : QStringLiteral("否");
}

QString CGroupTexts::forbiddenCharacters()
{
    return QStringLiteral("`~!@#$%^&*()|{}:;\"',?/");
}

QString CGroupTexts::nameCharacterError(const QString &name)
{
    const QString forbidden = forbiddenCharacters();
    for (const QChar c : name) {
        if (forbidden.contains(c))
            return QStringLiteral("不能包括") + forbidden;
    }
    return QString();
}

QString CGroupTexts::downloadText(int controllerId, int groupCount, const QList<GroupRow> &rows)
{
    QString text = QString::number(groupCount) + QLatin1Char('$');
    for (const GroupRow &row : rows) {
        // Action goes before Silencer here, unlike in flagColumns(), and Quarantine is not sent.
        // For controller 2 with one group, a member row of controller 5 in group 7 with just
        // Action at 1 and the other flags at 0 gives 1$114&3&2&5&7&0&1&0&0&0&0& as the text.
        const QStringList fields{QStringLiteral("114"), QStringLiteral("3"), QString::number(controllerId),
                                 row.controllerId, row.groupId, row.flag(QStringLiteral("Reset")),
                                 row.flag(QStringLiteral("Action")), row.flag(QStringLiteral("Silencer")),
                                 row.flag(QStringLiteral("FireAlarm")), row.flag(QStringLiteral("Supervise")),
                                 row.flag(QStringLiteral("Fault"))};
        for (const QString &field : fields)
            text += field + QLatin1Char('&');
    }
    return text;
}
