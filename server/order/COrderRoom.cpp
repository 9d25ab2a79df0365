#include "COrderRoom.h"

#include "COrderWindow.h"

#include <QSet>

#include <algorithm>
#include <utility>

COrderRoom::COrderRoom(Store store)
    : m_store(std::move(store))
{
}

// The count is the link's: every controller behind it numbers from it.  A
// message no link carried is ordered by its controller alone.
COrderKeeper &COrderRoom::keeperOf(quint8 link, quint8 controller)
{
    return m_keepers[link != 0 ? qint64(link) : -1 - qint64(controller)];
}

COrderRoom::Answer COrderRoom::judge(const Question &question)
{
    Answer answer;
    answer.verdict = ask(question, &answer);
    keep(question.link);
    return answer;
}

COrderRoom::Verdict COrderRoom::ask(const Question &question, Answer *answer)
{
    if (question.markedCopy)
        return Verdict::Copy;
    COrderKeeper &keeper = keeperOf(question.link, question.message.controller);
    if (question.part)
        return keeper.judgePart(question.message);
    return keeper.judge(question.message, &answer->ends, &answer->retaken, &answer->place);
}

// Whenever it changed (the count a heartbeat moved, a heartbeat come late, a
// doubt, a message kept as history), and only then: a storm of messages
// that change nothing of it costs the log no write.
void COrderRoom::keep(quint8 link)
{
    if (link == 0)
        return;
    const auto keeper = m_keepers.constFind(link);
    if (keeper == m_keepers.cend() || keeper->newest() <= 0)
        return;
    const COrderKept kept = keeper->kept();
    const auto written = m_written.constFind(link);
    if (written != m_written.cend() && *written == kept)
        return;
    m_written.insert(link, kept);
    if (m_store.write)
        m_store.write(link, kept);
}

// What was kept is read once, for the rows to read further back and for
// the keepers.
void COrderRoom::restore(const QList<Row> &newest, const ReadBack &readBack)
{
    const QHash<int, COrderKept> kept = m_store.read ? m_store.read() : QHash<int, COrderKept>();
    QList<Placed> placed;
    placed.reserve(newest.size());
    for (const Row &row : newest)
        placed.append({row.link, row.place});
    QList<Row> rows = readBack ? readBack(lapsBehind(placed, kept)) : QList<Row>();
    rows += newest;
    restoreRows(rows);
    restoreKept(rows, kept);
}

// The log holds what was taken, in the order it was: every link's order
// goes on from its newest messages, whatever resets came between (a
// controller sends again only what lies within its window).  What was kept
// as history is held again as it was, for a restart of the count proven
// later to judge it again in the new count.  Only a link's own messages: a
// message no link carried has no copies.  Rows written before rows kept
// their place are placed by the rows before them only on a link none of
// whose rows gives its place.
void COrderRoom::restoreRows(const QList<Row> &rows)
{
    QSet<quint8> placedLinks;
    for (const Row &row : rows) {
        if (row.place > 0)
            placedLinks.insert(row.link);
    }
    for (const Row &row : rows) {
        if (row.link != 0 && (row.place > 0 || !placedLinks.contains(row.link)))
            keeperOf(row.link, row.message.controller).restore(row.message, row.place, row.verdict, row.ends);
    }
}

// What is kept beside a link's count is of the rows' places: a link whose
// rows give none has nothing kept that fits them.
void COrderRoom::restoreKept(const QList<Row> &rows, const QHash<int, COrderKept> &kept)
{
    QSet<quint8> placedLinks;
    QSet<quint8> linksWithRows;
    for (const Row &row : rows) {
        linksWithRows.insert(row.link);
        if (row.place > 0)
            placedLinks.insert(row.link);
    }
    for (auto count = kept.cbegin(); count != kept.cend(); ++count) {
        const int link = count.key();
        if (link <= 0 || link >= 256)
            continue;
        if (!placedLinks.contains(quint8(link)) && linksWithRows.contains(quint8(link)))
            continue;
        COrderKeeper &keeper = m_keepers[link];
        keeper.restoreKept(*count);
        m_written.insert(quint8(link), keeper.kept());
    }
}

// A row of the link that far behind, or one that gives no place (rows
// before it are placed by it), is among the newest: they hold the lap.
QHash<int, qint64> COrderRoom::lapsBehind(const QList<Placed> &newest, const QHash<int, COrderKept> &kept)
{
    QHash<int, qint64> behind;
    for (auto count = kept.cbegin(); count != kept.cend(); ++count) {
        if (count->place <= 0)
            continue;
        const qint64 back = count->place - COrderWindow::kLap - COrderWindow::kWindow;
        const bool held = std::any_of(newest.cbegin(), newest.cend(), [&](const Placed &row) {
            return row.first == count.key() && row.second <= back;
        });
        if (!held)
            behind.insert(count.key(), back);
    }
    return behind;
}
