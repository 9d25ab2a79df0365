#pragma once

#include <QString>

class CEvent;

// The detail a system-log row keeps after its readable line: what the line
// leaves out of the event, as a compact JSON object whose keys stand in
// their sorted order, byte for byte what a QJsonDocument of the same
// object writes (rows written before and after read back alike).  Written
// directly, as every event of a storm has one.
class CRowDetail
{
public:
    // uncatalogued: written while no catalogue could be read.
    static QString textOf(const CEvent &event, bool uncatalogued);
    // Reads a detail as this writer (or the JSON document before it) wrote
    // it, into the event's fields it names; false for anything else (an
    // escape in a text, another shape), which the JSON reader is left to,
    // and the event is then as it was given.
    static bool read(QStringView text, CEvent *event);

private:
    class Reader;

    static void appendKey(QString &text, const char *key);
    static void appendNumber(QString &text, const char *key, qint64 number);
    static void appendText(QString &text, const char *key, const QString &value);
    static void appendTrue(QString &text, const char *key);
    // A JSON string as QJsonDocument escapes it.
    static void appendString(QString &text, const QString &value);
};
