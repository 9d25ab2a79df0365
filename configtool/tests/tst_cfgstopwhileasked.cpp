#include "CommandClicks.h"
#include "EditedLoopJourney.h"

#include "CStopSignals.h"

#include <QMessageBox>

#include <csignal>

using namespace WindowJourney;

// SIGTERM while "有数据修改，是否保存" is on screen, wired as the program
// wires it: the stop stores, as it does with no box up; it never takes back
// an edit the quiet save had stored already. A program of its own: the
// stop ends the process's event loops for good.
class tst_CfgStopWhileAsked : public QObject, private EditedLoopJourney
{
    Q_OBJECT

private slots:
    void init() { setUp(); }

    void stopWhileAskedStoresTheEdit()
    {
        openKorWindow();
        CStopSignals stopSignals;
        QVERIFY(stopSignals.isInstalled());
        QObject::connect(&stopSignals, &CStopSignals::stopAsked, m_window.get(), &MainWindow::endOnSignal);
        QVERIFY(editDevice2(true));
        QCOMPARE(storedDescription(1, 2), QString("Edited"));

        // The question stays up, unanswered, until the stop comes.
        QString asked;
        CommandClicks::whenModalWidget(
            m_window.get(),
            [&asked](QWidget *modal) {
                auto *box = qobject_cast<QMessageBox *>(modal);
                if (!box)
                    return false;
                asked = box->text();
                ::raise(SIGTERM);
                return true;
            },
            10000);
        QVERIFY(clickNode(m_window->treeView(), loopNode(2)));
        QCOMPARE(asked, QString("有数据修改，是否保存"));
        QTRY_COMPARE_WITH_TIMEOUT(storedDescription(1, 2), QString("Edited"), 3000);
        m_window.reset();
        QCOMPARE(storedDescription(1, 2), QString("Edited"));
        tearDown();
    }
};

QTEST_MAIN(tst_CfgStopWhileAsked)
#include "tst_cfgstopwhileasked.moc"
