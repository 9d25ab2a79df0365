#pragma once

#include "CClientSocket.h"

#include <QObject>

class EventRecord;
class QSettings;

// Where the station's run log stands in each server's log, kept in the
// station's settings, one place per server, so that a station moved to
// another server and back goes on where it stood at each.  A place is
// stored only once the rows the server told up to there are in the run log:
// a station stopped at any moment asks again from a place whose rows it
// holds, and files a row it holds already once.  While the server tells
// the station its record from such a place, the run log holds back what
// else it is told (EventRecord::holdForServerRecord).  Beside each place
// stands when the station's record there was last current, on its own
// clock, stored when the link goes and when the station stops: a place
// of an earlier version, which kept none, takes the moment the station was
// last alive.
class CRecordPlaces : public QObject
{
    Q_OBJECT

public:
    CRecordPlaces(QSettings *settings, EventRecord *runLog, CClientSocket *socket);

private:
    void load();
    void store(const QString &host, const QString &cursor, const QString &mark);
    // When the record at the current server's place was last current.
    void storeCurrentAt();
    void holdUntilRecordEnds();
    // The moment the station was last alive before this start; 0: unknown.
    qint64 lastAliveSecs() const;

    QSettings *m_pSettings;
    EventRecord *m_pRunLog;
    CClientSocket *m_pSocket;
};
