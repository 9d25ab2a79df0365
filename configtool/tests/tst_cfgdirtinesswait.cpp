#include "BoxAnswers.h"
#include "WindowJourney.h"
#include "WindowTestProject.h"

#include <QProgressDialog>
#include <QPushButton>

// 探测器脏度 of a loop in the real window against the fake controller: the
// controller is looked for first, and the wait it shows ends within the
// direct link's bound when no answer comes.
class tst_CfgDirtinessWait : public QObject, private WindowTestProject
{
    Q_OBJECT

    static QProgressDialog *shownDirtinessWait()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QProgressDialog *>(widget);
            if (dialog && dialog->isVisible() && dialog->labelText() == "脏度值获取中...")
                return dialog;
        }
        return nullptr;
    }

    static QPushButton *cancelButton(QProgressDialog *dialog)
    {
        const auto buttons = dialog->findChildren<QPushButton *>();
        for (QPushButton *button : buttons) {
            if (button->isVisible() && button->text() == "取消")
                return button;
        }
        return nullptr;
    }

    // The window on its KorSeries loop 1 of controller 1, its link's waits
    // cut to a twentieth (the bound of 30 s is 1.5 s here).
    void openLoop(MainWindow &window)
    {
        using namespace WindowJourney;
        QVERIFY(shown(window, {1400, 900}));
        fastTransfers(window);
        qobject_cast<CIOUDP *>(window.transports().value(4))->setTimeScale(0.05);
        QVERIFY(clickNode(window.treeView(), treeNode(window.treeView(), {"1-A", "回路", "回路1"})));
    }

private slots:
    void init()
    {
        setUp();
        execute({"update ControllerInfo set Description = 'JB-QB-ZYNR1200火灾报警控制器'"});
    }
    void cleanup() { tearDown(); }

    // No controller answers the heartbeat: said at once, nothing is asked
    // and no wait is left on the screen.
    void noControllerIsToldAtOnce()
    {
        using namespace WindowJourney;
        m_fake->setBehaviour(CFakeController::Silent);
        MainWindow window;
        openLoop(window);
        bool waitShown = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] { waitShown = waitShown || shownDirtinessWait(); });
        watch.start(20);
        const auto said =
            BoxAnswers::acceptBoxWhere(&window, [](const QString &text) { return text.startsWith("脏度值获取失败"); });
        QVERIFY(runCommand(&window, "探测器脏度"));
        QTRY_VERIFY_WITH_TIMEOUT(said->shown, 10000);
        QCOMPARE(said->text, QString("脏度值获取失败：没有找到控制器1。\n请检查控制器已上电并接入本机所在的网络。"));
        QVERIFY(!waitShown);
        QVERIFY(m_fake->commands().filter("@Query$").isEmpty());
    }

    // The controller answers the heartbeat, never the query: the wait shows
    // with its 取消 and ends within the bound, the notice saying why.
    void anUnansweredQueryEndsWithinTheBound()
    {
        using namespace WindowJourney;
        MainWindow window;
        openLoop(window);
        bool waitShown = false;
        bool waitCancelable = false;
        bool waitUnderNotice = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] {
            if (QProgressDialog *dialog = shownDirtinessWait()) {
                waitShown = true;
                waitCancelable = waitCancelable || cancelButton(dialog);
            }
        });
        watch.start(20);
        const auto said = BoxAnswers::acceptBoxWhere(&window, [&waitUnderNotice](const QString &text) {
            waitUnderNotice = shownDirtinessWait() != nullptr;
            return text.startsWith("脏度值获取失败");
        });
        QElapsedTimer waited;
        waited.start();
        QVERIFY(runCommand(&window, "探测器脏度"));
        QTRY_VERIFY_WITH_TIMEOUT(said->shown, 20000);
        const qint64 told = waited.elapsed();
        QVERIFY(waitShown);
        QVERIFY(waitCancelable);
        QVERIFY2(told < 8000, qPrintable(QString("told after %1 ms").arg(told)));
        QCOMPARE(said->text, QString("脏度值获取失败：控制器没有应答"));
        QVERIFY(!waitUnderNotice);
        QTRY_VERIFY(!shownDirtinessWait());
        QVERIFY(!m_fake->commands().filter("@Query$1$18&2&1&1@").isEmpty());
    }

    // 取消 clicked before the bound: the wait ends there, and no notice
    // follows once the bound has passed.
    void cancelEndsTheWaitWithoutANotice()
    {
        using namespace WindowJourney;
        CRecordingMessageSink sink;
        MainWindow window;
        openLoop(window);
        QVERIFY(runCommand(&window, "探测器脏度"));
        QTRY_VERIFY(shownDirtinessWait());
        QPushButton *cancel = cancelButton(shownDirtinessWait());
        QVERIFY(cancel);
        QTest::mouseClick(cancel, Qt::LeftButton);
        QTRY_VERIFY(!shownDirtinessWait());
        // No bound left running: no notice can come of this query.
        QVERIFY(!qobject_cast<CIOUDP *>(window.transports().value(4))->isReplyTimerActive());
        QCOMPARE(sink.texts(), QStringList());
    }

    // The controller answers: the value fills the column, the wait ends,
    // and nothing is said of a failure.
    void anAnswerFillsTheColumnAndEndsTheWait()
    {
        using namespace WindowJourney;
        CRecordingMessageSink sink;
        MainWindow window;
        openLoop(window);
        auto *view = qobject_cast<QAbstractItemView *>(window.currentView());
        QVERIFY(view);
        const int type = view->model()->index(2, 4).data().toString().left(3).toInt();
        m_fake->setQueryAnswers(18, {QString("@Upload$1$217&7&1&1&3&%1&61@").arg(type).toUtf8()});
        QVERIFY(runCommand(&window, "探测器脏度"));
        QTRY_COMPARE_WITH_TIMEOUT(view->model()->index(2, 12).data().toString(), QString("61"), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!shownDirtinessWait(), 5000);
        QVERIFY(!qobject_cast<CIOUDP *>(window.transports().value(4))->isReplyTimerActive());
        QCOMPARE(sink.texts(), QStringList());
    }
};

QTEST_MAIN(tst_CfgDirtinessWait)
#include "tst_cfgdirtinesswait.moc"
