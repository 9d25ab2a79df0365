/*
 * Each test drives a CIOUDP link with events and records built by the helpers here, then looks at
 * both ends: the commands the fake controller received over loopback, and the messages, signals
 * and progress dialog the link produced. A download takes two stages, records filed with fileJob()
 * and then released with startJob(). Link, fake, message sink and directory are made anew by
 * init() for each test, but CConfig and CGlobal are singletons, so what a test changes there lasts
 * until something sets it back.
 */
#pragma once

// The UDP link against the fake controller: the test class, its fixture and
// the helpers its three source files share.

#include "CConfig.h"
#include "CFakeController.h"
#include "CGlobal.h"
#include "CIOUDP.h"
#include "CRecordingMessageSink.h"
#include "FakeControllerLinkSettings.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The unnamed namespace gives each source file its own copy of the constant and helpers. Tests
// that need other timing call setTimeScale() on the link.
constexpr double timeScale = 0.004;  // the link's 50 s reply time-out becomes 200 ms, 250 ms at the answer floor

// The description 点N is what tests search for in the received commands, so the number identifies
// the packet. It is also stored in a quint8, so it has to stay within 0 to 255. Controller 0 makes
// a record the link refuses to pack.
inline CDevice loopDevice(int controller, int number)
{
    CDevice d;
    d.m_uchRecordKind = 13;
    d.m_nControllerId = controller;
    d.m_uchLoopId = 1;
    d.m_uchOneCode = static_cast<quint8>(number);
    d.m_strCode = QStringLiteral("00000101");
    d.m_strDescription = QStringLiteral("点%1").arg(number);
    return d;
}

// Tests use 0 and 1. In mode 1 a record for a controller other than the connected one needs
// "@NetOK@" as well as "OK".
inline void setMode(int mode)
{
    CConfig::instance()->m_uchMode = static_cast<quint8>(mode);
}

inline void setProjectInfo(const QString &name, const QString &note)
{
    CConfig::instance()->m_strProjectName = name;
    CConfig::instance()->m_strProjectNote = note;
}

// Command 0 goes with downloads and 1 with queries. For downloads, job mode 0 packs the record
// just given, 5 starts the job and 8 cancels it. The link reacts to I/O key 4; a start with key 3
// does nothing.
inline CEvent jobEvent(int command, int kind, int jobMode = 0)
{
    CEvent e;
    e.m_nCommand = command;
    e.m_nIoKey = 4;
    e.m_uchKind = static_cast<quint8>(kind);
    e.m_uchJobMode = static_cast<quint8>(jobMode);
    e.m_uchControllerId = 1;
    return e;
}

// Meant for sendCommand(), where the kind picks the command, for example 18 for the heartbeat. The
// fields not set here keep the defaults of CEvent.
inline CEvent commandEvent(int kind, int controller = 1)
{
    CEvent e;
    e.m_uchKind = static_cast<quint8>(kind);
    e.m_uchControllerId = static_cast<quint8>(controller);
    return e;
}

// Builds a real database at the path and returns its bytes. The file stays on disk, and it is read
// only after the connection has been closed.
inline QByteArray sqliteFileBytes(const QString &path)
{
    {
        // The inner block destroys the query and the handle before removeDatabase(), which Qt
        // requires to be called with neither still in use. The connection name keeps it apart from
        // the default connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery query(db);
        query.exec(QStringLiteral("CREATE TABLE PanelInfo (controllerId INTEGER, panelNo INTEGER)"));
        for (int i = 0; i < 200; ++i)
            query.exec(QStringLiteral("INSERT INTO PanelInfo VALUES (1, %1)").arg(i));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

} // namespace

// Qt Test runs every private slot as a test, except init(), cleanup() and the slots ending in
// _data, which supply rows to the test of the same name. Helpers therefore belong in the plain
// private section.
class TestUdpLink : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void baseDeviceIsOpenReadyAndInert();
    void heartbeatFindsTheController();
    void directCommandWithoutAddressSendsTheHeartbeatItself();
    void lateHeartbeatAnswerStillFindsTheController();
    void jobWithoutAddressSendsTheHeartbeatItself();
    void startWithNothingFiledCompletesAtOnce();
    void packetsGoOneAfterAnotherOnOk();
    void progressLabelNamesTheKind_data();
    void progressLabelNamesTheKind();
    void laterStepsOfAJobFollowThePacketsInFlight();
    void heartbeatClearsARunningJob();
    void silentControllerEndsTheJobAfterFiveResends();
    void wholeNetworkEndsAfterTwoResends();
    void wholeNetworkOkWithoutNetOkIsANetworkTimeout();
    void wholeNetworkNetOkAdvancesTheJob();
    void netFailResendsUntilTheLimit();
    void wholeNetworkOkFromTheConnectedControllerEndsTheJob();
    void networkAnswersAreIgnoredInSinglePointMode_data();
    void networkAnswersAreIgnoredInSinglePointMode();
    void cancelStopsResending_data();
    void cancelStopsResending();
    void noControllerIsReportedAtOnce();
    void barCountsTheRecordsTheControllerTook();
    void lostControllerIsAWarningThatSaysWhatWasSent();
    void silentControllerIsToldByTheHeartbeatBeforeAResend();
    void cancelSaysWhatWasAndWasNotSent();
    void labelNamesTheStepUnderWay();
    void duplicateOkNeverSkipsARecord();
    void strayOkBetweenJobsCompletesNothing();
    void repliesFromAForeignPortAreDropped();
    void heartbeatFromAForeignPortIsDropped();
    void repliesFromAnotherControllerAreDropped();
    void fileTrafficFromAForeignPortIsDropped();
    void aFloodOfForeignDatagramsLeavesABoundedLog();
    void unpackableRecordIsDroppedAndReported();
    void jobAfterATimeoutStartsCleared();
    void otherTransportKeyStartsNothing();
    void uploadRepliesBecomeEvents();
    void malformedRepliesKeepTheQueryTimerRunning();
    void repliesThatAnswerNoPacketKeepTheDownloadTimer_data();
    void repliesThatAnswerNoPacketKeepTheDownloadTimer();
    void directQueryAfterAnEndedJobIsAnswered_data();
    void directQueryAfterAnEndedJobIsAnswered();
    void queryTimeouts_data();
    void queryTimeouts();
    void everyDatagramOfABurstIsHandled();
    void loopIdErrorReachesTheManagers();
    void wholeNetworkZoneDownloadCopiesPacketsPerController();
    void panelDatabaseArrivesInAcknowledgedChunks();
    void invalidPanelDatabaseKeepsTheOldFile();
    void invalidPanelDatabaseStillDeliversTheRecords();
    void recordsAndDirtinessReachTheirSignals();
    void pictureGoesOutInChunks_data();
    void pictureGoesOutInChunks();
    void unreadablePictureGetsAMessage();
    void projectTextsWithSeparatorsAreRefused();
    void directCommandTexts();
    void emptyPreparedTextIsReportedNotSent();

private:
    void heartbeat();
    // A one-record job whose packet went out to a controller that answers
    // the heartbeat but never takes the packet.
    void startJobWithSilentController();
    void fileJob(const QList<CDevice> &records, int waitMs = 0, int kind = 4);
    void startJob(int kind = 4, const QString &text1 = QString());
    QStringList downloadsReceived() const;
    // The job ended with "下载完成" after exactly these loop devices went
    // out, one packet each, in order.
    void verifyCompletedWithDevices(const QList<int> &numbers);
    int countMessages(const QString &text) const;
    // The first line of the progress dialog's label; empty without one.
    QString stepLabel() const;
    // Three loop records, of which the controller takes only the first.
    void startJobTakenOnlyOnce();
    void silentAfterFirstDownload();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CFakeController> m_fake;
    std::unique_ptr<CIOUDP> m_link;
    std::unique_ptr<CRecordingMessageSink> m_sink;
    // Filled from sendEvent, which delivers both parsed uploads and the time-out event with
    // command 7, so a count covers the two together.
    QList<CEvent> m_events;
    QList<CEvent> m_dirty;
    // One entry for each sendRecordInfo signal, holding its whole list.
    QList<QStringList> m_records;
};
