// The UDP link: download jobs, their resends, time-outs and cancels.
#include "tst_comm_udplink.h"

// The message is checked straight after startJob(), so an empty job has to complete within that
// call and leave no dialog behind.
void TestUdpLink::startWithNothingFiledCompletesAtOnce()
{
    heartbeat();
    startJob();
    QCOMPARE(m_sink->texts().size(), 1);
    QCOMPARE(countMessages(QStringLiteral("下载完成")), 1);
    QVERIFY2(m_sink->texts().first().contains(QStringLiteral("控制器已收下0条记录")), qPrintable(m_sink->texts().first()));
    QVERIFY(!m_link->progressDialog());
    QTest::qWait(20);
    QVERIFY(downloadsReceived().isEmpty());
}

// The fake answers each packet with "OK" by default, and only that answer lets the next one go.
// The dialog has to exist as soon as the start returns and be gone once the last record is taken.
void TestUdpLink::packetsGoOneAfterAnotherOnOk()
{
    heartbeat();
    fileJob({loopDevice(1, 1), loopDevice(1, 2), loopDevice(1, 3)}, 1000);
    startJob();
    QVERIFY(m_link->progressDialog());
    QCOMPARE(stepLabel(), QStringLiteral("正在下载回路"));
    verifyCompletedWithDevices({1, 2, 3});
    QCOMPARE(m_link->pendingPackets(), 0);
    QVERIFY(!m_link->progressDialog());
}

void TestUdpLink::progressLabelNamesTheKind_data()
{
    // Several kinds share a label: 2 and 6 are both 直控盘, 5 and 17 both 联动公式.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("label");

    QTest::newRow("direct-control panels") << 2 << QStringLiteral("正在下载直控盘");
    // The KorSeries names its key panels as its tree does.
    QTest::newRow("bus-control panels") << 3 << QStringLiteral("正在下载总线控制盘");
    QTest::newRow("loops") << 4 << QStringLiteral("正在下载回路");
    QTest::newRow("formulas") << 5 << QStringLiteral("正在下载联动公式");
    QTest::newRow("multi-line panels") << 6 << QStringLiteral("正在下载直控盘");
    QTest::newRow("display panels") << 7 << QStringLiteral("正在下载显示盘");
    QTest::newRow("formulas cleared first") << 17 << QStringLiteral("正在下载联动公式");
    QTest::newRow("network nodes") << 8 << QStringLiteral("正在下载网络节点");
    QTest::newRow("zones") << 10 << QStringLiteral("正在下载分区");
    QTest::newRow("boards") << 15 << QStringLiteral("正在下载板块信息");
    QTest::newRow("fire display panels") << 23 << QStringLiteral("正在下载火灾显示盘");
}

// The record is a loop device in every row, so the label can only come from the kind in the
// events. The silent fake keeps the job open while the label is read; cleanup() then removes the
// link with the job still running.
void TestUdpLink::progressLabelNamesTheKind()
{
    QFETCH(int, kind);
    QFETCH(QString, label);
    heartbeat();
    m_fake->setBehaviour(CFakeController::Silent);
    fileJob({loopDevice(1, 1)}, 0, kind);
    startJob(kind);
    QVERIFY(m_link->progressDialog());
    QCOMPARE(stepLabel(), label);
}

void TestUdpLink::laterStepsOfAJobFollowThePacketsInFlight()
{
    heartbeat();
    fileJob({loopDevice(1, 1), loopDevice(1, 2)}, 5000);
    CEvent quietStart = jobEvent(0, 4, 5);
    // A start with job part 1 runs its packets without a completion message of its own. The record
    // filed afterwards joins the same job, so the whole sequence ends in a single "下载完成" after the
    // third packet.
    quietStart.m_nJobPart = 1;
    m_link->receiveEvent(QVariant::fromValue(quietStart));
    fileJob({loopDevice(1, 3)}, 5000);
    startJob();
    verifyCompletedWithDevices({1, 2, 3});
}

// The running job must be dropped by the time heartbeat() returns, with its timer stopped and its
// queue empty. The fake accepts downloads again from here on, so a leftover of the old job would
// show up in the next one.
void TestUdpLink::heartbeatClearsARunningJob()
{
    startJobWithSilentController();
    m_fake->setDownloadAnswers({"OK"});
    heartbeat();
    QVERIFY(!m_link->isReplyTimerActive());
    QCOMPARE(m_link->pendingPackets(), 0);
    fileJob({loopDevice(1, 2)});
    startJob();
    QTRY_COMPARE(countMessages(QStringLiteral("下载完成")), 1);
    QVERIFY(downloadsReceived().last().contains(QStringLiteral("点2")));
}

void TestUdpLink::silentControllerEndsTheJobAfterFiveResends()
{
    startJobWithSilentController();
    QTRY_COMPARE(countMessages(QStringLiteral("通讯超时")), 1);
    // One first send and five resends make 6. At 200 to 250 ms per wait that takes about 1.5 s,
    // well within the 5 s a QTRY macro allows by default.
    QTRY_COMPARE(downloadsReceived().size(), 6);
    QCOMPARE(m_events.size(), 1);
    QCOMPARE(m_events.first().m_nCommand, 7);
    // The time-out is reported to the managers as an ordinary event; command 7, controller 253 and
    // job part 8 together mark it. The cast to int makes a failed comparison print a number
    // instead of a character.
    QCOMPARE(int(m_events.first().m_uchControllerId), 253);
    QCOMPARE(m_events.first().m_nJobPart, 8);
    QVERIFY(!m_link->isReplyTimerActive());
    QVERIFY(!m_link->progressDialog());
    QCOMPARE(countMessages(QStringLiteral("下载完成")), 0);
}

// Silence is given up sooner in mode 1: one first send and two resends make 3, against 6 in mode
// 0.
void TestUdpLink::wholeNetworkEndsAfterTwoResends()
{
    setMode(1);
    startJobWithSilentController();
    QTRY_COMPARE(countMessages(QStringLiteral("通讯超时")), 1);
    QTRY_COMPARE(downloadsReceived().size(), 3);
    QCOMPARE(m_events.size(), 1);
    QCOMPARE(m_events.first().m_nCommand, 7);
}

// The records are for controller 2 while the heartbeat reached controller 1. The "OK" of the
// connected controller stops the resends but does not advance the job, so the packet goes out once
// and the second record never does.
void TestUdpLink::wholeNetworkOkWithoutNetOkIsANetworkTimeout()
{
    heartbeat();
    setMode(1);
    fileJob({loopDevice(2, 1), loopDevice(2, 2)});
    startJob();
    QTRY_COMPARE(countMessages(QStringLiteral("网络通讯超时")), 1);
    QCOMPARE(downloadsReceived().size(), 1);
    QCOMPARE(m_events.size(), 1);
    QCOMPARE(m_events.first().m_nCommand, 7);
}

void TestUdpLink::wholeNetworkNetOkAdvancesTheJob()
{
    heartbeat();
    setMode(1);
    // Every download gets both answers: "OK" from the connected controller and "@NetOK@" for the
    // one behind it. Together they release the next packet.
    m_fake->setDownloadAnswers({"OK", "@NetOK@"});
    fileJob({loopDevice(2, 1), loopDevice(2, 2)});
    startJob();
    QTRY_COMPARE(countMessages(QStringLiteral("下载完成")), 1);
    QCOMPARE(downloadsReceived().size(), 2);
    QVERIFY(m_events.isEmpty());
}

// An explicit refusal is retried up to the full limit of five resends, so 6 downloads arrive
// although mode 1 stops after two resends on silence.
void TestUdpLink::netFailResendsUntilTheLimit()
{
    heartbeat();
    setMode(1);
    m_fake->setDownloadAnswers({"@NetFail@"});
    fileJob({loopDevice(2, 1)});
    startJob();
    QTRY_COMPARE(countMessages(QStringLiteral("通讯超时")), 1);
    QTRY_COMPARE(downloadsReceived().size(), 6);
    QCOMPARE(m_events.size(), 1);
}

// Here the records are for controller 1, the connected one, so its "OK" is enough and no "@NetOK@"
// is awaited.
void TestUdpLink::wholeNetworkOkFromTheConnectedControllerEndsTheJob()
{
    heartbeat();
    setMode(1);
    fileJob({loopDevice(1, 1), loopDevice(1, 2)});
    startJob();
    verifyCompletedWithDevices({1, 2});
    QVERIFY(!m_link->progressDialog());
    QVERIFY(!m_link->isReplyTimerActive());
    // The ended job does not swallow the next one.
    fileJob({loopDevice(1, 3)});
    startJob();
    // The sink keeps the messages of the whole test, so the second completion makes the count 2.
    // verifyCompletedWithDevices() expects 1 and cannot be used again here.
    QTRY_COMPARE(countMessages(QStringLiteral("下载完成")), 2);
    QVERIFY(downloadsReceived().last().contains(QStringLiteral("点3&")));
}

void TestUdpLink::networkAnswersAreIgnoredInSinglePointMode_data()
{
    QTest::addColumn<QByteArray>("answer");

    QTest::newRow("NetOK") << QByteArray("@NetOK@");
    QTest::newRow("NetFail") << QByteArray("@NetFail@");
}

void TestUdpLink::networkAnswersAreIgnoredInSinglePointMode()
{
    QFETCH(QByteArray, answer);
    heartbeat();
    // This replaces the usual "OK", so the job gets nothing that counts as an answer and has to
    // run into its time-out.
    m_fake->setDownloadAnswers({answer});
    fileJob({loopDevice(1, 1), loopDevice(1, 2)});
    startJob();
    QTRY_COMPARE(countMessages(QStringLiteral("通讯超时")), 1);
    // Neither advanced the job nor added resends: the first packet went out
    // six times, the second never.
    QTest::qWait(30);
    QCOMPARE(downloadsReceived().size(), 6);
    QCOMPARE(downloadsReceived().filter(QStringLiteral("点1&")).size(), 6);
    QCOMPARE(countMessages(QStringLiteral("下载完成")), 0);
}

void TestUdpLink::cancelStopsResending_data()
{
    QTest::addColumn<bool>("byDialog");

    // Only the managers' cancel event tells the controller.
    QTest::newRow("cancel event") << false;
    QTest::newRow("progress dialog") << true;
}

// Both ways of cancelling must stop the timer and close the dialog, but they differ in who is
// told: the event sends "Canceloperate@" to the controller and shows no message, the dialog button
// does the reverse.
void TestUdpLink::cancelStopsResending()
{
    QFETCH(bool, byDialog);
    startJobWithSilentController();
    if (byDialog) {
        QVERIFY(m_link->progressDialog());
        QPushButton *cancelButton = m_link->progressDialog()->findChild<QPushButton *>();
        QVERIFY(cancelButton);
        cancelButton->click();
    } else {
        m_link->receiveEvent(QVariant::fromValue(jobEvent(0, 4, 8)));
        QTRY_VERIFY(m_fake->commands().contains(QStringLiteral("Canceloperate@")));
    }
    QVERIFY(m_link->isCancelled());
    QVERIFY(!m_link->isReplyTimerActive());
    QVERIFY(!m_link->progressDialog());
    // At 200 to 250 ms for each time-out, 600 ms covers at least two resends that would have been
    // due.
    QTest::qWait(600);  // several reply time-outs: nothing more may go out
    QCOMPARE(downloadsReceived().size(), 1);
    // The operator who cancelled hears what the controller has; a cancel of
    // the managers' own is theirs to tell.
    QCOMPARE(m_sink->texts().size(), byDialog ? 1 : 0);
    if (byDialog)
        QVERIFY(m_sink->texts().first().startsWith(QStringLiteral("下载已取消")));
    QCOMPARE(m_fake->commands().contains(QStringLiteral("Canceloperate@")), !byDialog);
}

// If the second "OK" for record 1 were credited to record 2, that record would count as taken
// without being sent. Comparing the exact list 1, 2, 3, 4 reveals both a gap and a repeat.
void TestUdpLink::duplicateOkNeverSkipsARecord()
{
    heartbeat();
    m_fake->setBehaviour(CFakeController::AnswerTwice);
    // The wait between packets lets each second "OK" arrive while nothing is in flight.
    fileJob({loopDevice(1, 1), loopDevice(1, 2), loopDevice(1, 3), loopDevice(1, 4)}, 50000);
    startJob();
    verifyCompletedWithDevices({1, 2, 3, 4});
}

void TestUdpLink::strayOkBetweenJobsCompletesNothing()
{
    heartbeat();
    fileJob({loopDevice(1, 1), loopDevice(1, 2)});
    m_fake->sendToTool("OK");  // arrives while packets are filed but none is sent
    // Lets the link read the unasked "OK" before the job starts. Were it taken as an answer to the
    // first filed packet, only 点2 would go out.
    QTest::qWait(20);
    startJob();
    verifyCompletedWithDevices({1, 2});
}

void TestUdpLink::unpackableRecordIsDroppedAndReported()
{
    heartbeat();
    // Controller number 0 cannot be packed. That record is left out, the other one is still sent,
    // and the closing message is headed "下载未完成" and names the field at fault.
    fileJob({loopDevice(0, 1), loopDevice(1, 2)});
    startJob();
    QTRY_COMPARE(m_sink->texts().size(), 1);
    QVERIFY2(m_sink->texts().first().startsWith(QStringLiteral("下载未完成")), qPrintable(m_sink->texts().first()));
    QVERIFY(m_sink->texts().first().contains(QStringLiteral("控制器号")));
    QCOMPARE(downloadsReceived().size(), 1);
    QVERIFY(downloadsReceived().first().contains(QStringLiteral("点2")));
}

// After the time-out the next job must start with an empty queue. 点1 stays at its 6 sends, so the
// abandoned packet is not sent again along with 点2.
void TestUdpLink::jobAfterATimeoutStartsCleared()
{
    startJobWithSilentController();
    QTRY_COMPARE(countMessages(QStringLiteral("通讯超时")), 1);
    m_fake->setDownloadAnswers({"OK"});
    fileJob({loopDevice(1, 2)});
    startJob();
    QTRY_COMPARE(countMessages(QStringLiteral("下载完成")), 1);
    QVERIFY(downloadsReceived().last().contains(QStringLiteral("点2")));
    QTRY_COMPARE(downloadsReceived().filter(QStringLiteral("点1")).size(), 6);
}

void TestUdpLink::otherTransportKeyStartsNothing()
{
    heartbeat();
    fileJob({loopDevice(1, 1)});
    CEvent serial = jobEvent(0, 4, 5);
    // The record was filed under key 4, but a start carrying key 3 is meant for another transport
    // and must not release it.
    serial.m_nIoKey = 3;
    m_link->receiveEvent(QVariant::fromValue(serial));
    QTest::qWait(30);
    QVERIFY(downloadsReceived().isEmpty());
    QVERIFY(!m_link->progressDialog());
}

void TestUdpLink::repliesThatAnswerNoPacketKeepTheDownloadTimer_data()
{
    // The rows go from plain garbage to well-formed replies that answer some other question. None
    // of them is an answer to a download packet.
    QTest::addColumn<QByteArray>("reply");

    QTest::newRow("garbage") << QByteArray("garbage");
    QTest::newRow("short upload") << QByteArray("@Upload$1$201&13&1&2@");
    QTest::newRow("upload count 0") << QByteArray("@Upload$0$203&6&1&1&1&k@");
    QTest::newRow("well-formed upload") << QByteArray("@Upload$1$203&6&1&1&1&k@");
    QTest::newRow("heartbeat answer") << QByteArray("@sendHeartOK@");
}

// Two mistakes would show here. If the reply stopped the timer, the time-out message would never
// come; if it started the count of resends afresh, more than 6 downloads would arrive.
void TestUdpLink::repliesThatAnswerNoPacketKeepTheDownloadTimer()
{
    QFETCH(QByteArray, reply);
    startJobWithSilentController();
    m_fake->sendToTool(reply);
    QTRY_COMPARE(countMessages(QStringLiteral("通讯超时")), 1);
    QTRY_COMPARE(downloadsReceived().size(), 6);
}

// Twenty datagrams answer a single query. QUdpSocket does not signal again until the waiting data
// is read, so a reader taking one datagram per signal would fall behind. Each text carries its
// number, which lets the last loop check that none is lost or out of order.
void TestUdpLink::everyDatagramOfABurstIsHandled()
{
    heartbeat();
    QList<QByteArray> burst;
    for (int i = 1; i <= 20; ++i)
        burst.append(QStringLiteral("@Upload$1$203&6&1&1&%1&键%1@").arg(i).toUtf8());
    m_fake->setQueryAnswers(3, burst);
    m_link->receiveEvent(QVariant::fromValue(jobEvent(1, 3)));
    QTRY_COMPARE(m_events.size(), 20);
    // The periodic check reads what is pending instead of dropping it.
    for (int i = 21; i <= 25; ++i)
        m_fake->sendToTool(QStringLiteral("@Upload$1$203&6&1&1&%1&键%1@").arg(i).toUtf8());
    // Called directly, in place of waiting for the periodic timer. The total has to grow from 20
    // to 25.
    m_link->timerUpDate();
    QTRY_COMPARE(m_events.size(), 25);
    for (int i = 0; i < 25; ++i)
        QCOMPARE(m_events[i].m_strText2, QStringLiteral("键%1").arg(i + 1));
}

void TestUdpLink::wholeNetworkZoneDownloadCopiesPacketsPerController()
{
    heartbeat();
    setMode(1);
    m_fake->setDownloadAnswers({"OK", "@NetOK@"});
    CDevice own;
    own.m_uchRecordKind = 7;
    own.m_nControllerId = 1;
    own.m_strDescription = QStringLiteral("1$113&4&1&1&");
    CDevice net = own;
    // "@@Net@@" is replaced by a controller number, one copy of the packet for each. With "1,3,5"
    // and controller 1 connected, the own record goes out once and this one for 3 and for 5, so
    // two records become three downloads.
    net.m_strDescription = QStringLiteral("1$113&4&@@Net@@&1&");
    fileJob({own, net}, 0, 10);
    startJob(10, QStringLiteral("1,3,5"));
    QTRY_COMPARE(countMessages(QStringLiteral("下载完成")), 1);
    QCOMPARE(downloadsReceived(), (QStringList{QStringLiteral("@Download$1$113&4&1&1&@"),
                                               QStringLiteral("@Download$1$113&4&3&1&@"),
                                               QStringLiteral("@Download$1$113&4&5&1&@")}));
}

// Relies on the fake listing a command before it emits the signal and answering after it. At the
// second download the list holds 2 entries and the answers are emptied in time. Heartbeats are
// still answered, so the job ends through resends and not through a lost heartbeat.
void TestUdpLink::silentAfterFirstDownload()
{
    // The answer follows the signal: the second download finds the fake silent.
    connect(m_fake.get(), &CFakeController::commandReceived, this, [this](const QString &text) {
        if (text.startsWith(QLatin1String("@Download$")) && downloadsReceived().size() == 2)
            m_fake->setDownloadAnswers({});
    });
}

QString TestUdpLink::stepLabel() const
{
    return m_link->progressDialog() ? m_link->progressDialog()->labelText().section(QLatin1Char('\n'), 0, 0)
                                    : QString();
}

// Returns with record 1 taken, record 2 in flight and record 3 waiting. Callers therefore expect
// one record downloaded and two not.
void TestUdpLink::startJobTakenOnlyOnce()
{
    heartbeat();
    silentAfterFirstDownload();
    fileJob({loopDevice(1, 1), loopDevice(1, 2), loopDevice(1, 3)});
    startJob();
    QTRY_COMPARE(downloadsReceived().size(), 2);
}

void TestUdpLink::noControllerIsReportedAtOnce()
{
    m_fake->setBehaviour(CFakeController::Silent);
    // The heartbeat's wait of 1 s: what is waited for here is its end.
    m_link->setTimeScale(timeScale / 8);
    fileJob({loopDevice(1, 1), loopDevice(1, 2)});
    startJob();
    // At once: after the heartbeat's own wait, not after the resends of a
    // packet that never left.
    QTRY_COMPARE_WITH_TIMEOUT(m_sink->messages().size(), 1, 15000);
    const CMessageSink::Message box = m_sink->messages().first();
    QCOMPARE(box.icon, CMessageSink::Warning);
    QCOMPARE(box.text, CIOUDP::noControllerText());
    QVERIFY(box.text.contains(QStringLiteral("Network/HeartbeatAddress")));
    QVERIFY(!m_link->progressDialog());
    QVERIFY(!m_link->isReplyTimerActive());
    QCOMPARE(m_link->pendingPackets(), 0);
    QVERIFY(downloadsReceived().isEmpty());
    QVERIFY(CGlobal::instance()->m_bTransferStopped);
    // The flag is in a singleton that cleanup() does not touch, so the test puts it back for the
    // ones that follow.
    CGlobal::instance()->m_bTransferStopped = false;
}

// The dialog is open only while record 2 is being resent, so its values have to be read before the
// job times out. The maximum covers all filed records, not just those sent.
void TestUdpLink::barCountsTheRecordsTheControllerTook()
{
    startJobTakenOnlyOnce();
    QVERIFY(m_link->progressDialog());
    QTRY_COMPARE(m_link->progressDialog()->value(), 1);
    QCOMPARE(m_link->progressDialog()->maximum(), 3);
    QCOMPARE(m_link->progressDialog()->labelText(), QStringLiteral("正在下载回路\n已下载1条记录，共3条"));
}

void TestUdpLink::lostControllerIsAWarningThatSaysWhatWasSent()
{
    startJobTakenOnlyOnce();
    QTRY_COMPARE(countMessages(QStringLiteral("通讯超时")), 1);
    const CMessageSink::Message box = m_sink->messages().first();
    QCOMPARE(box.icon, CMessageSink::Warning);
    QVERIFY2(box.text.contains(QStringLiteral("“回路”")), qPrintable(box.text));
    // A packet in flight counts as not downloaded: of three records, one was answered, one was
    // sent without an answer and one was never sent.
    QVERIFY2(box.text.contains(QStringLiteral("已下载1条记录，未下载2条")), qPrintable(box.text));
    QVERIFY(CGlobal::instance()->m_bTransferStopped);
    CGlobal::instance()->m_bTransferStopped = false;
}

// Gone mid-way (no answer to anything): the heartbeat's question finds it
// out long before a resend of the packet is due.
void TestUdpLink::silentControllerIsToldByTheHeartbeatBeforeAResend()
{
    heartbeat();
    // 50 s * 0.04 = 2000 ms, so the first resend would be due only after 2 s. Set after
    // heartbeat(), which has already found the controller.
    m_link->setTimeScale(0.04);  // a reply time-out of 2 s; the heartbeat's wait stays at its floor
    connect(m_fake.get(), &CFakeController::commandReceived, this, [this](const QString &text) {
        if (text.startsWith(QLatin1String("@Download$")) && downloadsReceived().size() == 2)
            m_fake->setBehaviour(CFakeController::Silent);
    });
    fileJob({loopDevice(1, 1), loopDevice(1, 2), loopDevice(1, 3)});
    QElapsedTimer silent;
    startJob();
    QTRY_COMPARE(downloadsReceived().size(), 2);
    silent.start();
    QTRY_COMPARE_WITH_TIMEOUT(countMessages(QStringLiteral("控制器不再应答心跳")), 1, 5000);
    // Less than 1500 ms is below the 2000 ms reply time-out, so the message can only come from the
    // heartbeat. The count staying at 2 confirms that no resend took place.
    QVERIFY2(silent.elapsed() < 1500, qPrintable(QString::number(silent.elapsed())));
    QCOMPARE(downloadsReceived().size(), 2);
    const QString text = m_sink->texts().first();
    QVERIFY2(text.contains(QStringLiteral("已下载1条记录，未下载2条")), qPrintable(text));
    QVERIFY(!m_link->progressDialog());
    QCOMPARE(m_link->pendingPackets(), 0);
    CGlobal::instance()->m_bTransferStopped = false;
}

// The click goes through real mouse events, and the message must be there when it returns. The
// numbers come from the state startJobTakenOnlyOnce() leaves: the unanswered second record is
// reported as not downloaded.
void TestUdpLink::cancelSaysWhatWasAndWasNotSent()
{
    startJobTakenOnlyOnce();
    QVERIFY(m_link->progressDialog());
    QPushButton *cancelButton = m_link->progressDialog()->findChild<QPushButton *>();
    QVERIFY(cancelButton);
    QTest::mouseClick(cancelButton, Qt::LeftButton);
    QCOMPARE(m_sink->texts().size(), 1);
    QVERIFY2(m_sink->texts().first().contains(QStringLiteral("“回路”：已下载1条记录，未下载2条")),
             qPrintable(m_sink->texts().first()));
    QVERIFY(CGlobal::instance()->m_bTransferStopped);
    CGlobal::instance()->m_bTransferStopped = false;
}

// Kind 5 is filed and started before the packet of kind 4 is answered. The second download gets no
// answer, which holds the job at the formulas while the label is read; it must have changed from
// 回路 when that packet went out.
void TestUdpLink::labelNamesTheStepUnderWay()
{
    heartbeat();
    silentAfterFirstDownload();
    fileJob({loopDevice(1, 1)}, 0, 4);
    startJob(4);
    // Filed while the loop's packet is in flight: the formulas follow it in the same job.
    fileJob({loopDevice(1, 2)}, 0, 5);
    startJob(5);
    QTRY_COMPARE(downloadsReceived().size(), 2);
    QCOMPARE(stepLabel(), QStringLiteral("正在下载联动公式"));
}
