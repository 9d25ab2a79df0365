#include "CAccountFile.h"
#include "CFakeSerialController.h"
#include "CPanelManager.h"
#include "CWindowUnderTest.h"
#include "LoopbackOrvxSettings.h"

#include <QSqlQuery>
#include <QUdpSocket>
#include <QtTest>

// The controller list of the server window as the operator uses it: every
// row of ServerControllerInfo is listed (a row that cannot become a link with
// its problem), can be changed and deleted; a delete the database refuses is
// reported and changes nothing; a start that cannot work says why.
class tst_ControllerList : public QObject
{
    Q_OBJECT

private:
    // The window loads its controllers when the site has its account file.
    static void storeController(CWindowUnderTest &test, int id, const QString &name, int type, const QString &commValue)
    {
        QVERIFY(test.folder.writeFile("FireServerInfo.cfg", CAccountFile::encode("PassWord|qzw\n")));
        QVERIFY(test.storeController(id, name, type, commValue));
    }

    static bool rowStored(int id)
    {
        QSqlQuery query;
        query.prepare("Select ControllerID From ServerControllerInfo where ControllerID = ?");
        query.addBindValue(id);
        return query.exec() && query.next();
    }

private slots:
    void unusableRowsAreListedWithTheirProblem_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("commValue");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("problem");
        QTest::newRow("serial port no number") << 1 << 3 << 250 << "COMX" << "COM0" << "串口";
        QTest::newRow("type without a model") << 0 << 3 << 77 << "4" << "COM4" << "类型";
        QTest::newRow("network without address") << 2 << 3 << 240 << "0/nowhere:9002" << "nowhere:9002" << "IP";
        QTest::newRow("ID above 255") << 1 << 300 << 250 << "5" << "COM5" << "控制器号";
        QTest::newRow("ID 0") << 1 << 0 << 250 << "5" << "COM5" << "控制器号";
    }

    void unusableRowsAreListedWithTheirProblem()
    {
        QFETCH(int, mode);
        QFETCH(int, id);
        QFETCH(int, type);
        QFETCH(QString, commValue);
        QFETCH(QString, link);
        QFETCH(QString, problem);
        CWindowUnderTest test(QStringLiteral("[System]\nmode=%1\n").arg(mode).toUtf8());
        storeController(test, id, "bad", type, commValue);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Controller " + QString::number(id)
                                                              + " \\(bad\\) cannot be linked: .*" + problem));
        test.start();
        QTableWidget *list = test.table("tbControlList");
        QCOMPARE(list->rowCount(), 1);
        QCOMPARE(list->item(0, 0)->text(), QString::number(id));
        QCOMPARE(list->item(0, 1)->text(), QStringLiteral("bad"));
        QCOMPARE(list->item(0, 2)->text(), link);
        QVERIFY2(list->item(0, 3)->text().startsWith(QStringLiteral("停止")), qPrintable(list->item(0, 3)->text()));
        QVERIFY2(list->item(0, 3)->text().contains(problem), qPrintable(list->item(0, 3)->text()));

        // The operator can delete it.
        list->selectRow(0);
        test.click("btnDeleteControl");
        QCOMPARE(test.boxes.texts(), QStringList{"确定要删除该控制器?"});
        QCOMPARE(list->rowCount(), 0);
        QVERIFY(!rowStored(id));
    }

    // However many links the start opens, their rows are built once, each
    // showing its link; built again at each link's verdict, a site of 255
    // controllers waited a second before its stations could log in.
    void linksOpenedTogetherBuildTheRowsOnce()
    {
        QUdpSocket controllers;
        QVERIFY(controllers.bind(QHostAddress(QHostAddress::LocalHost), 0));
        CWindowUnderTest test("[System]\nmode=2\n");
        const int count = 40;
        for (int id = 1; id <= count; ++id)
            storeController(test, id, "net", 240, QStringLiteral("0/127.0.0.%1:9002").arg(id));
        QWidgetMain &window = test.start(0, loopbackOrvxSettings(controllers.localPort(), controllers.localPort()));
        QTableWidget *list = test.table("tbControlList");
        QCOMPARE(list->rowCount(), count);
        int rebuilds = 0;
        connect(list->model(), &QAbstractItemModel::modelReset, this, [&rebuilds] { ++rebuilds; });
        QVERIFY(window.InitControlListNow());
        QCOMPARE(rebuilds, 1);
        QCOMPARE(list->rowCount(), count);
        for (int row = 0; row < count; ++row) {
            QCOMPARE(list->item(row, 0)->text(), QString::number(row + 1));
            QCOMPARE(list->item(row, 3)->text(), QStringLiteral("启动 (通讯状态未知)"));
        }
    }

    // Another link's verdict rebuilds the rows while the operator has his
    // controller chosen: the choice stays, so the 停止 he presses next stops
    // the controller he chose instead of telling him to choose one.
    void chosenRowOutlivesAnotherLinksVerdict()
    {
        CFakeSerialController heard;
        CFakeSerialController chosen;
        QVERIFY(heard.isOpen() && chosen.isOpen());
        CWindowUnderTest test;
        storeController(test, 3, "heard", 250, heard.portPath());
        QVERIFY(test.storeController(4, "chosen", 250, chosen.portPath()));
        // The rows follow the links at each supervision pass (a pass less
        // than a second after the last judges nothing).
        test.supervisionMs = 1100;
        QWidgetMain &window = test.start();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(window.panelManager()->isControllerOpen(3) && window.panelManager()->isControllerOpen(4));
        QTableWidget *list = test.table("tbControlList");
        QTRY_COMPARE(list->item(0, 3)->text(), QStringLiteral("启动 (通讯状态未知)"));

        const QRect chosenRow = list->visualItemRect(list->item(1, 1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, chosenRow.center());
        QCOMPARE(list->currentRow(), 1);
        QCOMPARE(test.widget<QPushButton>("btnStartControl")->text(), QStringLiteral("停止"));

        // Controller 3 is heard: its row changes under the operator's choice.
        heard.sendFrame(5, QByteArray::fromHex("00030001000205180305070809") + QByteArray(40, '\0'));
        QTRY_COMPARE_WITH_TIMEOUT(list->item(0, 3)->text(), QStringLiteral("启动"), 15000);
        QVERIFY(!list->selectedItems().isEmpty());
        QCOMPARE(list->item(list->currentRow(), 0)->text(), QStringLiteral("4"));

        test.password = QStringLiteral("qzw");
        QTest::mouseClick(test.widget<QPushButton>("btnStartControl"), Qt::LeftButton);
        QVERIFY2(!test.boxes.texts().contains(QStringLiteral("请先在列表中选择一个控制器!")),
                 qPrintable(test.boxes.texts().join('|')));
        QVERIFY(!window.panelManager()->isControllerOpen(4));
        QVERIFY(window.panelManager()->isControllerOpen(3));
    }

    // A serial row whose port cannot be used is mended in the dialog and
    // becomes a link.
    void unusableRowIsChangedIntoALink()
    {
        CWindowUnderTest test("[System]\nmode=1\n");
        storeController(test, 3, "bad", 250, "COMX");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Controller 3 \\(bad\\) cannot be linked"));
        QWidgetMain &window = test.start();
        QVERIFY(!window.panelManager()->link(3));
        test.selectRow("tbControlList", 0);
        test.fill = [](QDialog *dialog) {
            static_cast<QDialogControllerSetting *>(dialog)->setPortList({"/dev/ttyS4"});
            dialog->findChild<QLineEdit *>("edtControlName")->setText("mended");
        };
        test.click("btnModifyControl");
        QCOMPARE(test.lastResult, int(QDialog::Accepted));
        QVERIFY(window.panelManager()->link(3));
        QTableWidget *list = test.table("tbControlList");
        QCOMPARE(list->rowCount(), 1);
        QCOMPARE(list->item(0, 2)->text(), QStringLiteral("/dev/ttyS4"));
        QCOMPARE(list->item(0, 3)->text(), QStringLiteral("停止"));
        QSqlQuery query("Select ControllerName, CommValue From ServerControllerInfo where ControllerID = 3");
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toString(), QStringLiteral("mended"));
        QCOMPARE(query.value(1).toString(), QStringLiteral("/dev/ttyS4"));
    }

    // A listed unusable row still holds its ID against a new controller.
    void unusableRowTakesPartInTheDuplicateCheck()
    {
        CWindowUnderTest test;
        storeController(test, 3, "bad", 250, "COMX");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Controller 3 \\(bad\\) cannot be linked"));
        test.start();
        test.addSerialController(3, "new", "/dev/ttyS3");
        QCOMPARE(test.boxes.texts(), QStringList{"该控制器号被占用，请选择其他控制器！"});
        QCOMPARE(test.table("tbControlList")->rowCount(), 1);
    }

    // The database refuses the delete: the operator is told, and the row and
    // its link stay as they were.
    void failedDeleteIsReportedAndKeepsTheRow()
    {
        CWindowUnderTest test("[System]\nmode=1\n");
        storeController(test, 3, "kept", 250, "/dev/zyn-kept");
        QVERIFY(QSqlQuery().exec("Create Trigger keepControllers Before Delete On ServerControllerInfo "
                                 "Begin Select Raise(Abort, 'controllers are locked'); End"));
        QWidgetMain &window = test.start();
        QVERIFY(window.panelManager()->link(3));
        test.selectRow("tbControlList", 0);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Controller table statement failed"));
        test.click("btnDeleteControl");
        QCOMPARE(test.boxes.messages().size(), 2);
        QCOMPARE(test.boxes.texts().at(0), QStringLiteral("确定要删除该控制器?"));
        QVERIFY(test.boxes.texts().at(1).startsWith(QStringLiteral("控制器删除失败: ")));
        QVERIFY(test.boxes.texts().at(1).contains(QStringLiteral("controllers are locked")));
        QVERIFY(rowStored(3));
        QVERIFY(window.panelManager()->link(3));
        QCOMPARE(test.table("tbControlList")->rowCount(), 1);
        QVERIFY(!test.widget<QPushButton>("btnAddControl")->isEnabled());
    }

    // Mode 0 offers controller types no link serves: starting one says so.
    void startOfATypeWithoutALinkSaysWhy()
    {
        CWindowUnderTest test;
        storeController(test, 3, "e28", 20, "4");
        test.start();
        test.selectRow("tbControlList", 0);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Controller 3 not started: .*ZYNE28"));
        test.click("btnStartControl");
        QCOMPARE(test.boxes.messages().size(), 1);
        const QString text = test.boxes.texts().first();
        QVERIFY2(text.startsWith(QStringLiteral("打开失败!\n")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("ZYNE28")), qPrintable(text));
        QCOMPARE(test.table("tbControlList")->item(0, 3)->text(), QStringLiteral("停止"));
    }

    // An unusable row gives its problem as the reason.
    void startOfAnUnusableRowGivesItsProblem()
    {
        CWindowUnderTest test("[System]\nmode=1\n");
        storeController(test, 3, "bad", 250, "COMX");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Controller 3 \\(bad\\) cannot be linked"));
        test.start();
        test.selectRow("tbControlList", 0);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Controller 3 not started: .*串口"));
        test.click("btnStartControl");
        QCOMPARE(test.boxes.messages().size(), 1);
        QVERIFY(test.boxes.texts().first().startsWith(QStringLiteral("打开失败!\n")));
        QVERIFY(test.boxes.texts().first().contains(QStringLiteral("串口")));
    }
};

QTEST_MAIN(tst_ControllerList)
#include "tst_controllerlist.moc"
