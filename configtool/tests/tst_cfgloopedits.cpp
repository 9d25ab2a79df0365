#include "BoxAnswers.h"
#include "NewProjectJourney.h"
#include "WindowJourney.h"
#include "WindowTestProject.h"

#include <QAbstractItemView>
#include <QApplication>

// A description typed into a loop's device table and the engineer moving
// on at once, in an Orvx project made in the window with a double-loop card:
// what the project database holds and what the table shows afterwards.
using namespace WindowJourney;

class tst_CfgLoopEdits : public QObject, private WindowTestProject
{
    Q_OBJECT

    std::unique_ptr<MainWindow> m_window;

    static constexpr int kDescription = 10;

    // Looked up afresh: the tree rebuilds its nodes on a refresh.
    QModelIndex loopNode(const QString &loop)
    {
        const QModelIndex controller = child(*m_window, projectNode(*m_window), "1-");
        return child(*m_window, child(*m_window, controller, "回路"), loop);
    }

    // The device table in front; none when another view is.
    QAbstractItemView *devicesShown() const
    {
        auto *devices = qobject_cast<QAbstractItemView *>(m_window->currentView());
        return devices && devices == m_window->definitionView(BranchLoop) && devices->isVisible() ? devices : nullptr;
    }

    static QString storedDescription(int loop)
    {
        return value(QString("select ifnull(Description, '') from DeviceInfo where ControllerID = 1 and type = 0 "
                             "and LoopId = %1 and DevOneCode = 1")
                         .arg(loop));
    }

private slots:
    void init()
    {
        setUpFolder();
        CGlobal::instance()->passwordMatches = false;
        writeConfig("Orvx");
        m_window = std::make_unique<MainWindow>();
        QVERIFY(NewProjectJourney::orvxProjectWithOneController(*m_window));
        QVERIFY(NewProjectJourney::doubleLoopCard(*m_window));
        // The window a person types into is the active one. The platform
        // here leaves none active once the project's dialogs have closed,
        // and in a window that is not active a click on the tree takes no
        // focus from an open cell editor: the editor is not committed before
        // the table is replaced, and what it holds goes with the old table.
        // A person cannot type into such a window.
        QApplication::setActiveWindow(m_window.get());
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    void cleanup()
    {
        m_window.reset();
        tearDown();
    }

    void descriptionTypedThenLoop2Opened_data()
    {
        QTest::addColumn<int>("leaveKey");
        QTest::addColumn<bool>("pause");
        QTest::addColumn<bool>("otherRowFirst");
        QTest::addColumn<bool>("saveFirst");
        QTest::addColumn<QString>("answer");
        const int none = Qt::Key_unknown;
        const struct
        {
            const char *name;
            int leaveKey;
            bool pause, otherRowFirst, saveFirst;
        } ways[] = {
            {"Return, loop 2", Qt::Key_Return, true, false, false},
            {"Return, loop 2 at once", Qt::Key_Return, false, false, false},
            {"no key, loop 2", none, false, false, false},
            {"Tab, loop 2", Qt::Key_Tab, true, false, false},
            {"Tab, loop 2 at once", Qt::Key_Tab, false, false, false},
            {"Return, another row, loop 2", Qt::Key_Return, true, true, false},
            {"no key, another row, loop 2", none, false, true, false},
            {"Return, Ctrl+S, loop 2", Qt::Key_Return, true, false, true},
        };
        for (const char *answer : {"是", "否"}) {
            for (const auto &way : ways) {
                QTest::newRow(qPrintable(QString("%1, %2").arg(way.name, answer)))
                    << way.leaveKey << way.pause << way.otherRowFirst << way.saveFirst << QString(answer);
            }
        }
    }

    // Loop 1's first device described and loop 2 clicked in the tree at
    // once (or after a pause in which the table shows the text). Asked
    // whether to save, 否 takes the description back and 是 keeps it; saved
    // with Ctrl+S first, it is kept. Loop 2's own description never takes
    // loop 1's place, and loop 1's table shows what its rows hold.
    void descriptionTypedThenLoop2Opened()
    {
        QFETCH(int, leaveKey);
        QFETCH(bool, pause);
        QFETCH(bool, otherRowFirst);
        QFETCH(bool, saveFirst);
        QFETCH(QString, answer);
        QVERIFY(clickNode(m_window->treeView(), loopNode("回路1")));
        QAbstractItemView *devices = devicesShown();
        QVERIFY(devices);
        QVERIFY(typeInCell(devices, 0, kDescription, "Hall1", Typing::Keys, Qt::Key(leaveKey)));
        // The editor hands its text over from the event loop, as soon as the
        // key has been handled: the cell shows it before a person's next step.
        if (pause)
            QTRY_COMPARE(devices->model()->index(0, kDescription).data().toString(), QString("Hall1"));
        if (otherRowFirst) {
            const QRect other = devices->visualRect(devices->model()->index(3, kDescription));
            QTest::mouseClick(devices->viewport(), Qt::LeftButton, Qt::NoModifier, other.center());
        }
        if (saveFirst) {
            const auto checked = BoxAnswers::answerNextBox(m_window.get(), "确定");
            // The keys go where a person's keys go: to the active window's focus.
            QWidget *keys = QApplication::focusWidget() ? QApplication::focusWidget() : m_window.get();
            QTest::keyClick(keys, Qt::Key_S, Qt::ControlModifier);
            QTRY_VERIFY(checked->shown);
        }

        bool asked = false;
        {
            QObject step;
            const auto box = BoxAnswers::answerNextBox(&step, answer);
            QVERIFY(clickNode(m_window->treeView(), loopNode("回路2")));
            asked = box->shown;
            if (asked)
                QCOMPARE(box->text, QString("有数据修改，是否保存"));
        }
        const bool kept = !asked || answer == "是" || saveFirst;
        const QString loop1 = kept ? "Hall1" : "";
        QTRY_COMPARE_WITH_TIMEOUT(storedDescription(1), loop1, 5000);

        // Loop 2 in front, as clicked, whatever the answer, and described in turn.
        devices = devicesShown();
        QVERIFY(devices);
        QCOMPARE(m_window->treeView()->currentIndex(), loopNode("回路2"));
        QCOMPARE(devices->model()->index(0, 0).data().toString(), QString("2"));
        QVERIFY(typeInCell(devices, 0, kDescription, "Hall2"));
        QTRY_COMPARE_WITH_TIMEOUT(storedDescription(2), QString("Hall2"), 5000);
        QCOMPARE(storedDescription(1), loop1);

        // Loop 2's own edit is asked about when it is left, however long
        // after the typing; 是 keeps it, and loop 1 shows what it holds.
        const auto leaving = BoxAnswers::answerNextBox(m_window.get(), "是");
        QVERIFY(clickNode(m_window->treeView(), loopNode("回路1")));
        QVERIFY(leaving->shown);
        QCOMPARE(leaving->text, QString("有数据修改，是否保存"));
        devices = devicesShown();
        QVERIFY(devices);
        QCOMPARE(devices->model()->index(0, 0).data().toString(), QString("1"));
        QCOMPARE(devices->model()->index(0, kDescription).data().toString(), loop1);
        QCOMPARE(storedDescription(1), loop1);
        QTRY_COMPARE_WITH_TIMEOUT(storedDescription(2), QString("Hall2"), 5000);
    }
};

QTEST_MAIN(tst_CfgLoopEdits)
#include "tst_cfgloopedits.moc"
