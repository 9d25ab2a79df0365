/*
 * Makes and checks stored login passwords. make() draws a fresh salt and derives a key from
 * password, salt and rounds; matches() reads salt and rounds back out of the stored text, derives
 * again from the typed password and compares the keys. Both sides go through derive(), so a change
 * to its digest or key length leaves the hashed values already stored unmatched.
 */
#include "CPasswordHash.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace {

const QString Scheme = QStringLiteral("pbkdf2-sha256");
constexpr int SaltBytes = 16;
constexpr int KeyBytes = 32;
// A stored value comes from a file anyone may edit: a huge round count
// would freeze the login, so it is refused instead of computed.
constexpr int MaxRounds = 10000000;

// Compares in time independent of where the first difference lies.
bool sameBytes(const QByteArray &left, const QByteArray &right)
{
    if (left.size() != right.size())
        return false;
    unsigned char difference = 0;
    for (int index = 0; index < left.size(); ++index)
        difference |= static_cast<unsigned char>(left.at(index) ^ right.at(index));
    return difference == 0;
}

// Takes exactly two digits a byte, lower case as toHex() writes them: a 16-byte salt is 32
// characters, and "AB" is refused.
bool isHex(const QString &text, int bytes)
{
    if (text.size() != 2 * bytes)
        return false;
    for (const QChar character : text) {
        if (!character.isDigit() && (character < QLatin1Char('a') || character > QLatin1Char('f')))
            return false;
    }
    return true;
}

struct Parsed
{
    bool ok = false;
    int rounds = 0;
    QByteArray salt;
    QByteArray key;
};

Parsed parse(const QString &stored)
{
    Parsed parsed;
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts.at(0) != Scheme)
        return parsed;
    bool number = false;
    parsed.rounds = parts.at(1).toInt(&number);
    if (!number || parsed.rounds < 1 || parsed.rounds > MaxRounds || !isHex(parts.at(2), SaltBytes)
        || !isHex(parts.at(3), KeyBytes))
        return parsed;
    parsed.salt = QByteArray::fromHex(parts.at(2).toLatin1());
    parsed.key = QByteArray::fromHex(parts.at(3).toLatin1());
    // Set last: each earlier return leaves ok false, whatever rounds already holds.
    parsed.ok = true;
    return parsed;
}

} // namespace

QByteArray CPasswordHash::derive(const QString &password, const QByteArray &salt, int rounds)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, rounds,
                                              KeyBytes);
}

QString CPasswordHash::make(const QString &password, int rounds)
{
    // A new salt for each call gives the same password a different stored text each time. Rounds
    // outside 1 to MaxRounds would make a value parse() refuses.
    QByteArray salt(SaltBytes, Qt::Uninitialized);
    for (char &byte : salt)
        byte = char(QRandomGenerator::system()->bounded(256));
    return Scheme + QLatin1Char('$') + QString::number(rounds) + QLatin1Char('$')
        + QString::fromLatin1(salt.toHex()) + QLatin1Char('$')
        + QString::fromLatin1(derive(password, salt, rounds).toHex());
}

bool CPasswordHash::isHashed(const QString &stored)
{
    return stored.startsWith(Scheme + QLatin1Char('$'));
}

bool CPasswordHash::matches(const QString &stored, const QString &typed)
{
    if (stored.isEmpty())
        return false;
    if (!isHashed(stored))
        return sameBytes(stored.toUtf8(), typed.toUtf8());
    // A value with the scheme's prefix but damaged parts matches nothing; it is not compared as
    // clear text.
    const Parsed parsed = parse(stored);
    return parsed.ok && sameBytes(derive(typed, parsed.salt, parsed.rounds), parsed.key);
}
