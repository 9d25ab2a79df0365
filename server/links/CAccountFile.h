#pragma once

#include "ClientRecords.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Reads the client accounts of FireServerInfo.cfg: GBK text stored Base64
// encoded three times, lines "user|name|password|type" (prefix in any case),
// "ClientConnect|0/1" and "PassWord|...".  Decoded in memory only, so the
// file never lies decoded on disk.
class CAccountFile
{
public:
    struct Contents
    {
        QList<ClientAccount> accounts;   // in file order; a later line replaces an earlier one of the same name
        bool clientConnect = false;
        bool hasPassword = false;
        QString operatorPassword;
    };

    // Far beyond any site's accounts (40,000 take about 3 MiB).
    static constexpr qint64 MaxFileBytes = 16 * 1024 * 1024;

    static QString fileName() { return QStringLiteral("FireServerInfo.cfg"); }
    // False when the file is missing or unreadable; bytes that are not the
    // encoded form give no lines and so no account.
    static bool read(const QString &path, Contents &contents);
    // The file's bytes as stored; false when it is missing, a symbolic link
    // (never followed: it could lead to any file), larger than MaxFileBytes
    // or cannot be read whole.
    static bool readEncoded(const QString &path, QByteArray &encoded);
    static Contents parse(const QByteArray &encoded);
    static QByteArray encode(const QString &text);
    // Replaces the accounts of clientAccounts by those read (the table owns them).
    static void install(const QList<ClientAccount> &accounts);

private:
    static void keepLastOfEachName(QList<ClientAccount> &accounts);
};
