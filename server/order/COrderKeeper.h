#pragma once

#include "COrderDoubts.h"
#include "COrderEarlierCounts.h"
#include "COrderHeld.h"
#include "COrderKept.h"
#include "COrderRetaken.h"
#include "COrderSettling.h"
#include "COrderShown.h"
#include "COrderStateMarks.h"
#include "COrderWindow.h"
#include "COrderedMessage.h"

#include <QHash>
#include <QMap>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

// The order one link's controller gave its messages.  A controller numbers
// every message it sends on its link (heartbeats, codes the server's
// catalogue lacks, and in a controller network the messages of every
// controller behind the link) with one sequence byte that counts up and
// wraps, keeps several on their way at once and sends each again until it
// hears the acknowledgement: after a lost datagram, or a crash of the
// server, a copy of an older message comes after a newer one.  Such a
// message is history: it must never overturn the state a newer one set.
// But only the count proves a message older, and only within the window of
// messages the controller can still be sending again; its clock proves
// nothing (it is set back by hand, by every time set, or stands still), so
// it is never read here.  Whatever the count cannot place is news: a
// genuine alarm is never dropped on a guess.
// The keeper places each message in the count and judges it; what it keeps
// of the count lives in classes of their own: the marks of each state
// (COrderStateMarks), the places given on doubt (COrderDoubts) and how they
// are settled (COrderSettling), the messages held as history and the ones
// shown (COrderHeld, COrderShown), and the earlier counts' places
// (COrderEarlierCounts).  Its own work is in three files: judging a message
// (COrderKeeper.cpp), a start of the count (COrderKeeperRestarts.cpp) and a
// start of the server (COrderKeeperStart.cpp).
class COrderKeeper
{
public:
    // Messages a controller keeps on their way at once: it numbers no new
    // message (a heartbeat included) while one this far behind waits for its
    // acknowledgement, so a message sent again is never further back than
    // this from the newest, and after any outage of the server the count
    // stands at most this far past the place the server saw last.
    static constexpr int kWindow = COrderWindow::kWindow;

    // The wire's lap and window unless a smaller geometry is given.
    explicit COrderKeeper(const COrderWindow &geometry = COrderWindow());

    enum class Verdict {
        News,
        // A copy of a message already taken: the same place in the count
        // and the same bytes.
        Copy,
        // Sent before the message that set the state it names (or before a
        // reset that ended it): history.  A reset sent before states already
        // taken is history too, but still ends the states older than itself.
        Older,
    };

    // A message kept as history that a proven restart of the count makes
    // one of the new count's (COrderRetaken).
    using Retaken = COrderRetaken;

    // ends: for a reset, the states taken before it that it ends.
    // retaken: when the message proves the controller started its count
    // afresh, what was kept as history since the count last went on, judged
    // again in the new count, in the new count's order; when it settles a
    // doubt, the message that ends the state the doubt was of.
    // place: where the count puts the message (the log keeps it).
    Verdict judge(const COrderedMessage &message, QStringList *ends = nullptr, QList<Retaken> *retaken = nullptr,
                  qint64 *place = nullptr);
    // A part of a message already judged (a clearing fans out into the
    // states it ends): older than the state it names or news, never a copy.
    Verdict judgePart(const COrderedMessage &message);
    // A message the system log shows was taken before a restart of the
    // server, in the log's order, at the place the log gives (0: a row
    // that gives none, written before rows kept their place: it goes where
    // the rows before it put it, and a copy of it is known for one).  Of a
    // link whose messages carry no count, the last message taken is the one
    // its controller may send again first.
    // A row the log marks as history (a copy, or older than what was taken)
    // is kept as history again, as it was before the restart: a restart of
    // the count proven after it still judges it again in the new count.
    // ends: for a reset kept as history, the states its row says it ended.
    void restore(const COrderedMessage &message, qint64 place = 0, Verdict verdict = Verdict::News,
                 const QStringList &ends = {});
    // What the rows cannot tell (COrderKept), as it stands now: the server
    // keeps it beside the link's count whenever it changed.
    COrderKept kept() const;
    // A restart of the server, after the rows: what was kept beside the
    // count, in one step.  The messages the rows held as history stay held
    // as the kept list says, however far heartbeats moved the count since.
    void restoreKept(const COrderKept &kept);
    // The place of the newest message of the count; 0 before any.
    qint64 newest() const { return m_counting ? m_newest : 0; }

    int size() const { return int(m_marks.setters().size() + m_taken.size()); }

private:
    // Where a count starts: far enough from 0 that a message placed behind
    // the first one taken keeps a place above every "none".
    static constexpr qint64 kStart = 1 << 16;

    // Where the link's count stood when the server last kept it: heartbeats
    // move it without leaving a row.
    void restoreCount(qint64 newest);
    // A heartbeat the count kept, at its place (see beatsInLap).  It is
    // the last message there: a row at the same place is the message put
    // there on doubt that the heartbeat settled.
    void restoreBeat(qint64 place, const QString &fingerprint);
    // The heartbeats that are still the last message taken under their
    // sequence byte, within the lap behind the newest message, by place:
    // a restart whose message lands on one of their places is proven by its
    // other bytes, so they are kept across a restart of the server as the
    // count is.  Behind the window too: one that settled a doubt took the
    // place from a message whose row is still there, and only the
    // heartbeat says that place is no longer that message's when the
    // count's last lap is kept at a start.
    COrderKept::Places beatsInLap() const;
    // The places given on doubt within the lap behind the newest message
    // or the window ahead of it (one a window behind still decides what a
    // late message there is, see isOlder), and the last doubts the new
    // count's own message settled: the rows cannot tell them, so they are
    // kept across a restart of the server as the count is.
    QList<COrderDoubt> doubtsKept() const;
    // No earlier count's place is known any more: the count went a lap past
    // its first place, as no datagram outlives that (see COrderEarlierCounts).
    bool earlierCountsForgotten() const;

    struct Taken
    {
        qint64 position = 0;
        QString fingerprint;
        // Its place in the count is known (not a row of an older log).
        bool placed = true;
        bool beat = false;
    };
    using Held = COrderPlacedMessage;
    using Mark = COrderStateMarks::Mark;

    // The controller can have numbered the place by now: no place a window
    // or more behind it is known to be still unacknowledged.
    bool mayBeNumbered(qint64 place) const;
    bool isCopy(const COrderedMessage &message) const;
    bool isRepeatALapBehind(const COrderedMessage &message, qint64 *lapBehind) const;
    Verdict judgeRepeatALapBehind(const COrderedMessage &message, qint64 lapBehind, qint64 *position);
    Verdict judgeBeyondWindow(const COrderedMessage &message, QStringList *ends, qint64 *position);
    // A message but a heartbeat beyond the window behind, with other bytes
    // than the heartbeat the server took at that place: a start nobody
    // reported (that place in position).
    bool provesRestartBehindWindow(const COrderedMessage &message, qint64 *position) const;
    Verdict judgeAt(const COrderedMessage &message, QStringList *ends, qint64 position);
    // The same place and bytes as a message an earlier count took (its
    // place there in earlier): the network's copy of it, unless the
    // message may be the new count's own (see judgeEarlierCopy).
    bool isCopyOfEarlierCount(const COrderedMessage &message, qint64 *earlier) const;
    // A message that ends states, under a byte whose place in an earlier
    // count the server never heard and the network may still deliver (that
    // place in position).
    bool mayBeUnheardOfEarlierCount(const COrderedMessage &message, qint64 *position) const;
    // Any message but a heartbeat or a report whose place here lies before
    // the report that began the count, under a byte whose place in an
    // earlier count the server never heard (that place in position).
    bool isBeforeReportOfEarlierCount(const COrderedMessage &message, qint64 here, qint64 *position) const;
    // A copy of an earlier count's message, or one the new count may have
    // sent with the same bytes at a place it has not filled yet: when in
    // doubt a message that shows a state is news there, on doubt, and one
    // that ends states is the copy, which proves nothing older than itself.
    Verdict judgeEarlierCopy(const COrderedMessage &message, qint64 earlier, qint64 *position);
    // The place the new count gives a copy of an earlier count's message,
    // held on doubt for the new count's own message with the same bytes.
    void holdPlaceOnDoubt(const COrderedMessage &message, qint64 here);
    // The message's place in the count holds other bytes only on doubt:
    // reading as an earlier count's proves it no copy.
    bool showsOnPlaceHeldOnDoubt(const COrderedMessage &message) const;
    // A message that may be the old count's takes the place the new count
    // gives it, on doubt (its old place kept beside it).  Should the doubt
    // be settled, its state is again what the state's newest message before
    // it made it: one after it that showed the state keeps it shown there,
    // a restoration ends it.
    void takeOnDoubt(const COrderedMessage &message, qint64 oldPosition, qint64 newPosition);
    // The message at the place is there on doubt; of one that shows a state,
    // the doubt is the state's too (its old place kept with it).
    void openDoubt(const COrderedMessage &message, qint64 position, qint64 oldPosition);
    // A start, reported or proven: the count's places become an earlier
    // count's.
    void retireCount();
    // The server saw the message's place taken, within the window, by other
    // bytes: the controller numbered it again, from a new start.
    bool isTakenByOthers(const COrderedMessage &message, qint64 position) const;
    // A place before the count's first sure one is the earlier count's:
    // other bytes than the earlier count took under the byte (it is no
    // copy of any) show the controller numbered it again, from a new start
    // nobody reported.  In a controller network every report begins a count
    // here, though the link's count went on: the first report's place lies
    // before the last report's.
    bool isTakenInEarlierCount(const COrderedMessage &message, qint64 position) const;
    // An earlier count still known took the message's byte with other bytes:
    // it is no message of that count.
    bool isOtherThanEarlierCount(const COrderedMessage &message) const;
    // The message's place in the count when the count proves it: the
    // newest message's, within the window ahead of it, or behind it where
    // the controller can still be sending again.  False for a place the
    // count cannot give.
    bool locate(quint8 sequence, qint64 *position) const;
    // A count begins anew at the byte, far past every place of the old one:
    // what the old count set or ended is older than anything of the new one
    // (a reset of the new count still ends it), and nothing is a copy of it.
    void beginCount(quint8 sequence);
    // The controller started its count anew.  Its report of the start is
    // acknowledged before it numbers anything new, so what came before the
    // report is the old count's.  Any other proof lies somewhere in the new
    // count, after messages of it the old count may have kept as history:
    // those are judged again (see retakeHeld).
    // Gives the new count's first place, the proof's own.
    qint64 restartCount(quint8 sequence, bool reported, QList<Retaken> *retaken);
    // A report of a start that is no copy: a new count, at the place given.
    qint64 judgeReport(const COrderedMessage &report, QList<Retaken> *retaken);
    // A message of a controller that reported after places were given on
    // doubt ahead of it (COrderDoubt::laterReporters).
    void settleBeforeLaterReport(const COrderedMessage &message, qint64 position, QList<Retaken> *retaken);
    void carryDoubts(const QList<COrderDoubts::Record> &records);
    // The message put at from on doubt, and its state, now at to.
    void moveDoubtful(qint64 from, qint64 to, const COrderDoubt &doubt);
    // At a restart of the server, before the row put on doubt moves.
    void markStateOnDoubt(qint64 rowPlace, const COrderDoubt &doubt);
    void retakeHeld(const QList<Held> &held, QList<Retaken> *retaken);
    // What was shown just before the proof may be the new count's: its
    // state keeps the place its byte gives it in the new count.
    // Gives the messages moved, at their new places.
    QList<Held> replaceShown(const QList<Held> &shown, QList<Retaken> *retaken);
    // Of the messages moved, those whose place a message judged again took
    // since: shown news of the count there, no doubt following them.
    void keepShownWithoutDoubt(const QList<Held> &moved);
    // The window's arithmetic (COrderWindow).
    using Side = COrderWindow::Side;
    Side sideOf(qint64 place, qint64 from) const { return m_geometry.sideOf(place, from); }
    bool placeNear(quint8 sequence, qint64 from, qint64 *position) const
    {
        return m_geometry.placeNear(sequence, from, position);
    }
    bool placeInNewCount(quint8 sequence, qint64 base, qint64 *position) const
    {
        return m_geometry.placeInNewCount(sequence, base, position);
    }
    quint8 byteOf(qint64 place) const { return quint8(m_geometry.byteOf(place)); }
    int lap() const { return m_geometry.lap(); }
    int window() const { return m_geometry.window(); }
    // Within the window on either side of the newest message: a place given
    // on doubt can lie ahead of it.
    bool isInWindow(qint64 position) const;
    // At the newest message or within the lap behind it.
    bool isInLapBehind(qint64 position) const;
    // Within the lap behind the newest message or the window ahead of it.
    bool isInLapOrWindowAhead(qint64 position) const;
    // Other bytes where a message was put on doubt: it was the old count's,
    // and its state goes back to the place the old count gave it.
    void settleDoubt(const COrderedMessage &message, qint64 position, QList<Retaken> *retaken);
    // The new count's own message, come now, shows what lies a window or
    // more ahead of it on doubt the old count's.
    void settleAWindowAhead(const COrderedMessage &message, qint64 position, QList<Retaken> *retaken);
    // The settling of doubts on the keeper's doubts and marks.
    COrderSettling settling() { return {m_doubts, m_marks, m_geometry}; }
    void settleAgain(const COrderDoubt &doubt);
    // A settled doubt's state put back at its place (setter: the state's
    // mark), ended there if its restoration is the message at that place.
    void placeSettledState(Mark *setter, const COrderDoubt &doubt) const;
    // rowsHeld: the rows of history, where a message that ends a doubtful
    // state is found again.
    void restoreDoubts(const QList<COrderDoubt> &doubts, const QList<Held> &rowsHeld);
    // The last message taken under the byte.
    void setTaken(quint8 sequence, const Taken &taken);
    // The count went on past the newest message: what was kept as history
    // before belongs to it.
    void advanceTo(qint64 position);
    bool isOlder(const COrderedMessage &message, qint64 position) const
    {
        return m_marks.isOlder(message, position, m_doubts);
    }
    // onDoubt: it may be the old count's (see openDoubt), so its state is
    // not one shown in the new count for sure.
    void take(const COrderedMessage &message, qint64 position, bool placed = true, bool onDoubt = false);
    void mark(const COrderedMessage &message, qint64 position, bool onDoubt = false)
    {
        m_marks.mark(message, position, m_doubts, onDoubt);
    }
    void restoreUnplaced(const COrderedMessage &message);
    void noteRestoredEnder(const COrderedMessage &message, qint64 place);
    void restoreHistory(const COrderedMessage &message, qint64 place, Verdict verdict, const QStringList &ends);

    COrderWindow m_geometry;
    bool m_counting = false;
    qint64 m_newest = 0;
    // The last message taken under each sequence byte, heartbeats included.
    QHash<quint8, Taken> m_taken;
    // What set or ended each state, and the controllers' resets.
    COrderStateMarks m_marks;
    // While the server starts: the rows' restorations of states by place.
    QMap<qint64, Held> m_restoredEnders;
    // Of a link without a count: the last message the log holds, until the
    // first message after a restart of the server.
    QString m_lastUncounted;
    // Messages kept as history since the count last went on, in their order.
    COrderHeld m_held;
    // Messages taken as news that showed a state, within the window behind
    // the newest.
    COrderShown m_shown;
    // The places given on doubt, and the last the new count's own message
    // settled.
    COrderDoubts m_doubts;
    // The first place of the count that is surely its own (see COrderKept).
    qint64 m_countFrom = 0;
    // The place of the newest report of a start taken.
    qint64 m_reportedFrom = 0;
    // Earlier counts' places, and the link's numbering that forgets them.
    COrderEarlierCounts m_earlier;
    // The bytes the server acknowledged for a message it put at another
    // place than the one the count gives the byte now (a copy a lap old, an
    // earlier count's): an acknowledgement names only the byte, so the
    // controller may have stopped waiting for its own message there and
    // numbered past it.  Until that message comes, its coming late proves
    // nothing of what lies a window ahead of it.
    QSet<quint8> m_acknowledgedElsewhere;
};
