#include "SimulatorWindowFixture.h"
#include "WindowJourney.h"

#include <QMessageBox>

// The notice that ends an upload from the controller simulator, read off the
// screen in an Orvx project made and downloaded in the window: one notice
// for each transfer, however many queries it takes, and a success reads as
// information, not as a warning.
using namespace WindowJourney;

class tst_CfgSimNotices : public QObject, private SimulatorWindowFixture
{
    Q_OBJECT

    struct Notice
    {
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
    };

    // Every box whose text starts so, read and answered with its button as
    // a person answers it, for as long as the window lives.
    std::shared_ptr<QList<Notice>> readNotices(const QString &start)
    {
        auto seen = std::make_shared<QList<Notice>>();
        auto *poll = new QTimer(m_window.get());
        poll->setInterval(20);
        connect(poll, &QTimer::timeout, poll, [poll, seen, start] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->text().startsWith(start) || box->property("zynNoticeRead").toBool())
                return;
            box->setProperty("zynNoticeRead", true);
            seen->append({box->text(), box->icon()});
            // The click runs the box's end inside this call.
            poll->stop();
            QTest::mouseClick(box->buttons().value(0), Qt::LeftButton);
            poll->start();
        });
        poll->start();
        return seen;
    }

    static int answersGiven(const QByteArray &output) { return output.count("upload: "); }

private slots:
    void init() { setUpWithSimulator(); }
    void cleanup() { tearDownWithSimulator(); }

    void anUploadIsToldOnceAsDone_data()
    {
        QTest::addColumn<QString>("branch");
        QTest::addColumn<QString>("node");
        QTest::addColumn<int>("queries");
        QTest::addColumn<QString>("told");
        QTest::newRow("a loop") << "回路" << "回路1" << 1 << "上传完成";
        QTest::newRow("a key panel, asked in two queries") << "手动盘" << "手动盘1" << 2 << "上传手动盘完成 ！";
    }

    // 上传 from the tool bar on the node, answered 是: the controller's
    // answers all come, and the person is told once that the upload is done.
    void anUploadIsToldOnceAsDone()
    {
        QFETCH(QString, branch);
        QFETCH(QString, node);
        QFETCH(int, queries);
        QFETCH(QString, told);
        QVERIFY(orvxProjectDownloaded());
        if (branch == "手动盘") {
            QVERIFY(orvxKeyPanelAdded());
            QVERIFY(download(QString(), "是否下载所有控制器信息？", "下载完成"));
        }
        QVERIFY(clickNode(m_window->treeView(), child(*m_window, child(*m_window, projectChild("1-"), branch), node)));
        const int answeredBefore = answersGiven(m_sim.output());

        CManager::resetWaiter();
        const auto asked = BoxAnswers::answerNextBox(m_window.get(), "是");
        const auto notices = readNotices("上传");
        QVERIFY(runCommand(m_window.get(), "上传"));
        QTRY_VERIFY_WITH_TIMEOUT(!notices->isEmpty(), 30000);
        QCOMPARE(asked->text, QString("是否上传信息？"));
        QVERIFY2(m_sim.waitForOutput(
                     [&](const QByteArray &output) { return answersGiven(output) >= answeredBefore + queries; }, 15000),
                 m_sim.output().constData());
        // Every answer has come: a notice more would follow it at once.
        const bool more = QTest::qWaitFor([notices] { return notices->size() > 1; }, 3000);
        QVERIFY2(!more, qPrintable(notices->value(1).text));
        QCOMPARE(notices->size(), 1);
        QVERIFY2(notices->first().text.startsWith(told), qPrintable(notices->first().text));
        QCOMPARE(notices->first().icon, QMessageBox::Information);
    }
};

QTEST_MAIN(tst_CfgSimNotices)
#include "tst_cfgsimnotices.moc"
