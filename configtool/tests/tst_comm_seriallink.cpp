/*
 * Drives a CIOComNController over a real port path whose far end is played by
 * CFakeSerialController, and compares the bytes sent with the events and records handed back.
 * Records go in through receiveData and wait in the link's queue until receiveEvent starts a job.
 * From then on the link polls, and its sendEvent and sendData signals fill m_events and m_devices.
 * In those events command 5 reports an answered frame and command 7 a job ended by time-out. init
 * builds a fresh pair for each test function or data row, so queue, behaviour and poll interval do
 * not carry over.
 */
#include "CFakeSerialController.h"
#include "CIOComNController.h"

#include <QRegularExpression>
#include <QtTest>

#include <memory>

namespace {

using Fake = CFakeSerialController;

// The number goes into both the one-code and the description, so a single record can be recognised
// inside a frame. The one-code holds 8 bits, so numbers above 255 would wrap.
CDevice device(int number)
{
    CDevice d;
    d.m_nControllerId = 1;
    d.m_uchLoopId = 1;
    d.m_uchOneCode = static_cast<quint8>(number);
    d.m_strCode = QStringLiteral("00000101");
    d.m_strDescription = QStringLiteral("点%1").arg(number);
    return d;
}

// The key decides whether the serial link runs the job: CIOCom::transportKey starts one, key 4 in
// onlyRecordsOfSerialJobsAreQueued does not. The commands sent in these tests are 0 for a
// download, 1 for a query and 8 to clear the queue.
CEvent jobEvent(int key, int command)
{
    CEvent e;
    e.m_nIoKey = key;
    e.m_nCommand = command;
    e.m_uchKind = 4;
    e.m_uchControllerId = 1;
    e.m_uchAddress = 1;
    return e;
}

// first is cut to a byte while last keeps its int width, which lets
// emptyQueryRangeEndsAtTheTimeout ask for 7 to 263.
CEvent queryEvent(int first, int last)
{
    CEvent e = jobEvent(CIOCom::transportKey, 1);
    e.m_uchFirst = static_cast<quint8>(first);
    e.m_nLast = last;
    return e;
}

int recordsIn(const QByteArray &frame)
{
    // A record frame is 8 header bytes, 52 bytes per record and one checksum byte, so 217 bytes
    // give (217 - 9) / 52 = 4.
    return (frame.size() - 9) / 52;
}

} // namespace

class TestSerialLink : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void portNamesAndPaths_data();
    void portNamesAndPaths();
    void portThatCannotOpenAnswersFalse();
    void reopeningReplacesThePort();
    void downloadGoesOutInFramesOfFour();
    void queryFrameOnTheWire();
    void recordFrameOnTheWire();
    void dataReplyBecomesDevices();
    void pollsEvery50msAndTimesOutAtTheFifthStep();
    void unansweredFrameIsResentThreeTimesThenTheJobEnds_data();
    void unansweredFrameIsResentThreeTimesThenTheJobEnds();
    void answerToAResendContinuesTheJob();
    void damagedOrLateRepliesAreTakenWhenWhole_data();
    void damagedOrLateRepliesAreTakenWhenWhole();
    void emptyQueryRangeEndsAtTheTimeout();
    void onlyRecordsOfSerialJobsAreQueued();
    void clearCommandDropsTheQueue();
    void vanishedPortEndsTheJobWithATimeout();

private:
    void queue(int count);
    void startDownload();
    QList<CEvent> eventsWith(int command) const;

    std::unique_ptr<Fake> m_fake;
    std::unique_ptr<CIOComNController> m_link;
    QList<CEvent> m_events;
    QList<CDevice> m_devices;
};

void TestSerialLink::init()
{
    // The fake has to exist first, because the link opens the port path it provides.
    m_fake = std::make_unique<Fake>();
    QVERIFY(m_fake->isOpen());
    m_link = std::make_unique<CIOComNController>();
    QVERIFY(m_link->open(m_fake->portPath()));
    m_events.clear();
    m_devices.clear();
    // QVariant::value returns a default-constructed object when the payload has another type, so a
    // wrong payload shows up as wrong field values, not as a missing entry.
    connect(m_link.get(), &CIODevice::sendEvent, this, [this](QVariant v) { m_events.append(v.value<CEvent>()); });
    connect(m_link.get(), &CIODevice::sendData, this, [this](QVariant v) { m_devices.append(v.value<CDevice>()); });
}

void TestSerialLink::cleanup()
{
    // Reverse order of init: the link lets go of the port while the fake at its other end still
    // exists.
    m_link.reset();
    m_fake.reset();
}

void TestSerialLink::queue(int count)
{
    for (int i = 1; i <= count; ++i)
        m_link->receiveData(QVariant::fromValue(device(i)));
}

// Sends what queue() has put in before; with nothing queued no frame goes out, as
// clearCommandDropsTheQueue shows.
void TestSerialLink::startDownload()
{
    m_link->receiveEvent(QVariant::fromValue(jobEvent(CIOCom::transportKey, 0)));
}

QList<CEvent> TestSerialLink::eventsWith(int command) const
{
    QList<CEvent> result;
    for (const CEvent &event : m_events) {
        if (event.m_nCommand == command)
            result.append(event);
    }
    return result;
}

void TestSerialLink::portNamesAndPaths_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("number");
    // COM and USB names count from 1 and the device files from 0, so COM5 becomes ttyS4. A path is
    // passed through as it is and has port number 0.
    QTest::newRow("default COM5") << "" << "/dev/ttyS4" << 5;
    QTest::newRow("COM1") << "COM1" << "/dev/ttyS0" << 1;
    QTest::newRow("USB2") << "USB2" << "/dev/ttyUSB1" << 2;
    QTest::newRow("device path") << "/dev/pts/7" << "/dev/pts/7" << 0;
}

void TestSerialLink::portNamesAndPaths()
{
    QFETCH(QString, name);
    QFETCH(QString, path);
    QFETCH(int, number);
    // devicePath is given the default name here, while open() below gets the empty string and must
    // arrive at port number 5 by itself.
    QCOMPARE(CIOCom::devicePath(name.isEmpty() ? QStringLiteral("COM5") : name), path);
    CIOCom link;
    QVERIFY(link.open(name));
    QVERIFY(!link.isOpen());  // the base names the port; the subclass opens it
    QCOMPARE(link.portNumber(), number);
}

void TestSerialLink::reopeningReplacesThePort()
{
    QVERIFY(m_link->open(m_fake->portPath()));
    // No event loop has run since the second open, so a port released with deleteLater would still
    // be counted as a child here.
    QCOMPARE(m_link->findChildren<QSerialPort *>().size(), 1);
    QVERIFY(m_link->isOpen());
    queue(1);
    startDownload();
    QTRY_COMPARE(eventsWith(5).size(), 1);
}

void TestSerialLink::portThatCannotOpenAnswersFalse()
{
    // This local link has no signals connected, so nothing it emits reaches m_events.
    CIOComNController link;
    QVERIFY(!link.open(QStringLiteral("/nonexistent/tty")));
    QVERIFY(!link.isOpen());
    link.receiveData(QVariant::fromValue(device(1)));
    link.receiveEvent(QVariant::fromValue(jobEvent(CIOCom::transportKey, 0)));
    QVERIFY(link.isPolling());  // no frame written: the job runs to its time-out
}

void TestSerialLink::downloadGoesOutInFramesOfFour()
{
    // Nine records split into 4 + 4 + 1, and each answered frame yields one command 5 event
    // carrying the number of records in that frame.
    queue(9);
    startDownload();
    QTRY_COMPARE(eventsWith(5).size(), 3);
    const QList<QByteArray> frames = m_fake->frames();
    QCOMPARE(frames.size(), 3);
    QCOMPARE(recordsIn(frames[0]), 4);
    QCOMPARE(recordsIn(frames[1]), 4);
    QCOMPARE(recordsIn(frames[2]), 1);
    // Bytes 5 and 6 go 0002, 0004, 0006 over the three frames, although the last one holds a
    // single record.
    QCOMPARE(frames[0].mid(4, 4).toHex(), QByteArray("30000234"));
    QCOMPARE(frames[1].mid(5, 2).toHex(), QByteArray("0004"));
    QCOMPARE(frames[2].mid(5, 2).toHex(), QByteArray("0006"));
    // Record 9 alone in the last frame: one-code and its GB2312 description.
    QCOMPARE(int(quint8(frames[2].at(8 + 4))), 9);
    // The description starts at offset 11 of the record, behind the 8 header bytes. In GB2312 the
    // sign takes two bytes and the digit one, hence three bytes.
    QCOMPARE(frames[2].mid(8 + 11, 3), QTextCodec::codecForName("GB2312")->fromUnicode(QStringLiteral("点9")));
    QCOMPARE(eventsWith(5)[0].m_nCount, 4);
    QCOMPARE(eventsWith(5)[1].m_nCount, 4);
    QCOMPARE(eventsWith(5)[2].m_nCount, 1);
    QVERIFY(!m_link->isPolling());
    QVERIFY(eventsWith(7).isEmpty());
}

void TestSerialLink::queryFrameOnTheWire()
{
    m_fake->setBehaviour(Fake::Silent);
    m_link->receiveEvent(QVariant::fromValue(queryEvent(0, 3)));
    QVERIFY(m_fake->waitForFrames(1));
    // The last byte is the low byte of the sum from index 4 on: 40 + 02 + 08 + 04 + 01 + 01 + 0a =
    // 5a in hex.
    QCOMPARE(m_fake->frames().first().toHex(), QByteArray("cbbca0a0400002080400010100" "0a0000" "5a"));
    QCOMPARE(m_link->recordCount(), 3);
}

void TestSerialLink::recordFrameOnTheWire()
{
    CDevice d;
    d.m_nControllerId = 123;
    d.m_uchLoopId = 2;
    d.m_uchOneCode = 17;
    d.m_strCode = QStringLiteral("00012301");
    d.m_uchConfig3 = 5;
    d.m_strDescription = QStringLiteral("AB");
    m_link->receiveData(QVariant::fromValue(d));
    startDownload();
    QTRY_COMPARE(eventsWith(5).size(), 1);
    // The two description bytes and 38 spaces fill a field of 40. With 11 bytes before it and the
    // zero after it the record comes to 52 bytes, the 0x34 at the end of the header.
    QByteArray expected = QByteArray::fromHex("cbbca0a030000234f8012302110001230100054142") + QByteArray(38, ' ') + char(0);
    quint8 sum = 0;
    // The first four bytes stay out of the sum, which wraps at 8 bits.
    for (int i = 4; i < expected.size(); ++i)
        sum = static_cast<quint8>(sum + static_cast<quint8>(expected.at(i)));
    expected.append(char(sum));
    QCOMPARE(m_fake->frames().first().toHex(), expected.toHex());
}

void TestSerialLink::dataReplyBecomesDevices()
{
    QTextCodec *gb = QTextCodec::codecForName("GB2312");
    Fake::Record first{1, 2, 17, QByteArray::fromHex("00012301"), 5, gb->fromUnicode(QStringLiteral("大厅"))};
    Fake::Record second{1, 2, 18, QByteArray::fromHex("00012302"), 6, "B"};
    // One reply holding two records; the inner list is what a single frame is answered with.
    m_fake->setReplies({{first, second}});
    m_link->setPollInterval(20);
    m_link->receiveEvent(QVariant::fromValue(queryEvent(0, 9)));
    QTRY_COMPARE(eventsWith(7).size(), 1);
    QCOMPARE(m_devices.size(), 2);
    QCOMPARE(int(m_devices[0].m_uchOneCode), 17);
    QCOMPARE(m_devices[0].m_strCode, QStringLiteral("00012301"));
    QCOMPARE(int(m_devices[0].m_uchConfig3), 5);
    QCOMPARE(m_devices[0].m_strDescription, QStringLiteral("大厅"));
    QCOMPARE(m_devices[1].m_strDescription, QStringLiteral("B"));
    // The reply is reported first, then the same query goes out again and
    // meets silence: sent once and resent three times.
    QCOMPARE(m_events.first().m_nCommand, 5);
    // The count is 4 although the reply held two records, so it must not be read as the number of
    // records received.
    QCOMPARE(m_events.first().m_nCount, 4);
    QCOMPARE(m_fake->frames().size(), 1 + 4);
}

void TestSerialLink::pollsEvery50msAndTimesOutAtTheFifthStep()
{
    m_fake->setBehaviour(Fake::Silent);
    queue(1);
    startDownload();
    QCOMPARE(m_link->pollInterval(), 50);
    QVERIFY(m_link->isPolling());
    QVERIFY(m_fake->waitForFrames(1));
    // From here the steps are driven by hand.
    m_link->setPollInterval(1000000);
    // The timer may already have made some steps while the test waited for the frame, so counting
    // goes on from the current tick instead of from 1.
    for (int step = m_link->tickCount() + 1; step <= 4; ++step) {
        m_link->readPortData();
        QCOMPARE(m_link->tickCount(), step);
    }
    // Four steps without an answer must not cause a resend; the fifth, made by the next call,
    // sends the same bytes again and sets the tick count back to 0.
    QVERIFY(!m_fake->waitForFrames(2, 100));
    m_link->readPortData();
    QVERIFY(m_fake->waitForFrames(2));
    QCOMPARE(m_fake->frames()[1], m_fake->frames()[0]);
    QCOMPARE(m_link->tickCount(), 0);
    QVERIFY(eventsWith(7).isEmpty());
}

void TestSerialLink::unansweredFrameIsResentThreeTimesThenTheJobEnds_data()
{
    QTest::addColumn<int>("behaviour");
    QTest::newRow("silent controller") << int(Fake::Silent);
    QTest::newRow("bad sum") << int(Fake::GarbleSum);
    QTest::newRow("answers too late") << int(Fake::AnswerLate);
}

void TestSerialLink::unansweredFrameIsResentThreeTimesThenTheJobEnds()
{
    QFETCH(int, behaviour);
    m_fake->setBehaviour(Fake::Behaviour(behaviour));
    // At 5 ms per step a send times out after about 25 ms, so four sends take about 100 ms. A
    // delay of 400 ms therefore lies well behind the end of the job.
    m_fake->setDelayMs(400);
    m_link->setPollInterval(5);
    queue(6);
    startDownload();
    QTRY_COMPARE(eventsWith(7).size(), 1);
    // Six records were queued, but the time-out event counts the four in the unanswered frame.
    QCOMPARE(eventsWith(7).first().m_nCount, 4);
    QVERIFY(eventsWith(5).isEmpty());
    const QList<QByteArray> frames = m_fake->frames();
    QCOMPARE(frames.size(), 4);
    for (const QByteArray &frame : frames)
        QCOMPARE(frame, frames.first());
    // The job is over: the records behind the unanswered frame are dropped.
    QVERIFY(!m_link->isPolling());
    QVERIFY(m_link->recordQueue().isEmpty());
    // 50 ms is about two time-outs at this interval, long enough for a stray fifth send to show.
    QTest::qWait(50);
    QCOMPARE(m_fake->frames().size(), 4);
}

void TestSerialLink::answerToAResendContinuesTheJob()
{
    // The first two sends get no answer and the third does. That makes three equal frames with
    // records 1 to 4, then a fourth frame with record 5.
    m_fake->ignoreFrames(2);
    m_link->setPollInterval(20);
    queue(5);
    startDownload();
    QTRY_COMPARE(eventsWith(5).size(), 2);
    QCOMPARE(m_fake->frames().size(), 4);
    QCOMPARE(m_fake->frames()[2], m_fake->frames()[0]);
    QCOMPARE(recordsIn(m_fake->frames()[3]), 1);
    QVERIFY(eventsWith(7).isEmpty());
}

void TestSerialLink::damagedOrLateRepliesAreTakenWhenWhole_data()
{
    QTest::addColumn<int>("behaviour");
    QTest::newRow("noise before the reply") << int(Fake::NoiseFirst);
    QTest::newRow("reply split over two writes") << int(Fake::SplitReply);
}

void TestSerialLink::damagedOrLateRepliesAreTakenWhenWhole()
{
    QFETCH(int, behaviour);
    // The poll interval stays at its default of 50 ms, so a second half that is 60 ms late still
    // arrives within the five steps, 250 ms, before a resend.
    m_fake->setBehaviour(Fake::Behaviour(behaviour));
    m_fake->setDelayMs(60);  // second half after more than one poll step
    m_fake->setReplies({{Fake::Record{1, 3, 33, QByteArray::fromHex("00000707"), 1, "X"}}});
    m_link->receiveEvent(QVariant::fromValue(queryEvent(0, 1)));
    QTRY_COMPARE(m_devices.size(), 1);
    QCOMPARE(m_devices.first().m_strCode, QStringLiteral("00000707"));
    QCOMPARE(int(m_devices.first().m_uchOneCode), 33);
    QCOMPARE(eventsWith(5).size(), 1);
    QCOMPARE(eventsWith(5).first().m_nCount, 1);
}

void TestSerialLink::emptyQueryRangeEndsAtTheTimeout()
{
    m_link->setPollInterval(5);
    // The range 7 to 263 spans 256, which is 0 in a single byte. No query frame is written, and
    // the job still has to end with a time-out event.
    m_link->receiveEvent(QVariant::fromValue(queryEvent(7, 7 + 256)));
    QTRY_COMPARE(eventsWith(7).size(), 1);
    QVERIFY(m_fake->frames().isEmpty());
    QVERIFY(!m_link->isPolling());
}

void TestSerialLink::onlyRecordsOfSerialJobsAreQueued()
{
    queue(3);
    // A job for another transport becomes the current event but discards the three queued records,
    // so the later download carries just the two queued after it.
    CEvent udpPacking = jobEvent(4, 0);
    m_link->receiveEvent(QVariant::fromValue(udpPacking));
    QCOMPARE(m_link->currentEvent().m_nIoKey, 4);
    QVERIFY(m_link->recordQueue().isEmpty());
    QVERIFY(!m_link->isPolling());
    queue(2);
    startDownload();
    QTRY_COMPARE(eventsWith(5).size(), 1);
    QCOMPARE(m_fake->frames().size(), 1);
    QCOMPARE(recordsIn(m_fake->frames().first()), 2);
}

void TestSerialLink::clearCommandDropsTheQueue()
{
    m_link->receiveData(QVariant::fromValue(device(1)));
    m_link->receiveEvent(QVariant::fromValue(jobEvent(CIOCom::transportKey, 8)));
    QVERIFY(m_link->recordQueue().isEmpty());
    QVERIFY(!m_link->isPolling());
    // A download right after the clear would send record 1 if it were still queued.
    startDownload();
    QTest::qWait(20);
    QVERIFY(m_fake->frames().isEmpty());
}

void TestSerialLink::vanishedPortEndsTheJobWithATimeout()
{
    m_fake->setBehaviour(Fake::Silent);
    m_link->setPollInterval(5);
    queue(2);
    startDownload();
    QVERIFY(m_fake->waitForFrames(1));
    // Has to be set up before the port vanishes, since the warning is printed as a result of that.
    // QtTest fails the test if the expected message does not come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("serial port \"pts/\\d+\" ")));
    m_fake->vanish();
    QTRY_COMPARE(eventsWith(7).size(), 1);
    // Both queued records were in the one unanswered frame, so the event counts 2 even though the
    // port is gone.
    QCOMPARE(eventsWith(7).first().m_nCount, 2);
    QVERIFY(!m_link->isPolling());
}

// Supplies the application object whose event loop the poll timer and the serial port depend on.
// The include below brings in the meta-object code for a Q_OBJECT class defined in a .cpp file.
QTEST_MAIN(TestSerialLink)
#include "tst_comm_seriallink.moc"
