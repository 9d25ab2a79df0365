#pragma once

#include "CEvent.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Reads the controller's answers on the reply port: acknowledgements,
// heartbeat and error answers, and "@Upload$<count>$<record>@" records.
class CUdpReplyParser
{
public:
    enum Type { Unknown, Ok, NetOk, NetFail, HeartOk, HeartFail, LoopIdError, IsDefineFail, Upload };

    struct Reply
    {
        Type type = Unknown;
        int uploadCount = 0;
        QStringList fields;        // upload record: code, second number, fields
    };

    // What an upload record becomes; accepted is false for a record that is
    // unknown or shorter than its code requires.
    struct UploadResult
    {
        bool accepted = false;
        int code = 0;
        QList<CEvent> events;      // sendEvent
        QList<CEvent> dirtyValues; // sendDirtyValue
        QStringList recordInfo;    // sendRecordInfo (record 216)
        bool closesFile = false;   // the file transfer before 215 and 216 ends here
    };

    static QString decodeDatagram(const QByteArray &datagram);
    static Reply parse(const QString &text);
    static UploadResult upload(const QStringList &fields, int uploadCount, int currentNumber1);

    // Only well-formed "%XX" escapes are decoded; anything else stays as it is.
    static QByteArray decodePercent(const QByteArray &bytes);
    static int number(const QString &text);

private:
    static void groupedEvents(UploadResult &upload, const QStringList &f, int groupSize, int kind, int currentNumber1);
    static CEvent groupEvent(int code, int kind, const QStringList &f, int base, int groups, int ordinal,
                             int currentNumber1);
};
