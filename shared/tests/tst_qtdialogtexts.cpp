/*
 * Checks that Qt's stock dialogs show Chinese texts. main() creates the application object before
 * any test runs, so the translations are in place when a test builds its dialog.
 */
#include "CGuardTexts.h"
#include "CMyApplication.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QPushButton>
#include <QtTest>

// Every program's application object makes Qt's own dialogs speak the
// interface's Chinese: the standard buttons and the file dialog.
class tst_QtDialogTexts : public QObject
{
    Q_OBJECT

private slots:
    // A skip here skips all the tests, so a machine without the translation file reports no
    // failures.
    void initTestCase()
    {
        if (!QFileInfo::exists(QLibraryInfo::location(QLibraryInfo::TranslationsPath) + "/qtbase_zh_CN.qm"))
            QSKIP("Qt's Chinese translations are not installed");
    }

    void standardButtonsReadInChinese()
    {
        QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        QCOMPARE(box.button(QDialogButtonBox::Ok)->text(), QString("确定"));
        QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QString("取消"));
    }

    void fileDialogReadsInChinese()
    {
        QFileDialog dialog(nullptr, QString(), QDir::tempPath());
        // Only Qt's own dialog is built from child widgets; with a native one findChild() would
        // have no button box to find.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        auto *buttons = dialog.findChild<QDialogButtonBox *>();
        QVERIFY(buttons);
        QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QString("取消"));
        // The source text must carry the same "&" as in Qt, since it is the key of the lookup.
        QCOMPARE(QCoreApplication::translate("QFileDialog", "&Save"), QString("保存(&S)"));
    }
};

int main(int argc, char *argv[])
{
    // As a program's main makes it.
    CMyApplication app(CGuardTexts::None, argc, argv);
    tst_QtDialogTexts test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_qtdialogtexts.moc"
