/*
 * Drives DialogProject and SetPjrMasterController by filling their child widgets, found by object
 * name, and clicking their buttons. A CRecordingMessageSink built before the action collects the
 * messages it raises, so texts and icons can be compared afterwards without handing the sink to
 * the dialog. Results are then read from the dialog, from signal spies, from the CConfig singleton
 * and from the SysSet.xml written in the project folder. One fixture serves the whole run, so the
 * tests that open projects work in folders of their own.
 */
#include "CConfig.h"
#include "CRecordingMessageSink.h"
#include "CTemplateProjectFixture.h"
#include "DialogProject.h"
#include "QProject.h"
#include "SetPjrMasterController.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

// The new-project and description dialog and the master-controller dialog.
class tst_ProjectDialogs : public QObject
{
    Q_OBJECT

private:
    CTemplateProjectFixture m_fixture;

    // Repeats one Chinese character, which is a single QChar, so size() equals count. At two bytes
    // each, 20 of them fill the 40 bytes named in the messages and 21 go over.
    static QString chinese(int count)
    {
        return QString(count, QChar(0x4e2d));
    }

private slots:
    // QtTest runs this once before the other tests and skips them if it fails, so none of them
    // starts on a half-staged fixture.
    void initTestCase()
    {
        QVERIFY(m_fixture.stage());
    }

    // Field 0 is the project name and 1 the description. An empty message column means that
    // nothing may be reported.
    void textCheck_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("field");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("used");
        QTest::addColumn<QString>("message");
        // Names and descriptions are refused with this same text. It also answers a backslash and
        // the names "." and "..", although the text does not list those characters.
        const QString chars = "工程名中不能包括`~!@#$%^&*()|{}:;\"',?/";
        QTest::newRow("empty name") << "" << 0 << false << "" << "工程名不能为空";
        QTest::newRow("empty description") << "" << 1 << true << "" << "";
        QTest::newRow("apostrophe") << "a'b" << 0 << false << "" << chars;
        QTest::newRow("slash leaves Projects") << "a/b" << 0 << false << "" << chars;
        QTest::newRow("backslash") << "a\\b" << 0 << false << "" << chars;
        QTest::newRow("dot") << "." << 0 << false << "" << chars;
        QTest::newRow("dot dot") << ".." << 0 << false << "" << chars;
        QTest::newRow("question in description") << "何?" << 1 << false << "" << chars;
        QTest::newRow("20 characters") << chinese(20) << 0 << true << chinese(20) << "";
        // Too long is not a refusal: the call still returns true, hands back the first 20
        // characters and reports the cut. The description is cut at the same length but has its
        // own message.
        QTest::newRow("21 characters") << chinese(21) << 0 << true << chinese(20)
                                       << "工程名称超过40个字节!超出部分已截断";
        QTest::newRow("long description") << chinese(40) << 1 << true << chinese(20)
                                          << "工程描述超过40个字节!超出部分已截断";
        // A dot is refused only when the name is nothing but "." or ".."; inside a longer name it
        // stays.
        QTest::newRow("dots inside") << "a.b" << 0 << true << "a.b" << "";
    }

    void textCheck()
    {
        QFETCH(QString, text);
        QFETCH(int, field);
        QFETCH(bool, accepted);
        QFETCH(QString, used);
        QFETCH(QString, message);
        CRecordingMessageSink sink;
        QString result;
        QCOMPARE(DialogProject::checkText(text, DialogProject::Field(field), &result), accepted);
        // After a refusal the content of result is left open, so it is compared only for accepted
        // text.
        if (accepted)
            QCOMPARE(result, used);
        QCOMPARE(sink.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    }

    void okKeepsTheTextsAndCancelLeavesNothing()
    {
        CRecordingMessageSink sink;
        {
            // Without a project, OK only stores the texts. The sink must therefore hold just the
            // truncation message, with no success message after it.
            DialogProject dialog(nullptr, nullptr);
            dialog.findChild<QLineEdit *>("lineEdit")->setText(chinese(21));
            dialog.findChild<QPlainTextEdit *>("textEdit")->setPlainText("说明");
            dialog.findChild<QPushButton *>("btnOK")->click();
            QCOMPARE(dialog.projectName(), chinese(20));
            QCOMPARE(dialog.projectDescription(), QString("说明"));
            // The singleton outlives the dialog, and it must receive the shortened name rather
            // than the 21 characters typed.
            QCOMPARE(CConfig::instance()->m_strProjectName, chinese(20));
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        QCOMPARE(sink.texts(), QStringList({"工程名称超过40个字节!超出部分已截断"}));
        DialogProject dialog(nullptr, nullptr);
        dialog.findChild<QLineEdit *>("lineEdit")->setText("x");
        dialog.findChild<QPushButton *>("btnCancel")->click();
        QVERIFY(dialog.projectName().isEmpty());
        // Cancel must also empty the edit itself, not just leave the stored name unset.
        QVERIFY(dialog.findChild<QLineEdit *>("lineEdit")->text().isEmpty());
        // A refused name keeps the dialog open with the texts entered.
        DialogProject refused(nullptr, nullptr);
        // The dialog has to be shown first, because isVisible() would be false for a dialog that
        // was never opened and the check below would prove nothing.
        refused.show();
        refused.findChild<QLineEdit *>("lineEdit")->setText("a:b");
        refused.findChild<QPushButton *>("btnOK")->click();
        QVERIFY(refused.isVisible());
        QVERIFY(refused.projectName().isEmpty());
    }

    void descriptionKeepsFortyCharacters()
    {
        DialogProject dialog(nullptr, nullptr);
        auto *edit = dialog.findChild<QPlainTextEdit *>("textEdit");
        edit->setPlainText(QString(38, 'a'));
        // textCursor() returns a copy, so the moved cursor must be set back before
        // insertPlainText() uses position 10. The insertion would make 38 + 4 = 42 characters; the
        // text must end at 40 with X and Y at positions 10 and 11.
        QTextCursor cursor = edit->textCursor();
        cursor.setPosition(10);
        edit->setTextCursor(cursor);
        edit->insertPlainText("XYZW");
        QCOMPARE(edit->toPlainText().size(), 40);
        QCOMPARE(edit->toPlainText().mid(10, 2), QString("XY"));
    }

    // The settings must be written beside the opened .prj file, whether or not it lies under
    // Projects.
    void descriptionOfTheOpenProjectRewritesItsSettings_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("in Projects") << "Projects/d";
        QTest::newRow("kept elsewhere") << "elsewhere/d";
    }

    void descriptionOfTheOpenProjectRewritesItsSettings()
    {
        QFETCH(QString, folder);
        QVERIFY(m_fixture.app().makeFolder(folder));
        QProject project(m_fixture.app().filePath(folder + "/d.prj"));
        CRecordingMessageSink sink;
        DialogProject dialog(nullptr, &project);
        QSignalSpy refresh(&dialog, &DialogProject::refresshTree);
        dialog.setProjectName("改名");
        dialog.setProjectDescription("新的说明");
        dialog.findChild<QPushButton *>("btnOK")->click();
        QCOMPARE(refresh.count(), 1);
        QCOMPARE(refresh.first().at(0).toString(), QString("改名"));
        // The second argument is 0 for a changed name and 1 for a changed master controller, as
        // masterControllerChoice() checks, so receivers can tell the two apart.
        QCOMPARE(refresh.first().at(1).toInt(), 0);
        QCOMPARE(sink.texts(), QStringList({" 成功！"}));
        QCOMPARE(sink.messages().first().icon, CMessageSink::Information);
        // contains() compares raw bytes, so the file must hold the texts in the same encoding as
        // these literals.
        const QByteArray sysSet = m_fixture.app().readFile(folder + "/SysSet.xml");
        QVERIFY(sysSet.contains("改名"));
        QVERIFY(sysSet.contains("新的说明"));
    }

    void failedDescriptionWriteIsReported()
    {
        QVERIFY(m_fixture.app().makeFolder("broken/b"));
        // The project is opened while its folder is still normal; the settings path is blocked
        // only afterwards, so the failure belongs to the click on OK.
        QProject project(m_fixture.app().filePath("broken/b/b.prj"));
        // A folder where the settings file belongs: nothing can be written there.
        QFile::remove(m_fixture.app().filePath("broken/b/SysSet.xml"));
        QVERIFY(m_fixture.app().makeFolder("broken/b/SysSet.xml"));
        CRecordingMessageSink sink;
        DialogProject dialog(nullptr, &project);
        QSignalSpy refresh(&dialog, &DialogProject::refresshTree);
        dialog.setProjectName("改名");
        dialog.findChild<QPushButton *>("btnOK")->click();
        QCOMPARE(sink.texts(), QStringList({" 失败！"}));
        QCOMPARE(sink.messages().first().icon, CMessageSink::Warning);
        QCOMPARE(refresh.count(), 0);
        // Rejected is also the result a QDialog starts with, so this shows that the failed write
        // did not accept the dialog.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    void masterControllerChoice()
    {
        m_fixture.app().makeFolder("Projects/m");
        // Opens the project and closes it at once, before the rows are inserted through the
        // default database connection. The project is then opened again with the controllers in
        // place.
        std::make_unique<QProject>(m_fixture.app().filePath("Projects/m/m.prj")).reset();
        QSqlQuery query;
        QVERIFY(query.exec("insert into ControllerInfo (ControllerID, ControllerName, Description, ControllerCode) "
                           "values (3, '三号', 'K', 'c3'), (1, '一号', 'K', 'c1')"));
        QProject project(m_fixture.app().filePath("Projects/m/m.prj"));
        // The dialog is given no project, so CConfig has to be pointed at this project's folder
        // before the dialog is built.
        CConfig::instance()->reload(project.projectPath());
        CRecordingMessageSink sink;
        SetPjrMasterController dialog;
        dialog.setWindowTitle("修改主控制器");
        QComboBox *box = dialog.comboBox();
        // The rows went in as 3, 1 but are listed as 1, 3. Index 1 therefore carries controller ID
        // 3, which is the value expected in the signal and in SysSet.xml.
        QCOMPARE(box->count(), 2);
        QCOMPARE(box->itemText(0), QString("一号"));
        QCOMPARE(box->itemData(1).toInt(), 3);
        QSignalSpy refresh(&dialog, &SetPjrMasterController::refresshTree);
        box->setCurrentIndex(1);
        dialog.show();
        dialog.findChild<QPushButton *>("OKButton")->click();
        QCOMPARE(refresh.count(), 1);
        QCOMPARE(refresh.first().at(0).toString(), QString("3"));
        QCOMPARE(refresh.first().at(1).toInt(), 1);
        QCOMPARE(sink.texts(), QStringList({"修改主控制器成功！"}));
        QCOMPARE(sink.messages().first().icon, CMessageSink::Information);
        // Done once the choice is stored.
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(m_fixture.app().readFile("Projects/m/SysSet.xml").contains("MasterController=\"3\""));
    }
};

// Widgets need a QApplication, which this macro creates. The .moc include below is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(tst_ProjectDialogs)
#include "tst_projectdialogs.moc"
