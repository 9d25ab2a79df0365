#pragma once

#include "COrderKept.h"
#include "COrderWindow.h"
#include "COrderedMessage.h"

#include <QList>
#include <QString>

// The places earlier counts of one link gave, apart from the count that
// goes on now.  After a start of the controller the network can still
// deliver datagrams of the count before it: the same place and bytes is
// their copy, other bytes under a byte an earlier count took prove the
// message the new count's.  No datagram outlives a lap of the count, so a
// place is forgotten once the link surely numbered a lap of messages after
// it, across every count since; the numbering is kept here for that.
class COrderEarlierCounts
{
public:
    explicit COrderEarlierCounts(const COrderWindow &geometry = COrderWindow()) : m_geometry(geometry) {}

    // A place an earlier count gave, with the link's numbering there (see
    // m_numbered); one restored from a table of an earlier version is not
    // counted.
    struct Earlier
    {
        qint64 place = 0;
        QString fingerprint;
        qint64 numbered = 0;
        bool counted = true;
    };

    // forgotten, in every call: the count went a lap past its first place,
    // or there is no count; then no earlier place is known any more.

    // The places of earlier counts still known: nor one the link surely
    // numbered a lap of messages after, as no datagram outlives that.
    QList<Earlier> known(bool forgotten) const;
    // The same place and bytes as a message an earlier count took (its
    // place there in earlier), the newest such place first.
    bool isCopy(const COrderedMessage &message, bool forgotten, qint64 *earlier) const;
    // An earlier count still known took the message's byte with other bytes.
    bool isOther(const COrderedMessage &message, bool forgotten) const;
    // The oldest place under the byte that an earlier count surely numbered
    // (between its first sure place and its newest), that the server never
    // heard, and that the network may still deliver (the link numbered
    // fewer than a lap of messages after it): a datagram of the byte may be
    // that one, held back.
    bool unheardPlace(quint8 sequence, bool forgotten, qint64 *place) const;

    // The count surely numbered up to the place (a message taken there that
    // is no doubt).
    void noteNumbered(qint64 position);
    // The first message of a count taken: the numbering's sure place.
    void startSureAt(qint64 position) { m_sure = position; }
    // A count begins anew at newest, numbered after the old count's newest:
    // the earlier places are dropped (a caller that keeps them puts them
    // back, see places()).
    void beginCount(qint64 newest);
    // A start, reported or proven: the count's places become an earlier
    // count's, kept after the ones still known; from and to: the count's
    // first sure place and its newest.
    void retire(COrderKept::Places places, bool forgotten, qint64 from, qint64 to);

    const QList<Earlier> &places() const { return m_before; }
    struct Span
    {
        qint64 from = 0;
        qint64 to = 0;
        // The link's numbering at to (see m_numbered).
        qint64 numbered = 0;
    };
    const QList<Span> &spans() const { return m_spans; }
    void restorePlaces(const QList<Earlier> &places, const QList<Span> &spans)
    {
        m_before = places;
        m_spans = spans;
    }
    qint64 sure() const { return m_sure; }

    // What is kept beside the count: the places still known and how many
    // messages were surely numbered after each.
    void keepInto(COrderKept *kept, bool forgotten) const;
    // A restart of the server, the count already at newest: counted on from
    // where it stood; a table of an earlier version knows no sure place:
    // the count's newest stands for it.
    void restore(const COrderKept &kept, qint64 newest);

private:
    COrderWindow m_geometry;
    // Earlier counts' places and bytes, oldest first (see known).
    QList<Earlier> m_before;
    // The places earlier counts surely numbered, oldest first.
    QList<Span> m_spans;
    // The newest place of the count taken surely (no doubt, which can lie
    // ahead of what the controller numbered), and how many messages the
    // link had surely numbered up to it since an arbitrary origin, over
    // every count the server saw: what the places it saw of each count
    // prove, no more.
    qint64 m_sure = 0;
    qint64 m_numbered = 0;
};
