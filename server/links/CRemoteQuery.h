#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

// The remote query service's requests and answers without the socket: the
// request "kind||from||to", the name of a kind, the document line and the
// run-log lines from EventRec.db.  A kind the service does not know, a date
// that is not a day and a range that ends before it starts are refused;
// dates are bound, the run log is opened read-only and never created, and a
// document is only ever a file of the fixed list directly inside the
// document folder.  One answer holds at most kMaxAnswerLines run-log lines,
// the newest; a remote party wanting more asks for shorter ranges.
class CRemoteQuery
{
public:
    // Longest request text the service takes.
    static constexpr int kMaxRequestSize = 1023;
    // Most run-log lines one answer holds.
    static constexpr int kMaxAnswerLines = 10000;

    struct Request
    {
        bool valid = false;
        int kind = 0;
        QString kindText;
        QString from;
        QString to;
    };
    // Takes one answer line; false stops the answer (the peer is gone).
    using LineSink = std::function<bool(const QString &line)>;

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
    // Why a well-formed request is not answered; empty when it is.
    static QString refusal(const Request &request);
    static bool isRunLogKind(int kind) { return kind >= 0 && kind <= 21; }
    static QString requestName(int kind);
    static bool isDocumentKind(int kind) { return kind >= 1000 && kind <= 1007; }
    static bool isSystemKind(int kind) { return kind >= 1008 && kind <= 1021; }

    // Hands the lines of the answer to a request to the sink as they are
    // read; documentPath is set for a document that exists.
    static void answer(const Request &request, const QString &appFolder, const QDateTime &now,
                       const LineSink &sink, QString *documentPath);
    // The same lines in a list.
    static QStringList collectAnswer(const Request &request, const QString &appFolder, const QDateTime &now,
                                     QString *documentPath);
    static QString documentLine(const QString &name, const QDateTime &now);
    // The run-log lines of a kind, newest first, at most kMaxAnswerLines;
    // none when the kind or the dates are refused or the run log is missing
    // or unreadable.  Returns the number of lines handed over.
    static int queryRunLog(const QString &databasePath, const Request &request, const LineSink &sink);
};
