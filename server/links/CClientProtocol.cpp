/*
 * Turns the messages between server and monitoring clients into JSON text and back, and into short
 * lines for people to read. The command, compared in capitals, selects the members: messageText
 * and buildMessage write them, decodeMessage reads them into a variant whose type depends on the
 * command, and describeMessage words them. Events take a direct path in messageText and fall back
 * to buildMessage, so the two must agree on an event's members. The message counter is shared by
 * everything that numbers a message and has no lock here.
 */
#include "CClientProtocol.h"

#include "CClientHistory.h"
#include "CEvent.h"
#include "CFlatJsonText.h"
#include "CServerContext.h"
#include "ClientRecords.h"
#include "ProtocolKeys.h"

#include <QCoreApplication>
#include <QJsonDocument>

using namespace ProtocolKeys;

int messageCounter = 0;
// The hash holds plain pointers: removing an entry or clearing the hash does not delete the
// account it points to.
QHash<QString, ClientAccount *> clientAccounts;

namespace {
// The context the translator looks texts up in; with another string here, translations filed under
// this one are no longer found.
const char *const kContext = "CClient";

// A state of the server the clients show: its remote link, and whether its
// system log stores the events.  The command alone tells it.
bool isStateNotice(const QString &upper)
{
    // Expects the command in capitals already, as do the helpers below; a command in mixed case
    // matches none of them.
    return upper == QLatin1String("REMOTEOK") || upper == QLatin1String("REMOTEFAILED")
           || upper == QLatin1String("REMOTELEDON") || upper == QLatin1String("REMOTELEDBLINK")
           || upper == QLatin1String("REMOTELEDOFF") || upper == QLatin1String("STOREOK")
           || upper == QLatin1String("STOREFAILED") || upper == QLatin1String("CATALOGUEFAILED");
}

bool isUserMessage(const QString &upper)
{
    return upper == QLatin1String("LOGIN") || upper == QLatin1String("LOGOUT");
}

bool isHistoryEvent(const QString &upper)
{
    return upper == CClientHistory::EventCommand.toUpper();
}

bool isHistoryEnd(const QString &upper)
{
    return upper == CClientHistory::EndCommand.toUpper();
}
} // namespace

int UserInfo::registerType()
{
    // The static local registers the type on the first call only; later calls return the same id.
    static const int id = qRegisterMetaType<UserInfo>("UserInfo");
    return id;
}

// Takes a variant that holds a UserInfo as it is, else one a registered converter can turn into
// it. Anything else gives a default UserInfo, so the caller gets no sign that the data did not
// fit.
UserInfo UserInfo::fromVariant(const QVariant &variant)
{
    const int id = registerType();
    if (variant.userType() == id)
        return variant.value<UserInfo>();
    // convert() changes the variant in place, so it works on a copy.
    QVariant converted = variant;
    if (converted.canConvert(id) && converted.convert(id))
        return converted.value<UserInfo>();
    return UserInfo();
}

QString CClientProtocol::unknownCommandText()
{
    return QCoreApplication::translate(kContext, "Program 'getStringFromType' No This Command!");
}

// A missing key, a text such as "5" and a fraction such as 2.5 all give 0, so a caller cannot tell
// them from a 0 that was sent.
int CClientProtocol::jsonInt(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isDouble() ? value.toInt() : 0;
}

QString CClientProtocol::jsonString(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

// On false, *stamp keeps the value it had.
bool CClientProtocol::stampOf(const QJsonObject &object, qint64 *stamp)
{
    const QJsonValue value = object.value(StampKey);
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    // The range is tested before the cast, because casting a double that does not fit the integer
    // is undefined. The cast back then finds fractions: 12.5 becomes 12, differs, and is refused.
    if (!(number >= 0 && number <= double(LargestStamp)) || number != double(qint64(number)))
        return false;
    *stamp = qint64(number);
    return true;
}

// 0 stands for no usable command number: a missing key, a text, a fraction, or a value outside 1
// to the largest int. The range is tested before the cast here too.
int CClientProtocol::commandNumberOf(const QJsonObject &object)
{
    const QJsonValue value = object.value(CommandNumberKey);
    const double number = value.isDouble() ? value.toDouble() : 0;
    return number >= 1 && number <= 2147483647.0 && number == double(int(number)) ? int(number) : 0;
}

QString CClientProtocol::nextMessageNumber()
{
    // Counts 1 to 65534 and then starts at 1 again: after 65533 comes 65534, and from there 65535
    // would exceed the limit. The counter starts at 0, so the first number is 1.
    messageCounter = messageCounter + 1 > 65534 ? 1 : messageCounter + 1;
    return QString::number(messageCounter);
}

QByteArray CClientProtocol::documentText(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

// An event is written member by member, its keys in order; any other
// message, or an event whose texts hold a character left to Qt, is built
// as its object.
QByteArray CClientProtocol::messageText(const QString &number, const QString &command, const QVariant &data)
{
    const QString upper = command.toUpper();
    if (upper == QLatin1String("NEWEVENT") || isHistoryEvent(upper)) {
        const CEvent event = CEvent::fromVariant(data);
        CFlatJsonText text;
        text.addText(KeyA, number);
        text.addText(KeyB, command);
        text.addNumber(KeyC, event.com);
        text.addNumber(KeyD, event.panelId);
        text.addNumber(KeyE, event.panelType);
        text.addNumber(KeyF, event.eventGroup);
        text.addNumber(KeyG, event.eventCode);
        text.addNumber(KeyH, event.eventProperty);
        text.addNumber(KeyI, event.loop);
        text.addNumber(KeyJ, event.address);
        text.addNumber(KeyK, event.deviceType);
        text.addText(KeyL, event.note);
        text.addText(KeyM, event.code);
        text.addText(KeyN, event.code2);
        text.addText(KeyO, event.time);
        text.addNumber(KeyP, event.value);
        QByteArray bytes;
        // When finish() reports false, the text begun here is dropped and the event is built again
        // from data below.
        if (text.finish(&bytes))
            return bytes;
    }
    return documentText(buildMessage(number, command, data));
}

QJsonObject CClientProtocol::buildMessage(const QString &number, const QString &command, const QVariant &data)
{
    QJsonObject object;
    object.insert(KeyA, number);
    object.insert(KeyB, command);
    const QString upper = command.toUpper();
    if (upper == QLatin1String("NEWEVENT") || isHistoryEvent(upper)) {
        const CEvent event = CEvent::fromVariant(data);
        object.insert(KeyC, int(event.com));
        object.insert(KeyD, int(event.panelId));
        object.insert(KeyE, event.panelType);
        object.insert(KeyF, event.eventGroup);
        object.insert(KeyG, event.eventCode);
        object.insert(KeyH, event.eventProperty);
        object.insert(KeyI, event.loop);
        object.insert(KeyJ, event.address);
        object.insert(KeyK, event.deviceType);
        // The order of insertion does not matter, since QJsonObject keeps its members sorted by
        // key.
        object.insert(KeyP, event.value);
        object.insert(KeyL, event.note);
        object.insert(KeyM, event.code);
        object.insert(KeyN, event.code2);
        object.insert(KeyO, event.time);
    } else if (isUserMessage(upper)) {
        const UserInfo user = UserInfo::fromVariant(data);
        object.insert(KeyQ, user.m_nUserType);
        object.insert(KeyR, user.m_strReserve);
        object.insert(KeyS, user.m_strClientAddress);
        object.insert(KeyT, user.m_strUserName);
        object.insert(KeyU, user.m_strPassword);
    } else if (upper == QLatin1String("LOGOK") || upper == QLatin1String("LOGOUTOK")) {
        object.insert(KeyV, QStringLiteral("OK"));
    } else if (upper == QLatin1String("LOGFAILED")) {
        // Just two texts can reach the client: a reason other than LoginRefusedInUse is sent as
        // LoginRefused.
        object.insert(KeyV, data.toString() == LoginRefusedInUse ? LoginRefusedInUse : LoginRefused);
    } else if (upper == ControlDone.toUpper() || upper == ControlLate.toUpper()) {
        // Goes under the same key that commandNumberOf reads.
        object.insert(CommandNumberKey, data.toInt());
    } else if (isStateNotice(upper)) {
        object.insert(KeyV, QString());
    } else if (isHistoryEnd(upper)) {
        const QJsonObject members = data.toJsonObject();
        // insert() replaces a member that exists, so the data must not use KeyA or KeyB, or the
        // message loses its number or command.
        for (auto member = members.begin(); member != members.end(); ++member)
            object.insert(member.key(), member.value());
    } else {
        object.insert(KeyV, unknownCommandText());
    }
    return object;
}

// The variant holds an event, a UserInfo or a list of texts, depending on the command.
QVariant CClientProtocol::decodeMessage(const QString &command, const QJsonObject &object)
{
    const QString upper = command.toUpper();
    if (upper == QLatin1String("SETCONTROL")) {
        CEvent event;
        // Keeps the low eight bits: 258 becomes 2.
        event.panelId = quint8(jsonInt(object, KeyD) & 0xFF);
        event.panelType = jsonInt(object, KeyE);
        event.eventCode = jsonInt(object, KeyG);
        event.eventProperty = jsonInt(object, KeyH);
        event.loop = jsonInt(object, KeyI);
        event.address = jsonInt(object, KeyJ);
        event.deviceType = jsonInt(object, KeyK);
        event.auxValue = jsonInt(object, KeyX);
        event.note = jsonString(object, KeyL);
        event.code = jsonString(object, KeyM);
        event.code2 = jsonString(object, KeyN);
        event.time = jsonString(object, KeyO);
        event.eventName = jsonString(object, KeyW);
        return event.toVariant();
    }
    if (isUserMessage(upper)) {
        UserInfo user;
        user.m_nUserType = jsonInt(object, KeyQ);
        user.m_strReserve = jsonString(object, KeyR);
        user.m_strClientAddress = jsonString(object, KeyS);
        user.m_strUserName = jsonString(object, KeyT);
        user.m_strPassword = jsonString(object, KeyU);
        UserInfo::registerType();
        return QVariant::fromValue(user);
    }
    // Three texts in the order of CClientHistory::Request: cursor, mark, seconds away. The seconds
    // are "-1" when the request tells none that are usable.
    if (upper == CClientHistory::RequestCommand.toUpper())
        return QStringList{jsonString(object, KeyL), jsonString(object, KeyM),
                           QString::number(CClientHistory::awaySecsOf(object.value(KeyG)))};
    if (upper == QLatin1String("READVALUE")) {
        CEvent event;
        event.loop = jsonInt(object, KeyI);
        event.auxValue = jsonInt(object, KeyX);
        event.deviceType = jsonInt(object, KeyK);
        // The note is set here; one sent by the client is not read.
        event.note = QStringLiteral("ReadValue");
        return event.toVariant();
    }
    // An invalid variant marks a command that carries nothing to decode.
    return QVariant();
}

QString CClientProtocol::describeMessage(const QString &command, const QVariant &data)
{
    const QString upper = command.toUpper();
    if (upper == QLatin1String("NEWEVENT")) {
        const CEvent event = CEvent::fromVariant(data);
        QString text = QStringLiteral("Com:%1 PanelID:%2 PanelType:%3 ")
                           .arg(event.com)
                           .arg(event.panelId)
                           .arg(CServerContext::controllerModelName(quint8(event.panelType & 0xFF)));
        if (!event.code.isEmpty())
            text += QStringLiteral("Code:") + event.code + QLatin1Char(' ');
        // Empty texts and values of 0 or less are left out of the line.
        if (event.value > 0)
            text += QStringLiteral("Value:%1 ").arg(event.value);
        if (!event.note.isEmpty())
            text += QStringLiteral("note:") + event.note;
        return text;
    }
    if (isUserMessage(upper)) {
        // The password never reaches the window or the log.
        const UserInfo user = UserInfo::fromVariant(data);
        // One arg() call fills all three places at once, so a "%1" inside a user name stays as
        // typed; chained calls would replace it.
        return QStringLiteral("type:%1 server:%2 user:%3").arg(command, user.m_strClientAddress, user.m_strUserName);
    }
    if (upper == QLatin1String("LOGOK") || upper == QLatin1String("LOGFAILED") || upper == QLatin1String("LOGOUTOK"))
        return QStringLiteral("type:") + command;
    if (upper == ControlDone.toUpper() || upper == ControlLate.toUpper())
        return QStringLiteral("type:%1 command:%2").arg(command).arg(data.toInt());
    // The rows of a gap are the server's log already: not shown again.
    if (isStateNotice(upper) || isHistoryEvent(upper) || isHistoryEnd(upper))
        return QString();
    // Unlike the empty text above, which means there is nothing to show, an unknown command gets a
    // visible line.
    return unknownCommandText();
}
