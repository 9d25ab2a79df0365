#pragma once

#include "CClientPacer.h"
#include "CCurrentState.h"
#include "CControllerOrders.h"
#include "CRoutedEvent.h"
#include "CEvent.h"
#include "CSysLog.h"

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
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
    // Rows of the system log wait at most this long for their batch: a row
    // whose event no client is sent (history, a copy) must reach the
    // database on a quiet site too, not wait for an orderly quit.  The rows
    // of events sent are written once the turn that sent them is through.
    int logFlushMs = 1000;
    // Application folder of the server database; empty means the program's own.
    QString folder;
};

// Routes every controller event to the system log and to the monitoring
// clients, in one pass: the event is classified once as it enters
// (CRoutedEvent), judged by the order room (COrderRoom, asked through
// CControllerOrders: a copy of a message taken, or a message the
// controller's count shows older than the one that set its state, is
// history), made or ended in the
// one current state (CCurrentState), and handed to the clients at once
// (fire alarms, the links' verdicts) or through the pacer (CClientPacer),
// whose ticks spread any backlog over a couple of seconds.  A reset runs
// its pass over the state and the pacer a moment after it is told.
class CEventProcess : public QObject
{
    Q_OBJECT

public:
    explicit CEventProcess(QObject *parent = nullptr);
    explicit CEventProcess(const CEventProcessTiming &timing, QObject *parent = nullptr);
    ~CEventProcess() override;

    QList<CEvent> currentEvents() const { return m_state.events(); }
    // The serial each current entry keeps while it stays current, the fire
    // alarms first, each kind in the order they became current.
    QList<CCurrentEvents::Serial> currentSerialsFiresFirst() const { return m_state.serialsFiresFirst(); }
    // The entry's event as it is now; null once it has ended.
    const CEvent *currentEvent(CCurrentEvents::Serial serial) const { return m_state.find(serial); }
    // The last known state of every controller link, by panel.
    QList<CEvent> linkStateEvents() const { return m_state.linkStates(); }
    // While an event goes out to the clients: the serial of the current
    // entry it made known for the first time, 0 for any other send (a
    // restoration, a repeat, a resend).
    CCurrentEvents::Serial liveSerial() const { return m_live.serial; }
    // While an event goes out to the clients: the routing step that sent
    // it, 0 for an event that touches no current state.  Steps count up:
    // a client's list taken after step n holds what steps up to n did.
    quint64 liveStamp() const { return m_live.stamp; }
    quint64 lastStamp() const { return m_stamp; }
    QList<CEvent> currentEventsForClient() const { return m_state.forClient(); }
    static CEvent currentListMarker(bool opens) { return CCurrentState::listMarker(opens); }
    // An active fire alarm: what reaches a client unpaced.
    static bool isFireAlarm(const CEvent &event) { return CCurrentState::isFireAlarm(event); }
    // Rebuilds the current events from the system log: the rows from the
    // first a current state may still come from (CReplayStart; without a
    // catalogue, those logged since one last read), and the isolations,
    // which a reset leaves. Nothing is logged again or sent; controller
    // links start unknown.
    void restoreFromLog();
    static QString deviceIdentifier(const CEvent &event) { return CRoutedEvent::deviceIdentifier(event); }

    // What a controller's reset does (a controller number 0: every
    // controller of the source, every controller at all for source 0).
    void resetState(quint8 com, quint8 panel = 0);
    // One pacing tick and the resend after a client's reset request, as the
    // timers run them; the tick says whether it sent an event.
    bool pacingTick();
    void resendAfterClientReset();
    bool flushLog() { return sysLog.flushPending(); }
    // What the log timer runs: rows waiting are written, nothing else done.
    void flushLogIfPending();

    // Read-only views of the routing state.
    QList<CEvent> pendingEvents(qint32 number) const { return m_pacer.pending(number); }
    bool hasPendingList(qint32 number) const { return m_pacer.hasList(number); }
    int pendingListCount() const { return m_pacer.listCount(); }
    // Whether a device of that label, on any controller of the source, is
    // in the state of that event number.
    bool isDeviceActive(quint8 com, qint32 number, const QString &identifier) const;
    // Whether the device the event names is in the state of that number.
    bool isActiveAt(const CEvent &device, qint32 number) const;
    QList<CEvent> resendEvents() const { return m_pacer.resends(); }
    QList<CEvent> isolationEvents() const { return m_state.isolations(); }
    // Rows of events sent this turn wait for the turn's one commit.
    bool isLogCommitDue() const { return turnCommitTimer.isActive(); }
    bool isPacing() const { return pacingTimer.isActive(); }
    bool isClientResetPending() const { return clientResetTimer.isActive(); }
    CSysLog &systemLog() { return sysLog; }

signals:
    void sendEventToClient(int kind, const QVariant &data, const QString &user = QStringLiteral("ALL"));
    void sendRequestToPanel(const QVariant &request);
    // A controller's event the routing takes as news (never one kept as
    // history, nor a row replayed from the log), as the link reported it:
    // what the remote centre is fed.
    void eventTakenAsNews(const QVariant &data);

public slots:
    void handleEvent(const QVariant &data);
    void handleRequest(const QVariant &request);
    void slotHandleClientReset();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void route(CEvent reported);
    void apply(const CEvent &reported, const CRoutedEvent &routed);
    // Writes the message's row marked with its verdict; false for history.
    bool take(CEvent &reported, const CRoutedEvent &routed, COrderKeeper::Verdict verdict);
    // An isolation the server holds already, as a controller reports it
    // again after its reset: the clients are not told it again.
    bool isHeldRepeat(const CRoutedEvent &routed) const;
    void endOlderThanReset(const QStringList &identities);
    // The controllers' order from the newest rows' events, oldest first.
    void restoreOrderFrom(const QList<CEvent> &newest);
    QList<CEvent> knownEvents(const QList<SysLogRow> &rows) const;
    void replay(const QList<SysLogRow> &rows, const QList<CEvent> &thenEvents);
    QList<CEvent> lapRowsBefore(const QHash<int, qint64> &behind) const;
    void reportRestored(int rows) const;
    void routeState(const CRoutedEvent &routed);
    void routeLinkVerdict(const CRoutedEvent &routed);
    void fanOutClearing(const CEvent &event);
    void startReset(const CEvent &event);
    void queue(const CRoutedEvent &routed, CCurrentEvents::Serial serial);
    void replayRow(const SysLogRow &row);
    void sendIfIdle();
    bool sendOnePaced();
    void startPacing();
    void notePacedSend();
    // Sends one event that leaves the router now, with the bookkeeping of a send.
    void deliver(const CPacedEvent &paced);
    void sendToClients(const CEvent &event);
    void commitTurn();
    CPacedEvent pacedOf(const CRoutedEvent &routed, CCurrentEvents::Serial serial) const;

    CEventProcessTiming m_timing;
    QBasicTimer pacingTimer;
    QBasicTimer clientResetTimer;
    QBasicTimer logFlushTimer;
    QBasicTimer turnCommitTimer;
    QElapsedTimer lastPacedSend;
    CCurrentState m_state;
    CClientPacer m_pacer;
    // The order room: the router asks it of each message and keeps nothing
    // of the order (CControllerOrders).
    CControllerOrders m_orders;
    // The site's links by controller type, where a type has one link: the
    // link a row of the previous version belongs to.
    QHash<int, int> m_linksByType;
    // While a clearing fans out: the sequence byte of its message, which
    // its parts share.
    qint32 m_clearingSequence = -1;
    // True while the system log is replayed at start.
    bool m_restoring = false;
    CSysLog sysLog;
    quint64 m_stamp = 0;
    CPacedEvent m_live;
};
