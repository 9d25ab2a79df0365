#pragma once

#include <functional>

#include "CDownloadedDevices.h"
#include "CSerialDelivery.h"
#include "CSimulatorOptions.h"
#include "CUploadAnswer.h"
#include "SimulatorCommand.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QDateTime>
#include <QQueue>
#include <QScopedPointer>
#include <QSharedPointer>
#include <QTimer>

class CFakeController;
class CFakeSerialController;
class CFakeUdpController;
class QSocketNotifier;
class QTextStream;

// A controller of one series on its link to the server: it sends a
// heartbeat every few seconds, runs the commands it is given in order, reports
// what the server answers and, like a controller, reports a reset or a
// silencing that the server commands.  On the configuration tool's UDP link
// it answers the heartbeat and takes the download, and keeps the device
// definitions its events then carry.
class CControllerSimulator : public QObject
{
    Q_OBJECT

public:
    CControllerSimulator(const CSimulatorOptions &options, QTextStream &out);
    ~CControllerSimulator() override;

    // Opens the link and says where the server finds it; false with the reason printed.
    bool start();
    // Queued after the commands before it; a wait holds the queue.
    void enqueue(const QString &line);

signals:
    void quitRequested();

private:
    void sendBeat();
    void runQueue();
    void run(const SimulatorCommand &command);
    // Opens the configuration tool's link; the simulator runs without it when its port is taken.
    void startToolLink();
    void takeToolCommand(const QString &text);
    // Takes a download packet for the network; the records of controllers
    // outside it are refused and their numbers put in others.
    int takeDownload(const QString &text, QList<int> *others);
    CDownloadedDevices &devices(quint8 controller) { return *m_network.value(controller); }
    // Answers the tool's upload query with what the controller holds.
    void answerUpload(const CUploadAnswer::Query &query);
    QString keepFileOf(quint8 controller) const;
    void speakAs(int controller);
    void reportReset(quint8 controller);
    void reportControllerEvent(quint8 eventCode, const QString &name, quint8 controller);
    void runDeviceEvent(const SimulatorCommand &command, const QDateTime &now);
    // False when the message did not go out whole.
    bool send(const QByteArray &message, const QString &what = QString());
    // Says which frames the server has read from the serial port, and
    // which waited too long and were dropped.
    void lookAtDelivery();
    void sent(const QString &what);
    enum class Numbered { Event, Beat, StartReport };
    void sendEvent(const QByteArray &message, quint8 sequence, const QString &what, Numbered kind = Numbered::Event);
    // An Orvx message keeps its place in the window until the server
    // acknowledges it; a heartbeat is sent again only while it holds the window shut.
    void awaitAcknowledgement(quint8 sequence, const QByteArray &message, const QString &what, Numbered kind);
    // Numbers the message (made from its sequence byte) and sends it when
    // the window lets it go: never 64 or more places ahead of the oldest
    // message the server has not acknowledged, and nothing while a report
    // of the start waits for its acknowledgement.  Until then it waits its turn.
    void sendNumbered(const std::function<QByteArray(quint8)> &make, const QString &what,
                      Numbered kind = Numbered::Event);
    void sendWaitingForWindow();
    bool windowOpen() const;
    bool startReportUnanswered() const;
    bool mayNumber() const { return windowOpen() && !startReportUnanswered(); }
    // The first messages of a count that starts afresh: each controller
    // of the network reports that it started (控制器开机).
    void reportStarted();
    void restartCount(bool reported);
    void keepDownload();
    void tellAcknowledged(quint8 code, const QByteArray &bytes);
    // Sends again what the server has not acknowledged in time, as a
    // controller does, and says when it gives an event up.
    void resendUnanswered();
    // Keeps what stays active after a reset (faults, disablements,
    // supervision), to report it again once the reset is out.
    void noteActive(const SimulatorCommand &command);
    void reportStillActive(quint8 controller);
    void takeServerBytes();
    void answerServer(const QByteArray &bytes);
    quint8 nextSequence() { return ++m_sequence; }
    void say(const QString &text);

    CSimulatorOptions m_options;
    QTextStream &m_out;
    QScopedPointer<CFakeSerialController> m_serial;
    QScopedPointer<CFakeUdpController> m_udp;
    QScopedPointer<CFakeController> m_tool;
    QScopedPointer<CSerialDelivery> m_delivery;
    QTimer m_deliveryCheck;
    // What the tool downloaded to each controller of the network.
    QMap<quint8, QSharedPointer<CDownloadedDevices>> m_network;
    // The controller whose events go out now.
    quint8 m_speaking = 0;
    bool m_toolFound = false;
    bool m_beatFailing = false;
    QSocketNotifier *m_serialNotifier = nullptr;
    QTimer m_beat;
    QTimer m_wait;
    QQueue<QString> m_queue;
    quint8 m_sequence = 0;
    bool m_quiet = false;
    bool m_toldAnswers = false;
    QString m_beaconAddress;
    struct Unanswered
    {
        QByteArray message;
        QString what;
        int resends = 0;
        QElapsedTimer since;
        // A heartbeat is sent again only while it holds the window shut.
        bool beat = false;
        bool startReport = false;
    };
    // Events the server has not acknowledged yet: by sequence byte (Orvx),
    // in order (Kor, whose acknowledgement carries none).
    QHash<quint8, Unanswered> m_unansweredBySequence;
    QTimer m_resendCheck;
    // Active conditions by controller, event pair, loop, address and code
    // text, with the controller that reported them.
    QMap<QString, QPair<quint8, SimulatorCommand>> m_active;
    QQueue<QString> m_unansweredInOrder;
    struct WaitingForWindow
    {
        std::function<QByteArray(quint8)> make;
        QString what;
        Numbered kind;
    };
    QQueue<WaitingForWindow> m_waitingForWindow;
    bool m_toldWindowFull = false;
    // The start number each controller reported last.
    QHash<quint8, quint16> m_startNumbers;
};
