#include "COrderExcuse.h"

#include "CClientPicture.h"
#include "OrderCodes.h"

#include <QMap>
#include <QPair>
#include <QSet>

#include <algorithm>

namespace {
constexpr int Bytes = 256;
// After a start the server keeps the old count's places and bytes until the
// new count has gone a full lap, so that is as long as the network may hold
// a datagram back: the link's numbering since it, over both counts, stays
// under a lap.  What the test network happens to do is shorter, but the
// server cannot know it.
constexpr int HeldBackUnderALap = Bytes;
// How many arrivals the other history's restart may lie from the true one:
// the window keeps any count's doubt far shorter.
constexpr int Span = 4 * COrderLink::Window;

// What one count of a history has reached the server so far.
struct CountSeen
{
    // first: the count's first place as the history has it.  A count that
    // began without a report may have begun before the first of its places
    // that arrived (a negative place).
    explicit CountSeen(int first = 0)
        : prefix(first)
        , first(first)
    {
    }

    // Every place from first below it reached the server.
    int prefix = 0;
    int first = 0;
    int newest = -1;
    QHash<int, QByteArray> bytesAt;

    void add(int position, const QByteArray &bytes)
    {
        bytesAt.insert(position, bytes);
        newest = qMax(newest, position);
        while (bytesAt.contains(prefix))
            ++prefix;
    }
    // A datagram of this count the network held back past the next count's
    // start, arriving before the link numbered a lap past it.
    bool heldWithin(int position, int nextCountNewest) const
    {
        return qMax(newest, position) - position + nextCountNewest + 1 < HeldBackUnderALap;
    }
    // The controller numbered nothing a window or more ahead of the oldest
    // place the server had not received.
    bool withinWindow(int position) const { return position >= first && position < prefix + COrderLink::Window; }
    // The same for a count that began without a report, wherever it began.
    bool mayHoldUnreported(int position) const { return position < prefix + COrderLink::Window; }
    // The one place the byte can be now: within the window ahead of what
    // arrived, or behind it where a copy can still come.
    int placeOf(quint8 byte) const
    {
        const int lowest = prefix + COrderLink::Window - Bytes;
        return lowest + ((byte - lowest) % Bytes + Bytes) % Bytes;
    }
};
} // namespace

COrderExcuse::COrderExcuse(const QString &kind, const QString &state, const QList<COrderLink::Arrival> &arrivals,
                           const QList<int> &silentCounts)
    : m_state(state)
    , m_panel(state.section(QLatin1Char(':'), 1, 1).toInt())
    , m_address(state.section(QLatin1Char(':'), 2, 2).toInt())
    , m_event(state.section(QLatin1Char(':'), 3, 3).toInt())
    , m_arrivals(arrivals)
{
    // A state missing is the server's: where it cannot tell, it shows.
    if (kind != QLatin1String("ended shown"))
        return;
    indexArrivals();
    for (int count : silentCounts) {
        if (count > 0 && tryCount(count))
            return;
    }
    for (int count : silentCounts) {
        if (count > 0 && silentCounts.contains(count + 1) && tryMerged(count))
            return;
    }
    QList<Label> truth;
    for (const COrderLink::Arrival &arrival : m_arrivals)
        truth.append({arrival.count, arrival.position});
    int decided = -1;
    if (stateOn(truth, &decided))
        return;
    for (int at = 0; at < m_arrivals.size(); ++at) {
        if (silentCounts.contains(m_arrivals.at(at).count) && endingHeldFromReportedCount(at, truth))
            return;
    }
    const QList<Ending> endings = endingsCopied(truth);
    auto ending = endings.cbegin();
    for (int at = 0; at < m_arrivals.size(); ++at) {
        if (copyShownUnfilled(at, truth))
            return;
        if (ending != endings.cend() && ending->at == at && endingReadAsCopy(*ending++, truth, truth))
            return;
    }
    endingReadAsCopyInOtherHistory(endings, silentCounts, truth);
}

// The newest count that reached the server by arrival at, at its place.
int COrderExcuse::countInForce(int at) const
{
    int count = -1;
    for (int each = 0; each <= at; ++each)
        count = qMax(count, m_arrivals.at(each).count);
    return count;
}

// Whether a report of the count's start reached the server before arrival
// at: only then does the server know the count began.
bool COrderExcuse::reportedBefore(int count, int at) const
{
    for (int each = 0; each < at; ++each) {
        if (m_arrivals.at(each).count == count && m_arrivals.at(each).code == OrderCodes::StartReport)
            return true;
    }
    return false;
}

// Whether the server knew the count began before arrival at: its report
// came, or a message of it at a place the count before filled with other
// bytes.  After either the server keeps the earlier counts' places alike.
bool COrderExcuse::startKnownBefore(int count, int at, const QList<Label> &truth) const
{
    return reportedBefore(count, at) || (count > 0 && provenBefore(at, count - 1, truth));
}

// Whether what reached the server shows the copy at arrival at no message
// of the count at position.  A controller numbers nothing past its report of
// the start until the server acknowledged it: its report at a place before
// position first arriving after the copy (its copies after it say nothing)
// shows the copy numbered before it, if the copy's own controller sent it,
// or, if another did, once a message of that controller (no report, not
// readable as an earlier count's copy) comes at a place before position.
// Controllers whose report was acknowledged before may number past a later
// report before it arrives: their messages prove nothing.
bool COrderExcuse::reportProvesOld(int count, int position, int at) const
{
    const quint8 sender = m_arrivals.at(at).panel;
    QSet<int> arrived;
    QSet<quint8> reportedAfter;
    for (int each = 0; each < m_arrivals.size(); ++each) {
        const COrderLink::Arrival &arrival = m_arrivals.at(each);
        if (arrival.count != count || arrival.position >= position)
            continue;
        if (arrival.code != OrderCodes::StartReport) {
            if (reportedAfter.contains(arrival.panel) && takenByEarlierCount(each, count, Match::SameBytes) < 0
                && takenByEarlierCount(each, count, Match::OtherBytes) >= 0)
                return true;
            continue;
        }
        if (each > at && !arrived.contains(arrival.position)) {
            if (arrival.panel == sender)
                return true;
            reportedAfter.insert(arrival.panel);
        }
        arrived.insert(arrival.position);
    }
    return false;
}

// An arrival taken before the count later began, of an earlier count,
// with at's place and bytes (or, with Match::OtherBytes, at's place and
// other bytes), among the places the server keeps of that count: the lap
// behind the newest one of it that had arrived, of a heartbeat only the
// window (it leaves no row to keep it by).  -1 when there is none.
int COrderExcuse::takenByEarlierCount(int at, int later, Match match) const
{
    int began = 0;
    while (began < at && m_arrivals.at(began).count < later)
        ++began;
    QHash<int, int> newest;
    for (int each = 0; each < began; ++each) {
        const COrderLink::Arrival &arrival = m_arrivals.at(each);
        newest.insert(arrival.count, qMax(newest.value(arrival.count, -1), arrival.position));
    }
    const COrderLink::Arrival &message = m_arrivals.at(at);
    for (int each = 0; each < began; ++each) {
        const COrderLink::Arrival &taken = m_arrivals.at(each);
        const bool matches = match == Match::SameBytes ? taken.bytes == message.bytes
                                                       : taken.place == message.place && taken.bytes != message.bytes;
        const int behind = newest.value(taken.count) - taken.position;
        if (matches && behind < (taken.beat ? COrderLink::Window : Bytes))
            return each;
    }
    return -1;
}

// The copy of an earlier count's fire or fault, arriving once the server
// knew a later count began (see startKnownBefore), read as that count's own message at the place its byte
// gives there: a place the count has not filled, before or since, within
// its window and its first lap, where no report of the count's start that
// came after it shows it older (see reportProvesOld).  It must be what
// turns the state on.
bool COrderExcuse::copyShownUnfilled(int at, const QList<Label> &truth)
{
    const COrderLink::Arrival &copy = m_arrivals.at(at);
    const int count = countInForce(at);
    if (!names(copy) || !shows(copy) || copy.count == count || !startKnownBefore(count, at, truth)
        || takenByEarlierCount(at, count, Match::SameBytes) < 0)
        return false;
    CountSeen before;
    for (int each = 0; each < at; ++each) {
        if (m_arrivals.at(each).count == count)
            before.add(m_arrivals.at(each).position, m_arrivals.at(each).bytes);
    }
    const int position = before.placeOf(copy.place);
    if (!before.withinWindow(position) || position >= Bytes)
        return false;
    for (int each = 0; each < m_arrivals.size(); ++each) {
        if (fills(each, count, position, truth))
            return false;
    }
    if (reportProvesOld(count, position, at))
        return false;
    QList<Label> other = truth;
    other[at] = {count, position};
    int decided = -1;
    if (!stateOn(other, &decided) || decided != at)
        return false;
    return ambiguous(oldCopyShownUnfilled(), at, other.at(at));
}

// Each newest count's own reset or restoration, once the server knew its
// start (see startKnownBefore), with the place and bytes of a message an
// earlier count took while the count is in its first lap, which the network
// can still repeat (see numberedSince), and that message's arrival; in
// arrival order.
QList<COrderExcuse::Ending> COrderExcuse::endingsCopied(const QList<Label> &truth) const
{
    QList<Ending> endings;
    for (int at = 0; at < m_arrivals.size(); ++at) {
        const COrderLink::Arrival &ending = m_arrivals.at(at);
        if (!names(ending) || shows(ending) || ending.count != countInForce(at) || ending.position >= Bytes
            || !startKnownBefore(ending.count, at, truth))
            continue;
        const int taken = takenByEarlierCount(at, ending.count, Match::SameBytes);
        if (taken >= 0 && numberedSince(taken, at) < Bytes)
            endings.append({at, taken});
    }
    return endings;
}

// The fewest messages the link can have numbered after arrival taken's
// when arrival at came, whichever count the ending at at is of: the places
// of taken's count past it and each later count's places up to its newest
// that arrived before, the ending's own place left out.  A copy comes only
// while that is under a lap.
int COrderExcuse::numberedSince(int taken, int at) const
{
    const COrderLink::Arrival &ending = m_arrivals.at(at);
    QMap<int, int> newest;
    for (int each = 0; each < at; ++each) {
        const COrderLink::Arrival &arrival = m_arrivals.at(each);
        if (arrival.count < m_arrivals.at(taken).count
            || (arrival.count == ending.count && arrival.position == ending.position))
            continue;
        newest.insert(arrival.count, qMax(newest.value(arrival.count, -1), arrival.position));
    }
    int numbered = 0;
    for (auto count = newest.cbegin(); count != newest.cend(); ++count)
        numbered += count.key() == m_arrivals.at(taken).count ? count.value() - m_arrivals.at(taken).position
                                                              : count.value() + 1;
    return numbered;
}

// An ending of endingsCopied read as that message's copy in the history
// base (the link's own, or another that keeps the ending where it was).  The
// state, off in truth, must be on in that reading: then this message is
// what ended it.
bool COrderExcuse::endingReadAsCopy(const Ending &ending, const QList<Label> &truth, const QList<Label> &base)
{
    const int at = ending.at;
    const int taken = ending.copyOf;
    if (base.at(at).count != truth.at(at).count || base.at(at).position != truth.at(at).position
        || base.at(taken).count >= truth.at(at).count)
        return false;
    const Label own = truth.at(at);
    const Label copyOf = base.at(taken);
    QList<Label> other = base;
    for (int each = 0; each < m_arrivals.size(); ++each) {
        if (base.at(each).count == own.count && base.at(each).position == own.position)
            other[each] = copyOf;
    }
    int decided = -1;
    if (!stateOn(other, &decided))
        return false;
    return ambiguous(newResetReadAsOldCopy(), at, copyOf);
}

// Both at once: the history where an unreported restart came at another
// arrival (see tryCount), the state still off in it, and in it the newest
// count's own ending read as an earlier count's copy (see endingReadAsCopy).
// The server may take each reading, so it may take them together.
bool COrderExcuse::endingReadAsCopyInOtherHistory(const QList<Ending> &endings, const QList<int> &silentCounts,
                                                  const QList<Label> &truth)
{
    for (int count : silentCounts) {
        if (endings.isEmpty() || count <= 0)
            continue;
        const bool found = forEachOtherHistory(count, [&](const QList<Label> &other, int turn, int restart) {
            for (const Ending &ending : endings) {
                if (endingReadAsCopy(ending, truth, other)) {
                    m_detail += QStringLiteral(", in the history where count %1 began at arrival %2 instead of %3")
                                    .arg(count)
                                    .arg(turn)
                                    .arg(restart);
                    return true;
                }
            }
            return false;
        });
        if (found)
            return true;
    }
    return false;
}

// A reset or restoration of a count that began unreported, arriving before
// anything proved that start, read as the reported count's before it, held
// back by the network: its byte gives it a place of that count the server
// still keeps, within the window, that the count left free (nothing of its
// own there, at most a heartbeat read as an earlier count's copy).  The
// state, off in truth, must be on in that reading, shown by the later
// count.
bool COrderExcuse::endingHeldFromReportedCount(int at, const QList<Label> &truth)
{
    const COrderLink::Arrival &ending = m_arrivals.at(at);
    const int reported = ending.count - 1;
    if (!names(ending) || shows(ending) || reported < 0 || !reportedBefore(reported, at))
        return false;
    CountSeen before, later;
    for (int each = 0; each < at; ++each) {
        const COrderLink::Arrival &arrival = m_arrivals.at(each);
        if (arrival.count == reported)
            before.add(arrival.position, arrival.bytes);
        else if (arrival.count == ending.count)
            later.add(arrival.position, arrival.bytes);
    }
    const int position = before.placeOf(ending.place);
    if (!before.withinWindow(position) || before.newest - position >= COrderLink::Window
        || !before.heldWithin(position, later.newest) || provenBefore(at, reported, truth))
        return false;
    for (int each = 0; each < m_arrivals.size(); ++each) {
        if (fills(each, reported, position, truth))
            return false;
    }
    QList<Label> other = truth;
    for (int each = 0; each < m_arrivals.size(); ++each) {
        if (truth.at(each).count == ending.count && truth.at(each).position == ending.position)
            other[each] = {reported, position};
    }
    int decided = -1;
    if (!keepsWindow(ending.count, other) || !stateOn(other, &decided) || other.at(decided).count != ending.count)
        return false;
    m_reason = newEndsInOldCount();
    m_detail = QStringLiteral("arrival %1 (count %2, place %3, code %4) taken as count %5 place %6, "
                              "held back before the count's proof")
                   .arg(at)
                   .arg(ending.count)
                   .arg(ending.position)
                   .arg(ending.code)
                   .arg(reported)
                   .arg(position);
    return true;
}

// Whether a message of the count after the reported one, before arrival
// at, came at a place the reported count filled with other bytes: what
// tells the server the later count began.
bool COrderExcuse::provenBefore(int at, int reported, const QList<Label> &truth) const
{
    CountSeen seen;
    for (int each = 0; each < at; ++each) {
        const COrderLink::Arrival &arrival = m_arrivals.at(each);
        if (arrival.count == reported) {
            seen.add(arrival.position, arrival.bytes);
            continue;
        }
        if (arrival.count != reported + 1 || earlierCopyOf(each, arrival.count, truth) >= 0)
            continue;
        const int position = seen.placeOf(arrival.place);
        for (int taken = 0; taken < each; ++taken) {
            if (m_arrivals.at(taken).bytes != arrival.bytes && fills(taken, reported, position, truth))
                return true;
        }
    }
    return false;
}

// Whether the count's messages, as labels has them, never came a window or
// more ahead of the oldest of its places the server had not received; the
// count began at its lowest place (0 unless it began unreported earlier).
bool COrderExcuse::keepsWindow(int count, const QList<Label> &labels) const
{
    int first = 0;
    for (int at = 0; at < m_arrivals.size(); ++at) {
        if (labels.at(at).count == count)
            first = qMin(first, labels.at(at).position);
    }
    CountSeen seen(first);
    for (int at = 0; at < m_arrivals.size(); ++at) {
        if (labels.at(at).count != count)
            continue;
        if (!seen.withinWindow(labels.at(at).position))
            return false;
        seen.add(labels.at(at).position, m_arrivals.at(at).bytes);
    }
    return true;
}

// The count's own message at the place, unless it repeats byte for byte one
// an earlier count took there, among the places the server keeps, which the
// network can still deliver: the server takes that for the earlier one's
// copy (a heartbeat carries no time), so it fills nothing it knows of.
bool COrderExcuse::fills(int at, int count, int position, const QList<Label> &truth) const
{
    const COrderLink::Arrival &arrival = m_arrivals.at(at);
    return arrival.count == count && arrival.position == position
           && (takenByEarlierCount(at, count, Match::SameBytes) < 0 || earlierCopyOf(at, count, truth) < 0);
}

bool COrderExcuse::ambiguous(const QString &which, int at, const Label &readAs)
{
    const COrderLink::Arrival &arrival = m_arrivals.at(at);
    m_ambiguity = which;
    m_detail = QStringLiteral("arrival %1 (count %2, place %3, code %4) read as count %5 place %6")
                   .arg(at)
                   .arg(arrival.count)
                   .arg(arrival.position)
                   .arg(arrival.code)
                   .arg(readAs.count)
                   .arg(readAs.position);
    return true;
}

// A reset names all its controller's states; a fire, a fault or its end
// its device's.
bool COrderExcuse::names(const COrderLink::Arrival &arrival) const
{
    if (arrival.beat || arrival.panel != m_panel)
        return false;
    if (arrival.code == OrderCodes::Reset)
        return true;
    if (arrival.address != m_address)
        return false;
    if (m_event == CClientPicture::FireNumber)
        return arrival.code == OrderCodes::Fire;
    return m_event == CClientPicture::FaultNumber
           && (arrival.code == OrderCodes::Fault || arrival.code == OrderCodes::FaultEnd);
}

bool COrderExcuse::shows(const COrderLink::Arrival &arrival) const
{
    return arrival.code == OrderCodes::Fire || arrival.code == OrderCodes::Fault;
}

// The other histories of the count's unreported restart, in turn, until
// visit accepts one: the restart at another arrival, the old count's
// datagrams after it the new count's (or, but for the state's own messages,
// ones the network held back), or the new count's datagrams the network
// repeated after it the old count's they first were.  None when the link's
// own history breaks a rule or leaves the state on, or when no arrival that
// names the state can move.
bool COrderExcuse::forEachOtherHistory(int count, const HistoryVisitor &visit) const
{
    int restart = 0;
    while (restart < m_arrivals.size() && m_arrivals.at(restart).count < count)
        ++restart;
    // Only an arrival that names the state can turn it on by moving: the
    // other restart lies at or before the last such of the old count, or
    // after the first such of the new count.
    int earliest = restart, latest = restart;
    for (int at = qMax(0, restart - Span); at < qMin(int(m_arrivals.size()), restart + Span); ++at) {
        const COrderLink::Arrival &arrival = m_arrivals.at(at);
        if (!names(arrival))
            continue;
        if (arrival.count == count - 1 && at < restart)
            earliest = qMin(earliest, at);
        if (arrival.count == count && at >= restart && latest == restart)
            latest = at + 1;
    }
    int lastOld = -1;
    for (int at = restart - 1; at >= earliest && lastOld < 0; --at) {
        if (m_arrivals.at(at).count == count - 1 && names(m_arrivals.at(at)))
            lastOld = at;
    }
    QList<Label> truth;
    int decided = -1;
    // The link's own history must keep the rules, and end the state.
    if ((lastOld < 0 && latest == restart) || !relabel(count, restart, restart, false, &truth)
        || stateOn(truth, &decided))
        return false;
    for (int distance = 1; distance <= Span; ++distance) {
        for (const int turn : {restart - distance, restart + distance}) {
            if (turn < 0 || turn > m_arrivals.size() || (turn < restart && turn > lastOld)
                || (turn > restart && turn < latest))
                continue;
            QList<Label> other;
            if ((relabel(count, restart, turn, false, &other) && visit(other, turn, restart))
                || (turn < restart && relabel(count, restart, turn, true, &other) && visit(other, turn, restart))
                || (relabel(count, restart, turn, false, &other, true) && visit(other, turn, restart)))
                return true;
        }
    }
    return false;
}

bool COrderExcuse::tryCount(int count)
{
    return forEachOtherHistory(count, [this](const QList<Label> &other, int turn, int restart) {
        int decided = -1;
        if (!stateOn(other, &decided))
            return false;
        // The state is on either because its message moved past what ended
        // it, or because what ended it moved before the message.
        int moved = decided;
        if (m_arrivals.at(decided).count == other.at(decided).count) {
            for (int at = 0; at < m_arrivals.size(); ++at) {
                const COrderLink::Arrival &arrival = m_arrivals.at(at);
                if (names(arrival) && !shows(arrival) && other.at(at).count != arrival.count) {
                    moved = at;
                    break;
                }
            }
        }
        m_reason = moved == decided ? oldShowsInNewCount() : newEndsInOldCount();
        const COrderLink::Arrival &deciding = m_arrivals.at(moved);
        m_detail = QStringLiteral("arrival %1 (count %2, place %3, code %4) taken as count %5 place %6; "
                                  "the count's restart at arrival %7 instead of %8")
                       .arg(moved)
                       .arg(deciding.count)
                       .arg(deciding.position)
                       .arg(deciding.code)
                       .arg(other.at(moved).count)
                       .arg(other.at(moved).position)
                       .arg(turn)
                       .arg(restart);
        return true;
    });
}

// Two restarts nobody reported, one after the other: the history where
// only the first happened until the second count's message on a place the
// first count filled with other bytes proves the second (what the server
// can tell), and the second count's datagrams before it were the first
// count's at the places their bytes give, is tried as a history of one
// restart.
bool COrderExcuse::tryMerged(int count)
{
    int firstMoved = -1;
    const QList<COrderLink::Arrival> merged = mergedInto(count, &firstMoved);
    if (firstMoved < 0)
        return false;
    const COrderExcuse one(QStringLiteral("ended shown"), m_state, merged, {count});
    if (one.reason().isEmpty())
        return false;
    m_reason = newEndsInOldCount();
    m_detail = QStringLiteral("count %1's arrivals from %2 on taken as count %3's until its proof; %4")
                   .arg(count + 1)
                   .arg(firstMoved)
                   .arg(count)
                   .arg(one.detail());
    return true;
}

// The arrivals with the later count's datagrams before its proof (and their
// repeats) labelled the count's; one that repeats an earlier count's bytes
// where the count has other bytes is that one's copy.  A place the count
// filled only with a datagram that repeats an earlier count's bytes is one
// the server took for that one's copy: the later count's datagram there
// proves nothing to it, and takes the place, the count's own there read as
// the copy it seemed.
QList<COrderLink::Arrival> COrderExcuse::mergedInto(int count, int *firstMoved) const
{
    QList<COrderLink::Arrival> merged = m_arrivals;
    QList<Label> truth;
    for (const COrderLink::Arrival &arrival : m_arrivals)
        truth.append({arrival.count, arrival.position});
    CountSeen seen;
    QHash<int, int> movedTo;
    // The count's places the server took for an earlier count's copies,
    // with that copy's label, until a later datagram takes one.
    QHash<int, Label> seemingCopies;
    // The places where a later datagram took a seeming copy's place.
    QSet<int> takenByLater;
    bool proven = false;
    for (int at = 0; at < merged.size(); ++at) {
        COrderLink::Arrival &arrival = merged[at];
        if (arrival.count == count) {
            const int copied = earlierCopyOf(at, count, truth);
            if (copied >= 0 && takenByLater.contains(arrival.position)) {
                arrival.count = m_arrivals.at(copied).count;
                arrival.position = m_arrivals.at(copied).position;
                continue;
            }
            if (copied >= 0 && !seen.bytesAt.contains(arrival.position))
                seemingCopies.insert(arrival.position, {m_arrivals.at(copied).count, m_arrivals.at(copied).position});
            else if (copied < 0)
                seemingCopies.remove(arrival.position);
            seen.add(arrival.position, arrival.bytes);
            continue;
        }
        if (arrival.count != count + 1 || (proven && !movedTo.contains(arrival.position)))
            continue;
        const int position = movedTo.value(arrival.position, seen.placeOf(arrival.place));
        const auto there = seen.bytesAt.constFind(position);
        if (there != seen.bytesAt.cend() && *there != arrival.bytes) {
            const int copied = earlierCopyOf(at, count, truth);
            if (copied >= 0) {
                arrival.count = m_arrivals.at(copied).count;
                arrival.position = m_arrivals.at(copied).position;
                continue;
            }
            if (!seemingCopies.contains(position)) {
                proven = true;
                continue;
            }
            readAsCopies(count, position, seemingCopies.take(position), at, &merged);
            takenByLater.insert(position);
        }
        if (*firstMoved < 0)
            *firstMoved = at;
        movedTo.insert(arrival.position, position);
        arrival.count = count;
        arrival.position = position;
        seen.add(position, arrival.bytes);
    }
    return merged;
}

// The count's datagrams at the place, before arrival until, labelled as the
// earlier count's message they repeat.
void COrderExcuse::readAsCopies(int count, int position, const Label &copyOf, int until,
                                QList<COrderLink::Arrival> *merged) const
{
    for (int at = 0; at < until; ++at) {
        COrderLink::Arrival &arrival = (*merged)[at];
        if (arrival.count == count && arrival.position == position && m_arrivals.at(at).count == count) {
            arrival.count = copyOf.count;
            arrival.position = copyOf.position;
        }
    }
}

// The history where the count began at arrival turn instead of restart:
// the old count's arrivals from turn on are the new count's, or the new
// count's before turn the old count's.  No arrival of a later count may
// come before turn.
bool COrderExcuse::relabel(int count, int restart, int turn, bool heldStay, QList<Label> *labels,
                           bool repeatsAsFirst) const
{
    labels->clear();
    QMap<int, CountSeen> seen;
    // Once a later count began, its start (reported or proven) tells the
    // old counts' places apart: what comes of them then is what it was
    // before, a copy of the message its place had.
    bool laterBegan = false;
    QHash<QPair<int, int>, Label> first;
    // The new count's own datagrams, at their places: a message of the old
    // count whose place there they fill with other bytes stays the old
    // count's.
    // Those that repeat an earlier count's datagram may be its copy, and
    // fill nothing.
    QHash<int, QByteArray> newCountBytes;
    QList<Label> truth;
    for (int at = 0; at < m_arrivals.size(); ++at) {
        const COrderLink::Arrival &arrival = m_arrivals.at(at);
        if (arrival.count == count && earlierCopyOf(at, count, truth) < 0)
            newCountBytes.insert(arrival.position, arrival.bytes);
        truth.append({arrival.count, arrival.position});
    }
    for (int at = 0; at < m_arrivals.size(); ++at) {
        const COrderLink::Arrival &arrival = m_arrivals.at(at);
        Label label{arrival.count, arrival.position};
        if (arrival.count > count && at < turn)
            return false;
        laterBegan = laterBegan || arrival.count > count;
        if (arrival.count == count || arrival.count == count - 1) {
            const QPair<int, int> message{arrival.count, arrival.position};
            bool moved = arrival.count == count ? at < turn : at >= turn && turn < restart;
            if (moved && heldStay && arrival.count == count - 1) {
                const auto own = newCountBytes.constFind(seen[count].placeOf(arrival.place));
                const bool placeFilled = own != newCountBytes.cend() && *own != arrival.bytes;
                if (!(names(arrival) && shows(arrival)) || placeFilled)
                    moved = !seen[count - 1].heldWithin(arrival.position, seen[count].newest);
            }
            // A new count's message taken as the old count's before the
            // turn, repeated after it: the old count's, held back within the
            // lap the network may hold a datagram.  A repeat that shows the
            // state may as well be the new count's own (a clock standing
            // still), as the server takes it.
            bool asFirst = laterBegan;
            if (repeatsAsFirst && arrival.count == count && first.contains(message)
                && !(names(arrival) && shows(arrival))) {
                const Label was = first.value(message);
                asFirst = was.count == count - 1 && seen[count - 1].heldWithin(was.position, seen[count].newest);
            }
            if (asFirst)
                moved = first.contains(message) && first.value(message).count != arrival.count;
            label.count = moved ? (arrival.count == count ? count - 1 : count) : arrival.count;
            CountSeen &its = seen[label.count];
            if (moved)
                label.position = asFirst ? first.value(message).position : its.placeOf(arrival.place);
            if (!first.contains(message))
                first.insert(message, label);
            // The count that began unreported may have begun before the
            // places that arrived: the window is checked from where it
            // began, once every place is known.
            if (label.count == count ? !its.mayHoldUnreported(label.position) : !its.withinWindow(label.position))
                return false;
            const auto there = its.bytesAt.constFind(label.position);
            if (there != its.bytesAt.cend() && *there != arrival.bytes) {
                // The new count's place holds another message in this
                // history: this datagram is an earlier count's copy, or
                // the history breaks the rule of one message a place.
                const int copied = label.count == count ? earlierCopyOf(at, count, *labels) : -1;
                if (copied < 0)
                    return false;
                labels->append(labels->at(copied));
                continue;
            }
            its.add(label.position, arrival.bytes);
        }
        labels->append(label);
    }
    return keepsWindow(count, *labels);
}

// In the order the controllers numbered their messages: counts, then
// places.  A copy names the message it repeats once.
bool COrderExcuse::stateOn(const QList<Label> &labels, int *decidedBy) const
{
    QMap<QPair<int, int>, int> messages;
    for (int at = 0; at < m_arrivals.size(); ++at) {
        if (names(m_arrivals.at(at)))
            messages.insert({labels.at(at).count, labels.at(at).position}, at);
    }
    bool on = false;
    for (const int at : messages) {
        on = shows(m_arrivals.at(at));
        if (on)
            *decidedBy = at;
    }
    return on;
}

// An earlier arrival, of a count before the given one as labels has it,
// with the same bytes (so the same place byte), that the network can still
// deliver again: the link numbered less than a lap since it.  -1 for none.
// The excuse asks for earlier copies once an arrival for every history it
// tries: what does not change between histories is found once.
void COrderExcuse::indexArrivals()
{
    int newest = 0;
    m_newestBefore.reserve(m_arrivals.size());
    for (int at = 0; at < m_arrivals.size(); ++at) {
        m_newestBefore.append(newest);
        newest = qMax(newest, m_arrivals.at(at).index);
        m_sameBytesBefore[m_arrivals.at(at).bytes].append(at);
    }
}

int COrderExcuse::earlierCopyOf(int at, int count, const QList<Label> &labels) const
{
    const COrderLink::Arrival &arrival = m_arrivals.at(at);
    const int newest = m_newestBefore.at(at);
    const QVector<int> sameBytes = m_sameBytesBefore.value(arrival.bytes);
    for (int i = int(std::lower_bound(sameBytes.cbegin(), sameBytes.cend(), at) - sameBytes.cbegin()) - 1; i >= 0;
         --i) {
        const int before = sameBytes.at(i);
        if (labels.at(before).count < count && newest - m_arrivals.at(before).index < Bytes)
            return before;
    }
    return -1;
}
