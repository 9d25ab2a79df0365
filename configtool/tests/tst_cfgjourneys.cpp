#include "WindowJourney.h"
#include "WindowTestProject.h"

#include "QWidgetQuery.h"

#include <QToolBar>

using namespace WindowJourney;

// A person's work in the main window on a KorSeries project copied from the
// template: the project commands from the 工程管理 menu and their keys.
class tst_CfgJourneys : public QObject, private WindowTestProject
{
    Q_OBJECT

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void publishFromTheProjectMenu()
    {
        // An installation that started once without a project has its Project folder.
        QVERIFY(m_app->makeFolder("Project"));
        CRecordingMessageSink sink;
        MainWindow window;
        window.show();
        QAction *publish = menuEntry(window.projectMenu(), "发布工程");
        QVERIFY(publish);
        QVERIFY(window.mainToolBar()->actions().contains(publish));
        sink.queueAnswer(0);
        publish->trigger();
        QCOMPARE(sink.texts(), QStringList({"此操作会覆盖以前发布的工程，是否继续?", "发布成功"}));
        QVERIFY(QFile::exists(m_app->filePath("Project/Server/ZynFireSystem.db")));
        QVERIFY(QFile::exists(m_app->filePath("Project/Server/P1.prj")));
    }

    void controllerRecordsFromTheProjectMenu()
    {
        CRecordingMessageSink sink;
        MainWindow window;
        window.resize(1200, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QAction *records = menuEntry(window.projectMenu(), "控制器记录");
        QVERIFY(records);
        QVERIFY(window.mainToolBar()->actions().contains(records));
        QVERIFY(clickNode(window.treeView(), treeNode(window.treeView(), {"1-A"})));
        QVERIFY(records->isEnabled());
        QString title;
        bool isRecordWindow = false;
        onModalDialog([&](QWidget *dialog) {
            title = dialog->windowTitle();
            isRecordWindow = qobject_cast<QWidgetQuery *>(dialog) != nullptr;
            dialog->close();
        });
        records->trigger();
        QCOMPARE(title, QString("控制器记录"));
        QVERIFY(isRecordWindow);
    }

    void projectCommandsHaveKeysOfTheirOwn()
    {
        CRecordingMessageSink sink;
        MainWindow window;
        const QStringList placed{"新建工程", "打开工程", "保存工程", "另存工程", "发布工程", "发布控制器数据程序",
                                 "关闭工程", "控制器记录"};
        QHash<QString, QString> owner;
        for (QAction *action : window.findChildren<QAction *>()) {
            if (action->shortcut().isEmpty() || !action->isVisible())
                continue;
            const QString key = action->shortcut().toString();
            if (owner.contains(key) && placed.contains(plain(action->text())))
                QFAIL(qPrintable(key + " is taken by " + owner.value(key) + " and " + action->text()));
            if (!owner.contains(key) || placed.contains(plain(action->text())))
                owner.insert(key, plain(action->text()));
        }
        QCOMPARE(window.action("保存工程")->shortcut(), QKeySequence(QKeySequence::Save));
        for (const QString &text : placed) {
            QVERIFY2(menuEntry(window.projectMenu(), text), qPrintable(text));
            QVERIFY2(!window.action(text)->shortcut().isEmpty(), qPrintable(text));
        }
    }

    void saveProjectKeyRunsTheDuplicateCheck()
    {
        setDevice(1, 2, "000101", 5);
        setDevice(1, 3, "000101", 5);
        CRecordingMessageSink sink;
        MainWindow window;
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keySequence(&window, QKeySequence(QKeySequence::Save));
        QCOMPARE(sink.texts(), QStringList({"存在重码，请检查！"}));
        QVERIFY(window.failureReport());
    }
};

QTEST_MAIN(tst_CfgJourneys)
#include "tst_cfgjourneys.moc"
