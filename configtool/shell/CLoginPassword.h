#pragma once

#include <QString>

// The login password kept in UserInfo.cfg of the application folder.
class CLoginPassword
{
public:
    // The first line as read (its line end kept), cut at a NUL; the
    // default of Config.ini (Login/DefaultPassword, "000" when unset) when
    // the file is missing or the line is empty.
    static QString load(const QString &applicationFolder);
    static bool save(const QString &applicationFolder, const QString &password);
    static QString defaultPassword(const QString &applicationFolder);
};
