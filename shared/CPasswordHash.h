#pragma once

#include <QString>

// Stored form of a login password: a salted PBKDF2-SHA256 key, written as
// "pbkdf2-sha256$<rounds>$<salt hex>$<key hex>" so it can stand wherever a
// password used to be kept (an XML attribute, a "name|value" line): only
// letters, digits, "-" and "$".  The password itself is never kept.
class CPasswordHash
{
public:
    static constexpr int DefaultRounds = 20000;

    static QString make(const QString &password, int rounds = DefaultRounds);
    // True when the typed password gives the stored key.  A stored value
    // that is not in the hashed form is an older file's clear password and
    // is compared as it stands; an empty stored value matches nothing.
    static bool matches(const QString &stored, const QString &typed);
    static bool isHashed(const QString &stored);

private:
    static QByteArray derive(const QString &password, const QByteArray &salt, int rounds);
};
