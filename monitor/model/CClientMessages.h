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
    // "LogOut", "v" of "DataReceived", the event of "SetControl" (with its
    // number as "c" when it has one); and "p" = the station's stamp when
    // one is given (0 or more, see ProtocolKeys::StampKey).
    static QByteArray build(const QString &command, const QVariant &data, qint64 stamp = -1);
    // "b" = "BEAT", and the stamp as in build.
    static QByteArray heartbeat(qint64 stamp = -1);
    // The number of the command a "ControlDone" or "ControlLate" answers.
    static int answeredCommand(const QJsonObject &object);

    // Parses one object cut from the stream; false with a reason otherwise.
    static bool parse(const QByteArray &raw, QJsonObject *object, QString *error);
    // The text of "b"; empty when it is missing or not a text.
    static QString command(const QJsonObject &object);
    // The event of a "NewEvent"; missing or mistyped members stay default.
    static CEvent toEvent(const QJsonObject &object);
    // A "LogFailed" that refuses only because another station holds the account.
    static bool refusedAsInUse(const QJsonObject &object);
    // The occurred value of the remote-link event a reply stands for, or -1.
    static int remoteLinkState(const QString &command);

private:
    static QByteArray serialise(const QJsonObject &object);
    static qint32 number(const QJsonObject &object, const QString &key);
    static QString text(const QJsonObject &object, const QString &key);
};
