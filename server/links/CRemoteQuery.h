#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// The remote query service's requests and answers without the socket: the
// request "kind||from||to", the name of a kind, the document line and the
// run-log lines from EventRec.db.  Dates are checked and bound, the run log
// is opened read-only and never created, and a document is only ever a file
// of the fixed list directly inside the document folder.
class CRemoteQuery
{
public:
    // Longest request text the service takes.
    static constexpr int kMaxRequestSize = 1023;

    struct Request
    {
        bool valid = false;
        int kind = 0;
        QString from;
        QString to;
    };

    static Request parseRequest(const QByteArray &bytes);
    static QString requestName(int kind);
    static bool isDocumentKind(int kind) { return kind >= 1000 && kind <= 1007; }
    static bool isSystemKind(int kind) { return kind >= 1008 && kind <= 1021; }

    // The lines of the answer to a request; documentPath is set for a
    // document that exists.
    static QStringList collectAnswer(const Request &request, const QString &appFolder, const QDateTime &now,
                                     QString *documentPath);
    static QString documentLine(const QString &name, const QDateTime &now);
    // Newest first; empty when the dates are not "yyyy-MM-dd" or the run log
    // is missing or unreadable.
    static QStringList queryRunLog(const QString &databasePath, const QString &name, const QString &from,
                                   const QString &to);
};
