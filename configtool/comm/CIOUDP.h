#pragma once

#include "CDevice.h"
#include "CEvent.h"
#include "CIODevice.h"
#include "CLogThrottle.h"
#include "CUdpControllerLink.h"
#include "CUdpDownloadJob.h"
#include "CUdpDownloadText.h"
#include "CUdpDownloadWindow.h"
#include "CUdpFileTransfer.h"
#include "CUdpLinkSettings.h"
#include "CUdpReplyParser.h"

#include <QHostAddress>
#include <QList>
#include <QProgressDialog>
#include <QTimer>

// The configuration tool's UDP link to a controller: download jobs sent one
// packet at a time with acknowledgement, resend and time-out, upload queries,
// the heartbeat that finds the controller, direct commands and file transfers.
// This class is the job engine; the controller's socket and address live in
// CUdpControllerLink, the file transfers in CUdpFileTransfer, a job's counts
// in CUdpDownloadJob and what the operator reads of it in CUdpDownloadWindow.
//
// A download the operator starts from the window is one job from its first
// record to its last: beginOperatorJob() before its steps are prepared,
// endOperatorFiling() after; its packets go out only then, so the window
// counts all of the job's records.  While a packet waits for its answer the
// heartbeat asks every few seconds whether the controller is still there.
//
// Only the controller of the current job is listened to: replies from any
// other address or port are logged and dropped.  A job starts from a cleared
// state when its first record, packing, query or record/dirtiness command
// arrives after the previous job ended.
class CIOUDP : public CIODevice
{
    Q_OBJECT

public:
    CIOUDP();
    CIOUDP(const CUdpLinkSettings &settings, const QString &dataFolder);
    ~CIOUDP() override;

    void sendDownLoad() override;
    void sendQuery() override;

    // A direct command of the main window and the dialogs, by the event's
    // kind; false when the command could not be handed to the controller.
    bool sendCommand(const QVariant &value);

    // Cancel flag, packet lists, zone state and heartbeat answers.
    void clearJobState();

    // The operator's download: every step filed between these two calls is
    // one job, sent once the last step is filed.
    void beginOperatorJob();
    void endOperatorFiling();

    // Every interval and wait is multiplied by scale (tests run in milliseconds).
    void setTimeScale(double scale);
    // The least a scaled run waits for the controller's answer (CUdpControllerLink).
    void setAnswerWaitFloor(int ms);

    // Asks anew by the heartbeat whether a controller answers, unless a job
    // is under way (it has one); false when none answered in time.
    bool findController(int controller);
    // What the operator reads when no controller answers: nothing was sent,
    // and what to check.
    static QString noControllerText();
    // The same for the controller asked for: it names the address of a
    // controller that refused the heartbeat as not being that controller.
    QString controllerNotFoundText(int controller) const;
    // The person stopped waiting for a query's answer: its bound is dropped
    // and nothing is told of it; an answer that still comes is taken.
    void abandonQuery();

    quint16 replyPort() const { return m_link.socket().localPort(); }
    quint16 filePort() const { return m_files.filePort(); }
    quint16 chunkPort() const { return m_files.chunkPort(); }
    QHostAddress controllerAddress() const { return m_link.controllerAddress(); }
    QStringList replyList() const { return m_replyList; }
    QProgressDialog *progressDialog() const { return m_window.dialog(); }
    int pendingPackets() const { return m_job.packets().size(); }
    int chunkCount() const { return m_files.chunkCount(); }
    bool isCancelled() const { return m_bCancel; }
    bool isReplyTimerActive() const { return m_replyTimer.isActive(); }
    int baseTimeout() const { return m_baseTimeout; }
    QString panelDatabasePath() const { return m_files.panelDatabasePath(); }

signals:
    // A start-up picture transfer: bytes the controller has taken of the
    // whole, (total, total) once the last chunk and the closing command are
    // out.  A transfer that fails (no controller, a file it cannot read, a
    // chunk never acknowledged) ends with sendPictureFailed instead; the link
    // has told the operator why.
    void sendPictureProgress(qint64 done, qint64 total);
    void sendPictureFailed();
    // A query's bound ran out without an answer, told before the notice so
    // that a wait shown for it goes first.
    void queryUnanswered(int kind);

public slots:
    void receiveData(QVariant device) override;
    void receiveEvent(QVariant event) override;
    void readyRead() override;
    void timerUpDate() override;
    void timerFileUpDate() override;
    void readyReadFile() override;
    void FileDataReceived() override;
    void hasnotconnected() override;
    void erro() override;
    void timeOut() override;
    void Canceled() override;

private:
    enum class Job { Idle, Filing, Sending, Query };
    // The operator's job: none, being filed, filed (sending), or stopped
    // (cancelled or lost: whatever its steps still file is dropped).
    enum class OperatorJob { None, Filing, Filed, Stopped };

    struct Incoming
    {
        QByteArray data;
        QHostAddress sender;
        quint16 port = 0;
        quint64 generation = 0;
    };

    // Read at every decision: the connection-mode dialog may change it mid-job.
    static int connectionMode();
    // A report of the link itself to the managers: 6 error answer, 7 time-out.
    static CEvent linkReport(int command);

    // The controller a heartbeat asks for: the given one, else the current event's.
    int heartbeatController(int controller) const;

    // Job engine
    // After a job has ended, the next one starts from a cleared state.
    void clearEndedJob();
    void beginJobIfIdle();
    // False while the operator's job drops what its steps still file.
    bool takesFilings() const { return m_operatorJob != OperatorJob::Stopped; }
    void startDownload();
    void tagStep();
    void startSending();
    void appendNetworkCopies();
    void sendFirstPacket();
    void sendNextPacket();
    // Single-point mode: the packet's controller is found at its own address
    // before its packets go; false when the download had to end.
    bool reachPacketController();
    void transmitPacket(bool newPacket);
    void startReplyTimer(int ms);
    // The bound of a query: the direct link's answer wait at most, a
    // network's own wait as given.
    void startQueryTimer(int ms);
    // The wait for the answer to the packet under way.  Never shorter than
    // the link's floor of answer waits: a resend after a wait a busy machine
    // outlasted hands the controller the record a second time.
    void startPacketReplyTimer();
    void stopTimers();
    void acknowledge();
    void finishDownload();
    void endByTimeout(const QString &notice);
    // Ends the download with a warning: the job's packets are dropped and
    // the managers' later steps are told to stop.
    void abandonDownload(const QString &text);
    void showStepProgress();
    QString currentStep() const { return m_job.currentStep(m_kindName); }
    void emitTimeoutEvent();
    void cancelJob();
    bool packetIsForConnectedController() const;
    // The heartbeat's question while a packet waits: no answer to the
    // previous one means the controller is gone.
    void checkControllerAlive();

    // Replies
    void readReplies();
    void processIncoming();
    void handleReply(const Incoming &incoming);
    void handleOk(bool fresh);
    void handleNetOk(bool fresh);
    void handleNetFail(bool fresh);
    // After a cancel a reply only stops the timer and closes the dialog.
    bool stoppedByCancel();
    void handleUpload(const CUdpReplyParser::Reply &reply);

    // Direct commands
    bool ensureControllerAddress(int controller);
    // A direct command finds the controller first when no heartbeat has.
    bool sendDirect(const QString &text, int controller);
    bool sendProjectInfo(int controller);

    CUdpControllerLink m_link;
    CUdpFileTransfer m_files;
    QTimer m_staleTimer;
    QTimer m_replyTimer;

    QStringList m_replyList;
    CUdpDownloadJob m_job;
    CUdpDownloadWindow m_window;
    QList<CUdpPacket> m_netPackets;  // "@@Net@@" packets of a whole-network zone download
    QStringList m_netControllerList;
    bool m_bCancel = false;
    int m_finishQuietly = 0;
    int m_baseTimeout = 0;
    CEvent m_currentEvent;
    int m_packWait = 0;
    int m_retryCount = 0;
    QList<CDevice> m_recordQueue;
    int m_currentWait = 0;
    bool m_bIsSendNetInfoOK = false;
    QString m_kindName;
    Job m_jobState = Job::Idle;
    OperatorJob m_operatorJob = OperatorJob::None;
    int m_filedRecords = 0;
    QTimer m_aliveTimer;
    bool m_aliveAsked = false;
    int m_aliveController = 0;

    bool m_inFlight = false;
    quint64 m_generation = 0;        // counts new packets; older "OK"s are stale
    QList<Incoming> m_incoming;
    bool m_processScheduled = false;
    // Datagrams from anyone but the controller: one line per interval.
    CLogThrottle m_foreignReplyLog;
};
