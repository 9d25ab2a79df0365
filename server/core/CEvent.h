#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

// One event or command as it travels through the server, always by value
// inside a QVariant.
class CEvent
{
public:
    CEvent() = default;

    // The record held by a variant: a CEvent as it is, or what Qt can convert
    // the variant into; anything else gives a default record.
    static CEvent fromVariant(const QVariant &variant);
    QVariant toVariant() const;

    // Registers the type under "CEvent"; safe to call more than once.
    static int registerType();

    // The link that carried it: its row's number (1 to 255), which also
    // names the count its sequence byte belongs to; 0 for an event no link
    // carried (a link's verdict, a row logged before links were told apart).
    quint8 com = 0;
    quint8 panelId = 0;
    qint32 panelType = 0;
    qint32 eventGroup = 0;
    qint32 eventCode = 0;
    qint32 eventProperty = 0;
    qint32 loop = 0;
    qint32 address = 0;
    qint32 deviceType = 0;
    qint32 auxValue = 0;
    qint32 value = 0;
    QString source;
    QString code;
    QString code2;
    QString note;
    QString time;
    QString eventName;
    // The controller's sequence byte of the message, -1 for an event that
    // came without one.
    qint32 sequence = -1;
    // Of a controller's report that it started: which start it reports (the
    // controller counts its starts across power cuts, wrapping), so that two
    // starts never read the same; 0 when the report carries none.
    quint16 startNumber = 0;
    // The time is the server's receive time: the controller's was no date.
    bool timeReplaced = false;
    // A message the controller sent before the one that set its state now,
    // or a copy of one taken: kept as history, never made current.
    bool late = false;
    // A copy of a message already taken (a late one among them).
    bool copy = false;
    // An occurrence of a state held already: taken, but not told again.
    bool held = false;
    // A heartbeat: it moves its link's count and is never sent again.
    bool beat = false;
    // Where the link's count put the message (0: not known), so that a
    // restart of the server places it again.
    qint64 place = 0;
    // Of a reset kept as history: the states older than itself that it
    // still ended, which a replay of the log ends again.
    QStringList ends;
};

Q_DECLARE_METATYPE(CEvent)
