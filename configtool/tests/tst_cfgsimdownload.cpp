#include "BoxAnswers.h"
#include "CSimulatorProcess.h"
#include "WindowJourney.h"
#include "WindowTestProject.h"

#include <QTemporaryDir>

// Downloads from the main window to the controller simulator program, one
// controller at a time on this machine as the guide describes: the KorSeries
// project of controllers 1 and 2 (defined devices on loop 1 of each).
// A controller takes only its own definitions; the tool tells the engineer
// which controller refused, and which address took what it sent.
using namespace WindowJourney;
using BoxAnswers::answerNextBox;

class tst_CfgSimDownload : public QObject, private WindowTestProject
{
    Q_OBJECT

    std::unique_ptr<MainWindow> m_window;
    CSimulatorProcess m_sim;
    std::unique_ptr<QTemporaryDir> m_keep;

    QString keepFile(int controller) const { return m_keep->filePath(QString("c%1.download").arg(controller)); }

    bool startSimulator(int controller, const QString &keep)
    {
        m_sim.stop();
        m_sim.start({"--series", "kor", "--id", QString::number(controller), "--beat", "60", "--keep", keep});
        return m_sim.waitForOutput("the configuration tool downloads to this controller at 127.0.0.1:8090");
    }

    // The lines of the simulator's kept download, in order.
    static QStringList kept(const QString &file)
    {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(in.readAll()).split('\n', Qt::SkipEmptyParts);
        lines.sort();
        return lines;
    }

    // 下载 on the node with its question answered 是; the box that ends the
    // download (its text starting so) is answered 确定 and returned.
    std::shared_ptr<BoxAnswers::Answer> download(const QString &node, const QString &question, const QString &end)
    {
        if (!clickNode(m_window->treeView(), node.isEmpty() ? projectNode(*m_window)
                                                             : child(*m_window, projectNode(*m_window), node)))
            return nullptr;
        // Both answers are armed first: the download runs, and ends, inside the click.
        const auto asked = answerNextBox(m_window.get(), "是");
        auto told = std::make_shared<BoxAnswers::Answer>();
        CommandClicks::whenModalWidget(
            m_window.get(),
            [told, end](QWidget *modal) {
                auto *box = qobject_cast<QMessageBox *>(modal);
                if (!box || !box->text().contains(end))
                    return false;
                told->shown = true;
                told->text = box->text();
                box->accept();
                return true;
            },
            60000);
        if (!runCommand(m_window.get(), "下载"))
            return nullptr;
        if (!QTest::qWaitFor([asked] { return asked->shown; }, 10000) || asked->text != question) {
            qWarning() << "asked" << asked->text;
            return nullptr;
        }
        if (!QTest::qWaitFor([told] { return told->shown; }, 60000))
            return nullptr;
        return told;
    }

    void openWindow()
    {
        m_window = std::make_unique<MainWindow>();
        QVERIFY(shown(*m_window, {1400, 900}));
        fastTransfers(*m_window);
        // The simulator is a program of its own: its answers take real time.
        qobject_cast<CIOUDP *>(m_window->transports().value(4))->setTimeScale(1.0);
    }

private slots:
    void init()
    {
        setUp();
        // The simulator is the controller here.
        m_fake.reset();
        execute({"update DeviceInfo set DeviceType = 23, ZoneNo = '00000' || ControllerID where DevOneCode <= 3"});
        m_keep = std::make_unique<QTemporaryDir>();
    }

    void cleanup()
    {
        m_sim.stop();
        m_window.reset();
        m_keep.reset();
        tearDown();
    }

    // Controller 1's simulator holds the tool's port: controller 2's
    // download is refused by it and said so, and nothing of controller 2
    // reaches it; controller 1's own download names the address that took it.
    void aControllerTakesOnlyItsOwnDownload()
    {
        openWindow();
        QVERIFY(startSimulator(1, keepFile(1)));
        const auto refused = download("2-", "是否要下载本控制器下全部节点?", "控制器2");
        QVERIFY(refused);
        QVERIFY2(!refused->text.contains("下载完成"), qPrintable(refused->text));
        QVERIFY2(refused->text.contains("地址127.0.0.1的控制器拒绝了控制器2的心跳"), qPrintable(refused->text));
        QVERIFY2(m_sim.waitForOutput("looks for controller 2; this is controller 1: refused"), m_sim.output());
        QVERIFY2(!m_sim.output().contains("record(s) of controller 1 taken"), m_sim.output());
        QVERIFY(kept(keepFile(1)).isEmpty());

        const auto done = download("1-", "是否要下载本控制器下全部节点?", "下载完成");
        QVERIFY(done);
        QVERIFY2(done->text.contains("收下记录的控制器地址：127.0.0.1"), qPrintable(done->text));
        QVERIFY2(m_sim.waitForOutput("record(s) of controller 1 taken"), m_sim.output());
        QVERIFY(!kept(keepFile(1)).isEmpty());

        // The project's download reaches controller 2 too: refused, not a success.
        const auto project = download(QString(), "是否下载所有控制器信息？", "控制器2");
        QVERIFY(project);
        QVERIFY2(!project->text.contains("下载完成"), qPrintable(project->text));
        QVERIFY2(project->text.contains("拒绝了控制器2的心跳"), qPrintable(project->text));
        QVERIFY2(!m_sim.output().contains("record(s) of controller 2"), m_sim.output());
    }

    // What the project's download leaves in its controller is what the
    // controller's own download leaves.
    void theProjectDownloadLeavesWhatTheControllerDownloadLeaves()
    {
        execute({"delete from DeviceInfo where ControllerID = 2", "delete from PanelInfo where ControllerID = 2",
                 "delete from ControllerInfo where ControllerID = 2"});
        openWindow();
        QVERIFY(startSimulator(1, keepFile(1)));
        QVERIFY(download("1-", "是否要下载本控制器下全部节点?", "下载完成"));
        const QStringList own = kept(keepFile(1));
        QVERIFY2(!own.isEmpty(), m_sim.output());

        const QString projectKeep = m_keep->filePath("project.download");
        QVERIFY(startSimulator(1, projectKeep));
        QVERIFY(download(QString(), "是否下载所有控制器信息？", "下载完成"));
        QCOMPARE(kept(projectKeep), own);
    }
};

QTEST_MAIN(tst_CfgSimDownload)
#include "tst_cfgsimdownload.moc"
