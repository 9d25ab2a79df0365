#include "BoxAnswers.h"
#include "NewProjectJourney.h"
#include "WindowJourney.h"
#include "WindowTestProject.h"

#include <QComboBox>

// The 区内码 of a device in an Orvx project made in the window, set through
// the loop table's own cell editor: a number is one device's within its zone.
using namespace WindowJourney;

class tst_CfgZoneLocal : public QObject, private WindowTestProject
{
    Q_OBJECT

    std::unique_ptr<MainWindow> m_window;

    QAbstractItemView *loopOne()
    {
        if (!NewProjectJourney::doubleLoopCard(*m_window))
            return nullptr;
        const QModelIndex loops = child(*m_window, child(*m_window, projectNode(*m_window), "1-"), "回路");
        if (!clickNode(m_window->treeView(), child(*m_window, loops, "回路1")))
            return nullptr;
        auto *devices = qobject_cast<QAbstractItemView *>(m_window->currentView());
        return devices && devices == m_window->definitionView(BranchLoop) && devices->isVisible() ? devices : nullptr;
    }

    static bool inZoneTwo(QAbstractItemView *devices, int row)
    {
        return typeInCell(devices, row, 2, "2")
               && QTest::qWaitFor(
                   [devices, row] { return devices->model()->index(row, 2).data().toString().contains("000002"); },
                   5000);
    }

    static QString stored(int device)
    {
        return value(QString("select ifnull(ZoneLocalNo, 'null') from DeviceInfo where ControllerID = 1 and "
                             "type = 0 and LoopId = 1 and DevOneCode = %1")
                         .arg(device));
    }

    // The cell's list editor opened by a double click, as a person opens it.
    static QComboBox *openList(QAbstractItemView *devices, int row)
    {
        const QModelIndex cell = doubleClickCell(devices, row, 3);
        return qobject_cast<QComboBox *>(devices->indexWidget(cell));
    }

private slots:
    void init()
    {
        setUpFolder();
        CGlobal::instance()->passwordMatches = false;
        writeConfig("Orvx");
        m_window = std::make_unique<MainWindow>();
        QVERIFY(NewProjectJourney::orvxProjectWithOneController(*m_window));
    }

    void cleanup()
    {
        m_window.reset();
        tearDown();
    }

    void aNumberTakenInTheZoneIsNeitherProposedNorTaken_data()
    {
        QTest::addColumn<bool>("typeTheTakenNumber");
        QTest::newRow("the proposed number accepted with Return") << false;
        QTest::newRow("the taken number typed, then Return") << true;
    }

    // The first device of loop 1 has 01 in zone 2, the number the editor
    // proposes to a new row; the second device comes into zone 2 without a
    // number.  Its 区内码 editor proposes the zone's first free number, which
    // Return stores; 01 typed instead is refused with the reason, once the
    // editor has closed, and nothing is stored.
    void aNumberTakenInTheZoneIsNeitherProposedNorTaken()
    {
        QFETCH(bool, typeTheTakenNumber);
        QAbstractItemView *devices = loopOne();
        QVERIFY(devices);
        const QString taken = "01";
        const QString firstFree = "02";

        QVERIFY(inZoneTwo(devices, 0));
        QComboBox *list = openList(devices, 0);
        QVERIFY(list);
        QTest::keyClicks(list, taken);
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(stored(1), QString("1"), 5000);

        QVERIFY(inZoneTwo(devices, 1));
        const QString shownBefore = devices->model()->index(1, 3).data().toString();
        QVERIFY(shownBefore != taken);
        const QString before = stored(2);
        list = openList(devices, 1);
        QVERIFY(list);
        QCOMPARE(list->currentText(), firstFree);
        const auto told = BoxAnswers::answerNextBox(m_window.get(), "确定", 3000);
        if (typeTheTakenNumber) {
            QTest::keyClicks(list, taken);
            QCOMPARE(list->currentText(), taken);
        }
        {
            const BoxAnswers::StepInProgress step;
            QTest::keyClick(list, Qt::Key_Return);
        }
        if (!typeTheTakenNumber) {
            QTRY_COMPARE_WITH_TIMEOUT(stored(2), QString::number(firstFree.toInt()), 5000);
            QCOMPARE(devices->model()->index(1, 3).data().toString(), firstFree);
            QVERIFY(!told->shown);
            return;
        }
        QTRY_VERIFY(told->shown);
        QVERIFY(!told->duringStep);
        QCOMPARE(told->text, QString("区内码%1已被分区000002的其他设备使用，未保存。\n该分区下一个可用的区内码是%2。")
                                 .arg(taken, firstFree));
        QCOMPARE(stored(2), before);
        QCOMPARE(devices->model()->index(1, 3).data().toString(), shownBefore);
    }
};

QTEST_MAIN(tst_CfgZoneLocal)
#include "tst_cfgzonelocal.moc"
