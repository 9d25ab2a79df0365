/*
 * Drives the controller dialog against a scratch copy of the staged database and a list table,
 * then reads back the stored row, the message boxes and, in one case, the link built from that
 * row. Qt Test calls init before each test function and each data row, and cleanup after it, so
 * nothing stored by one case reaches the next. The server context is a singleton that outlives the
 * cases, so each test sets its mode before it constructs the dialog. The duplicate checks read the
 * list table, while the saved rows go to the database, so the two are filled separately.
 */
#include "CControllerTable.h"
#include "CEvent.h"
#include "CFakeUdpController.h"
#include "CLinkCatalog.h"
#include "CLoopbackUdpPeer.h"
#include "ControllerOrvx.h"
#include "CRecordingMessageSink.h"
#include "CServerContext.h"
#include "CTempAppFolder.h"
#include "CUdpControllerPort.h"
#include "LoopbackOrvxSettings.h"
#include "QDialogControllerSetting.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTableWidget>
#include <QtTest>

// The controller dialog's checks against the listed controllers and the row
// it writes, for network (mode 2) and serial controllers.
class tst_ControllerDialog : public QObject
{
    Q_OBJECT

private:
    // Holds the database copy and, after an accepted network entry, config.ini. Created in init
    // and deleted in cleanup.
    CTempAppFolder *m_folder = nullptr;
    // Gives the dialog the controllers already taken: column 0 is the ID, column 2 the link text.
    // It has no parent widget, so cleanup has to delete it.
    QTableWidget *m_list = nullptr;

    // Appends at rowCount, so the first call fills row 0 and a second call row 1. Columns 1 and 3
    // get no item, and item() returns null there. The table takes ownership of the items.
    void listController(const QString &id, const QString &link)
    {
        const int row = m_list->rowCount();
        m_list->insertRow(row);
        m_list->setItem(row, 0, new QTableWidgetItem(id));
        m_list->setItem(row, 2, new QTableWidgetItem(link));
    }

    // The text must be one the box offers: findText gives -1 for an unknown text, and
    // setCurrentIndex(-1) would leave the box with no choice.
    static void choose(QDialog &dialog, const char *combo, const QString &text)
    {
        auto *box = dialog.findChild<QComboBox *>(QLatin1String(combo));
        box->setCurrentIndex(box->findText(text));
    }

private slots:
    void init()
    {
        m_folder = new CTempAppFolder;
        QVERIFY(m_folder->copyFromStaged("ZynServerSet.db"));
        // The context may still hold a database from before, so it is closed ahead of opening the
        // fresh copy.
        CServerContext::instance().closeDatabase();
        QVERIFY(CServerContext::instance().openDatabase(m_folder->path()));
        m_list = new QTableWidget(0, 4);
        // This row exists in the list alone; ServerControllerInfo in the database stays empty
        // until a dialog saves.
        listController("1", "127.0.0.1:9002");
    }

    void cleanup()
    {
        delete m_list;
        // The database is closed while its folder still exists, as its file lies in there.
        CServerContext::instance().closeDatabase();
        delete m_folder;
    }

    // Each refused row spoils one thing, so the warning can be traced to it. Ports 0 and 65536 lie
    // just outside the accepted range and 65535 is its upper end. The two "taken" rows collide
    // with the controller listed by init, once by address and once by ID. An empty warning means
    // the entry must be saved.
    void networkEntryChecks_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("warning");
        QTest::newRow("port 0") << "2" << "127.0.0.2" << "0" << "请输入正确的端口号!";
        QTest::newRow("port 65536") << "2" << "127.0.0.2" << "65536" << "请输入正确的端口号!";
        QTest::newRow("port letters") << "2" << "127.0.0.2" << "COM3" << "请输入正确的端口号!";
        QTest::newRow("group above 255") << "2" << "127.0.0.256" << "9002" << "请输入正确的IP地址!";
        QTest::newRow("empty group") << "2" << "127.0..1" << "9002" << "请输入正确的IP地址!";
        QTest::newRow("address taken") << "2" << "127.0.0.1" << "9002" << "该IP地址被占用，请选择其他地址！";
        QTest::newRow("ID taken") << "1" << "127.0.0.2" << "9002" << "该控制器号被占用，请选择其他控制器！";
        QTest::newRow("accepted") << "2" << "127.0.0.2" << "65535" << "";
    }

    // Calls the save method directly, without showing the dialog or pressing OK. The expected
    // warning decides the rest: with a warning, neither a row nor config.ini may appear; without
    // one, both are checked.
    void networkEntryChecks()
    {
        QFETCH(QString, id);
        QFETCH(QString, address);
        QFETCH(QString, port);
        QFETCH(QString, warning);
        CServerContext::instance().mode = 2;
        CRecordingMessageSink boxes;
        QDialogControllerSetting dialog;
        // Points the dialog at the scratch folder, where config.ini is looked for below.
        dialog.m_appFolder = m_folder->path();
        dialog.m_table = m_list;
        choose(dialog, "m_combControlID", id);
        dialog.findChild<QLineEdit *>("leIP")->setText(address);
        dialog.findChild<QLineEdit *>("lePort")->setText(port);
        dialog.findChild<QLineEdit *>("edtControlName")->setText("net");
        const bool saved = dialog.saveNetworkController();
        QCOMPARE(saved, warning.isEmpty());
        // The whole list of boxes is compared, so a second warning for the same entry would fail
        // too.
        QCOMPARE(boxes.texts(), warning.isEmpty() ? QStringList() : QStringList{warning});
        QSqlQuery rows("Select ControllerID, ControllerType, CommValue From ServerControllerInfo");
        // The table starts empty, so finding a first row is the same as having saved.
        QCOMPARE(rows.next(), saved);
        if (!saved) {
            QVERIFY(!QFile::exists(m_folder->filePath("config.ini")));
            return;
        }
        QCOMPARE(rows.value(0).toInt(), 2);
        QCOMPARE(rows.value(1).toInt(), 240);
        QCOMPARE(rows.value(2).toString(), "0/" + address + ":" + port);
        QCOMPARE(dialog.m_commValue, rows.value(2).toString());
        QSettings config(m_folder->filePath("config.ini"), QSettings::IniFormat);
        QVERIFY(config.contains("System/NetName"));
    }

    // In mode 2 the dialog shows no port: the row names the server's own
    // port, while the controller sends from a port of its own.  The link
    // made from the row must hear it all the same.
    void networkRowHearsItsController()
    {
        CServerContext::instance().mode = 2;
        CLinkCatalog catalog;
        CLoopbackUdpPeer beacons;
        QVERIFY(beacons.bind());
        CFakeUdpController controller;
        QVERIFY(controller.bind(QHostAddress(QStringLiteral("127.0.0.2"))));
        CUdpControllerPort port(loopbackOrvxSettings(controller.port(), beacons.port(), 100));
        QVERIFY(port.isBound());
        // The port's number is known only once it is bound, so the controller is told of it
        // afterwards.
        controller.setServerPort(port.localPort());

        CRecordingMessageSink boxes;
        QDialogControllerSetting dialog;
        dialog.m_appFolder = m_folder->path();
        dialog.m_table = m_list;
        dialog.show();
        // isVisible is false for any child of a hidden window, so the check on lePort proves
        // something only once the dialog is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(!dialog.findChild<QLineEdit *>("lePort")->isVisible());
        choose(dialog, "m_combControlID", "2");
        auto *address = dialog.findChild<QLineEdit *>("leIP");
        // Selecting the old text first lets the typed address replace it instead of being inserted
        // into it.
        address->selectAll();
        QTest::keyClicks(address, "127.0.0.2");
        QTest::mouseClick(dialog.findChild<QPushButton *>("btnOK"), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(boxes.messages().isEmpty());

        const QList<ControllerLinkInfo *> rows = CControllerTable().loadLinks();
        QCOMPARE(rows.size(), 1);
        // The loaded objects are raw pointers; the size was checked to be 1, so this one guard
        // frees them all.
        QScopedPointer<ControllerLinkInfo> row(rows.first());
        QVERIFY2(row->m_strProblem.isEmpty(), qPrintable(row->m_strProblem));
        ControllerOrvx link(row->m_strCommValue, row->m_nControllerId, row->m_nType, &port);
        // The spy is attached before the datagram leaves, so the event cannot be missed; wait()
        // then runs the event loop for up to five seconds.
        QSignalSpy heard(&link, &Controller::sendEvent);
        controller.sendDatagram(CFakeUdpController::message(1, 2, 0x21));
        QVERIFY2(heard.wait(5000), qPrintable(row->m_strCommValue));
        QCOMPARE(int(CEvent::fromVariant(heard.first().first()).panelId), 2);
        // The datagram must have been accepted by the link, not counted as dropped by the port.
        QCOMPARE(port.droppedDatagrams(), qint64(0));
    }

    // Changing a controller skips its own row, so it keeps its ID and port.
    void modifyKeepsItsOwnIdAndPort()
    {
        CServerContext::instance().mode = 1;
        listController("5", "/dev/ttyS5");
        QSqlQuery("Insert Into ServerControllerInfo (ControllerID, ControllerType, CommValue) values (5, 250, '/dev/ttyS5')");
        // Row 0 is the controller from init, so the one being changed is row 1, and it must be the
        // current row.
        m_list->setCurrentCell(1, 0);
        ControllerLinkInfo info;
        info.m_nControllerId = 5;
        info.m_nType = 250;
        info.m_strCommValue = "/dev/ttyS5";
        info.m_strName = "old";
        CRecordingMessageSink boxes;
        QDialogControllerSetting dialog;
        dialog.m_table = m_list;
        dialog.m_isAdd = false;
        dialog.setPortList({"/dev/ttyS1", "/dev/ttyS5"});
        dialog.setControllerInfo(&info);
        // The box must stand on the controller's own port, the second entry, and not on the first
        // one offered.
        QCOMPARE(dialog.findChild<QComboBox *>("m_combComNumber")->currentText(), QStringLiteral("/dev/ttyS5"));
        QCOMPARE(dialog.findChild<QComboBox *>("m_combControlID")->currentText(), QStringLiteral("5"));
        dialog.findChild<QLineEdit *>("edtControlName")->setText("new");
        QVERIFY(dialog.saveSerialController());
        QVERIFY(boxes.messages().isEmpty());
        QSqlQuery rows("Select ControllerName From ServerControllerInfo where ControllerID = 5");
        QVERIFY(rows.next());
        QCOMPARE(rows.value(0).toString(), QStringLiteral("new"));
    }

    // "COM12" is stored as its bare number "12", while other names are stored whole. The number is
    // still read from "USB3" as 3. With no port at all the stored value is "0".
    void serialPortNames_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("commValue");
        QTest::addColumn<int>("number");
        QTest::newRow("COM12") << "COM12" << "12" << 12;
        QTest::newRow("USB3") << "USB3" << "USB3" << 3;
        QTest::newRow("device path") << "/dev/ttyUSB0" << "/dev/ttyUSB0" << 0;
        QTest::newRow("no port on the machine") << "" << "0" << 0;
    }

    void serialPortNames()
    {
        QFETCH(QString, port);
        QFETCH(QString, commValue);
        QFETCH(int, number);
        CServerContext::instance().mode = 0;
        QDialogControllerSetting dialog;
        dialog.m_table = m_list;
        // An empty port name stands for an empty list, not for a list holding one empty name.
        dialog.setPortList(port.isEmpty() ? QStringList() : QStringList{port});
        choose(dialog, "m_combControlID", "2");
        QVERIFY(dialog.saveSerialController());
        QCOMPARE(int(dialog.m_comNumber), number);
        QSqlQuery rows("Select CommValue, ControllerType From ServerControllerInfo");
        QVERIFY(rows.next());
        QCOMPARE(rows.value(0).toString(), commValue);
        // No type is chosen here: mode 0 stores 20, where the mode 1 test below gets 250 and the
        // network test 240.
        QCOMPARE(rows.value(1).toInt(), 20);
    }

    // A port the machine does not list (an adapter plugged in later, a bench
    // line) is typed by hand into the port box.
    void portTypedByHand_data()
    {
        // Neither name is in the offered list, yet both follow the storing rule for listed ports:
        // "COM7" becomes "7" and a device path stays whole.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("commValue");
        QTest::newRow("device path") << "/dev/ttyUSB7" << "/dev/ttyUSB7";
        QTest::newRow("port name") << "COM7" << "7";
    }

    void portTypedByHand()
    {
        QFETCH(QString, typed);
        QFETCH(QString, commValue);
        CServerContext::instance().mode = 1;
        CRecordingMessageSink boxes;
        QDialogControllerSetting dialog;
        dialog.m_table = m_list;
        dialog.setPortList({"/dev/ttyS0"});
        choose(dialog, "m_combControlID", "2");
        auto *ports = dialog.findChild<QComboBox *>("m_combComNumber");
        QVERIFY(ports->isEditable());
        // The box may already show the offered port, and typing would add to that text.
        ports->lineEdit()->clear();
        QTest::keyClicks(ports->lineEdit(), typed);
        QTest::mouseClick(dialog.findChild<QPushButton *>("btnOK"), Qt::LeftButton);
        // A fresh QDialog has the result Rejected, so Accepted shows that the OK click went
        // through.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(boxes.messages().isEmpty());
        QSqlQuery rows("Select CommValue, ControllerType From ServerControllerInfo where ControllerID = 2");
        QVERIFY(rows.next());
        QCOMPARE(rows.value(0).toString(), commValue);
        QCOMPARE(rows.value(1).toInt(), 250);
    }

    // Enter in the dialog is the same as its OK button.
    void enterSavesTheController()
    {
        CServerContext::instance().mode = 1;
        CRecordingMessageSink boxes;
        QDialogControllerSetting dialog;
        dialog.m_table = m_list;
        dialog.setPortList({"/dev/ttyS3"});
        choose(dialog, "m_combControlID", "2");
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *name = dialog.findChild<QLineEdit *>("edtControlName");
        name->setFocus();
        QTest::keyClicks(name, "by enter");
        // The line edit lets Return pass on to the dialog, and QDialog answers it by clicking its
        // default button.
        QTest::keyClick(name, Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QSqlQuery rows("Select ControllerName From ServerControllerInfo where ControllerID = 2");
        QVERIFY(rows.next());
        QCOMPARE(rows.value(0).toString(), QStringLiteral("by enter"));
    }
};

// Widgets need a QApplication, which this macro creates.
QTEST_MAIN(tst_ControllerDialog)
#include "tst_controllerdialog.moc"
