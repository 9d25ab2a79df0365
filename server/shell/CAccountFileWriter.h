#pragma once

#include "ClientRecords.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Writes FireServerInfo.cfg (read by CAccountFile of the client link): the
// account lines, the client-connect flag and the operator password, encoded.
// The file is replaced atomically and left readable by its owner only, for
// it holds passwords; a symbolic link in its place is replaced, never
// followed.
class CAccountFileWriter
{
public:
    static QString serialise(const QList<ClientAccount> &accounts, bool clientConnect,
                             const QString &operatorPassword);
    static bool write(const QString &path, const QList<ClientAccount> &accounts, bool clientConnect,
                      const QString &operatorPassword);

    // True when the bytes are three layers of Base64, the file's own form.
    // A file that is not would read as no account at all: the server keeps
    // such a file instead of replacing it by an empty one.
    static bool isEncodedForm(const QByteArray &bytes);

    // Why a name or password cannot be stored in the file; empty when it can.
    // "|" would shift the fields and a line break would split the line.
    static QString fieldError(const QString &value);
};
