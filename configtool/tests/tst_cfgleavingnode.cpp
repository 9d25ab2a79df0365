#include "BoxAnswers.h"
#include "EditedLoopJourney.h"

#include <QApplication>

using namespace WindowJourney;
using BoxAnswers::answerBoxStartingWith;
using BoxAnswers::answerNextBox;

// Ways of leaving edited work that the mouse on a tree node and Return in
// the cell do not cover: the project closed while the cell editor still
// holds the typed text, and the tree's highlight moved with the keys.
class tst_CfgLeavingNode : public QObject, private EditedLoopJourney
{
    Q_OBJECT

    // The loop whose devices the table in front shows: its "回路" column.
    QString loopShown()
    {
        auto *view = qobject_cast<QAbstractItemView *>(m_window->currentView());
        if (!view || !view->isVisible() || view != m_window->definitionView(BranchLoop))
            return QString();
        return view->model()->index(0, 0).data().toString().trimmed();
    }

private slots:
    void init() { setUp(); }
    void cleanup()
    {
        m_window.reset();
        tearDown();
    }

    void closingWithTheEditorOpenAsks_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("answer");
        for (const char *way : {"Ctrl+F4", "工程管理 ▸ 关闭工程"}) {
            for (const char *answer : {"是", "否"})
                QTest::newRow(qPrintable(QString("%1, %2").arg(QString::fromUtf8(way), QString::fromUtf8(answer))))
                    << QString::fromUtf8(way) << QString::fromUtf8(answer);
        }
    }

    // Text typed into a description cell and the project closed with the
    // cell's editor still open: the text is an edit, asked about as any
    // other; 是 stores it, 否 leaves the description as it was.
    void closingWithTheEditorOpenAsks()
    {
        QFETCH(QString, way);
        QFETCH(QString, answer);
        openKorWindow();
        const QString before = description(1, 2);
        QAbstractItemView *view = showLoop(1);
        QVERIFY(view);
        loopManager()->setQuietSaveTickMs(5000);
        QVERIFY(typeInCell(view, 1, 10, "Typed", Typing::Keys, Qt::Key_unknown));
        QWidget *editor = QApplication::focusWidget();
        QVERIFY(editor && view->isAncestorOf(editor));

        const auto asked = answerBoxStartingWith(m_window.get(), "有数据修改", answer, 10000);
        if (way == "Ctrl+F4")
            QTest::keyClick(editor, Qt::Key_F4, Qt::ControlModifier);
        else
            QVERIFY(runCommand(m_window.get(), "关闭工程"));
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->project(), 5000);
        QVERIFY2(asked->shown, "the typed text was not asked about");
        QCOMPARE(asked->text, QString("有数据修改，是否保存"));
        QCOMPARE(storedDescription(1, 2), answer == "是" ? QString("Typed") : before);
    }

    void arrowKeysLeaveTheNodeAsTheMouseDoes_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("是") << "是";
        QTest::newRow("否") << "否";
    }

    // A description edited on loop 1, the highlight on 回路1 and Down
    // pressed: loop 2's table comes, the edit is asked about as a click on
    // 回路2 asks, and Up brings loop 1 back with what was answered.
    void arrowKeysLeaveTheNodeAsTheMouseDoes()
    {
        QFETCH(QString, answer);
        openKorWindow();
        const QString before = description(1, 2);
        QVERIFY(editDevice2(false));
        QCOMPARE(loopShown(), QString("1"));
        // The person puts the keyboard on the tree by clicking the node he is on.
        QVERIFY(clickNode(m_window->treeView(), loopNode(1)));
        QVERIFY(m_window->treeView()->hasFocus());

        const auto asked = answerNextBox(m_window.get(), answer, 5000);
        QTest::keyClick(m_window->treeView(), Qt::Key_Down);
        QTRY_VERIFY_WITH_TIMEOUT(asked->shown, 5000);
        QCOMPARE(asked->text, QString("有数据修改，是否保存"));
        QCOMPARE(m_window->treeView()->currentIndex(), loopNode(2));
        QTRY_COMPARE(loopShown(), QString("2"));
        const QString expected = answer == "是" ? QString("Edited") : before;
        QTRY_COMPARE(description(1, 2), expected);

        const auto again = answerNextBox(m_window.get(), "否", 3000);
        QTest::keyClick(m_window->treeView(), Qt::Key_Up);
        QTRY_COMPARE(loopShown(), QString("1"));
        auto *view = qobject_cast<QAbstractItemView *>(m_window->currentView());
        QCOMPARE(view->model()->index(1, 10).data().toString(), expected);
        QVERIFY2(!again->shown, qPrintable(again->text));
    }
};

QTEST_MAIN(tst_CfgLeavingNode)
#include "tst_cfgleavingnode.moc"
