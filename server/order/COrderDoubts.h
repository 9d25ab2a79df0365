#pragma once

#include "COrderDoubt.h"
#include "COrderedMessage.h"

#include <QList>
#include <QMap>
#include <QString>

// The places of one link's count given on doubt, one record each, and the
// last of them the new count's own message settled.  A proof of a restart
// nobody reported puts a message that may be the old count's at the place
// its byte gives it in the new count: other bytes there prove no further
// restart, and the state it shows makes no message that shows it history.
// Once the new count's own message comes to the place, the message put
// there was the old count's: its record is settled.
class COrderDoubts
{
public:
    // One doubtful place: what is kept of it beside the count, and the
    // message of the new count that ends its state should the doubt be
    // settled (kept.endedAt its place).
    struct Record
    {
        COrderDoubt kept;
        COrderedMessage ender;
    };

    // settledKept: how many settled records are kept.
    explicit COrderDoubts(int settledKept) : m_settledKept(settledKept) {}

    // A place given on doubt (a record of the same place replaced).
    void open(const Record &record);
    // The message taken at the place, with those bytes, is there on doubt.
    bool isOpen(qint64 place, const QString &fingerprint) const;
    // The state's newest message, at the place, was put there on doubt.
    bool isStateOpen(const QString &identity, qint64 place) const;
    // A message that ends the state shown at the place (its restoration, a
    // reset), at position: history only while the doubt stands, as it lies
    // behind the place but after the old count's place for the state.
    void noteEnder(qint64 place, const COrderedMessage &message, qint64 position);
    // The state shown at the place on doubt was shown at statePlace too, by
    // a message surely there or settled there: should the doubt be settled,
    // the state goes back no further, and what ends it before that place
    // ends it no more.
    void keepStateAt(qint64 place, qint64 statePlace);
    // The newest place before the place given on doubt to a message that
    // shows the state; 0 for none.
    qint64 newestOpenOf(const QString &identity, qint64 before) const;
    // The new count's own message came to the place: the record of the
    // state shown there moves to the settled ones.  False for none.
    bool settle(qint64 place, Record *settled);
    // A settled record kept across a restart of the server.
    void keepSettled(const COrderDoubt &doubt);
    // A count begun anew: no place of the old one is in doubt.
    void closeAll() { m_open.clear(); }

    // By place.
    const QMap<qint64, Record> &open() const { return m_open; }
    // Oldest first.
    const QList<COrderDoubt> &settled() const { return m_settled; }

private:
    QMap<qint64, Record> m_open;
    QList<COrderDoubt> m_settled;
    int m_settledKept = 0;
};
