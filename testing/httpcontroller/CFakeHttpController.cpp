/*
 * Answers HTTP requests from a script: accept() gathers each connection's bytes until a request
 * head is complete, notes its target and takes the next queued response, which answer() writes
 * whole or in two halves. Unfinished bytes are kept on the socket as a property, so connections do
 * not mix. Signals and timers drive it all, so the event loop must run, and a response has to be
 * queued before its request arrives.
 */
#include "CFakeHttpController.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

CFakeHttpController::CFakeHttpController(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &CFakeHttpController::accept);
}

bool CFakeHttpController::listen()
{
    // Port 0 lets the system pick a free port, so baseUrl() is of use only after this has
    // succeeded.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QString CFakeHttpController::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort());
}

bool CFakeHttpController::waitForRequests(int count, int timeoutMs) const
{
    return QTest::qWaitFor([&] { return m_targets.size() >= count; }, timeoutMs);
}

void CFakeHttpController::accept()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            QByteArray request = socket->property("request").toByteArray() + socket->readAll();
            socket->setProperty("request", request);
            const int end = request.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            socket->setProperty("request", request.mid(end + 4));
            // The target is the second word of the request line: "GET /a?b=1 HTTP/1.1" gives
            // "/a?b=1". value(1) gives an empty string when there is no second word.
            m_targets.append(QString::fromLatin1(request.left(request.indexOf("\r\n")).split(' ').value(1)));
            const Response response = m_responses.isEmpty() ? Response() : m_responses.takeFirst();
            if (response.delayMs > 0) {
                // The socket deletes itself once disconnected, which can happen during the delay,
                // so the timer must not hold a bare pointer.
                QPointer<QTcpSocket> guarded(socket);
                QTimer::singleShot(response.delayMs, this, [this, guarded, response] {
                    if (guarded)
                        answer(guarded, response);
                });
            } else {
                answer(socket, response);
            }
        });
    }
}

void CFakeHttpController::answer(QTcpSocket *socket, const Response &response)
{
    if (!response.raw.isEmpty()) {
        socket->write(response.raw);
        socket->disconnectFromHost();
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " X\r\n";
    if (!response.location.isEmpty())
        head += "Location: " + response.location + "\r\n";
    head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\nConnection: close\r\n\r\n";
    if (response.splitGapMs < 0) {
        socket->write(head + response.body);
        socket->disconnectFromHost();
        return;
    }
    // The head already announced the full length, so the client knows that more is to come. A body
    // of 5 bytes goes out as 2, then 3.
    const int half = response.body.size() / 2;
    socket->write(head + response.body.left(half));
    QPointer<QTcpSocket> guarded(socket);
    QTimer::singleShot(response.splitGapMs, this, [guarded, rest = response.body.mid(half)] {
        if (!guarded)
            return;
        guarded->write(rest);
        guarded->disconnectFromHost();
    });
}
