#pragma once

#include "COrderLink.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

// Whether a state the server shows, though its controller ended it, is one
// no rule could tell apart: after a restart of a link's count that reported
// nothing, another controller history makes the very datagrams that reached
// the server, byte for byte and in the same order, and in it the state is
// still on.  The other histories tried are those where the unreported
// restart came at another arrival: the old count's datagrams after that
// point are the new count's, at the place their byte gives them (or still
// the old count's, held back by the network for less than the lap of
// places the server keeps a count's copies for), and the new count's before
// it the old count's; of two such restarts one after the other, also the
// history where only the first happened until the server could tell the
// second; and the history where a reset or restoration of the unreported
// count, arriving before anything proved it, was the reported count's
// before it, held back at a place that count left free.  Such a history
// must keep every controller rule the link keeps: one message at each place of a count, and none a window or
// more places ahead of the oldest one the server has not yet received.  A state missing is never excused (when in doubt the
// server shows), and nothing of a count that began with a report moves.
// Apart from any excuse, after a start the server knew of (reported, or
// proven before the arrival) two readings the site guide leaves open are
// called ambiguous, each decided on one arrival: a copy
// of an earlier count's fire or fault at a place the new count has not
// filled (it could be the new count's own, on a clock that stands still),
// and the new count's own reset or restoration with the place and bytes of
// one the earlier count took (it is taken for that one's copy).  The
// second is tried as well in the other histories above: the server may take
// a restart nobody reported for one that came earlier and then read the
// later count's ending as a copy, both at once.
class COrderExcuse
{
public:
    // The divergence ("missing", "ended shown", ...); "link:controller:
    // address:event"; the link's arrivals; the counts of the link that began
    // with a restart that reported nothing.
    COrderExcuse(const QString &kind, const QString &state, const QList<COrderLink::Arrival> &arrivals,
                 const QList<int> &silentCounts);
    // Why the other history holds, or empty when none does.
    QString reason() const { return m_reason; }
    // The arrival that decided the state in the other history, and where
    // that history's restart lies.
    QString detail() const { return m_detail; }

    // Which of the two readings left open holds, or empty; never together
    // with an excuse.
    QString ambiguity() const { return m_ambiguity; }

    static QString oldShowsInNewCount() { return QStringLiteral("the old count's message that shows it could be the new count's"); }
    static QString newEndsInOldCount() { return QStringLiteral("the new count's message that ends it could be the old count's"); }

    static QString oldCopyShownUnfilled()
    {
        return QStringLiteral("an earlier count's copy that shows it, at a place the new count has not filled");
    }
    static QString newResetReadAsOldCopy()
    {
        return QStringLiteral("the new count's own ending with the place and bytes an earlier count's had");
    }

private:
    // A message's count and place in it, as one history has it.
    struct Label
    {
        int count = -1;
        int position = -1;
    };

    bool names(const COrderLink::Arrival &arrival) const;
    bool shows(const COrderLink::Arrival &arrival) const;
    // The history where the restart that began the count came at arrival
    // turn (it came at restart); false when it breaks a rule.  With
    // heldStay, an arrival of the old count after an earlier turn stays
    // the old count's where the network can have held it back, unless it
    // shows the state at a place of the new count its own datagrams leave
    // free.  With repeatsAsFirst, the new count's datagram the network
    // repeated after the turn stays the old count's message its first
    // arrival, before the turn, was in that history, unless it shows the
    // state.
    bool relabel(int count, int restart, int turn, bool heldStay, QList<Label> *labels,
                 bool repeatsAsFirst = false) const;
    // An earlier count's arrival (as labels has it) that the one at at
    // repeats byte for byte, which the network can still deliver: its
    // index, or -1.
    int earlierCopyOf(int at, int count, const QList<Label> &labels) const;
    void indexArrivals();
    // Whether the state is on at the end of the history.
    bool stateOn(const QList<Label> &labels, int *decidedBy) const;
    // Another history of a count's unreported restart, where it came at
    // arrival turn instead of restart; true to stop looking.
    using HistoryVisitor = std::function<bool(const QList<Label> &other, int turn, int restart)>;
    bool forEachOtherHistory(int count, const HistoryVisitor &visit) const;
    bool tryCount(int count);
    bool tryMerged(int count);
    QList<COrderLink::Arrival> mergedInto(int count, int *firstMoved) const;
    void readAsCopies(int count, int position, const Label &copyOf, int until,
                      QList<COrderLink::Arrival> *merged) const;
    int countInForce(int at) const;
    bool reportedBefore(int count, int at) const;
    bool startKnownBefore(int count, int at, const QList<Label> &truth) const;
    bool reportProvesOld(int count, int position, int at) const;
    enum class Match { SameBytes, OtherBytes };
    int takenByEarlierCount(int at, int later, Match match) const;
    bool copyShownUnfilled(int at, const QList<Label> &truth);
    // A reset or restoration of the newest count (at) with the place and
    // bytes of an earlier count's message (copyOf).
    struct Ending
    {
        int at = -1;
        int copyOf = -1;
    };
    QList<Ending> endingsCopied(const QList<Label> &truth) const;
    int numberedSince(int taken, int at) const;
    bool endingReadAsCopy(const Ending &ending, const QList<Label> &truth, const QList<Label> &base);
    bool endingReadAsCopyInOtherHistory(const QList<Ending> &endings, const QList<int> &silentCounts,
                                        const QList<Label> &truth);
    bool endingHeldFromReportedCount(int at, const QList<Label> &truth);
    bool provenBefore(int at, int reported, const QList<Label> &truth) const;
    bool keepsWindow(int count, const QList<Label> &labels) const;
    bool ambiguous(const QString &which, int at, const Label &readAs);
    bool fills(int at, int count, int position, const QList<Label> &truth) const;

    QString m_state;
    int m_panel = 0;
    int m_address = 0;
    int m_event = 0;
    const QList<COrderLink::Arrival> &m_arrivals;
    // Built once: for each arrival the newest place numbered before it, and
    // for each datagram's bytes the arrivals that carried them, in order.
    QVector<int> m_newestBefore;
    QHash<QByteArray, QVector<int>> m_sameBytesBefore;
    QString m_reason;
    QString m_detail;
    QString m_ambiguity;
};
