#pragma once

#include "CDevice.h"

#include <QList>
#include <QString>
#include <QStringList>

// One datagram of a download job and the controller it is meant for.
struct CUdpPacket
{
    QString text;
    int waitMs = 0;
    int controller = 0;
    // The download step it belongs to, as the operator reads it ("回路").
    QString step;
    // The items of that step the engineer made that it carries; -1: its records.
    int itemsMade = -1;
};

// Builds the download commands of queued definition records:
// "@Download$<count>$<record>&<record>...@", each record being
// "<code>&<second number>&<field>&<field>&".
class CUdpDownloadText
{
public:
    struct Result
    {
        QList<CUdpPacket> packets;
        QStringList rejected;      // one reason per record that could not be packed
    };

    // Records that make a command of their own (hand-key keys, finished zone
    // and group texts) get a packet of their own, so no queued record is lost.
    static Result pack(const QList<CDevice> &records, int controllerType, int mode);

    // Empty when the text may travel in a command field; otherwise the
    // message that names the field.
    static QString separatorError(const QString &field, const QString &text);

    // The reason given for a finished command text that is empty.
    static QString emptyTextError();

    static QString twoDigits(int value);

private:
    static bool standsAlone(const CDevice &record);
    static QString standaloneText(const CDevice &record, QString *error);
    static QString recordText(const CDevice &record, int controllerType, QString *error);
    static QString envelope(const QStringList &records);
};
