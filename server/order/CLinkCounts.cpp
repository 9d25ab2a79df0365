/*
 * Keeps one row per link in an SQL table, the lists among its values packed as JSON text. States
 * noted for a link gather in m_pending, where a newer one replaces the older; write() puts them
 * into the caller's transaction, and they stay pending until the caller reports the commit with
 * settled(). write() does nothing unless open() succeeded, while read() is static and copes with
 * an absent table or column by itself. Each writer of text has a reader that checks what it
 * parses, so the two must change together.
 */
#include "CLinkCounts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QtDebug>

namespace {
// Used for the lookups only: the SQL statements spell the name out, so a new name has to go there
// too.
const char *const kCountsTable = "linkcount";

// JSON knows only doubles, hence the test on isDouble. Callers pass 1 where a place must exist and
// 0 where 0 stands for none.
bool isPlace(const QJsonValue &value, double least)
{
    return value.isDouble() && value.toDouble() >= least;
}

// Six fields, seven once the place of what ends the state was kept, eight
// once the controllers that reported after the doubt were.
bool isDoubtOfOurWriting(const QJsonArray &doubt)
{
    // With six fields the first test passes on size alone; with seven, field 6 must be a number
    // from 0 up; with eight, field 7 must be an array as well. Nine or more fail the second test.
    return (doubt.size() == 6 || (doubt.size() >= 7 && isPlace(doubt.at(6), 0)))
           && (doubt.size() <= 7 || (doubt.size() == 8 && doubt.at(7).isArray())) && isPlace(doubt.at(0), 1)
           && doubt.at(1).isString() && doubt.at(2).isString() && isPlace(doubt.at(3), 0) && doubt.at(4).isBool()
           && isPlace(doubt.at(5), 0);
}
QJsonArray reportersText(const QList<quint8> &reporters)
{
    QJsonArray array;
    for (const quint8 controller : reporters)
        array.append(int(controller));
    return array;
}

QList<quint8> reportersOf(const QJsonArray &array)
{
    QList<quint8> reporters;
    for (const QJsonValue &value : array) {
        // The range is checked before the cast, as quint8 would wrap 256 to 0 and name another
        // controller.
        if (isPlace(value, 0) && value.toDouble() <= 255)
            reporters.append(quint8(value.toInt()));
    }
    return reporters;
}
} // namespace

bool CLinkCounts::open(QSqlDatabase &database)
{
    if (database.tables().contains(QLatin1String(kCountsTable), Qt::CaseInsensitive)) {
        // Stops at the first column that cannot be added. m_open then stays false and write()
        // leaves the table alone, since its statements name all six columns.
        m_open = addColumn(database, QStringLiteral("beats")) && addColumn(database, QStringLiteral("doubts"))
                 && addColumn(database, QStringLiteral("held")) && addColumn(database, QStringLiteral("oldcount"));
        return m_open;
    }
    QSqlQuery query(database);
    m_open = query.exec(
        QStringLiteral("Create Table linkcount (com Integer Primary Key, place Integer, beats Text, doubts Text, "
                       "held Text, oldcount Text)"));
    if (!m_open)
        qWarning() << "System log: the table of the links' counts cannot be made:" << query.lastError().text();
    return m_open;
}

// A table made before heartbeats (or doubts, or history) were kept gets
// their column; the column's name is one of those above, never outside input.
bool CLinkCounts::addColumn(QSqlDatabase &database, const QString &column)
{
    if (database.record(QLatin1String(kCountsTable)).contains(column))
        return true;
    QSqlQuery query(database);
    // A column name cannot be bound as a value, so it is put into the text. Rows already there
    // hold Null in the new column, which the readers take as an empty text.
    if (query.exec(QStringLiteral("Alter Table linkcount Add Column %1 Text").arg(column)))
        return true;
    qWarning() << "System log: the links' counts cannot keep" << column << query.lastError().text();
    return false;
}

// A table made before heartbeats or doubts were kept gives what it has.
QHash<int, CLinkCounts::Kept> CLinkCounts::read(const QSqlDatabase &database)
{
    QHash<int, Kept> kept;
    if (!database.tables().contains(QLatin1String(kCountsTable), Qt::CaseInsensitive))
        return kept;
    const QSqlRecord columns = database.record(QLatin1String(kCountsTable));
    QStringList selected{QStringLiteral("com"), QStringLiteral("place")};
    // A missing column is replaced by a literal Null, so the value indexes below stay fixed. A
    // table with only com, place and beats is read with "Select com, place, beats, Null, Null,
    // Null From linkcount".
    for (const QString &column : {QStringLiteral("beats"), QStringLiteral("doubts"), QStringLiteral("held"),
                                  QStringLiteral("oldcount")})
        selected << (columns.contains(column) ? column : QStringLiteral("Null"));
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("Select %1 From linkcount").arg(selected.join(QStringLiteral(", "))))) {
        qWarning() << "System log: the links' counts cannot be read back:" << query.lastError().text();
        return kept;
    }
    while (query.next()) {
        Kept link;
        link.place = query.value(1).toLongLong();
        link.beats = beatsOf(query.value(2).toString());
        link.doubts = doubtsOf(query.value(3).toString());
        // An empty list is written as "[]" and reads back as known; Null or damaged text is no
        // whole array and reads back as not known. That keeps "nothing held" apart from "never
        // recorded".
        link.held = beatsOf(query.value(4).toString(), &link.heldKnown);
        // One bad entry makes the whole list unknown, so the good ones are dropped too. For beats
        // above, the good entries are kept.
        if (!link.heldKnown)
            link.held.clear();
        readEarlier(query.value(5).toString(), &link);
        kept.insert(query.value(0).toInt(), link);
    }
    return kept;
}

// [[place, "what it carried"], ...]
QString CLinkCounts::textOf(const Beats &beats)
{
    // Places go out as doubles, which hold integers exactly up to 2^53.
    QJsonArray array;
    for (const auto &beat : beats)
        array.append(QJsonArray{double(beat.first), beat.second});
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// What the column holds is the server's own writing; anything else in it
// is no heartbeat.
CLinkCounts::Beats CLinkCounts::beatsOf(const QString &text, bool *wellFormed)
{
    Beats beats;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    // Text that does not parse gives a document that is no array: the loop then sees no entries,
    // and whole is already false.
    bool whole = document.isArray();
    for (const QJsonValue &value : document.array()) {
        const QJsonArray beat = value.toArray();
        // A place must be above 0. From [[0,"a"],[5,"b"]] only place 5 is returned, and whole
        // becomes false.
        if (beat.size() == 2 && beat.at(0).isDouble() && beat.at(1).isString() && beat.at(0).toDouble() > 0)
            beats.append({qint64(beat.at(0).toDouble()), beat.at(1).toString()});
        else
            whole = false;
    }
    if (wellFormed)
        *wellFormed = whole;
    return beats;
}

// [[place, "what it carried", "state", old place, settled, state's place, ended at, [later reporters]], ...];
// a table of an earlier version gives no "ended at" or no reporters.
QString CLinkCounts::textOf(const Doubts &doubts)
{
    QJsonArray array;
    for (const COrderDoubt &doubt : doubts)
        array.append(QJsonArray{double(doubt.place), doubt.fingerprint, doubt.identity, double(doubt.oldPlace),
                                doubt.settled, double(doubt.statePlace), double(doubt.endedAt),
                                reportersText(doubt.laterReporters)});
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

CLinkCounts::Doubts CLinkCounts::doubtsOf(const QString &text)
{
    Doubts doubts;
    const QJsonArray array = QJsonDocument::fromJson(text.toUtf8()).array();
    for (const QJsonValue &value : array) {
        const QJsonArray doubt = value.toArray();
        // A bad entry costs only itself; the other doubts of the link are still read.
        if (!isDoubtOfOurWriting(doubt))
            continue;
        // The order follows the fields of COrderDoubt, so a field added or moved there must be
        // matched here and in textOf. For a six-field entry at(6) and at(7) lie outside the array
        // and yield undefined values, which become 0 and an empty list.
        doubts.append({qint64(doubt.at(0).toDouble()), doubt.at(1).toString(), doubt.at(2).toString(),
                       qint64(doubt.at(3).toDouble()), doubt.at(4).toBool(), qint64(doubt.at(5).toDouble()),
                       qint64(doubt.at(6).toDouble(0)), reportersOf(doubt.at(7).toArray())});
    }
    return doubts;
}

QString CLinkCounts::earlierTextOf(const Kept &kept)
{
    QJsonObject earlier;
    earlier.insert(QStringLiteral("from"), double(kept.countFrom));
    // The text is parsed again so that the places are nested as an array, not as a quoted string.
    earlier.insert(QStringLiteral("places"), QJsonDocument::fromJson(textOf(kept.before).toUtf8()).array());
    QJsonArray numbered;
    // Runs parallel to "places", one entry for each. A place that was not counted is written as
    // null, so with places 7 and 8, of which only 8 was counted with 30 messages after it, the
    // list is [null,30].
    for (const qint64 after : kept.numberedAfter)
        numbered.append(after == Kept::NotCounted ? QJsonValue() : QJsonValue(double(after)));
    earlier.insert(QStringLiteral("numbered"), numbered);
    earlier.insert(QStringLiteral("sure"), double(kept.surePlace));
    QJsonArray acknowledged;
    for (const int sequence : kept.acknowledgedElsewhere)
        acknowledged.append(sequence);
    earlier.insert(QStringLiteral("acked"), acknowledged);
    QJsonArray spans;
    for (const Kept::Span &span : kept.spans)
        spans.append(QJsonArray{double(span.from), double(span.to), double(span.numberedAfter)});
    earlier.insert(QStringLiteral("spans"), spans);
    return QString::fromUtf8(QJsonDocument(earlier).toJson(QJsonDocument::Compact));
}

// Anything but the server's own writing gives no earlier places.
void CLinkCounts::readEarlier(const QString &text, Kept *kept)
{
    const QJsonObject earlier = QJsonDocument::fromJson(text.toUtf8()).object();
    // Read ahead of the checks below, so the acknowledged sequences survive even when the earlier
    // places are refused. The default of -1 makes a number that is no integer fail the range test.
    for (const QJsonValue &sequence : earlier.value(QStringLiteral("acked")).toArray()) {
        if (sequence.isDouble() && sequence.toInt(-1) >= 0 && sequence.toInt(-1) <= 0xFF)
            kept->acknowledgedElsewhere.append(sequence.toInt());
    }
    const QJsonValue from = earlier.value(QStringLiteral("from"));
    bool wellFormed = false;
    const Beats before = beatsOf(
        QString::fromUtf8(QJsonDocument(earlier.value(QStringLiteral("places")).toArray()).toJson()), &wellFormed);
    // Returns before any field of the count is set, so the count's start and its places are taken
    // together or not at all.
    if (!from.isDouble() || from.toDouble() < 0 || !wellFormed)
        return;
    kept->countFrom = qint64(from.toDouble());
    kept->before = before;
    // A missing value gives 0, which COrderEarlierCounts::restore() replaces with the count's
    // newest place.
    kept->surePlace = qint64(earlier.value(QStringLiteral("sure")).toDouble(0));
    // [[first sure place, newest, numbered after], ...]; an earlier
    // version wrote none.
    for (const QJsonValue &value : earlier.value(QStringLiteral("spans")).toArray()) {
        const QJsonArray span = value.toArray();
        if (span.size() == 3 && span.at(0).isDouble() && span.at(1).isDouble() && span.at(2).isDouble()
            && span.at(0).toDouble() <= span.at(1).toDouble())
            kept->spans.append({qint64(span.at(0).toDouble()), qint64(span.at(1).toDouble()),
                                qint64(span.at(2).toDouble())});
    }
    // Of an earlier version, or not of our writing: nothing counted.
    const QJsonArray numbered = earlier.value(QStringLiteral("numbered")).toArray();
    // numberedAfter stays empty here. With a size other than that of before,
    // COrderEarlierCounts::restore() takes each place as not counted, rather than pairing numbers
    // with the wrong places.
    if (numbered.size() != before.size())
        return;
    for (const QJsonValue &after : numbered)
        kept->numberedAfter.append(after.isDouble() ? qint64(after.toDouble()) : Kept::NotCounted);
}

bool CLinkCounts::write(QSqlDatabase &database)
{
    // Without a usable table this still reports success, so that the caller's transaction with the
    // log's rows is not failed by it.
    if (m_pending.isEmpty() || !m_open)
        return true;
    QSqlQuery update(database);
    QSqlQuery insert(database);
    // Prepared once and run again for each link. Values are bound by position, so the calls below
    // must follow the order of the placeholders: com comes last in the update and first in the
    // insert.
    if (!update.prepare(QStringLiteral("Update linkcount Set place = ?, beats = ?, doubts = ?, held = ?, oldcount = ? Where com = ?"))
        || !insert.prepare(
            QStringLiteral("Insert Into linkcount (com, place, beats, doubts, held, oldcount) Values (?, ?, ?, ?, ?, ?)"))) {
        qWarning() << "System log: the links' counts cannot be written:" << update.lastError().text();
        return false;
    }
    for (auto kept = m_pending.cbegin(); kept != m_pending.cend(); ++kept) {
        const QString beats = textOf(kept->beats);
        const QString doubts = textOf(kept->doubts);
        const QString held = textOf(kept->held);
        const QString earlier = earlierTextOf(*kept);
        update.addBindValue(kept->place);
        update.addBindValue(beats);
        update.addBindValue(doubts);
        update.addBindValue(held);
        update.addBindValue(earlier);
        update.addBindValue(kept.key());
        // On a failure, rows of links handled earlier in the loop are already changed within the
        // transaction; undoing them is up to the caller. m_pending is untouched, so a later call
        // writes them all again.
        if (!update.exec())
            return false;
        // No row affected is taken to mean that the link has none yet, and it is inserted below.
        if (update.numRowsAffected() > 0)
            continue;
        insert.addBindValue(kept.key());
        insert.addBindValue(kept->place);
        insert.addBindValue(beats);
        insert.addBindValue(doubts);
        insert.addBindValue(held);
        insert.addBindValue(earlier);
        if (!insert.exec())
            return false;
    }
    return true;
}
