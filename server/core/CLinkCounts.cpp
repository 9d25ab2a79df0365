/*
 * Holds one place and one list of beats per link, in memory until written and in a database table
 * after that. Opening makes or extends the table and sets the flag that writing depends on; noting
 * replaces what waits for a link; writing stores what waits but does not empty it. The caller
 * therefore empties it after its commit, and can write the same entries again after a rollback.
 * Reading back looks at the database alone, so it needs no opening first.
 */
#include "CLinkCounts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QtDebug>

namespace {
const char *const kCountsTable = "linkcount";
}

bool CLinkCounts::open(QSqlDatabase &database)
{
    // A table already there counts as open if it has the beats column or can be given it, since
    // the statements in write() name that column.
    if (database.tables().contains(QLatin1String(kCountsTable), Qt::CaseInsensitive)) {
        m_open = addBeatsColumn(database);
        return m_open;
    }
    QSqlQuery query(database);
    m_open = query.exec(QStringLiteral("Create Table linkcount (com Integer Primary Key, place Integer, beats Text)"));
    if (!m_open)
        qWarning() << "System log: the table of the links' counts cannot be made:" << query.lastError().text();
    return m_open;
}

// A table made before heartbeats were kept gets their column.
bool CLinkCounts::addBeatsColumn(QSqlDatabase &database)
{
    // Adding a column that exists is an error in SQL, so the table's record is asked first.
    if (database.record(QLatin1String(kCountsTable)).contains(QStringLiteral("beats")))
        return true;
    QSqlQuery query(database);
    if (query.exec(QStringLiteral("Alter Table linkcount Add Column beats Text")))
        return true;
    qWarning() << "System log: the links' heartbeats cannot be kept:" << query.lastError().text();
    return false;
}

// A table made before heartbeats were kept gives its places alone.
QHash<int, CLinkCounts::Kept> CLinkCounts::read(const QSqlDatabase &database)
{
    QHash<int, Kept> kept;
    if (!database.tables().contains(QLatin1String(kCountsTable), Qt::CaseInsensitive))
        return kept;
    // The table may be read before open() has extended it, so the query names the beats column if
    // it is there.
    const bool withBeats = database.record(QLatin1String(kCountsTable)).contains(QStringLiteral("beats"));
    QSqlQuery query(database);
    if (!query.exec(withBeats ? QStringLiteral("Select com, place, beats From linkcount")
                              : QStringLiteral("Select com, place From linkcount"))) {
        qWarning() << "System log: the links' counts cannot be read back:" << query.lastError().text();
        return kept;
    }
    while (query.next())
        kept.insert(query.value(0).toInt(),
                    {query.value(1).toLongLong(), withBeats ? beatsOf(query.value(2).toString()) : Beats()});
    return kept;
}

// [[place, "what it carried"], ...]
QString CLinkCounts::textOf(const Beats &beats)
{
    // Places 41 and 42 carrying "a" and "b" become [[41,"a"],[42,"b"]]; an empty list becomes [].
    // JSON numbers are doubles here, exact for places up to 2^53.
    QJsonArray array;
    for (const auto &beat : beats)
        array.append(QJsonArray{double(beat.first), beat.second});
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// What the column holds is the server's own writing; anything else in it
// is no heartbeat.
CLinkCounts::Beats CLinkCounts::beatsOf(const QString &text)
{
    Beats beats;
    // A null column, as old rows have after the upgrade, or text that is not a JSON array gives an
    // empty array and so no beats.
    const QJsonArray array = QJsonDocument::fromJson(text.toUtf8()).array();
    for (const QJsonValue &value : array) {
        const QJsonArray beat = value.toArray();
        // Each entry is judged alone: [0,"x"] or ["5","x"] is dropped while its neighbours stay.
        if (beat.size() == 2 && beat.at(0).isDouble() && beat.at(1).isString() && beat.at(0).toDouble() > 0)
            beats.append({qint64(beat.at(0).toDouble()), beat.at(1).toString()});
    }
    return beats;
}


void CLinkCounts::note(int com, qint64 place, const Beats &beats)
{
    // A later note for the same link overwrites the earlier one, so a commit writes just the
    // newest place.
    m_pending.insert(com, {place, beats});
}

bool CLinkCounts::write(QSqlDatabase &database)
{
    // True here means nothing went wrong: without a usable table the caller's transaction still
    // goes on.
    if (m_pending.isEmpty() || !m_open)
        return true;
    QSqlQuery update(database);
    QSqlQuery insert(database);
    if (!update.prepare(QStringLiteral("Update linkcount Set place = ?, beats = ? Where com = ?"))
        || !insert.prepare(QStringLiteral("Insert Into linkcount (com, place, beats) Values (?, ?, ?)"))) {
        qWarning() << "System log: the links' counts cannot be written:" << update.lastError().text();
        return false;
    }
    for (auto kept = m_pending.cbegin(); kept != m_pending.cend(); ++kept) {
        const QString beats = textOf(kept->beats);
        // Values bind in the order of the question marks: the link comes last in the update but
        // first in the insert.
        update.addBindValue(kept->place);
        update.addBindValue(beats);
        update.addBindValue(kept.key());
        // A failure may leave earlier links of this loop already written, so the caller has to
        // roll back on false.
        if (!update.exec())
            return false;
        // SQLite counts a matched row even if its values stay the same, so zero means the link has
        // no row yet.
        if (update.numRowsAffected() > 0)
            continue;
        insert.addBindValue(kept.key());
        insert.addBindValue(kept->place);
        insert.addBindValue(beats);
        if (!insert.exec())
            return false;
    }
    return true;
}
