/*
 * Turns the one-string list of duty users into separate entries, looks users up by name, checks
 * and changes their passwords, and joins the entries again through value(). The entry texts are
 * the whole state, and each lookup splits them afresh at "!". add() and changePassword() pass
 * their texts through isValidText() before storing them, because a stray "@" or "!" would break
 * the joined list apart.
 */
#include "CDutyUserList.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace {
const QString HashPrefix = QStringLiteral("sha256:");
constexpr int SaltBytes = 8;

QString digest(const QString &salt, const QString &password)
{
    const QByteArray bytes = (salt + password).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}
}

// An empty value still splits into one empty entry, which is why the first add() makes value()
// read "@name!...".
CDutyUserList::CDutyUserList(const QString &value)
    : m_entries(value.split(QLatin1Char('@')))
{
}

QStringList CDutyUserList::fieldsAt(int index) const
{
    // value() gives an empty text for an index outside the list, and split() still returns one
    // item for it, so first() in nameAt() has something to return.
    return m_entries.value(index).split(QLatin1Char('!'));
}

QString CDutyUserList::nameAt(int index) const
{
    return fieldsAt(index).first();
}

bool CDutyUserList::hasPasswordAt(int index) const
{
    return index >= 0 && index < m_entries.size() && fieldsAt(index).size() > 1;
}

int CDutyUserList::indexOf(const QString &name) const
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (nameAt(i) == name)
            return i;
    }
    return -1;
}

bool CDutyUserList::checkPassword(const QString &name, const QString &password) const
{
    // No duty user can be made with an empty password; one in a mangled
    // list proves nothing.
    const int index = indexOf(name);
    if (!hasPasswordAt(index) || password.isEmpty())
        return false;
    return matches(fieldsAt(index).at(1), password);
}

bool CDutyUserList::add(const QString &name, const QString &password)
{
    const QString trimmedName = name.trimmed();
    const QString trimmedPassword = password.trimmed();
    if (indexOf(name) >= 0 || !isValidText(trimmedName) || !isValidText(trimmedPassword))
        return false;
    m_entries.append(trimmedName + QLatin1Char('!') + storedForm(trimmedPassword));
    return true;
}

bool CDutyUserList::changePassword(const QString &name, const QString &password)
{
    const int index = indexOf(name);
    if (index < 0 || !isValidText(password))
        return false;
    m_entries[index] = name + QLatin1Char('!') + storedForm(password);
    return true;
}

bool CDutyUserList::remove(const QString &name)
{
    const int index = indexOf(name);
    if (index < 0)
        return false;
    m_entries.removeAt(index);
    return true;
}

bool CDutyUserList::isValidText(const QString &text)
{
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9_ #$%^&*()]+$"));
    return allowed.match(text).hasMatch();
}

QString CDutyUserList::storedForm(const QString &password)
{
    QByteArray salt(SaltBytes, Qt::Uninitialized);
    for (char &byte : salt)
        byte = char(QRandomGenerator::system()->bounded(256));
    const QString saltText = QString::fromLatin1(salt.toHex());
    // The digest covers the salt's hex text (16 characters for 8 bytes), not the raw bytes, so
    // matches() can pass on the stored part as it is.
    return HashPrefix + saltText + QLatin1Char(':') + digest(saltText, password);
}

bool CDutyUserList::matches(const QString &stored, const QString &typed)
{
    if (!stored.startsWith(HashPrefix))
        return stored == typed;
    const QStringList parts = stored.mid(HashPrefix.size()).split(QLatin1Char(':'));
    // Anything other than exactly a salt and a digest is refused.
    return parts.size() == 2 && digest(parts.at(0), typed) == parts.at(1);
}
