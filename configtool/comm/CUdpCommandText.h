#pragma once

#include "CEvent.h"

#include <QString>

// Texts of the queries and direct commands that the UDP link sends.
class CUdpCommandText
{
public:
    // The query of an upload job; empty for a kind that has no query.
    static QString query(const CEvent &event);

    static QString heartbeat(int controller);
    static QString cancel();
    static QString preparedDownload(int count, const QString &records);
    static QString recordQuery(int controller);
    static QString dirtinessQuery(int controller, int loop);
    static QString projectInfo(const QString &name, const QString &note);
    static QString fileAnnouncement(const QString &text2, const QString &text1, int controller);
    static QString pictureAnnouncement(int controller, const QString &fileName);
    static QString pictureDone();
};
