/*
 * Turns the part of an event that a log line leaves out into one compact JSON object, and parses
 * such an object back without building a JSON document. Writing goes key by key into one growing
 * string; reading walks a view of the text with a single position that only moves forward. The
 * reader takes a narrow grammar without blanks or escapes, and the first mismatch ends it with
 * false. CSysLog::eventOf then parses the same text with QJsonDocument.
 */
#include "CRowDetail.h"

#include "CEvent.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <limits>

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

// The length alone decides the comma: after the opening brace the text has 1 character and the
// first key gets none, while after {"address":5 it has 12 and the next key does. So the text must
// hold just the brace before the first key. Keys are not escaped and have to be plain.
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
    // The value goes in as the one element of an array, and the two brackets are cut off again: a
    // tab gives ["\t"], 6 bytes, of which the middle 4 stay.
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
    // Written as a text, which the reader turns back with toLongLong: a JSON number held as a
    // double is exact only up to 2^53.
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
    // 0 is a real sequence and is written; only a negative one is left out, and it reads back as
    // -1.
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

// A flat object of numbers, plain texts, true and arrays of plain texts.
class CRowDetail::Reader
{
public:
    explicit Reader(QStringView text)
        : m_text(text)
    {
    }

    // An empty object is accepted and sets no field. After a comma another key must follow, so
    // {"com":1,} fails in readText at the brace. On false, fields read before the mismatch are
    // already set.
    bool readInto(CEvent *event)
    {
        if (!take(QLatin1Char('{')))
            return false;
        if (take(QLatin1Char('}')))
            return atEnd();
        do {
            QStringView key;
            if (!readText(&key) || !take(QLatin1Char(':')) || !readValue(key, event))
                return false;
        } while (take(QLatin1Char(',')));
        return take(QLatin1Char('}')) && atEnd();
    }

private:
    bool atEnd() const { return m_at == m_text.size(); }
    // Moves on only at a match, so after a failed try the caller can test for something else at
    // the same place.
    bool take(QLatin1Char c)
    {
        if (m_at >= m_text.size() || m_text.at(m_at) != c)
            return false;
        ++m_at;
        return true;
    }

    // A text without escapes.
    bool readText(QStringView *text)
    {
        if (!take(QLatin1Char('"')))
            return false;
        const qsizetype begin = m_at;
        for (; m_at < m_text.size(); ++m_at) {
            const QChar c = m_text.at(m_at);
            if (c == QLatin1Char('\\') || c.unicode() < 0x20)
                return false;
            if (c == QLatin1Char('"')) {
                *text = m_text.mid(begin, m_at - begin);
                ++m_at;
                return true;
            }
        }
        return false;
    }

    bool readNumber(qint32 *number)
    {
        const qsizetype begin = m_at;
        if (m_at < m_text.size() && m_text.at(m_at) == QLatin1Char('-'))
            ++m_at;
        while (m_at < m_text.size() && m_text.at(m_at).isDigit() && m_text.at(m_at).unicode() < 0x80)
            ++m_at;
        bool ok = false;
        const qint64 read = m_text.mid(begin, m_at - begin).toLongLong(&ok);
        // The longest qint32, -2147483648, has 11 characters; 2147483648 passes that length but
        // fails the range. ok is false for a lone minus, for no digits at all and for a value
        // beyond qint64.
        if (!ok || m_at - begin > 11 || read < std::numeric_limits<qint32>::min()
            || read > std::numeric_limits<qint32>::max())
            return false;
        *number = qint32(read);
        return true;
    }

    bool readTrue()
    {
        if (m_text.mid(m_at, 4) != QLatin1String("true"))
            return false;
        m_at += 4;
        return true;
    }

    bool readTexts(QStringList *texts)
    {
        if (!take(QLatin1Char('[')))
            return false;
        if (take(QLatin1Char(']')))
            return true;
        do {
            QStringView text;
            if (!readText(&text))
                return false;
            texts->append(text.toString());
        } while (take(QLatin1Char(',')));
        return take(QLatin1Char(']'));
    }

    // The key settles which form its value must have: a quoted com or a bare source is refused,
    // not converted. A key outside these names is read as a number and refused at the end, so one
    // unfamiliar key leaves the whole detail to the JSON reader.
    bool readValue(QStringView key, CEvent *event)
    {
        const auto isKey = [&key](const char *name) { return key == QLatin1String(name); };
        QStringView text;
        if (isKey("source") || isKey("code2") || isKey("note") || isKey("at")) {
            if (!readText(&text))
                return false;
            if (isKey("source"))
                event->source = text.toString();
            else if (isKey("code2"))
                event->code2 = text.toString();
            else if (isKey("note"))
                event->note = text.toString();
            else
                event->place = text.toLongLong();
            return true;
        }
        if (isKey("timeReplaced") || isKey("late") || isKey("copy") || isKey("held") || isKey("uncatalogued")) {
            if (!readTrue())
                return false;
            // Or-ing keeps a flag that an earlier key has set. An uncatalogued key matches none of
            // the four and is passed over, as the event takes nothing from it.
            event->timeReplaced |= isKey("timeReplaced");
            event->late |= isKey("late");
            event->copy |= isKey("copy");
            event->held |= isKey("held");
            return true;
        }
        if (isKey("ends"))
            return readTexts(&event->ends);
        qint32 number = 0;
        if (!readNumber(&number))
            return false;
        if (isKey("com"))
            event->com = quint8(number);
        else if (isKey("panelType"))
            event->panelType = number;
        else if (isKey("property"))
            event->eventProperty = number;
        else if (isKey("loop"))
            event->loop = number;
        else if (isKey("address"))
            event->address = number;
        else if (isKey("deviceType"))
            event->deviceType = number;
        else if (isKey("aux"))
            event->auxValue = number;
        else if (isKey("value"))
            event->value = number;
        else if (isKey("seq"))
            event->sequence = number;
        else if (isKey("start"))
            event->startNumber = quint16(number);
        else
            return false;
        return true;
    }

    QStringView m_text;
    qsizetype m_at = 0;
};

// Read into a copy: a detail left to the JSON reader leaves no half-read
// fields behind.  A key the detail lacks leaves its field as the JSON
// reader's absent value leaves it: empty, 0, false (the sequence -1).
bool CRowDetail::read(QStringView text, CEvent *event)
{
    CEvent read;
    // The detail holds none of these seven fields, so they are carried over from the given event;
    // without this the assignment at the end would wipe what eventOf took from the row itself. A
    // new event field that the detail does not hold belongs here too.
    read.eventCode = event->eventCode;
    read.panelId = event->panelId;
    read.time = event->time;
    read.code = event->code;
    read.eventGroup = event->eventGroup;
    read.eventName = event->eventName;
    read.beat = event->beat;
    if (!Reader(text).readInto(&read))
        return false;
    *event = read;
    return true;
}
