#include "BoxAnswers.h"
#include "ConfigToolLog.h"
#include "WindowJourney.h"
#include "WindowTestProject.h"
#include "ZoneCountJourney.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>

// A whole controller's 下载 from the main window to the fake controller, as
// the engineer runs it: the node clicked, 下载 on the tool bar, every box
// answered by its button.  What the window says (one progress window with
// the job's counts and a working 取消, the end of the job) is compared with
// what the controller took, whole, cancelled, and with the controller gone.
using namespace WindowJourney;
using BoxAnswers::answerNextBox;

namespace {

// Records the "@Download$<n>$..." commands name.
int recordsIn(const QStringList &commands)
{
    int records = 0;
    for (const QString &command : commands) {
        if (command.startsWith("@Download$"))
            records += command.section('$', 1, 1).toInt();
        else
            ++records;
    }
    return records;
}

// The commands of a download (heartbeats and cancels are the link's own).
QStringList definitions(const QStringList &commands)
{
    QStringList kept;
    for (const QString &command : commands) {
        if (!command.startsWith("sendHeart@") && command != "Canceloperate@")
            kept << command;
    }
    return kept;
}

std::shared_ptr<BoxAnswers::Answer> answerBox(QObject *context, const QString &start, const QString &button)
{
    return BoxAnswers::answerBoxStartingWith(context, start, button);
}

int number(const QString &text, const QString &pattern)
{
    const QRegularExpressionMatch match = QRegularExpression(pattern).match(text);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

} // namespace

class tst_CfgDownloadWindow : public QObject, private WindowTestProject
{
    Q_OBJECT

    std::unique_ptr<MainWindow> m_window;

    QString logFolder() const { return QCoreApplication::applicationDirPath() + "/log"; }

    QString todaysLog() const
    {
        QFile file(logFolder() + QDate::currentDate().toString("/yyyy.MM.dd") + ".log");
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // The window's whole-controller download of controller 1, its question
    // answered 是 by a click.
    void startDownload()
    {
        QVERIFY(clickNode(m_window->treeView(), child(*m_window, projectNode(*m_window), "1-")));
        const auto question = answerNextBox(m_window.get(), "是");
        QVERIFY(runCommand(m_window.get(), "下载"));
        QTRY_VERIFY(question->shown);
        QCOMPARE(question->text, QString("是否要下载本控制器下全部节点?"));
    }

    // The progress window on top of everything, once the controller has taken a packet.
    QProgressDialog *progressOnTop()
    {
        QProgressDialog *progress = nullptr;
        const bool found = QTest::qWaitFor([&] {
            progress = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
            return progress && progress->isVisible() && progress->labelText().contains("已下载1条记录");
        }, 5000);
        if (!found)
            qWarning() << "on top:" << QApplication::activeModalWidget();
        return found ? progress : nullptr;
    }

    // The controller takes the first packet of the download, then no other
    // (it still answers the heartbeat when it stays).
    void takeOnlyTheFirstPacket()
    {
        auto downloads = std::make_shared<int>(0);
        connect(m_fake.get(), &CFakeController::commandReceived, this, [this, downloads](const QString &text) {
            if (text.startsWith("@Download$") && ++*downloads == 2)
                m_fake->setDownloadAnswers({});
        });
    }

private slots:
    void init()
    {
        setUp();
        QDir(logFolder()).removeRecursively();
        QVERIFY(QDir().mkpath(logFolder()));
        qInstallMessageHandler(messageOutput);
        m_window = std::make_unique<MainWindow>();
        QVERIFY(shown(*m_window));
        fastTransfers(*m_window);
    }

    void cleanup()
    {
        m_window.reset();
        qInstallMessageHandler(nullptr);
        QDir(logFolder()).removeRecursively();
        tearDown();
    }

    void completeDownloadSaysWhatWasSent()
    {
        const auto done = answerBox(m_window.get(), "下载完成", "确定");
        startDownload();
        QTRY_VERIFY_WITH_TIMEOUT(done->shown, 10000);
        const QStringList sent = definitions(m_fake->commands());
        QVERIFY(!sent.isEmpty());
        QVERIFY2(done->text.startsWith("下载完成"), qPrintable(done->text));
        QCOMPARE(number(done->text, "控制器已收下(\\d+)条记录"), recordsIn(sent));
        // The controller has no formula: the clear that goes out is none of the engineer's.
        for (const char *step : {"控制器1 板块信息：1条", "控制器1 联动公式：0条", "控制器1 回路："})
            QVERIFY2(done->text.contains(step), qPrintable(done->text));
        // The acknowledgement carries no controller number: the box names the address that took the records.
        QVERIFY2(done->text.endsWith("\n收下记录的控制器地址：127.0.0.1"), qPrintable(done->text));
        QVERIFY2(todaysLog().contains(QString("download complete: %1 records taken").arg(recordsIn(sent))),
                 qPrintable(todaysLog()));
    }

    // The engineer makes 3 zones with 分区 ▸ 设置分区 and downloads the whole
    // project, whose controllers have no formula: the end box counts the
    // zones and formulas made, not the formula clear that goes out.
    void projectDownloadCountsWhatTheEngineerMade()
    {
        const QPointer<DelZoneDialog> dialog = ZoneCountJourney::typeZoneCount(*m_window, "3");
        QVERIFY(dialog);
        QTest::mouseClick(dialog->findChild<QPushButton *>("btnOK"), Qt::LeftButton);
        QTRY_VERIFY(!dialog);
        QCOMPARE(CConfig::instance()->m_nMaxZone, 3);

        QVERIFY(clickNode(m_window->treeView(), projectNode(*m_window)));
        const auto question = answerNextBox(m_window.get(), "是");
        const auto done = answerBox(m_window.get(), "下载完成", "确定");
        QVERIFY(runCommand(m_window.get(), "下载"));
        QTRY_VERIFY(question->shown);
        QCOMPARE(question->text, QString("是否下载所有控制器信息？"));
        QTRY_VERIFY_WITH_TIMEOUT(done->shown, 30000);
        for (const char *step : {"控制器1 分区：3条", "控制器2 分区：3条", "控制器1 联动公式：0条",
                                    "控制器2 联动公式：0条"})
            QVERIFY2(done->text.contains(step), qPrintable(done->text));
        // What went out is the controller's records, all of them.
        QCOMPARE(number(done->text, "控制器已收下(\\d+)条记录"), recordsIn(definitions(m_fake->commands())));
    }

    // A KorSeries fire display panel on loop 1 goes out with the controller's
    // download, after its loop, as its own node's download sends it.
    void wholeControllerDownloadSendsTheFireDisplayPanels()
    {
        execute({"update DeviceInfo set DeviceType = 10, Config3 = 1, Config4 = 3, Description = '一层显示盘' "
                 "where ControllerID = 1 and LoopId = 1 and DevOneCode = 7"});
        const auto done = answerBox(m_window.get(), "下载完成", "确定");
        startDownload();
        QTRY_VERIFY_WITH_TIMEOUT(done->shown, 10000);
        QVERIFY2(done->text.contains("控制器1 火灾显示盘：1条"), qPrintable(done->text));
        const QStringList displays = m_fake->commands().filter("101&7&1&1&7&");
        QCOMPARE(displays.size(), 1);
        QVERIFY2(displays.first().contains("&10&1&一层显示盘&3&"), qPrintable(displays.first()));
    }

    // The end box names the KorSeries panels as the tree names them.
    void endBoxNamesThePanelsAsTheTreeDoes()
    {
        QStringList rows{"insert into PanelInfo (ControllerID, PanelNo, PanelType) values (1, 1, 4)",
                         "insert into PanelInfo (ControllerID, PanelNo, PanelType, PanelName) values (1, 1, 11, '1')"};
        for (int key = 1; key <= 4; ++key)
            rows << QString("insert into KeyInfo (ControllerID, PanelNo, KeyNo, KeyType, DeviceType, ZoneNo, "
                            "EndZoneNo, DeviceNumber, EndDeviceNumber, Description) "
                            "values (1, 1, %1, 0, 0, '', '', '', '', '')")
                        .arg(key);
        for (int point = 1; point <= 16; ++point)
            rows << QString("insert into DeviceInfo (DevOneCode, LoopId, ControllerID, ZoneNo, ZoneLocalNo, "
                            "DeviceType, type) values (%1, 1, 1, '000000', %1, 0, 1)")
                        .arg(point);
        execute(rows);
        const auto done = answerBox(m_window.get(), "下载完成", "确定");
        startDownload();
        QTRY_VERIFY_WITH_TIMEOUT(done->shown, 10000);
        QVERIFY2(done->text.contains("控制器1 总线控制盘：1条"), qPrintable(done->text));
        QVERIFY2(done->text.contains("控制器1 直控盘："), qPrintable(done->text));
        QVERIFY2(!done->text.contains("手动盘") && !done->text.contains("定义"), qPrintable(done->text));
    }

    // 取消 clicked in the one window that shows: the counts are the job's,
    // and the next download starts with its own first record.
    void cancelByClickLeavesNothingForTheNextJob()
    {
        takeOnlyTheFirstPacket();
        startDownload();
        // The first packet taken, the second waiting for its answer.
        QTRY_COMPARE_WITH_TIMEOUT(m_fake->commands().filter(QRegularExpression("^@Download\\$")).size(), 2, 5000);
        QProgressDialog *progress = progressOnTop();
        QVERIFY(progress);
        QCOMPARE(progress->windowTitle(), QString("下载"));
        const int total = number(progress->labelText(), "共(\\d+)条");
        QVERIFY2(total > 1, qPrintable(progress->labelText()));
        QPushButton *cancel = nullptr;
        for (QPushButton *button : progress->findChildren<QPushButton *>()) {
            if (button->isVisible() && button->text() == "取消")
                cancel = button;
        }
        QVERIFY(cancel);
        const QStringList before = definitions(m_fake->commands());
        QCOMPARE(before.size(), 2);
        const auto told = answerBox(m_window.get(), "下载已取消", "确定");
        QTest::mouseClick(cancel, Qt::LeftButton);
        QTRY_VERIFY(told->shown);
        QVERIFY2(told->text.startsWith("下载已取消"), qPrintable(told->text));
        const int taken = number(told->text, "已下载(\\d+)条记录");
        const int left = number(told->text, "未下载(\\d+)条");
        QCOMPARE(taken, recordsIn(before.mid(0, 1)));
        QCOMPARE(taken + left, total);
        QVERIFY(todaysLog().contains("download cancelled by the operator"));

        // The controller answers again; the next download is a job of its own.
        disconnect(m_fake.get(), nullptr, this, nullptr);
        m_fake->setDownloadAnswers({"OK"});
        m_fake->clearCommands();
        const auto done = answerBox(m_window.get(), "下载完成", "确定");
        startDownload();
        QTRY_VERIFY_WITH_TIMEOUT(done->shown, 10000);
        const QStringList again = definitions(m_fake->commands());
        QVERIFY(!again.isEmpty());
        QCOMPARE(again.first(), before.first());
        QCOMPARE(recordsIn(again), total);
        QCOMPARE(number(done->text, "控制器已收下(\\d+)条记录"), total);
    }

    // A controller that falls silent mid-way (switched off, cable pulled) is
    // told long before a single resend of its packet would be due.
    // A download that finds no controller sends nothing, says so, and keeps
    // its line in the daily log as every download does.
    void downloadWithoutAControllerIsLogged()
    {
        m_fake.reset();
        const auto told = answerBox(m_window.get(), "没有找到控制器", "Yes");
        startDownload();
        QTRY_VERIFY_WITH_TIMEOUT(told->shown, 10000);
        QVERIFY2(todaysLog().contains("download of controller 1 not started: 没有找到控制器，未下载任何数据。"),
                 qPrintable(todaysLog()));
    }

    void silentControllerIsToldWithinSeconds_data()
    {
        QTest::addColumn<bool>("killed");
        QTest::newRow("silent") << false;
        QTest::newRow("killed") << true;
    }

    void silentControllerIsToldWithinSeconds()
    {
        QFETCH(bool, killed);
        // A reply time-out of 2 s, and the heartbeat's own wait at its floor.
        qobject_cast<CIOUDP *>(m_window->transports().value(4))->setTimeScale(0.04);
        QElapsedTimer silentFor;
        connect(m_fake.get(), &CFakeController::commandReceived, this, [&, killed](const QString &text) {
            if (!text.startsWith("@Download$") || silentFor.isValid())
                return;
            silentFor.start();
            m_fake->setBehaviour(CFakeController::Silent);
            if (killed)
                QMetaObject::invokeMethod(this, [this] { m_fake.reset(); }, Qt::QueuedConnection);
        });
        const auto told = answerBox(m_window.get(), "控制器不再应答心跳", "确定");
        startDownload();
        QTRY_VERIFY_WITH_TIMEOUT(told->shown, 10000);
        QVERIFY2(silentFor.elapsed() < 1900, qPrintable(QString::number(silentFor.elapsed())));
        QVERIFY2(told->text.contains("不再应答"), qPrintable(told->text));
        QVERIFY2(told->text.contains("已下载0条记录，未下载"), qPrintable(told->text));
        QVERIFY(!qobject_cast<QProgressDialog *>(QApplication::activeModalWidget()));
    }
};

QTEST_MAIN(tst_CfgDownloadWindow)
#include "tst_cfgdownloadwindow.moc"
