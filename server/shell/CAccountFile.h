#pragma once

#include "AccountRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>

// FireServerInfo.cfg: the client accounts, the client-connect flag and the
// operator password, as lines "user|name|password|type", "ClientConnect|0/1"
// and "PassWord|text", the whole text Base64-encoded three times over.
//
// Reading decodes in memory and never rewrites the file, so a damaged file
// stays as it is for the operator to look at.  Writing replaces the file
// atomically and leaves it readable by its owner only: it holds passwords.
class CAccountFile
{
public:
    struct Content
    {
        QList<AccountRecord> accounts;  // in file order
        bool clientConnectSeen = false;
        bool clientConnect = false;
        bool passwordSeen = false;
        QString operatorPassword;
        // Lines skipped as unreadable (too few fields, empty name).
        int skippedLines = 0;
        // The file could not be decoded at all.
        bool undecodable = false;
    };

    static QByteArray encode(const QByteArray &plain);
    // False when the bytes are not three layers of Base64.
    static bool decode(const QByteArray &encoded, QByteArray *plain);

    static Content parse(const QString &text);
    static QString serialise(const QList<AccountRecord> &accounts, bool clientConnect,
                             const QString &operatorPassword);

    // A missing file gives empty content and true; an unreadable one false.
    static bool read(const QString &path, Content *content);
    static bool write(const QString &path, const QList<AccountRecord> &accounts, bool clientConnect,
                      const QString &operatorPassword, QString *error = nullptr);

    // Why a name, password or type cannot be stored in the file; empty when
    // it can.  "|" would shift the fields and a line break would split the line.
    static QString fieldError(const QString &value);
};
