#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QQueue>
#include <QTimer>
#include <QUdpSocket>

// An Orvx-series controller on a loopback address (127.0.0.1, or another
// 127.x address so that several controllers differ by address).  It sends
// messages to the server's controller port whole, split over several
// datagrams, joined in one, with a bad CRC or as garbage, and records every
// datagram the server sends it (acknowledgements, commands).  Numbered
// messages go as a controller sends them: each with the controller's next
// sequence byte from one count, heartbeats (code 1) included.  None is
// numbered the order keeper's window (64) or more places ahead of the oldest
// one the server has not acknowledged, heartbeats included: while the window
// is full no heartbeat goes and new messages wait their turn, so the count
// never runs more than a window past the last place the server
// acknowledged.  An event is sent again until acknowledged; a heartbeat only
// while it holds the window shut.  Its clock stamps the device and
// controller events it makes; it stands still unless moved, and the
// server's time command (0x95) sets it.  The network between it and the
// server can lose, repeat or hold back its next sends.  It can restart: its
// count from 0, what was on its way forgotten, and its first message the
// report that it started (控制器开机), or, for a restart that reports
// nothing, a heartbeat.  Once it reported the start it numbers nothing new,
// heartbeats included, until the server acknowledged the report.
class CFakeUdpController : public QObject
{
    Q_OBJECT

public:
    explicit CFakeUdpController(QObject *parent = nullptr);

    // Port 0 takes any free port.
    bool bind(const QHostAddress &address = QHostAddress::LocalHost, quint16 port = 0);
    QHostAddress address() const { return m_socket.localAddress(); }
    quint16 port() const { return m_socket.localPort(); }
    // The CommValue text the server's controller dialog writes for this
    // controller in mode 2: its address, and the server's own port.
    QString commValue() const;

    void setServerPort(quint16 port) { m_serverPort = port; }
    void setServerAddress(const QHostAddress &address) { m_serverAddress = address; }
    void sendDatagram(const QByteArray &bytes);
    void sendMessage(quint8 code, const QByteArray &data);
    void sendSplit(const QByteArray &bytes, int pieceSize);

    // A numbered message is sent again every resend interval while its
    // acknowledgement has not come (0: never).  At most a window of them
    // await their acknowledgements; later ones wait their turn in order, so
    // a sequence byte still unacknowledged is never taken again.
    void setResendMs(int milliseconds);
    void sendNumbered(quint8 code, quint8 panel, const QByteArray &rest = QByteArray());
    // A heartbeat of the controller, the next number of its count; false
    // when the window is full and it was not sent.
    bool sendBeat(quint8 panel = 1);
    // The bytes of the numbered message sent that many messages before the
    // newest (0: the newest); empty when not kept.
    QByteArray numberedBack(int behind) const;
    // A device event (loop 1, type 5, the device code ending in the
    // address) and a controller event, stamped with the fake's clock.
    void sendDeviceEvent(quint8 code, quint8 panel, int address);
    void sendControllerEvent(quint8 code, quint8 panel);
    static QByteArray deviceRest(const QDateTime &time, int address);
    static QByteArray controllerRest(const QDateTime &time);
    // A time as the controllers send it: two-digit year, month, day, hour,
    // minute, second, a byte each.
    static QByteArray timeBytes(const QDateTime &time);
    void setClock(const QDateTime &time) { m_clockTime = time; }
    QDateTime clock() const { return m_clockTime; }
    // The first datagram of each of the next count numbered messages is
    // lost on the way; they go again at their resend time.
    void loseNextSends(int count) { m_sendsToLose = count; }
    // The next count heartbeats are lost on the way (never sent again, not
    // waited for).
    void loseNextBeats(int count) { m_beatsToLose = count; }
    // Each of the next count numbered sends (first sends and resends)
    // reaches the server twice, as a network repeats a datagram.
    void duplicateNextSends(int count) { m_sendsToDuplicate = count; }
    // The next count numbered sends are held back on the way and reach the
    // server only at releaseHeld, the newest first.
    void holdNextSends(int count) { m_sendsToHold = count; }
    void releaseHeld();
    int held() const { return int(m_held.size()); }
    // The code of the report a controller sends when its count starts afresh.
    static constexpr quint8 StartReportCode = 12;
    // Reported: the report carries the controller's start number after its
    // time (two bytes, high byte first), one more at every reported start,
    // so that no two starts report the same bytes.  ReportedUnnumbered: an
    // older controller's report, its time alone (a clock that stands still
    // reports every start alike).  Unreported: a heartbeat first.  Silent:
    // nothing first, the next message takes the count's first place.
    enum class StartReport { Reported, ReportedUnnumbered, Unreported, Silent };
    // A restart: the count starts from 0, nothing sent before is sent again
    // and nothing held on the way arrives; the first message of the new
    // count is the report of the start from that controller, sent again
    // (alone: nothing new is numbered meanwhile) until acknowledged, or
    // (unreported) a heartbeat.
    void restart(StartReport report = StartReport::Reported, quint8 panel = 1);
    quint16 startNumber() const { return m_startNumber; }
    // A report of the start: the time, then the start number.
    static QByteArray startReportRest(const QDateTime &time, quint16 startNumber);
    // Numbered messages not yet acknowledged, those waiting their turn
    // included, heartbeats not.
    int unacknowledged() const { return inFlight() + int(m_waiting.size()); }
    // Numbered messages sent and not yet acknowledged (at most a window),
    // heartbeats not.
    int inFlight() const;
    // The newest numbered message, heartbeat or not, acknowledged and none
    // waiting its turn.  Heartbeats sent while nobody answered may still
    // await theirs: one is sent again only while it holds the window shut.
    bool newestAcknowledged() const
    {
        return m_waiting.isEmpty() && !m_awaiting.contains(quint8(m_nextSequence - 1));
    }
    int resends() const { return m_resends; }
    // The numbered messages the server acknowledged, heartbeats not: the
    // bytes of each once, in the order the acknowledgements came, kept
    // across restarts.
    QList<QByteArray> acknowledgedMessages() const { return m_acknowledged; }

    // What the network did with a numbered datagram.
    enum class Fate { Sent, Lost, Held, Repeated };
    // A numbered datagram as the controller put it on its way: when (ns on
    // the monotonic clock every QElapsedTimer of the process reads, as
    // QDeadlineTimer::current() counts: whole ms would put a send up to a
    // ms after a read of its answer), its sequence byte and bytes, whether
    // it went again or is a heartbeat, and its fate; and when the send
    // call returned (0 for a datagram the network lost or held): a
    // datagram that left before a server's port was bound went nowhere.
    struct Transmission
    {
        qint64 atNs = 0;
        qint64 leftNs = 0;
        quint8 sequence = 0;
        QByteArray bytes;
        bool resend = false;
        bool beat = false;
        Fate fate = Fate::Sent;
    };
    // From now on every numbered datagram is kept, heartbeats included: a
    // bench names the cause of a wrong state from them.
    void recordTransmissions() { m_recording = true; }
    const QList<Transmission> &transmissions() const { return m_transmissions; }

    bool waitForDatagrams(int count, int timeoutMs = 3000);
    bool staysSilent(int waitMs);
    QList<QByteArray> datagrams() const { return m_received; }
    void clear() { m_received.clear(); }

    // A message of the UDP series: address bytes 02 02, then code, panel,
    // sequence and the rest.
    static QByteArray message(quint8 code, quint8 panel, quint8 sequence, const QByteArray &rest = QByteArray());

signals:
    // Datagrams from the server were recorded.
    void received();

private:
    struct Numbered
    {
        quint8 code;
        quint8 panel;
        QByteArray rest;
        bool beat = false;
    };
    struct Awaiting
    {
        QByteArray bytes;
        qint64 sentAtMs;
        bool beat = false;
        bool startReport = false;
    };

    void readPending();
    void takeAcknowledgement(const QByteArray &datagram);
    void takeTimeCommand(const QByteArray &datagram);
    void sendWaiting();
    // A numbered message on its way: lost, held back, repeated or sent.
    void transmit(const QByteArray &bytes, quint8 sequence, bool resend);
    void record(const QByteArray &bytes, quint8 sequence, bool resend, Fate fate);
    // Whether the window lets the next number go: none awaiting a window back.
    bool windowOpen() const;
    bool startReportAwaited() const;
    // The window open and no report of the start awaiting its acknowledgement.
    bool mayNumber() const { return windowOpen() && !startReportAwaited(); }
    void resendOverdue();

    QUdpSocket m_socket;
    QHostAddress m_serverAddress = QHostAddress(QHostAddress::LocalHost);
    quint16 m_serverPort = 9002;
    QList<QByteArray> m_received;
    int m_resendMs = 0;
    quint8 m_nextSequence = 0;
    int m_resends = 0;
    QHash<quint8, Awaiting> m_awaiting;
    QQueue<Numbered> m_waiting;
    QElapsedTimer m_clock;
    QTimer m_resendTimer;
    QList<QByteArray> m_numbered;
    QDateTime m_clockTime = QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9));
    int m_sendsToLose = 0;
    int m_beatsToLose = 0;
    int m_sendsToDuplicate = 0;
    int m_sendsToHold = 0;
    // The count of the controller's starts, kept across them; the first
    // reported start reports 1.
    quint16 m_startNumber = 0;
    QList<QByteArray> m_held;
    QList<QByteArray> m_acknowledged;
    bool m_recording = false;
    QList<Transmission> m_transmissions;
};
