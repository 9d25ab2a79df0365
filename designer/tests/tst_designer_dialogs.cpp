/*
 * Drives the project, zone, size and merge dialogs the way a user would, by filling fields and
 * clicking buttons, and checks the message, the result and what is left in the fields.
 * CRecordingMessageSink collects the refusals, and CScriptedChoices answers the colour and file
 * choosers, so no further window has to be operated. Most dialogs are shown with open(), which
 * returns at once and lets the test go on clicking; the size dialog started from the project
 * dialog blocks and is answered from a timer. The custom size and merge dialogs write to the
 * CGlobal singleton, so their tests set or restore its values.
 */
#include "CDialogCustomSize.h"
#include "CDialogFields.h"
#include "CDialogProject.h"
#include "CDialogZone.h"
#include "CDialogZoneSize.h"
#include "CGlobal.h"
#include "CProject.h"
#include "CTestFiles.h"
#include "CUserChoices.h"
#include "DialogMergeProject.h"

#include "CRecordingMessageSink.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QValidator>
#include <QtTest>

namespace {

// Stands in for the colour and file choosers as long as it lives. The destructor sets the current
// chooser to null and not to an earlier one, so keep one instance at a time and let it outlive the
// clicks that need it.
class CScriptedChoices : public CUserChoices
{
public:
    CScriptedChoices() { setCurrent(this); }
    ~CScriptedChoices() override { setCurrent(nullptr); }

    QColor chooseColor(const QColor &initial, bool *ok) override
    {
        // The colour offered by the dialog is kept so that a test can check the chooser starts
        // from the field's present colour.
        m_initialColor = initial;
        *ok = m_color.isValid();
        return m_color;
    }
    QString chooseFile(const QString &title, const QString &folder, const QString &filter) override
    {
        Q_UNUSED(folder)
        m_title = title;
        // Title and filter are recorded even when the answer stands for a cancelled choice.
        m_filter = filter;
        return m_file;
    }

    // A default QColor is invalid, so until a test sets a colour, choosing one counts as
    // cancelled.
    QColor m_color;
    QColor m_initialColor;
    // Empty means that no file was chosen.
    QString m_file;
    QString m_title;
    QString m_filter;
};

const QString kForbidden = QStringLiteral("文件名不能包含:@#$%^&*|\"?<>");

} // namespace

class TestDesignerDialogs : public QObject
{
    Q_OBJECT
private slots:
    void nameAndPictureChecks_data();
    void nameAndPictureChecks();
    void zoneSizeRefusals_data();
    void zoneSizeRefusals();
    void zoneSizeFieldsTakeTwoToFiveDigits_data();
    void zoneSizeFieldsTakeTwoToFiveDigits();
    void zoneSizeTextSplitsAtTheCross_data();
    void zoneSizeTextSplitsAtTheCross();
    void colourAndPictureChoices();
    void customSize_data();
    void customSize();
    void mergeRefusals();
    void mergeReadsTheProject_data();
    void mergeReadsTheProject();
};

// Builds the same seven rows for both dialogs, differing only in the text for an empty name. An
// empty refusal means the dialog must accept.
void TestDesignerDialogs::nameAndPictureChecks_data()
{
    QTest::addColumn<bool>("project");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("refusal");
    for (bool project : {true, false}) {
        const char *kind = project ? "project" : "zone";
        const QString empty = project ? QString::fromUtf8("请输入工程名称") : QString::fromUtf8("请输入分区名称");
        // The picture name is bad too, so the single expected message shows that the name is
        // checked first.
        QTest::addRow("%s: empty name", kind) << project << "" << "a#b.png" << empty;
        QTest::addRow("%s: forbidden picture name", kind) << project << "N" << "/x/a#b.png" << kForbidden;
        QTest::addRow("%s: quote in picture name", kind) << project << "N" << "a\"b.png" << kForbidden;
        // Only the file name is checked; a # in the folder does no harm.
        QTest::addRow("%s: forbidden folder only", kind) << project << "N" << "/p#ic/ab.png" << "";
        // The checked part ends at the first dot: for ab.c#d.png it is ab, and the # behind it is
        // not seen.
        QTest::addRow("%s: after the first dot", kind) << project << "N" << "ab.c#d.png" << "";
        QTest::addRow("%s: no picture", kind) << project << "N" << "" << "";
        // The character rule covers the picture and not the name, so a#b passes.
        QTest::addRow("%s: name with forbidden characters", kind) << project << "a#b" << "" << "";
    }
}

void TestDesignerDialogs::nameAndPictureChecks()
{
    QFETCH(bool, project);
    QFETCH(QString, name);
    QFETCH(QString, picture);
    QFETCH(QString, refusal);
    CRecordingMessageSink sink;
    CDialogProject projectDialog;
    CDialogZone zoneDialog;
    // The cast gives both branches a common type; the two dialog classes do not convert to each
    // other.
    QDialog *dialog = project ? static_cast<QDialog *>(&projectDialog) : &zoneDialog;
    (project ? projectDialog.lineEditProject : zoneDialog.lineEditZone)->setText(name);
    (project ? projectDialog.lineEditBackPic : zoneDialog.lineEditBP)->setText(picture);
    // open() shows the dialog without blocking, so the click below can be sent and the dialog
    // looked at afterwards.
    dialog->open();
    QTest::mouseClick(project ? projectDialog.pushButton : zoneDialog.pushButton_ok, Qt::LeftButton);
    if (refusal.isEmpty()) {
        QVERIFY(sink.messages().isEmpty());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        return;
    }
    QCOMPARE(sink.texts(), QStringList{refusal});
    QCOMPARE(sink.messages().first().title, QString::fromUtf8("提示"));
    QVERIFY(dialog->isVisible());
    // The input stays for the user to correct.
    QCOMPARE((project ? projectDialog.lineEditBackPic : zoneDialog.lineEditBP)->text(), picture);
    // A refused dialog is still open here, so the test closes it itself.
    dialog->reject();
}

void TestDesignerDialogs::zoneSizeRefusals_data()
{
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("no width") << "" << "600" << QString::fromUtf8("请输入宽度值");
    QTest::newRow("no height") << "800" << "" << QString::fromUtf8("请输入高度值");
    // With both fields empty only the width is asked for, so one message appears and not two.
    QTest::newRow("neither") << "" << "" << QString::fromUtf8("请输入宽度值");
    QTest::newRow("both") << "800" << "600" << "";
}

void TestDesignerDialogs::zoneSizeRefusals()
{
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(QString, refusal);
    CRecordingMessageSink sink;
    CDialogZoneSize dialog;
    QCOMPARE(dialog.windowTitle(), QString::fromUtf8("设置分区大小"));
    dialog.lineEditWidth->setText(width);
    dialog.lineEditHeight->setText(height);
    dialog.open();
    QTest::mouseClick(dialog.pushButton, Qt::LeftButton);
    QCOMPARE(sink.texts(), refusal.isEmpty() ? QStringList() : QStringList{refusal});
    // A refusal leaves the dialog open, while a complete size closes it.
    QCOMPARE(dialog.isVisible(), !refusal.isEmpty());
}

void TestDesignerDialogs::zoneSizeFieldsTakeTwoToFiveDigits_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("two digits") << "12" << "12";
    QTest::newRow("five digits") << "99999" << "99999";
    // The 0 is dropped as it is typed and the next two digits are taken, so 012 ends as 12.
    QTest::newRow("leading zero refused") << "012" << "12";
    QTest::newRow("zero alone") << "0" << "";
    // The sixth digit is refused and the first five stay.
    QTest::newRow("six digits") << "123456" << "12345";
    QTest::newRow("letters") << "8a0" << "80";
}

void TestDesignerDialogs::zoneSizeFieldsTakeTwoToFiveDigits()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    CDialogZoneSize dialog;
    // The text is typed key by key because a line edit applies its validator to typed input, while
    // setText() goes past it.
    QTest::keyClicks(dialog.lineEditWidth, typed);
    QCOMPARE(dialog.lineEditWidth->text(), kept);
}

void TestDesignerDialogs::zoneSizeTextSplitsAtTheCross_data()
{
    QTest::addColumn<QString>("sizeText");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::newRow("800X600") << "800X600" << "800" << "600";
    // Without a cross the same text serves as both width and height.
    QTest::newRow("no cross") << "800" << "800" << "800";
    QTest::newRow("empty") << "" << "" << "";
}

void TestDesignerDialogs::zoneSizeTextSplitsAtTheCross()
{
    QFETCH(QString, sizeText);
    QFETCH(QString, width);
    QFETCH(QString, height);
    CDialogProject dialog;
    dialog.lineEditZoneSize->setText(sizeText);
    QString seenWidth;
    QString seenHeight;
    // Set before editZoneSize(), which does not return until the size dialog is closed. The lambda
    // runs inside that dialog's loop, so the locals it captures by reference are still alive.
    QTimer::singleShot(0, [&] {
        auto *size = qobject_cast<CDialogZoneSize *>(QApplication::activeModalWidget());
        QVERIFY(size);
        seenWidth = size->lineEditWidth->text();
        seenHeight = size->lineEditHeight->text();
        size->lineEditWidth->setText("1024");
        size->lineEditHeight->setText("768");
        // Accepting the size dialog makes the project dialog join the two values again with an X,
        // giving 1024X768.
        QTest::mouseClick(size->pushButton, Qt::LeftButton);
    });
    dialog.editZoneSize();
    QCOMPARE(seenWidth, width);
    QCOMPARE(seenHeight, height);
    QCOMPARE(dialog.lineEditZoneSize->text(), QStringLiteral("1024X768"));
}

void TestDesignerDialogs::colourAndPictureChoices()
{
    CScriptedChoices choices;
    CDialogZone dialog;
    QCOMPARE(CDialogFields::fieldColor(dialog.lineEditBC), QColor(0, 0, 255));
    // Cancelled: colour and picture stay.
    dialog.lineEditBP->setText("old.png");
    // The chooser still has its default answers, an invalid colour and an empty file, so both
    // clicks are cancelled choices.
    QTest::mouseClick(dialog.pushButton_2, Qt::LeftButton);
    QTest::mouseClick(dialog.pushButton, Qt::LeftButton);
    QCOMPARE(CDialogFields::fieldColor(dialog.lineEditBC), QColor(0, 0, 255));
    QCOMPARE(dialog.lineEditBP->text(), QStringLiteral("old.png"));
    QCOMPARE(choices.m_filter, QString::fromUtf8("图形文件 (*.jpg *.bmp *.png *.gif)"));
    QCOMPARE(choices.m_title, QString::fromUtf8("选择背景图片"));

    choices.m_color = QColor(10, 20, 30);
    choices.m_file = "/pics/floor.png";
    QTest::mouseClick(dialog.pushButton_2, Qt::LeftButton);
    QTest::mouseClick(dialog.pushButton, Qt::LeftButton);
    // The chooser was offered the field's blue, and not a fixed default or the colour it then
    // returned.
    QCOMPARE(choices.m_initialColor, QColor(0, 0, 255));
    QCOMPARE(CDialogFields::fieldColor(dialog.lineEditBC), QColor(10, 20, 30));
    QCOMPARE(dialog.lineEditBP->text(), QStringLiteral("/pics/floor.png"));

    CDialogProject project;
    QCOMPARE(project.windowTitle(), QString::fromUtf8("新建工程"));
    QTest::mouseClick(project.pushButtonBK, Qt::LeftButton);
    // The project dialog's filter also lists *.svg, which the zone dialog's filter does not.
    QCOMPARE(choices.m_filter, QString::fromUtf8("图形文件 (*.jpg *.bmp *.png *.svg *.gif)"));
}

// Size 0 marks a row that must be refused. 4 is the smallest accepted value and 3 lies just below
// it.
void TestDesignerDialogs::customSize_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("size");
    QTest::newRow("4") << "4" << 4;
    QTest::newRow("48") << "48" << 48;
    QTest::newRow("3") << "3" << 0;
    QTest::newRow("not a number") << "abc" << 0;
}

void TestDesignerDialogs::customSize()
{
    QFETCH(QString, typed);
    QFETCH(int, size);
    CRecordingMessageSink sink;
    CGlobal *global = CGlobal::instance();
    // Set before the dialog is built, because its field starts with the global icon size.
    global->m_nIconWidth = 16;
    global->m_nIconHeight = 16;
    CDialogCustomSize dialog;
    QCOMPARE(dialog.lineEdit->text(), QStringLiteral("16"));
    dialog.open();
    dialog.lineEdit->setText(typed);
    QTest::mouseClick(dialog.pushButton, Qt::LeftButton);
    if (size) {
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // One number sets both sides, so 48 gives 48 by 48.
        QCOMPARE(QSize(global->m_nIconWidth, global->m_nIconHeight), QSize(size, size));
        return;
    }
    QCOMPARE(sink.texts(), QStringList{QString::fromUtf8("最小4个像素")});
    QVERIFY(dialog.isVisible());
    // A refused entry is replaced by the size in force, and the global value stays as it was.
    QCOMPARE(dialog.lineEdit->text(), QStringLiteral("16"));
    QCOMPARE(global->m_nIconWidth, 16);
}

// The folder holds no project, so each way of naming it ends in a refusal. The three clicks on OK
// give one message for an empty choice and two for a project that cannot be opened, and the dialog
// stays open throughout.
void TestDesignerDialogs::mergeRefusals()
{
    CRecordingMessageSink sink;
    CScriptedChoices choices;
    QTemporaryDir other;
    DialogMergeProject dialog;
    QCOMPARE(dialog.windowTitle(), QString::fromUtf8("合并工程"));
    QVERIFY(dialog.radioBtn->isChecked());
    dialog.open();
    // Nothing chosen or typed; then a typed folder counts as a chosen one.
    QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    QTest::keyClicks(dialog.editProject, other.path());
    QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    QCOMPARE(dialog.projectDir(), other.path());
    dialog.editProject->clear();
    // The file does not have to exist; its folder is what the dialog takes over.
    choices.m_file = other.filePath("Other.prj");
    QTest::mouseClick(dialog.pushButtonBK, Qt::LeftButton);
    QCOMPARE(choices.m_filter, QString::fromUtf8("工程文件 (*.prj)"));
    QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    QCOMPARE(sink.texts(), (QStringList{QString::fromUtf8("工程文件名为空，请重新操作!"),
                                        QString::fromUtf8("无法打开工程文件"), QString::fromUtf8("无法打开工程文件")}));
    QVERIFY(dialog.isVisible());
    // A cancelled choice forgets the project; the field keeps its text.
    choices.m_file.clear();
    QTest::mouseClick(dialog.pushButtonBK, Qt::LeftButton);
    QVERIFY(dialog.projectDir().isEmpty());
    QCOMPARE(dialog.editProject->text(), other.path());
}

// The modes are 1 for the first six, 0 for the last six and 2 for unchanged. The third row touches
// no radio button and so relies on the one checked at the start.
void TestDesignerDialogs::mergeReadsTheProject_data()
{
    QTest::addColumn<QString>("codes");
    QTest::addColumn<int>("mode");
    QTest::newRow("first six") << "forehead" << 1;
    QTest::newRow("last six") << "tail" << 0;
    QTest::newRow("unchanged") << "unchanged" << 2;
}

void TestDesignerDialogs::mergeReadsTheProject()
{
    QFETCH(QString, codes);
    QFETCH(int, mode);
    CScriptedChoices choices;
    QTemporaryDir other;
    // The project is read from config.xml in the chosen folder. Other.prj, which is chosen below,
    // is never written.
    QVERIFY(CTestFiles::write(other.filePath("config.xml"),
                              "<Root><project name=\"Other\"><zone name=\"M\"/></project></Root>"));
    CGlobal *global = CGlobal::instance();
    CProject open(3);
    // The list starts with one open project, so the merged one can be recognised as the second and
    // last entry.
    global->m_listProjects = {&open};
    DialogMergeProject dialog;
    QSignalSpy merged(&dialog, &DialogMergeProject::sinnalMergePrj);
    choices.m_file = other.filePath("Other.prj");
    QTest::mouseClick(dialog.pushButtonBK, Qt::LeftButton);
    QCOMPARE(dialog.editProject->text(), other.path());
    if (codes == "forehead")
        dialog.radioBtnForehead->setChecked(true);
    else if (codes == "tail")
        dialog.radioBtnTail->setChecked(true);
    dialog.open();
    QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(global->m_nMergeCodeMode, mode);
    QCOMPARE(merged.count(), 1);
    // The signal carries the folder, not the path of the chosen file.
    QCOMPARE(merged.first().first().toString(), other.path());
    QCOMPARE(global->m_listProjects.size(), 2);
    CProject *read = global->m_listProjects.last();
    QCOMPARE(read->m_strName, QStringLiteral("Other"));
    QCOMPARE(read->m_listZones.size(), 1);
    // The list is cleared before the project read is deleted, so it never holds a dead pointer;
    // the other entry is on this function's stack and needs no delete.
    global->m_listProjects.clear();
    read->deleteItems();
    delete read;
    // CGlobal outlives the test, so the mode goes back to 0 for whatever runs next.
    global->m_nMergeCodeMode = 0;
}

QTEST_MAIN(TestDesignerDialogs)
#include "tst_designer_dialogs.moc"
