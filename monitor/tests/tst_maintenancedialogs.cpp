/*
 * Drives the maintenance note editor and the remote connection dialog as an operator would, and
 * checks what each leaves behind: the messages told, the editor text, the rows in the event log,
 * the answer returned. Some tests call the editor's slot directly on a dialog that is not running.
 * The others open it through the log, the top panel or a static call that blocks until the dialog
 * closes, so the step that acts on the dialog has to be queued before the opening call. Stored
 * notes are read back from the database file over a separate connection.
 */
#include "CClientFixture.h"
#include "COperatorCommands.h"
#include "CRecordingMessageSink.h"
#include "CSilentSound.h"
#include "CSysConfig.h"
#include "EventRecord.h"
#include "QDialogRemote.h"
#include "QDialogRepair.h"
#include "QTopWidget.h"
#include "SystemMenuClicks.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

namespace {
// Runs `step` on the dialog of type T as soon as it runs modally.
template<typename T>
void whenModal(std::function<void(T *)> step)
{
    // A zero timer fires only when an event loop next runs, and here that is the dialog's own
    // loop, so the step finds the dialog already modal. The step is captured by value because this
    // function has returned by then.
    QTimer::singleShot(0, [step] {
        T *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        step(dialog);
    });
}

// Matches the caption exactly and returns null when no button bears it, so the caller has to
// check.
QPushButton *button(QWidget *dialog, const QString &text)
{
    for (QPushButton *candidate : dialog->findChildren<QPushButton *>())
        if (candidate->text() == text)
            return candidate;
    return nullptr;
}

// The maintenance dialog's buttons act when the mouse button goes down.
void press(QWidget *dialog, const QString &text)
{
    QPushButton *target = button(dialog, text);
    QVERIFY(target);
    // The press alone triggers the action; the release follows so that the button is not left held
    // down.
    QTest::mousePress(target, Qt::LeftButton);
    QTest::mouseRelease(target, Qt::LeftButton);
}

// The box the editor is expected to raise for a refused note: critical icon and a single 确定
// button, only the text varying.
CMessageSink::Message critical(const QString &text)
{
    return {CMessageSink::Critical, QStringLiteral("提示"), text, {QStringLiteral("确定")}, 0};
}

// Compares icon, title, text and buttons; the trailing number set in critical() is left out.
bool sameMessage(const CMessageSink::Message &a, const CMessageSink::Message &b)
{
    return a.icon == b.icon && a.title == b.title && a.text == b.text && a.buttons == b.buttons;
}
}

class tst_MaintenanceDialogs : public QObject
{
    Q_OBJECT

private:
    CClientFixture m_fixture;
    // Replaced before each test and data row and released after it, so no log object is shared
    // between them.
    std::unique_ptr<EventRecord> m_pLog;

    QList<QStringList> storedMaintenance()
    {
        // Has the log write what it still holds before the file is read; otherwise a fresh note
        // could be missed.
        m_pLog->saveAll();
        // The inner block ends the lives of the query and the connection handle before
        // removeDatabase(), which Qt requires: a connection still in use there brings a warning
        // and leaves its queries broken.
        QList<QStringList> rows;
        {
            QSqlDatabase reader = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
            reader.setDatabaseName(m_pLog->databasePath());
            if (!reader.open())
                return rows;
            QSqlQuery query(QStringLiteral("select action,content,controller,user from EventRecord "
                                           "where action = '维保记录' order by id"),
                            reader);
            while (query.next())
                rows.append({query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                             query.value(3).toString()});
        }
        QSqlDatabase::removeDatabase(QStringLiteral("reader"));
        return rows;
    }

private slots:
    void initTestCase()
    {
        CSilentSound::install();
        m_fixture.loadDefaults();
    }

    void init()
    {
        // The duty user that acceptedNoteIsStoredForTheDutyUser expects in the last column of its
        // row.
        CSysConfig::instance().m_strLastUser = QStringLiteral("值班员");
        m_pLog.reset(new EventRecord(nullptr, QStringLiteral("EventRec.db"), m_fixture.path()));
        // Installs the real editor dialog, so the tests meet the same window the operator does.
        m_pLog->setMaintenanceEditor(&QDialogRepair::edit);
        // The database file stays in the fixture's folder between tests, so rows from an earlier
        // one would spoil the counts.
        QSqlQuery(QSqlDatabase::database()).exec(QStringLiteral("delete from EventRecord"));
    }

    void cleanup() { m_pLog.reset(); }

    void addrecord_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("editorAfter");
        const QString hundred(100, QLatin1Char('a'));
        // Wide characters weigh more than ASCII ones in the expected limit: 50 pass, 60 are
        // refused. Yet cutting goes by character count, so the 60 stay whole while 101 ASCII
        // characters come down to 100.
        const QString fifty(50, QChar(0x7EF4));
        const QString sixty(60, QChar(0x7EF4));
        QTest::newRow("100 ASCII characters") << hundred << true << QString() << hundred;
        QTest::newRow("101 ASCII characters are cut") << hundred + QLatin1Char('b') << false
                                                       << "维保信息最多100个字符！" << hundred;
        QTest::newRow("50 Chinese characters") << fifty << true << QString() << fifty;
        QTest::newRow("60 Chinese characters stay as typed") << sixty << false << "维保信息最多100个字符！" << sixty;
        QTest::newRow("blanks only") << " \n \t " << false << "维保信息不可为空！" << " \n \t ";
        QTest::newRow("empty") << QString() << false << "维保信息不可为空！" << QString();
        QTest::newRow("surrounding blanks are kept") << "  换了探头 " << true << QString() << "  换了探头 ";
    }

    void addrecord()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(QString, message);
        QFETCH(QString, editorAfter);
        CRecordingMessageSink sink;
        QDialogRepair dialog;
        dialog.editor()->setPlainText(text);
        dialog.addrecord();
        // The dialog never runs here; a QDialog's result starts as Rejected, so a refused note
        // simply leaves it there.
        QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
        // The record keeps the text as it was typed, even when the editor's own copy has been cut.
        QCOMPARE(dialog.recordText, text);
        QCOMPARE(dialog.editor()->toPlainText(), editorAfter);
        if (message.isEmpty()) {
            QVERIFY(sink.messages().isEmpty());
        } else {
            QCOMPARE(sink.messages().size(), 1);
            QVERIFY(sameMessage(sink.messages().first(), critical(message)));
        }
    }

    void cutTextIsAcceptedOnTheSecondPress()
    {
        CRecordingMessageSink sink;
        QDialogRepair dialog;
        dialog.editor()->setPlainText(QString(101, QLatin1Char('x')));
        dialog.addrecord();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // The first call refused 101 characters and cut the editor to 100; this one reads the
        // shortened text and accepts it.
        dialog.addrecord();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.recordText, QString(100, QLatin1Char('x')));
    }

    void acceptedNoteIsStoredForTheDutyUser()
    {
        whenModal<QDialogRepair>([](QDialogRepair *dialog) {
            // The quotes in the note would break an SQL statement put together by plain
            // concatenation; the note must come back unchanged.
            dialog->editor()->setPlainText(QStringLiteral("更换'探头'"));
            press(dialog, QStringLiteral("添加"));
        });
        m_pLog->onShowEventDefend(nullptr);
        QCOMPARE(storedMaintenance(),
                 (QList<QStringList>{{"维保记录", "更换'探头'", "1", "值班员"}}));
    }

    void leavingStoresNothing()
    {
        whenModal<QDialogRepair>([](QDialogRepair *dialog) {
            dialog->editor()->setPlainText(QStringLiteral("不存"));
            press(dialog, QStringLiteral("退出"));
        });
        m_pLog->onShowEventDefend(nullptr);
        QVERIFY(storedMaintenance().isEmpty());
    }

    // The panel entry asks the timed confirmation; refused, nothing opens.
    void topPanelEntryNeedsTheConfirmation_data()
    {
        QTest::addColumn<bool>("granted");
        QTest::newRow("refused") << false;
        QTest::newRow("granted") << true;
    }

    void topPanelEntryNeedsTheConfirmation()
    {
        QFETCH(bool, granted);
        QTopWidget top(nullptr, nullptr, m_fixture.path());
        int asked = 0;
        // The first check counts its calls and gives the row's answer, so the test can tell that
        // the operator was asked exactly once.
        top.commands()->setRightsChecks([&asked, granted] { ++asked; return granted; }, [] { return false; });
        connect(&top, &QTopWidget::sendShowEventDefend, m_pLog.get(), &EventRecord::onShowEventDefend);
        top.show();
        QVERIFY(QTest::qWaitForWindowExposed(&top));
        bool opened = false;
        if (granted) {
            // Polled: the dialog opens from inside the menu's own loop.
            CommandClicks::whenModal<QDialogRepair>(&top, [&opened](QDialogRepair *dialog) {
                opened = true;
                // The panel itself must be the editor's parent, handed on through the signal.
                QCOMPARE(dialog->parentWidget()->metaObject()->className(), "QTopWidget");
                dialog->editor()->setPlainText(QStringLiteral("巡检"));
                dialog->addrecord();
            });
        }
        QVERIFY(chooseFromSystemMenu(&top, QStringLiteral("维保记录")));
        QCOMPARE(asked, 1);
        QCOMPARE(opened, granted);
        QCOMPARE(storedMaintenance().size(), granted ? 1 : 0);
    }

    // A fire alarm closes the panel's dialogs; the note is then not stored.
    void fireAlarmClosesTheOpenEditor()
    {
        QTopWidget top(nullptr, nullptr, m_fixture.path());
        top.commands()->setRightsChecks([] { return true; }, [] { return false; });
        connect(&top, &QTopWidget::sendShowEventDefend, m_pLog.get(), &EventRecord::onShowEventDefend);
        whenModal<QDialogRepair>([&top](QDialogRepair *dialog) {
            dialog->editor()->setPlainText(QStringLiteral("半截"));
            // Raised from inside the editor's loop, with the note typed but not added; onDefend()
            // returns once the editor has closed.
            top.onDevEventCountChanged(1, 1);
        });
        top.onDefend();
        QVERIFY(storedMaintenance().isEmpty());
    }

    // The opener may go while the editor runs: no record, no crash.
    void openerGoneWhileTheEditorRuns()
    {
        auto *owner = new QWidget;
        whenModal<QDialogRepair>([owner](QDialogRepair *dialog) {
            dialog->editor()->setPlainText(QStringLiteral("孤儿"));
            // Deleting a parent widget deletes its child dialogs too, so the step must not touch
            // the dialog after this. Nothing else here deletes the owner.
            delete owner;
        });
        m_pLog->onShowEventDefend(owner);
        QVERIFY(storedMaintenance().isEmpty());
    }

    void remoteDialog_data()
    {
        QTest::addColumn<bool>("preset");
        QTest::addColumn<bool>("tick");
        QTest::addColumn<QString>("leaveBy");
        // 1 and 0 are the box's state when left with 设置; -1 means left without setting, whatever
        // the box showed. In the third row the box is ticked, then 关闭 drops the change and gives
        // -1.
        QTest::addColumn<int>("answer");
        QTest::newRow("off, ticked, set") << false << true << "设置" << 1;
        QTest::newRow("on, unticked, set") << true << false << "设置" << 0;
        QTest::newRow("off, ticked, closed") << false << true << "关闭" << -1;
        QTest::newRow("on, window closed") << true << false << QString() << -1;
    }

    void remoteDialog()
    {
        QFETCH(bool, preset);
        QFETCH(bool, tick);
        QFETCH(QString, leaveBy);
        QFETCH(int, answer);
        whenModal<QDialogRemote>([preset, tick, leaveBy](QDialogRemote *dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("远程连接设置"));
            QCOMPARE(dialog->allowBox()->text(), QStringLiteral("允许连接"));
            QCOMPARE(dialog->allowBox()->isChecked(), preset);
            dialog->allowBox()->setChecked(tick);
            // An empty caption stands for closing the window itself instead of pressing a button.
            if (leaveBy.isEmpty())
                dialog->close();
            else
                press(dialog, leaveBy);
        });
        QCOMPARE(QDialogRemote::ask(preset), answer);
    }
};

// Supplies main() with an application object; the moc output is included below because the
// Q_OBJECT class is declared in a source file, not a header.
QTEST_MAIN(tst_MaintenanceDialogs)
#include "tst_maintenancedialogs.moc"
