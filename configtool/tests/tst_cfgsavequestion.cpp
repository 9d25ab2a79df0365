#include "BoxAnswers.h"
#include "EditedLoopJourney.h"

#include <QApplication>
#include <QTemporaryDir>

using namespace WindowJourney;
using BoxAnswers::answerNextBox;

// The question "有数据修改，是否保存" in the main window: it comes whenever
// a node with edits the engineer has not saved is left, whatever node is
// next and however long he looked at the table first (the quiet save that
// stores an edit is not the engineer's save); it acts on the room the edit
// was made in; closing the project asks it too; and a copy saved with
// 另存工程 is a save that 撤销 never reaches back past.
class tst_CfgSaveQuestion : public QObject, private EditedLoopJourney
{
    Q_OBJECT

    void cleanupWindow()
    {
        m_window.reset();
    }

private slots:
    void init() { setUp(); }
    void cleanup()
    {
        cleanupWindow();
        tearDown();
    }

    void leavingAnEditedLoopAsks_data()
    {
        QTest::addColumn<QString>("series");
        QTest::addColumn<bool>("throughController");
        QTest::addColumn<bool>("afterQuietSave");
        QTest::addColumn<QString>("answer");
        for (const char *series : {"kor", "orvx"}) {
            for (bool through : {false, true}) {
                for (bool after : {false, true}) {
                    for (const char *answer : {"是", "否"}) {
                        QTest::newRow(qPrintable(QString("%1, %2, %3, %4")
                                                     .arg(series)
                                                     .arg(through ? "through the controller node" : "directly")
                                                     .arg(after ? "after the quiet save" : "before the quiet save")
                                                     .arg(QString::fromUtf8(answer))))
                            << QString(series) << through << after << QString::fromUtf8(answer);
                    }
                }
            }
        }
    }

    // Device 2 of loop 1 described, then loop 2 opened, directly or through
    // the controller's node, at once or after the quiet save has stored the
    // edit: the question comes once, when the loop is left. 是 keeps the
    // edit for good: a later edit taken back with 撤销 leaves it. 否 takes
    // it back from the project and the table, and nothing is asked again.
    void leavingAnEditedLoopAsks()
    {
        QFETCH(QString, series);
        QFETCH(bool, throughController);
        QFETCH(bool, afterQuietSave);
        QFETCH(QString, answer);
        if (series == "kor")
            openKorWindow();
        else
            openOrvxWindow();
        QVERIFY(m_window && m_window->project());
        const QString before = description(1, 2);
        QVERIFY(editDevice2(afterQuietSave));

        const auto asked = answerNextBox(m_window.get(), answer);
        clickNode(m_window->treeView(), throughController ? controllerNode() : loopNode(2));
        QTRY_VERIFY_WITH_TIMEOUT(asked->shown, 5000);
        QCOMPARE(asked->text, QString("有数据修改，是否保存"));
        const bool kept = answer == "是";
        QTRY_COMPARE_WITH_TIMEOUT(description(1, 2), kept ? QString("Edited") : before, 5000);

        // Asked once: what was answered is not asked about again.
        const auto again = answerNextBox(m_window.get(), "否", 3000);
        if (throughController)
            QVERIFY(clickNode(m_window->treeView(), loopNode(2)));
        QAbstractItemView *view = showLoop(1);
        QVERIFY(view);
        QVERIFY2(!again->shown, qPrintable(again->text));
        QCOMPARE(view->model()->index(1, 10).data().toString(), kept ? QString("Edited") : before);
        QCOMPARE(description(1, 2), kept ? QString("Edited") : before);

        // A later edit taken back with 撤销 takes back that edit alone.
        const QString third = description(1, 3);
        QVERIFY(editDevice2(true, "Later", 2));
        QVERIFY(runCommand(m_window.get(), "撤销"));
        QTRY_COMPARE_WITH_TIMEOUT(description(1, 3), third, 5000);
        QCOMPARE(description(1, 2), kept ? QString("Edited") : before);
        view = showLoop(2);
        QVERIFY(view);
        view = showLoop(1);
        QVERIFY(view);
        QCOMPARE(view->model()->index(1, 10).data().toString(), kept ? QString("Edited") : before);
        QCOMPARE(view->model()->index(2, 10).data().toString(), third);
        QVERIFY2(!again->shown, qPrintable(again->text));
    }

    void closingTheProjectAsks_data()
    {
        QTest::addColumn<bool>("afterQuietSave");
        QTest::addColumn<QString>("answer");
        for (bool after : {false, true}) {
            for (const char *answer : {"是", "否"})
                QTest::newRow(qPrintable(QString("Ctrl+F4 %1, %2")
                                             .arg(after ? "after the quiet save" : "at once")
                                             .arg(QString::fromUtf8(answer))))
                    << after << QString::fromUtf8(answer);
        }
    }

    // An edit, then Ctrl+F4: the question comes before the project closes
    // and is answered for it; the project opened again holds what was
    // answered and asks nothing about the closed project's edit.
    void closingTheProjectAsks()
    {
        QFETCH(bool, afterQuietSave);
        QFETCH(QString, answer);
        openKorWindow();
        const QString before = description(1, 2);
        QVERIFY(editDevice2(afterQuietSave));

        const auto asked = answerNextBox(m_window.get(), answer);
        QTest::keyClick(m_window.get(), Qt::Key_F4, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(asked->shown, 5000);
        QCOMPARE(asked->text, QString("有数据修改，是否保存"));
        QTRY_VERIFY(!m_window->project());
        const QString expected = answer == "是" ? QString("Edited") : before;

        m_window->setProjectFileChooser([this](QWidget *) { return m_app->filePath("Projects/P1/P1.prj"); });
        QVERIFY(runCommand(m_window.get(), "打开工程"));
        QTRY_VERIFY(m_window->project() && m_window->treeModel());
        QCOMPARE(description(1, 2), expected);
        const auto again = answerNextBox(m_window.get(), "否", 3000);
        QAbstractItemView *view = showLoop(2);
        QVERIFY(view);
        view = showLoop(1);
        QVERIFY(view);
        QVERIFY2(!again->shown, qPrintable(again->text));
        QCOMPARE(view->model()->index(1, 10).data().toString(), expected);
        QCOMPARE(description(1, 2), expected);
    }

    void aCopySavedAsIsASave_data()
    {
        QTest::addColumn<bool>("afterQuietSave");
        QTest::newRow("saved as at once") << false;
        QTest::newRow("saved as after the quiet save") << true;
    }

    // An edit, 另存工程, a second edit, 撤销: the copy holds the first edit,
    // and so does the open project: 撤销 takes back the second edit alone.
    void aCopySavedAsIsASave()
    {
        QFETCH(bool, afterQuietSave);
        openKorWindow();
        QTemporaryDir copies;
        QVERIFY(copies.isValid());
        m_window->project()->setFolderChooser([&copies](const QString &, const QString &) { return copies.path(); });
        QVERIFY(editDevice2(afterQuietSave));

        const auto done = answerNextBox(m_window.get(), "确定");
        QVERIFY(runCommand(m_window.get(), "另存工程"));
        QTRY_VERIFY(done->shown);
        QCOMPARE(done->text, QString("另存成功"));
        QString copied;
        {
            QSqlDatabase copy = QSqlDatabase::addDatabase("QSQLITE", "copy");
            copy.setDatabaseName(copies.filePath("P1/ZynFireSystem.db"));
            QVERIFY(copy.open());
            QSqlQuery query("select Description from DeviceInfo where ControllerID = 1 and LoopId = 1 "
                            "and DevOneCode = 2",
                            copy);
            QVERIFY(query.next());
            copied = query.value(0).toString();
        }
        QSqlDatabase::removeDatabase("copy");
        QCOMPARE(copied, QString("Edited"));

        const QString third = description(1, 3);
        QVERIFY(editDevice2(true, "Later", 2));
        QVERIFY(runCommand(m_window.get(), "撤销"));
        QTRY_COMPARE_WITH_TIMEOUT(description(1, 3), third, 5000);
        QCOMPARE(description(1, 2), copied);
        QAbstractItemView *view = showLoop(2);
        QVERIFY(view);
        view = showLoop(1);
        QVERIFY(view);
        QCOMPARE(view->model()->index(1, 10).data().toString(), copied);
    }
};

QTEST_MAIN(tst_CfgSaveQuestion)
#include "tst_cfgsavequestion.moc"
