#include "CRowDetail.h"

#include "CEvent.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {
// Printable ASCII but the quote and the backslash: written as it is.
bool isPlain(const QString &value)
{
    for (const QChar c : value) {
        const ushort u = c.unicode();
        if (u < 0x20 || u >= 0x7f || u == '"' || u == '\\')
            return false;
    }
    return true;
}
} // namespace

void CRowDetail::appendKey(QString &text, const char *key)
{
    if (text.size() > 1)
        text += QLatin1Char(',');
    text += QLatin1Char('"');
    text += QLatin1String(key);
    text += QLatin1String("\":");
}

void CRowDetail::appendNumber(QString &text, const char *key, qint64 number)
{
    appendKey(text, key);
    text += QString::number(number);
}

void CRowDetail::appendText(QString &text, const char *key, const QString &value)
{
    appendKey(text, key);
    appendString(text, value);
}

void CRowDetail::appendTrue(QString &text, const char *key)
{
    appendKey(text, key);
    text += QLatin1String("true");
}

// Anything but plain text (escapes, other scripts, a broken surrogate) is
// left to the JSON writer itself, so both forms never differ.
void CRowDetail::appendString(QString &text, const QString &value)
{
    if (isPlain(value)) {
        text += QLatin1Char('"');
        text += value;
        text += QLatin1Char('"');
        return;
    }
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    text += QString::fromUtf8(array.mid(1, array.size() - 2));
}

// The keys in their sorted order; the optional ones only when they hold
// something, as the object was always made.
QString CRowDetail::textOf(const CEvent &event, bool uncatalogued)
{
    QString text;
    text.reserve(192);
    text += QLatin1Char('{');
    appendNumber(text, "address", event.address);
    if (event.place > 0)
        appendText(text, "at", QString::number(event.place));
    appendNumber(text, "aux", event.auxValue);
    appendText(text, "code2", event.code2);
    appendNumber(text, "com", event.com);
    if (event.copy)
        appendTrue(text, "copy");
    appendNumber(text, "deviceType", event.deviceType);
    if (!event.ends.isEmpty()) {
        appendKey(text, "ends");
        text += QLatin1Char('[');
        for (int i = 0; i < event.ends.size(); ++i) {
            if (i > 0)
                text += QLatin1Char(',');
            appendString(text, event.ends.at(i));
        }
        text += QLatin1Char(']');
    }
    if (event.held)
        appendTrue(text, "held");
    if (event.late)
        appendTrue(text, "late");
    appendNumber(text, "loop", event.loop);
    appendText(text, "note", event.note);
    appendNumber(text, "panelType", event.panelType);
    appendNumber(text, "property", event.eventProperty);
    if (event.sequence >= 0)
        appendNumber(text, "seq", event.sequence);
    appendText(text, "source", event.source);
    if (event.startNumber != 0)
        appendNumber(text, "start", event.startNumber);
    if (event.timeReplaced)
        appendTrue(text, "timeReplaced");
    if (uncatalogued)
        appendTrue(text, "uncatalogued");
    appendNumber(text, "value", event.value);
    text += QLatin1Char('}');
    return text;
}
