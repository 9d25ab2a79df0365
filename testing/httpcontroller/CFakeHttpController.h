#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTcpServer>

// A controller on 127.0.0.1 that answers the HTTP transport's GET requests
// with queued responses, one per request in arrival order (200 with an empty
// body when none is queued).  A response can redirect, come in two pieces
// or come late, or be bytes of any form.  Used as a proxy, it answers for
// every host and records the absolute targets.
class CFakeHttpController : public QObject
{
    Q_OBJECT

public:
    struct Response
    {
        int status = 200;
        QByteArray body;
        QByteArray location;   // for a redirection
        int delayMs = 0;       // before the response starts
        int splitGapMs = -1;   // the body's second half follows after this gap
        QByteArray raw;        // when set, sent as it is instead of the above
    };

    explicit CFakeHttpController(QObject *parent = nullptr);

    bool listen();
    QString baseUrl() const;
    void queue(const Response &response) { m_responses.append(response); }
    // Request targets (path and query) as they arrived, percent-encoded.
    QStringList targets() const { return m_targets; }
    bool waitForRequests(int count, int timeoutMs = 5000) const;

private:
    void accept();
    void answer(class QTcpSocket *socket, const Response &response);

    QTcpServer m_server;
    QList<Response> m_responses;
    QStringList m_targets;
};
