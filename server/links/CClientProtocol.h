#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QVariant>

// The JSON messages between the server and the monitoring clients: flat
// objects with the one-letter keys of ProtocolKeys, written as Qt's indented
// JSON text.  No socket here: the client object moves the bytes.
class CClientProtocol
{
public:
    static QJsonObject buildMessage(const QString &number, const QString &command, const QVariant &data);
    static QVariant decodeMessage(const QString &command, const QJsonObject &object);
    // The server window's text of an outgoing message; empty when it is not shown.
    static QString describeMessage(const QString &command, const QVariant &data);
    // 1 to 65534, then 1 again; shared by every client.
    static QString nextMessageNumber();
    // The bytes that go on the wire: indented form, keys in order, UTF-8.
    static QByteArray documentText(const QJsonObject &object);
    // The bytes of the message buildMessage makes, as documentText writes
    // them, an event's without building its object.
    static QByteArray messageText(const QString &number, const QString &command, const QVariant &data);

    static int jsonInt(const QJsonObject &object, const QString &key);
    static QString jsonString(const QJsonObject &object, const QString &key);
    static QString unknownCommandText();
    // The station's stamp of a message ("p"); false when it has none that
    // is valid.
    static bool stampOf(const QJsonObject &object, qint64 *stamp);
    // The station's number of a command ("c"; 0 when it names none).
    static int commandNumberOf(const QJsonObject &object);
};

// The number of the last message sent; the server sets it to 0 whenever it
// starts listening for clients.
extern int messageCounter;
