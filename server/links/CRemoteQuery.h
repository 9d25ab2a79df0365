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

    // A request on the socket: its length (four bytes, little-endian), then
    // its text.
    struct Frame
    {
        enum Status { Incomplete, Refused, Complete };
        Status status = Incomplete;
        quint32 length = 0;  // as the header gives it
        QByteArray text;     // the request's bytes once complete
    };
    static constexpr int kFrameHeaderSize = 4;

    // Cuts the request from the bytes received so far: Incomplete until
    // the header and the length it gives are there, Refused for a length of
    // 0 or over kMaxRequestSize (nothing after the header is needed for it).
    static Frame cutFrame(const QByteArray &received);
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
