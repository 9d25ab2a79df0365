#pragma once

#include "CArrivalOrder.h"
#include "CEvent.h"
#include "CFrameScanner.h"
#include "CLogThrottle.h"
#include "COrvxMessageDecoder.h"
#include "Controller.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QPointer>

class CUdpControllerPort;
class QTimer;
class QUdpSocket;

// The link to one Orvx-series controller (type 240) over UDP.  Its datagrams
// reach it through the shared controller port, which hands over only those
// from this controller's address, sent from whatever port.  Every decoded
// message is judged and passed on as it comes; its acknowledgement waits
// for the link's pause and for its event to be in the committed system log,
// a copy the controller sends again too (the order of the link's count
// tells it for one).  Client commands are encoded and sent; the server's
// address is announced every beacon interval and the time is sent once an
// hour.  Every message carries the link's number: the controllers behind
// one link number their messages from one count.
class ControllerOrvx : public Controller
{
    Q_OBJECT

public:
    ControllerOrvx(const QString &commValue, int id, int type, CUdpControllerPort *port);
    ~ControllerOrvx() override;

    bool close() override;
    bool activate() override;
    void processReceived() override {}

    bool sendCommand(const QByteArray &command);
    void sendAck(int kind, quint8 sequence);
    QByteArray buildBeacon() const;
    bool startBeacon();
    // One beacon pass at the given time: the beacon, and the time command in
    // the first minute of an hour not yet served.
    void sendBeaconAt(const QDateTime &now);

    // What the routing gets of a message the decoder read as result, on the
    // link com: its event, or for a code the catalogue lacks (a heartbeat
    // among them) its place in the count and its bytes alone; nothing for a
    // message too short to carry its sequence byte.
    static QVariant routedEvent(const QByteArray &message, OrvxDecodeResult result, quint8 com);
    // Bytes of one datagram of this controller.
    void receiveDatagram(const QByteArray &datagram);
    void parseDatagram(const QByteArray &message);

    int m_nLastSeq = 0;
    bool m_bBeaconStarted = false;
    QUdpSocket *m_pBeaconSocket = nullptr;
    QString m_strHost;
    QHostAddress m_addrController;
    QTimer *m_pBeaconTimer = nullptr;
    int m_nLastSyncHour = -1;

public slots:
    void sltSendServerIP();

private:
    void acknowledgeWhenLogged(int kind, quint8 sequence);
    static CEvent countedOnly(const QByteArray &message, quint8 com);
    void noteStoppedMessage(const QByteArray &message);

    QPointer<CUdpControllerPort> m_pControllerPort;
    CFrameScanner m_scanner{0};
    // Its messages, judged in the order they came.
    CArrivalOrder m_arrivals{this};
    // Their acknowledgements, each after its pause, in the same order.
    CArrivalOrder m_acknowledgements{this};
    // The lines of a stopped row's messages: its events apart from its
    // heartbeats, so that a fire is not hidden behind them.
    CLogThrottle m_stoppedEventLog;
    CLogThrottle m_stoppedOtherLog;
};
