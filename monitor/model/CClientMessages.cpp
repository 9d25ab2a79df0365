/*
 * Builds the JSON messages a client sends and reads the ones it receives. Outgoing commands start
 * from a few common fields, gain those their command needs and end in serialise. Incoming bytes go
 * through parse first; the other readers then work on the resulting object and fall back to 0 or
 * an empty text instead of failing. The functions share no state beyond the key names.
 */
#include "CClientMessages.h"

#include "ProtocolKeys.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <cmath>
#include <limits>

using namespace ProtocolKeys;

QByteArray CClientMessages::serialise(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

QByteArray CClientMessages::heartbeat(qint64 stamp)
{
    // A negative stamp means none and leaves the field out; 0 is a valid stamp and is sent.
    QJsonObject object{{KeyB, QStringLiteral("BEAT")}};
    if (stamp >= 0)
        object.insert(StampKey, double(stamp));
    return serialise(object);
}

QByteArray CClientMessages::build(const QString &command, const QVariant &data, qint64 stamp)
{
    QJsonObject object{{KeyB, command}, {KeyA, QStringLiteral("1")}};
    if (stamp >= 0)
        object.insert(StampKey, double(stamp));
    // Upper case serves only the comparison, so "login" gets the user fields too, yet the command
    // is sent as the caller spelled it. A command that matches no branch goes out with the common
    // fields alone.
    const QString upper = command.toUpper();
    if (upper == QLatin1String("LOGIN") || upper == QLatin1String("LOGOUT")) {
        const UserInfo user = UserInfo::fromVariant(data);
        object.insert(KeyQ, user.m_nUserType);
        object.insert(KeyR, user.m_strReserve);
        object.insert(KeyS, user.m_strClientAddress);
        object.insert(KeyT, user.m_strUserName);
        object.insert(KeyU, user.m_strPassword);
    } else if (upper == QLatin1String("DATARECEIVED")) {
        object.insert(KeyV, QCoreApplication::translate("CClientSocket", "OK"));
    } else if (upper == QLatin1String("GETHISTORY")) {
        // The cursor, and the mark the server handed with it when it has one;
        // the seconds since the record was last current when they are known.
        const CEvent place = CEvent::fromVariant(data);
        object.insert(KeyL, place.m_strDeviceText);
        if (!place.m_strDeviceCode.isEmpty())
            object.insert(KeyM, place.m_strDeviceCode);
        // Negative stands for unknown here, so 0 seconds is still sent.
        if (place.m_nEventCode >= 0)
            object.insert(KeyG, place.m_nEventCode);
    } else if (upper == QLatin1String("SETCONTROL")) {
        const CEvent event = CEvent::fromVariant(data);
        object.insert(KeyD, event.m_nControllerId);
        object.insert(KeyE, event.m_nControllerType);
        object.insert(KeyG, event.m_nEventCode);
        object.insert(KeyH, event.m_nOccurred);
        object.insert(KeyI, event.m_nLoopNumber);
        // KeyJ depends on the direction: it carries the command address here, with the device
        // address under KeyX, while toEvent reads the device address from KeyJ.
        object.insert(KeyJ, event.m_nCommandAddress);
        object.insert(KeyK, event.m_nDeviceTypeId);
        object.insert(KeyX, event.m_nDeviceAddress);
        object.insert(KeyL, event.m_strDeviceText);
        object.insert(KeyM, event.m_strDeviceCode);
        object.insert(KeyN, event.m_strSecondCode);
        object.insert(KeyO, event.m_strEventTime);
        // Numbers start at 1, because answeredCommand returns 0 for a reply that carries none.
        if (event.m_nCommandNumber > 0)
            object.insert(CommandNumberKey, event.m_nCommandNumber);
    }
    return serialise(object);
}

bool CClientMessages::parse(const QByteArray &raw, QJsonObject *object, QString *error)
{
    QJsonParseError parseError;
    // On failure only the error text is written and the caller's object stays as it was; on
    // success the error is left alone. Both pointers must be valid.
    const QJsonDocument document = QJsonDocument::fromJson(raw, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = parseError.errorString();
        return false;
    }
    // Valid JSON can still be an array: "[1]" parses but is rejected here.
    if (!document.isObject()) {
        *error = QStringLiteral("not an object");
        return false;
    }
    *object = document.object();
    return true;
}

QString CClientMessages::command(const QJsonObject &object)
{
    return object.value(KeyB).toString();
}

// Only whole JSON numbers in the 32-bit range count; anything else reads 0.
qint32 CClientMessages::number(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    // The range is tested while the value is still a double, since converting one that does not
    // fit is undefined in C++. So 7.0 gives 7, while 12.5 and 3000000000 give 0.
    if (std::floor(number) != number || number < std::numeric_limits<qint32>::min()
        || number > std::numeric_limits<qint32>::max())
        return 0;
    return qint32(number);
}

QString CClientMessages::text(const QJsonObject &object, const QString &key)
{
    return object.value(key).toString();
}

CEvent CClientMessages::toEvent(const QJsonObject &object)
{
    // A missing or mistyped field does not stop the conversion, so a 0 may mean either a sent zero
    // or no usable value.
    CEvent event;
    event.m_nSourceController = number(object, KeyC);
    event.m_nControllerId = number(object, KeyD);
    event.m_nControllerType = number(object, KeyE);
    event.m_nEventType = number(object, KeyF);
    event.m_nEventCode = number(object, KeyG);
    event.m_nOccurred = number(object, KeyH);
    event.m_nLoopNumber = number(object, KeyI);
    event.m_nDeviceAddress = number(object, KeyJ);
    event.m_nDeviceTypeId = number(object, KeyK);
    event.m_nValue = number(object, KeyP);
    event.m_strDeviceText = text(object, KeyL);
    event.m_strDeviceCode = text(object, KeyM);
    event.m_strSecondCode = text(object, KeyN);
    event.m_strEventTime = text(object, KeyO);
    return event;
}

int CClientMessages::answeredCommand(const QJsonObject &object)
{
    return number(object, CommandNumberKey);
}

bool CClientMessages::refusedAsInUse(const QJsonObject &object)
{
    return text(object, KeyV) == LoginRefusedInUse;
}

int CClientMessages::remoteLinkState(const QString &command)
{
    // The position in this list is the result: RemoteOK gives 0, RemoteLedOff 4 and any other
    // command -1. Reordering the entries changes what callers receive. Unlike in build, case
    // matters.
    static const QStringList replies{QStringLiteral("RemoteOK"), QStringLiteral("RemoteFailed"),
                                     QStringLiteral("RemoteLedOn"), QStringLiteral("RemoteLedBlink"),
                                     QStringLiteral("RemoteLedOff")};
    return replies.indexOf(command);
}
