// The UDP link: queries and their uploads, the received panel database and
// the start-up picture.
#include "tst_comm_udplink.h"

// One answer carries two records behind a single header. The 13 after 201 is the number of fields
// in a record: the first runs from 1 to the second 0 after 10, and the next record starts straight
// after it, so two events must come out in the order of the records.
void TestUdpLink::uploadRepliesBecomeEvents()
{
    heartbeat();
    m_fake->setQueryAnswers(1, {"@Upload$2$201&13&1&2&3&00000101&5&烟感&6&7&8&9&10&0&0&"
                                "1&2&4&00000102&5&温感&6&7&8&9&10&0&0@"});
    CEvent query = jobEvent(1, 4);
    // The range 3 to 4 goes out as a start and a length, which is why the expected command ends in
    // 3&2 (4 - 3 + 1 = 2). The 4 in front of 1&2&3&2 counts the fields that follow it.
    query.m_uchAddress = 2;
    query.m_uchFirst = 3;
    query.m_nLast = 4;
    // A number of the caller's own that is not part of the command sent. It has to come back in
    // the resulting events, and the check is made on the second one so that a value handed only to
    // the first would show.
    query.m_nNumber1 = 77;
    m_link->receiveEvent(QVariant::fromValue(query));
    QTRY_COMPARE(m_events.size(), 2);
    QCOMPARE(m_fake->commands().last(), QStringLiteral("@Query$1$1&4&1&2&3&2@"));
    QCOMPARE(m_events[0].m_nCommand, 9);
    QCOMPARE(m_events[0].m_strText2, QStringLiteral("烟感"));
    QCOMPARE(m_events[1].m_strText2, QStringLiteral("温感"));
    QCOMPARE(m_events[1].m_nNumber1, 77);
    QVERIFY(!m_link->isReplyTimerActive());
}

// None of the four answers may count as a reply. The job therefore has to run into its time-out,
// and the single event that arrives is command 7 instead of a data event of command 9.
void TestUdpLink::malformedRepliesKeepTheQueryTimerRunning()
{
    heartbeat();
    CConfig::instance()->m_nControllerType = 240;  // loop query time-out 60 s, scaled down
    // The cases are text without a frame, a header that promises 13 fields but brings two, a
    // letter where the number belongs, and two zero bytes. The last one needs the explicit length,
    // since a QByteArray built from the bare literal would stop at the first zero and be empty.
    m_fake->setQueryAnswers(1, {"garbage", "@Upload$1$201&13&1&2@", "@Upload$x$201@", QByteArray("\0\0", 2)});
    m_link->receiveEvent(QVariant::fromValue(jobEvent(1, 4)));
    QTRY_COMPARE(m_events.size(), 1);
    QCOMPARE(m_events.first().m_nCommand, 7);
}

void TestUdpLink::directQueryAfterAnEndedJobIsAnswered_data()
{
    QTest::addColumn<bool>("cancel");

    QTest::newRow("after a time-out") << false;
    QTest::newRow("after a cancel") << true;
}

// A job that timed out or was cancelled leaves the link marked as cancelled. A query sent directly
// afterwards through sendCommand must still get its answer through to the signal instead of having
// it dropped by that leftover mark.
void TestUdpLink::directQueryAfterAnEndedJobIsAnswered()
{
    QFETCH(bool, cancel);
    startJobWithSilentController();
    // An event of command 0 cancels the running job. In the other row nothing is sent, and the
    // time-out message is awaited, because the job has ended only once it appears.
    if (cancel)
        m_link->receiveEvent(QVariant::fromValue(jobEvent(0, 4, 8)));
    else
        QTRY_COMPARE(countMessages(QStringLiteral("通讯超时")), 1);
    // Both endings must leave the mark set, otherwise the rest of the test would not cover the
    // case it is meant for.
    QVERIFY(m_link->isCancelled());
    m_fake->setBehaviour(CFakeController::Answer);
    m_fake->setQueryAnswers(18, {"@Upload$1$217&7&1&2&3&4&v@"});
    CEvent dirt = commandEvent(21);
    dirt.m_uchAddress = 2;
    m_link->sendCommand(QVariant::fromValue(dirt));
    QTRY_COMPARE(m_dirty.size(), 1);
    QCOMPARE(m_dirty.first().m_strText2, QStringLiteral("v"));
}

// Time-outs are in milliseconds before any scaling, so 60000 is 60 s. Mode 0 is a single
// controller and mode 1 a network, and the controller type makes a difference for the loop rows:
// 180000 for 250 against 60000 for 240 in single mode.
void TestUdpLink::queryTimeouts_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("controllerType");
    QTest::addColumn<int>("timeout");

    QTest::newRow("kind 2, single") << 2 << 0 << 250 << 60000;
    QTest::newRow("kind 2, network") << 2 << 1 << 250 << 240000;
    QTest::newRow("nodes, network") << 8 << 1 << 250 << 240000;
    QTest::newRow("hand keys, single") << 3 << 0 << 250 << 60000;
    QTest::newRow("hand keys, network") << 3 << 1 << 250 << 120000;
    QTest::newRow("loops, KorSeries") << 4 << 0 << 250 << 180000;
    QTest::newRow("loops, Orvx") << 4 << 0 << 240 << 60000;
    QTest::newRow("loops, network") << 4 << 1 << 240 << 240000;
    QTest::newRow("formulas, single") << 5 << 0 << 250 << 60000;
    QTest::newRow("formulas, network") << 5 << 1 << 250 << 900000;
    // Kind 10 sets no time-out of its own. The expected 120000 is what the preceding hand key job
    // in network mode left behind.
    QTest::newRow("zones keep the previous") << 10 << 0 << 250 << 120000;
}

void TestUdpLink::queryTimeouts()
{
    QFETCH(int, kind);
    QFETCH(int, mode);
    QFETCH(int, controllerType);
    QFETCH(int, timeout);
    heartbeat();
    // A silent controller keeps an answer from ending either job before the time-out is read.
    m_fake->setBehaviour(CFakeController::Silent);
    setMode(1);
    // Mode 1 has to be set before this job, as kind 3 gives 120000 in a network but 60000 on a
    // single controller. The known starting value shows which kinds replace it and which keep it.
    m_link->receiveEvent(QVariant::fromValue(jobEvent(1, 3)));  // previous job: 120000
    setMode(mode);
    CConfig::instance()->m_nControllerType = controllerType;
    m_link->receiveEvent(QVariant::fromValue(jobEvent(1, kind)));
    QCOMPARE(m_link->baseTimeout(), timeout);
}

// An error answer to a download is passed on as an event of command 6 with the error text and the
// kind of the running job, here 4 for loops. The raw text must also stay in the reply list.
void TestUdpLink::loopIdErrorReachesTheManagers()
{
    heartbeat();
    m_fake->setDownloadAnswers({"@LoopIdError@"});
    fileJob({loopDevice(1, 1)});
    startJob();
    QTRY_VERIFY(!m_events.isEmpty());
    QCOMPARE(m_events.first().m_nCommand, 6);
    QCOMPARE(m_events.first().m_strText2, QStringLiteral("LoopIdError"));
    QCOMPARE(int(m_events.first().m_uchKind), 4);
    QVERIFY(m_link->replyList().contains(QStringLiteral("LoopIdError")));
}

void TestUdpLink::panelDatabaseArrivesInAcknowledgedChunks()
{
    heartbeat();
    const QByteArray database = sqliteFileBytes(m_dir->filePath(QStringLiteral("source.db")));
    // More than 1024 bytes means at least three chunks of 512, so the transfer has to go on after
    // an acknowledgement more than once.
    QVERIFY(database.size() > 1024);
    m_fake->setFileToSend(database, 512);
    m_fake->setQueryAnswers(15, {"@Upload$1$215&7&1&a&b&c&d&e&f@"});
    m_link->receiveEvent(QVariant::fromValue(jobEvent(1, 15)));
    QTRY_COMPARE(m_events.size(), 1);
    QCOMPARE(int(m_events.first().m_uchKind), 15);
    // The event text drops the code, the field count and the leading 1, and keeps the other six
    // fields with a separator on both ends.
    QCOMPARE(m_events.first().m_strText2, QStringLiteral("&a&b&c&d&e&f&"));
    QFile received(m_link->panelDatabasePath());
    QVERIFY(received.open(QIODevice::ReadOnly));
    QCOMPARE(received.readAll(), database);
    // One acknowledgement for each chunk, with the division rounded up: 1025 bytes would give
    // (1025 + 511) / 512 = 3, and 1024 bytes exactly 2.
    QCOMPARE(m_fake->fileAcknowledgements(), (database.size() + 511) / 512);
}

// The 1200 bytes arrive completely but are no SQLite database. The file of the earlier transfer
// must survive, the user gets a message, and for a kind 15 job no event follows.
void TestUdpLink::invalidPanelDatabaseKeepsTheOldFile()
{
    heartbeat();
    QFile old(m_link->panelDatabasePath());
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("previous");
    old.close();
    m_fake->setFileToSend(QByteArray(1200, 'x'), 512);
    m_fake->setQueryAnswers(15, {"@Upload$1$215&7&1&a&b&c&d&e&f@"});
    m_link->receiveEvent(QVariant::fromValue(jobEvent(1, 15)));
    QTRY_COMPARE(m_sink->texts().size(), 1);
    QVERIFY(m_sink->texts().first().contains(QStringLiteral("无效")));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("previous"));
    QVERIFY(m_events.isEmpty());
}

// Unlike the kind 15 job, a request for records still delivers its answer when the database that
// came with it is rejected. The old file stays here too, and exactly one message is shown.
void TestUdpLink::invalidPanelDatabaseStillDeliversTheRecords()
{
    heartbeat();
    QFile old(m_link->panelDatabasePath());
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("previous");
    old.close();
    m_fake->setFileToSend(QByteArray(700, 'x'), 512);
    m_fake->setQueryAnswers(17, {"@Upload$1$216&a&b&c@"});
    m_link->sendCommand(QVariant::fromValue(commandEvent(20, 4)));
    QTRY_COMPARE(m_records.size(), 1);
    QCOMPARE(m_records.first(), (QStringList{"1", "216", "a", "b", "c"}));
    QCOMPARE(m_sink->texts(), QStringList{QStringLiteral("接收的面板数据库无效，已保留原文件")});
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("previous"));
}

void TestUdpLink::recordsAndDirtinessReachTheirSignals()
{
    heartbeat();
    const QByteArray database = sqliteFileBytes(m_dir->filePath(QStringLiteral("source.db")));
    m_fake->setFileToSend(database, 1000);
    m_fake->setQueryAnswers(17, {"@Upload$1$216&a&b&c@"});
    m_fake->setQueryAnswers(18, {"@Upload$1$217&7&1&2&3&4&v@"});
    m_link->sendCommand(QVariant::fromValue(commandEvent(20, 4)));
    QTRY_COMPARE(m_records.size(), 1);
    // The list keeps the controller number and the reply code in front of the fields, so the first
    // record field is at index 2.
    QCOMPARE(m_records.first(), (QStringList{"1", "216", "a", "b", "c"}));
    QVERIFY(QFile::exists(m_link->panelDatabasePath()));
    CEvent dirt = commandEvent(21, 4);
    dirt.m_uchAddress = 2;
    m_link->sendCommand(QVariant::fromValue(dirt));
    QTRY_COMPARE(m_dirty.size(), 1);
    QVERIFY(m_fake->commands().contains(QStringLiteral("@Query$1$17&1&4@")));
    QVERIFY(m_fake->commands().contains(QStringLiteral("@Query$1$18&2&4&2@")));
    QCOMPARE(m_dirty.first().m_strText2, QStringLiteral("v"));
}

// A chunk holds up to 200 bytes: 450 go out as 200, 200 and 50. The 400 byte row makes sure that
// an exact multiple is not followed by an empty third chunk.
void TestUdpLink::pictureGoesOutInChunks_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("chunks");

    QTest::newRow("450 bytes") << 450 << 3;
    QTest::newRow("400 bytes") << 400 << 2;
    QTest::newRow("one byte") << 1 << 1;
}

void TestUdpLink::pictureGoesOutInChunks()
{
    QFETCH(int, size);
    QFETCH(int, chunks);
    heartbeat();
    QByteArray picture;
    // The pattern repeats every 251 bytes, which does not line up with the 200 byte chunks. Chunk
    // two starts with 200 where chunk one starts with 0, so swapped or repeated chunks change the
    // picture received.
    for (int i = 0; i < size; ++i)
        picture.append(static_cast<char>(i % 251));
    const QString path = m_dir->filePath(QStringLiteral("logo.bmp"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(picture);
    file.close();
    CEvent event = commandEvent(25, 2);
    event.m_strText2 = path;
    m_link->sendCommand(QVariant::fromValue(event));
    // The closing command is sent after the data, so waiting for it makes the checks below see the
    // finished transfer.
    QTRY_VERIFY(m_fake->commands().contains(QStringLiteral("@Download$1$217&9&picdownOK&2@")));
    // Index 0 holds the heartbeat, so the announcement with the path is the second command.
    QCOMPARE(m_fake->commands().value(1), QStringLiteral("@Download$1$216&9&2&%1&2@").arg(path));
    QCOMPARE(m_fake->pictureReceived(), picture);
    QCOMPARE(m_fake->pictureChunks(), chunks);
    QCOMPARE(m_link->chunkCount(), chunks);
}

void TestUdpLink::unreadablePictureGetsAMessage()
{
    heartbeat();
    for (const QString &path : {m_dir->filePath(QStringLiteral("missing.bmp")), m_dir->filePath(QStringLiteral("empty.bmp"))}) {
        // Opening for writing creates the file with no content, and the temporary QFile closes it
        // again at the end of the statement. The other path is never created.
        if (path.endsWith(QLatin1String("empty.bmp")))
            QFile(path).open(QIODevice::WriteOnly);
        CEvent event = commandEvent(25, 2);
        event.m_strText2 = path;
        m_link->sendCommand(QVariant::fromValue(event));
    }
    QCOMPARE(m_sink->texts().size(), 2);
    QVERIFY(m_sink->texts().first().contains(QStringLiteral("无法读取图片文件")));
    // Gives a datagram sent by mistake time to arrive. Without the wait the two checks below could
    // pass simply because they ran too early. The one command expected is the heartbeat.
    QTest::qWait(30);
    QCOMPARE(m_fake->commands().size(), 1);
    QCOMPARE(m_fake->pictureChunks(), 0);
}
