#pragma once

#include "CXmlLimits.h"

#include <QCoreApplication>
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QVector>

class QIODevice;
class QXmlStreamAttributes;
class QXmlStreamReader;
class QXmlStreamWriter;

// Brings the device elements of the layout file config.xml into line with
// the device rows of the project database: devicenumber, mark, deviceTypeid,
// devicetypename and imageid of every device element under a zone of the
// file's project that matches a row by controller, loop and one-code.  It
// never adds or removes an element, and the rest of the file goes through
// token by token as it was read (texts, comments, attribute order).
//
// The file is streamed, never held whole: a layout at the file's limits
// would cost hundreds of megabytes as a document tree, twice over on its
// way back to the disk.  The new text is written beside the file, read
// again within the limits every reader of a layout applies, and only then
// put in the file's place; otherwise the old file stays.
class CLayoutDeviceSync
{
    Q_DECLARE_TR_FUNCTIONS(CLayoutDeviceSync)

public:
    // width: the digits of the zone-local number and of the type in the
    // device number (2 for the Orvx series, 3 for the KorSeries).
    CLayoutDeviceSync(const QSqlDatabase &database, int width, const CXmlLimits &limits = CXmlLimits::layout());

    // False, with the reason logged (and shown to the operator when the
    // file could not be replaced), when the rows cannot be read, the file
    // does not read within its limits or cannot be written.
    bool rewrite(const QString &path);

private:
    struct DeviceRow
    {
        QString zoneNo;
        QString zoneLocalNo;
        QString deviceType;
        QString description;
    };

    bool readRows();
    bool stream(QIODevice *source, QIODevice *target, QString *problem);
    bool copyToken(QXmlStreamReader &reader, QXmlStreamWriter &writer, QString *problem);
    void writeStart(const QXmlStreamReader &reader, QXmlStreamWriter &writer);
    QXmlStreamAttributes rewritten(const QXmlStreamAttributes &attributes, const DeviceRow &row) const;
    static bool loadsWithinLimits(QIODevice *text, const CXmlLimits &limits, QString *problem);
    static bool replaceFile(QIODevice *text, const QString &path, QString *problem);

    QSqlDatabase m_database;
    int m_nWidth;
    CXmlLimits m_limits;
    QHash<QString, DeviceRow> m_rows;
    // Where the reading is: element depth, the file's project element (the
    // root's first child named "project") and the zones open inside it.
    int m_nDepth = 0;
    int m_nProjectDepth = 0;
    bool m_bProjectDone = false;
    QVector<int> m_zoneDepths;
};
