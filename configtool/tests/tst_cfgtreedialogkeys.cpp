#include "OwnXServerMain.h"
#include "WindowJourney.h"
#include "WindowTestProject.h"

#include <QDialog>

// The dialogs the tree's menu opens without blocking the tree, on an X
// display that shows a new window without handing it the keys, as a desktop
// without a window manager, or one that keeps the focus where the person
// left it, does (the headless test platform used elsewhere activates every
// window it shows). Only a dialog that takes the keys itself gets the Escape
// the person presses.
class tst_CfgTreeDialogKeys : public QObject, private WindowTestProject
{
    Q_OBJECT

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void treeMenuDialogsCloseOnEscape_data()
    {
        QTest::addColumn<QStringList>("node");
        QTest::addColumn<QString>("entry");
        QTest::newRow("添加控制器") << QStringList() << "添加控制器";
        QTest::newRow("修改主控制器") << QStringList() << "修改主控制器";
        QTest::newRow("修改控制器") << QStringList{"1-A"} << "修改控制器";
    }

    // The dialog opened from the tree's menu comes to the front with the
    // keys, and closes on Escape as every other dialog does; the project is
    // left as it was.
    void treeMenuDialogsCloseOnEscape()
    {
        using namespace WindowJourney;
        QFETCH(QStringList, node);
        QFETCH(QString, entry);
        QVERIFY(QFile::copy(m_app->filePath("SysSet.xml"), m_app->filePath("Projects/P1/SysSet.xml")));
        CRecordingMessageSink sink;
        MainWindow window;
        QVERIFY(shown(window, {1400, 900}));
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const QStringList before = CTemplateProjectFixture::rows("select ControllerID from ControllerInfo");
        const QWidgetList open = QApplication::topLevelWidgets();
        QVERIFY(chooseFromTreeMenu(window.treeView(), treeNode(window.treeView(), node), entry));
        QPointer<QDialog> dialog;
        const auto opened = [&dialog, &open] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (!open.contains(widget) && widget->isVisible() && qobject_cast<QDialog *>(widget))
                    dialog = qobject_cast<QDialog *>(widget);
            }
            return !dialog.isNull();
        };
        QTRY_VERIFY(opened());
        // The person presses Escape once the dialog is in front; the keys go
        // to the focus of the window that has them.
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(dialog.data()));
        QWidget *keys = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        QTest::keyClick(keys, Qt::Key_Escape);
        QTRY_VERIFY(!dialog || !dialog->isVisible());
        QCOMPARE(CTemplateProjectFixture::rows("select ControllerID from ControllerInfo"), before);
        QVERIFY2(sink.texts().isEmpty(), qPrintable(sink.texts().join('\n')));
    }
};

int main(int argc, char *argv[])
{
    return OwnXServerMain::run<tst_CfgTreeDialogKeys>(argc, argv);
}

#include "tst_cfgtreedialogkeys.moc"
