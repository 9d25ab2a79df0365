#pragma once

#include "CCurrentEvents.h"
#include "CEvent.h"
#include "CSysLog.h"

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>

// The pacing interval a router takes unless told otherwise: 100 ms; test
// builds of the server shorten it.
int defaultPacingMs();
void setDefaultPacingMs(int milliseconds);

// Intervals of the router's timers; tests shorten them.
struct CEventProcessTiming
{
    int pacingMs = defaultPacingMs();
    int clientResetMs = 5000;
    int resetPassDelayMs = 10;
    // Rows of the system log wait at most this long for their batch: a lone
    // alarm on a quiet site must reach the database, not wait for nine more
    // sends or an orderly quit.
    int logFlushMs = 1000;
    // Application folder of the server database; empty means the program's own.
    QString folder;
};

// A pattern with "*" matches, ignoring case, texts of its own length in which
// each "*" stands for one character; without "*" only the identical text.
bool matchesDevicePattern(const QString &pattern, const QString &text);

// Routes every controller event to the system log and to the monitoring
// clients: duplicates suppressed per state, fire alarms and the links'
// verdicts sent at once, other events paced at most one per tick in priority
// order, and the current events kept, each by its identity (source, event
// number, device), for clients that log in.
class CEventProcess : public QObject
{
    Q_OBJECT

public:
    explicit CEventProcess(QObject *parent = nullptr);
    explicit CEventProcess(const CEventProcessTiming &timing, QObject *parent = nullptr);
    ~CEventProcess() override;

    QList<CEvent> currentEvents() const { return currentList.events(); }
    // The current events with the serial each entry keeps while it stays
    // current, in the order they became current.
    QList<CCurrentEvents::Entry> currentEntries() const { return currentList.entries(); }
    // The entry's event as it is now; null once it has ended.
    const CEvent *currentEvent(CCurrentEvents::Serial serial) const { return currentList.find(serial); }
    // The last known state of every controller link, by panel.
    QList<CEvent> linkStateEvents() const { return linkStates.values(); }
    // While an event goes out to the clients: the serial of the current
    // entry it makes known for the first time, 0 for any other send (a
    // restoration, a repeat, a resend).
    CCurrentEvents::Serial liveSerial() const { return m_liveSerial; }
    // Supervision verdicts: what the clients learn at once, like a fire.
    static bool isLinkState(const CEvent &event);
    // What a client is sent to set its screen right: the current events and
    // the last known state of every controller link, between the two markers
    // of a current list.
    QList<CEvent> currentEventsForClient() const;
    static CEvent currentListMarker(bool opens);
    // An active fire alarm: what reaches a client unpaced.
    static bool isFireAlarm(const CEvent &event);
    // Rebuilds the current events from the system log: the rows since the
    // last reset, and the isolations, which a reset leaves. Nothing is
    // logged again or sent; controller links start unknown.
    void restoreFromLog();
    static QString deviceIdentifier(const CEvent &event);

    bool sendNextPending(qint32 number);
    void resetState(quint8 com);
    // One pacing tick and the resend after a client's reset request, as the
    // timers run them; the tick says whether it sent an event.
    bool pacingTick();
    void resendAfterClientReset();
    bool flushLog() { return sysLog.flushPending(); }
    // What the log timer runs: rows waiting are written, nothing else done.
    void flushLogIfPending();

    // Read-only views of the routing state.
    QList<CEvent> pendingEvents(qint32 number) const { return pendingByCode.value(number); }
    bool hasPendingList(qint32 number) const { return pendingByCode.contains(number); }
    int pendingListCount() const { return int(pendingByCode.size()); }
    bool isDeviceActive(quint8 com, qint32 number, const QString &identifier) const;
    QList<CEvent> resendEvents() const { return resendQueue; }
    QHash<QString, CEvent> activeCode8Events() const { return code8Events; }
    int sentSinceFlush() const { return sentCount; }
    bool isPacing() const { return pacingTimer.isActive(); }
    bool isClientResetPending() const { return clientResetTimer.isActive(); }
    CSysLog &systemLog() { return sysLog; }

signals:
    void sendEventToClient(int kind, const QVariant &data, const QString &user = QStringLiteral("ALL"));
    void sendRequestToPanel(const QVariant &request);

public slots:
    void handleEvent(const QVariant &data);
    void handleRequest(const QVariant &request);
    void slotHandleClientReset();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void route(CEvent event);
    void fanOutClearing(const CEvent &event);
    void handleGroup15(const CEvent &event);
    void startReset(const CEvent &event);
    bool handleValueEvent(CEvent event);
    bool noteOccurrence(CEvent event);
    bool noteRestoration(CEvent event);
    void appendPaired(const CEvent &event);
    bool restoreByPattern(CEvent event);
    void queue(const CEvent &event);
    bool replayRow(const SysLogRow &row);
    void sendIfIdle();
    void startPacing();
    void notePacedSend();
    // Sends one event that leaves the router now, with the bookkeeping of a send.
    void deliver(const CEvent &event);
    // A fire alarm or a supervision verdict: sent now, tagged with its entry.
    void deliverAtOnce(const CEvent &event);
    CCurrentEvents::Serial entrySerialOf(const CEvent &event) const;
    void sendToClients(const CEvent &event);
    void sendAll(const QList<CEvent> &events);
    QList<CEvent> resetOneCom(quint8 com);
    QList<CEvent> resetAll();
    QString stateKey(const CEvent &event) const;
    // What a state is current by: source, event number and device.
    QString identityKey(const CEvent &event) const;

    CEventProcessTiming m_timing;
    QBasicTimer pacingTimer;
    QBasicTimer clientResetTimer;
    QBasicTimer logFlushTimer;
    QElapsedTimer lastPacedSend;
    QHash<quint8, QHash<qint32, QSet<QString>>> activeKeys;
    QHash<qint32, QList<CEvent>> pendingByCode;
    QHash<QString, CEvent> code8Events;
    CCurrentEvents currentList;
    QList<CEvent> resendQueue;
    // The last link-state event of every controller, by panel.
    QMap<quint8, CEvent> linkStates;
    // True while the system log is replayed at start.
    bool m_restoring = false;
    CSysLog sysLog;
    qint32 sentCount = 0;
    CCurrentEvents::Serial m_liveSerial = 0;
};
