#pragma once

#include "ControllerLinkInfo.h"
#include "OrvxLinkSettings.h"

#include <QBasicTimer>
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QVariant>

class Controller;
class CUdpControllerPort;

// The owner of every controller link: one per configured controller of type
// 240 (UDP) or 250 (serial).  Events of the links are completed from the
// event catalogue and leave on sendEvent, together with the manager's own
// link events (code 17): start, stop, communication normal and lost.
class CPanelManager : public QObject
{
    Q_OBJECT

public:
    explicit CPanelManager(QObject *parent = nullptr);
    ~CPanelManager() override;

    // Set before the first UDP link is created.
    void setOrvxSettings(const OrvxLinkSettings &settings) { m_orvxSettings = settings; }
    // The settling pause of links created afterwards (tests shorten it).
    void setSettleMs(int milliseconds) { m_nSettleMs = milliseconds; }
    // How long a controller may stay silent before "通讯超时": 70 s.  The
    // default is taken when a manager is made; test builds shorten it.
    static void setDefaultSilenceLimitSecs(qint64 seconds);
    static qint64 defaultSilenceLimitSecs();
    // How often a serial port that would not open is tried again while its
    // controller is started: 10 s.  Taken when a manager is made.
    static void setDefaultReopenMs(int milliseconds);
    static int defaultReopenMs();

    void clearLinks();
    void createLink(ControllerLinkInfo *info);
    void openAllLinks();
    void removeLink(uchar id);
    bool isControllerOpen(uchar id) const;
    // What a controller's row tells the operator: stopped by him (or never
    // started), started but its controller not heard since, heard, silent
    // past the limit, or a serial port that would not open and is tried
    // again.
    enum class LinkState { Stopped, Unheard, Normal, Silent, Retrying };
    LinkState linkState(uchar id) const;
    bool startController(uchar id);
    // Why startController(id) gave false, for the operator and the log.
    QString startFailureReason(uchar id) const;
    void stopController(uchar id);
    // A link the operator just added or changed waits for his start; a UDP
    // link would otherwise be active from its creation.
    void leaveUnstarted(uchar id);
    void refreshLinks(uchar mode);
    void checkCommunication();
    // One supervision pass as if the clock showed now.
    void checkCommunicationAt(const QDateTime &now);
    // Tries once more every started serial link whose port is not open.
    void reopenFailedPorts();
    void onClientLog(const QVariant &) {}

    Controller *link(uchar id) const { return m_hashLinks.value(id); }
    CUdpControllerPort *udpPort() const { return m_pUdpPort; }

    QHash<uchar, ControllerLinkInfo *> m_hashLinkInfo;
    QHash<uchar, Controller *> m_hashLinks;
    QDateTime m_dtLastCheck;

signals:
    void sendEvent(const QVariant &event);
    // Datagrams from an address no controller row names were dropped.
    void unknownControllerHeard(const QString &address);
    void sendCommamdDataToComm(const QVariant &request);

public slots:
    void slotRevCommData(const QVariant &data);
    void slotReceiveCommand(const QVariant &request);
    void slotHandleCommandData(const QByteArray &command);
    void slotIndicateRemoteLight(uchar state);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    enum class Verdict { Normal, TimedOut, Failed, Unheard };
    // The clients are told the link is down, once per failure.
    void noteOpenFailure(Controller *link);
    // A link just opened is not known to work until its controller speaks.
    void noteOpened(Controller *link, const QDateTime &now, bool tell = true);
    void emitLinkEvent(uchar id, Verdict verdict, const QDateTime &now, const Controller *link = nullptr);
    CUdpControllerPort *udpPortForLinks();

    OrvxLinkSettings m_orvxSettings;
    CUdpControllerPort *m_pUdpPort = nullptr;
    int m_nSettleMs = 1000;
    qint64 m_silenceLimitSecs;
    QBasicTimer m_reopenTimer;
};
