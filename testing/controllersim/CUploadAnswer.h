#pragma once

#include "CDownloadedDevices.h"

#include <QByteArray>
#include <QString>

// The controller's answer to an upload query of the configuration tool
// ("@Query$1$<code>&<second>&<controller>&<loop or panel>&<first>&<range>...@"):
// what the controller holds of the range asked, as the upload records the
// tool reads: loop devices (query 1, record 201), fire display panels
// (query 6, record 2201) and bus-control keys (query 3, record 203).  A
// device is given back with the fields its download set.
class CUploadAnswer
{
public:
    struct Query
    {
        int code = 0;
        int controller = 0;
        int place = 0; // the loop, or the panel of the keys
        int first = 0;
        int range = 0;
    };

    // False when the text is no query the answer knows.
    static bool parse(const QString &text, Query *query);
    // The upload datagram; empty when the query is not for this controller.
    static QByteArray answer(const CDownloadedDevices &held, const Query &query);
    // What the answer holds, for the simulator's own line.
    static int recordCount(const QByteArray &answer);

private:
    static QStringList deviceGroups(const CDownloadedDevices &held, const Query &query, bool displaysOnly);
    static QStringList keyGroups(const CDownloadedDevices &held, const Query &query);
    static QByteArray upload(const QString &code, int fieldsPerGroup, const QStringList &groups);
};
