#pragma once

#include <QString>
#include <QStringList>

// The duty users of "/Users/userall": entries "name!password" joined by "@",
// in stored order.  A value built by additions starts with "@", so its first
// entry is empty and has no password field; such entries never match a
// password.  Entries the list does not change keep their exact text.
//
// New passwords are stored as a salted SHA-256 ("sha256:salt:digest"), which
// holds neither "@" nor "!"; a password typed in the dialog can never hold
// ":", so an older entry with its password in the clear is still told apart
// and still accepted.
class CDutyUserList
{
public:
    explicit CDutyUserList(const QString &value = QString());

    QString value() const { return m_entries.join(QLatin1Char('@')); }
    int count() const { return m_entries.size(); }
    QString nameAt(int index) const;
    bool hasPasswordAt(int index) const;

    // The first entry of that name (exact, letter case counts), or -1.
    int indexOf(const QString &name) const;
    // The first entry of that name decides; false when there is none or it
    // has no password field, and for an empty password.
    bool checkPassword(const QString &name, const QString &password) const;

    // Both texts trimmed; false for an invalid text or a name in use (as
    // typed), and nothing changes.
    bool add(const QString &name, const QString &password);
    // False when the name is not in the list or the password is invalid.
    bool changePassword(const QString &name, const QString &password);
    bool remove(const QString &name);

    // What the dialog lets an operator type: letters, digits, blank and
    // "_#$%^&*()", at least one character.
    static bool isValidText(const QString &text);
    static QString storedForm(const QString &password);
    static bool matches(const QString &stored, const QString &typed);

private:
    QStringList fieldsAt(int index) const;

    QStringList m_entries;
};
