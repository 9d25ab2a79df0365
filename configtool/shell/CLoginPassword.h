#pragma once

#include <QString>

// The login password kept in UserInfo.cfg of the application folder, as a
// salted key (an older file's clear password is still understood).
class CLoginPassword
{
public:
    // The first line as read (its line end kept), cut at a NUL; the
    // default of Config.ini (Login/DefaultPassword, "000" when unset) when
    // the file is missing or the line is empty.
    static QString load(const QString &applicationFolder);
    // Writes the salted key of the password, never the password.
    static bool save(const QString &applicationFolder, const QString &password);
    static QString defaultPassword(const QString &applicationFolder);
};
