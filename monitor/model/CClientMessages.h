#pragma once

#include "ClientRecords.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QVariant>

// The bytes of the client protocol as the monitoring client speaks it: the
// messages it sends and the records it takes out of the server's messages.
// No socket here; the link only moves these bytes.
class CClientMessages
{
public:
    // "a" = "1", "b" = the command as given, and the members the command,
    // compared without letter case, carries: the user record of "Login" and
    // "LogOut", "v" of "DataReceived", the event of "SetControl".
    static QByteArray build(const QString &command, const QVariant &data);
    // "b" = "BEAT" alone.
    static QByteArray heartbeat();

    // Parses one object cut from the stream; false with a reason otherwise.
    static bool parse(const QByteArray &raw, QJsonObject *object, QString *error);
    // The text of "b"; empty when it is missing or not a text.
    static QString command(const QJsonObject &object);
    // The event of a "NewEvent"; missing or mistyped members stay default.
    static CEvent toEvent(const QJsonObject &object);
    // The occurred value of the remote-link event a reply stands for, or -1.
    static int remoteLinkState(const QString &command);

private:
    static QByteArray serialise(const QJsonObject &object);
    static qint32 number(const QJsonObject &object, const QString &key);
    static QString text(const QJsonObject &object, const QString &key);
};
