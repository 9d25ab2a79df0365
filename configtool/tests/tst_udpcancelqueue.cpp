/*
 * Runs a CIOUDP link against a fake controller in the same process. Device records go in through
 * receiveData and job events through receiveEvent; the download command the fake received then
 * shows which records went out. A record is handed over before the event of its job, so the order
 * of the calls decides which job it belongs to.
 */
#include "CConfig.h"
#include "CFakeController.h"
#include "CIOUDP.h"
#include "CRecordingMessageSink.h"
#include "FakeControllerLinkSettings.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

CDevice loopDevice(int number, const QString &description)
{
    CDevice device;
    device.m_uchRecordKind = 13;
    device.m_nControllerId = 1;
    device.m_uchLoopId = 1;
    device.m_uchOneCode = static_cast<quint8>(number);
    device.m_strCode = QStringLiteral("00000101");
    // The description is what tells the two records apart in the captured command.
    device.m_strDescription = description;
    return device;
}

CEvent jobEvent(int jobMode)
{
    CEvent event;
    event.m_nCommand = 0;
    event.m_nIoKey = 4;
    event.m_uchKind = 4;
    event.m_uchJobMode = static_cast<quint8>(jobMode);
    event.m_uchControllerId = 1;
    return event;
}

} // namespace

// Records filed for a job that is then cancelled must not go out with the
// next job, against the fake controller on 127.0.0.1.
class TestUdpCancelQueue : public QObject
{
    Q_OBJECT

private slots:
    void cancelledRecordsDoNotGoOutWithTheNextJob();
};

void TestUdpCancelQueue::cancelledRecordsDoNotGoOutWithTheNextJob()
{
    CConfig::instance()->m_uchMode = 0;
    CConfig::instance()->m_nControllerType = 250;
    CRecordingMessageSink sink;
    CFakeController fake;
    QVERIFY(fake.bind());
    QTemporaryDir folder;
    CIOUDP link(fakeControllerLinkSettings(fake), folder.path());
    link.setTimeScale(0.004);

    link.receiveData(QVariant::fromValue(loopDevice(1, QStringLiteral("取消的"))));
    link.receiveEvent(QVariant::fromValue(jobEvent(8)));

    link.receiveData(QVariant::fromValue(loopDevice(2, QStringLiteral("新的"))));
    link.receiveEvent(QVariant::fromValue(jobEvent(0)));
    link.receiveEvent(QVariant::fromValue(jobEvent(5)));
    // Waiting runs the event loop the link needs; the commands are read after the completion
    // message, when the download has gone out.
    QTRY_VERIFY_WITH_TIMEOUT(!sink.texts().filter(QRegularExpression(QStringLiteral("^下载完成\\n"))).isEmpty(), 5000);

    const QStringList downloads = fake.commands().filter(QStringLiteral("@Download$"));
    QCOMPARE(downloads.size(), 1);
    QVERIFY2(downloads.first().contains(QStringLiteral("新的")), qPrintable(downloads.first()));
    QVERIFY2(!downloads.first().contains(QStringLiteral("取消的")), qPrintable(downloads.first()));
}

QTEST_MAIN(TestUdpCancelQueue)
#include "tst_udpcancelqueue.moc"
