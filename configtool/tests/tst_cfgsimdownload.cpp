#include "NewProjectJourney.h"
#include "SimulatorWindowFixture.h"
#include "WindowJourney.h"
#include "ZoneCountJourney.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <csignal>

// Downloads from the main window to the controller simulator program on
// this machine, its tool port on 127.0.0.1: a KorSeries project of
// controllers 1 and 2 (A and B), devices 1 to 3 of loop 1 of each defined
// (type 23) in the controller's own zone; or an Orvx project made in the
// window with one controller and a double-loop card. A controller takes
// only its own definitions; the tool tells the engineer which controller
// refused, and which address took what it sent.
//
// CTest runs the KorSeries cases, the Orvx ones and the Orvx single rows and
// networks as entries of their own (configtool/tests/shell.cmake lists the
// functions and rows of each): a new function or row goes into one of them.
using namespace WindowJourney;
using BoxAnswers::answerNextBox;

class tst_CfgSimDownload : public QObject, private SimulatorWindowFixture
{
    Q_OBJECT

    // An Orvx project made in the window: one controller with a double-loop
    // card, the first device of its loop 1 given a type and zone 2, its
    // device table in front.
    bool orvxDeviceInZoneTwo()
    {
        writeConfig("Orvx");
        openWindow();
        return !QTest::currentTestFailed() && NewProjectJourney::orvxProjectWithOneController(*m_window)
            && NewProjectJourney::doubleLoopCard(*m_window) && clickNode(m_window->treeView(), loop1Node("1-"))
            && definedInZoneTwo(devicesShown(), 0, "003");
    }

    // The devices the simulator's "list" shows of its controllers, "controller
    // loop/address zone" each, sorted.
    QStringList listedDevices(int controllers)
    {
        const int from = m_sim.output().size();
        m_sim.type("list");
        // The keys come last in each controller's listing.
        const auto listed = [from, controllers](const QByteArray &output) {
            return output.mid(from).count("bus-control keys") >= controllers;
        };
        if (!m_sim.waitForOutput(listed, 10000))
            return {"<no list>"};
        QStringList devices;
        QString controller;
        static const QRegularExpression holds("^controller (\\d+) holds");
        static const QRegularExpression device("^  (\\d+/\\d+)  code .*  zone (\\d+)  ");
        for (const QString &line : QString::fromUtf8(m_sim.output().mid(from)).split('\n')) {
            if (const auto match = holds.match(line); match.hasMatch())
                controller = match.captured(1);
            if (const auto match = device.match(line); match.hasMatch())
                devices << QString("%1 %2 %3").arg(controller, match.captured(1), match.captured(2));
        }
        devices.sort();
        return devices;
    }

    // The KorSeries project with loop 1 of controller 1 as long as its model
    // allows (242 addresses): devices at 1 to 3 (zone 1), 120 and 242 (zone
    // 2), the rest empty.
    void korFullLoop()
    {
        QStringList rows{"update ControllerInfo set Description = 'JB-QB-ZYNR1200火灾报警控制器'",
                         "delete from DeviceInfo where ControllerID = 2", "delete from PanelInfo where ControllerID = 2",
                         "delete from ControllerInfo where ControllerID = 2",
                         "update DeviceInfo set DeviceType = 0 where ControllerID = 1 and DevOneCode > 3"};
        for (int code = 11; code <= 242; ++code)
            rows << QString("insert into DeviceInfo (DevOneCode, LoopId, ControllerID, ZoneNo, ZoneLocalNo, "
                            "DeviceType, type) values (%1, 1, 1, '000000', %1, 0, 0)")
                        .arg(code);
        rows << "update DeviceInfo set DeviceType = 23, ZoneNo = '000002', Description = 'High' where ControllerID = 1 "
                "and DevOneCode in (120, 242)";
        execute(rows);
    }

    // 下载 of what holds controller 1 of the series: the KorSeries
    // controller's own node, the Orvx project's.
    std::shared_ptr<BoxAnswers::Answer> downloadController1(const QString &series)
    {
        if (series == "kor")
            return download("1-", "是否要下载本控制器下全部节点?", "下载完成");
        return download(QString(), "是否下载所有控制器信息？", "下载完成");
    }

    // The project downloaded to controller 1's simulator of the series; true
    // once the simulator has taken the records.  The KorSeries window opens
    // here on the project as stored; the Orvx project, made in the open
    // window, has its edits saved first.
    bool downloadToSimulator(const QString &series)
    {
        if (series == "kor") {
            openWindow();
            if (QTest::currentTestFailed())
                return false;
            QApplication::setActiveWindow(m_window.get());
        } else if (!clickSaving(child(*m_window, projectNode(*m_window), "分区"))) {
            return false;
        }
        return startSimulator(1, keepFile(1), series) && downloadController1(series)
            && m_sim.waitForOutput("record(s) of controller 1 taken");
    }

    // The texts of a column of the device table in front.
    QStringList shownColumn(int column) const
    {
        QStringList texts;
        if (QAbstractItemView *devices = devicesShown()) {
            for (int row = 0; row < devices->model()->rowCount(); ++row)
                texts << devices->model()->index(row, column).data().toString();
        }
        return texts;
    }

private slots:
    void init()
    {
        setUpWithSimulator();
        execute({"update DeviceInfo set DeviceType = 23, ZoneNo = '00000' || ControllerID where DevOneCode <= 3"});
    }

    void cleanup() { tearDownWithSimulator(); }

    // Controller 1's simulator holds the tool's port: controller 2's
    // download is refused by it and said so, and nothing of controller 2
    // reaches it; controller 1's own download names the address that took it.
    void aControllerTakesOnlyItsOwnDownload()
    {
        openWindow();
        QVERIFY(startSimulator(1, keepFile(1)));
        const auto refused = download("2-", "是否要下载本控制器下全部节点?", "控制器2");
        QVERIFY(refused);
        QVERIFY2(!refused->text.contains("下载完成"), qPrintable(refused->text));
        QVERIFY2(refused->text.contains("地址127.0.0.1的控制器拒绝了控制器2的心跳"), qPrintable(refused->text));
        // A controller answered: the box does not say that none did.
        QVERIFY2(!refused->text.contains("没有应答"), qPrintable(refused->text));
        QVERIFY2(m_sim.waitForOutput("looks for controller 2; this is controller 1: refused"), m_sim.output());
        QVERIFY2(!m_sim.output().contains("record(s) of controller 1 taken"), m_sim.output());
        QVERIFY(kept(keepFile(1)).isEmpty());

        const auto done = download("1-", "是否要下载本控制器下全部节点?", "下载完成");
        QVERIFY(done);
        QVERIFY2(done->text.contains("收下记录的控制器地址：127.0.0.1"), qPrintable(done->text));
        QVERIFY2(m_sim.waitForOutput("record(s) of controller 1 taken"), m_sim.output());
        QVERIFY(!kept(keepFile(1)).isEmpty());

        // The project's download reaches controller 2 too: refused, not a success.
        const auto project = download(QString(), "是否下载所有控制器信息？", "控制器2");
        QVERIFY(project);
        QVERIFY2(!project->text.contains("下载完成"), qPrintable(project->text));
        QVERIFY2(project->text.contains("拒绝了控制器2的心跳"), qPrintable(project->text));
        QVERIFY2(!m_sim.output().contains("record(s) of controller 2"), m_sim.output());
    }

    void aZoneCountBelowAUsedZone_data()
    {
        QTest::addColumn<QString>("series");
        QTest::addColumn<QString>("answer");
        for (const char *series : {"kor", "orvx"}) {
            for (const char *answer : {"是", "否"})
                QTest::newRow(qPrintable(QString("%1, %2").arg(series, QString::fromUtf8(answer))))
                    << QString(series) << QString::fromUtf8(answer);
        }
    }

    // A device given a type and zone 2 in the window and saved (in the
    // KorSeries project three of controller 2 are there already), then
    // 分区 ▸ 设置分区 ▸ 1:
    // the tool names the zone and its devices and asks. 否 keeps the count,
    // and the project's download sends zone 2 with the devices in it; 是
    // lowers it, and the download sends the one zone left. The simulator's
    // list shows the devices with the zone they were given either way.
    void aZoneCountBelowAUsedZone()
    {
        QFETCH(QString, series);
        QFETCH(QString, answer);
        QStringList expected;
        if (series == "kor") {
            // Controllers of a shipped model, whose tree shows their loops.
            execute({"update ControllerInfo set Description = 'JB-QB-ZYNR1200火灾报警控制器'"});
            openWindow();
            QApplication::setActiveWindow(m_window.get());
            // Controller 2's devices 1 to 3 are in zone 2 already; controller
            // 1's fourth device joins them at an address none of them has.
            QVERIFY(clickNode(m_window->treeView(), loop1Node("1-")));
            QVERIFY(definedInZoneTwo(devicesShown(), 3, "023"));
            expected << "1 1/1 000001" << "1 1/2 000001" << "1 1/3 000001" << "1 1/4 000002" << "2 1/1 000002"
                     << "2 1/2 000002" << "2 1/3 000002";
        } else {
            QVERIFY(orvxDeviceInZoneTwo());
            // An Orvx device's address in its zone is chosen apart from its place on the loop.
            QVERIFY(chooseInCell(devicesShown(), 0, 3, "01"));
            expected << "1 1/1 000002";
        }
        QVERIFY(clickSaving(child(*m_window, projectNode(*m_window), "分区")));
        QTRY_COMPARE_WITH_TIMEOUT(value("select count(*) from DeviceInfo where ZoneNo = '000002'"),
                                  QString::number(series == "kor" ? 4 : 1), 5000);
        const int before = CConfig::instance()->m_nMaxZone;
        QVERIFY(before > 2);

        const QPointer<DelZoneDialog> dialog = ZoneCountJourney::typeZoneCount(*m_window, "1");
        QVERIFY(dialog);
        const auto asked = answerNextBox(m_window.get(), answer);
        QTest::mouseClick(dialog->findChild<QPushButton *>("btnOK"), Qt::LeftButton);
        QTRY_VERIFY(asked->shown);
        const QString used = series == "kor" ? "分区000002：4个设备" : "分区000002：1个设备";
        QVERIFY2(asked->text.startsWith("以下分区正在使用：\n" + used + "\n"), qPrintable(asked->text));
        QVERIFY2(asked->text.endsWith("是否继续?"), qPrintable(asked->text));
        const bool countKept = answer == "否";
        if (countKept) {
            // Asked again, the engineer leaves the count as it was.
            QVERIFY(dialog && dialog->isVisible());
            QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton"), Qt::LeftButton);
        }
        QTRY_VERIFY(!dialog);
        const int zones = countKept ? before : 1;
        QCOMPARE(CConfig::instance()->m_nMaxZone, zones);

        QVERIFY(startSimulator(1, keepFile(1), series, series == "kor" ? QStringList{"--members", "2"} : QStringList()));
        const auto done = download(QString(), "是否下载所有控制器信息？", "下载完成");
        QVERIFY(done);
        QCOMPARE(listedDevices(series == "kor" ? 2 : 1), expected);
        // Zone 2 goes out with the zones of every controller only while the count keeps it.
        for (const QString &id : series == "kor" ? QStringList{"1", "2"} : QStringList{"1"})
            QVERIFY2(done->text.contains(QString("控制器%1 分区：%2条").arg(id).arg(zones)), qPrintable(done->text));
    }

    // What the project's download leaves in its controller is what the
    // controller's own download leaves.
    void theProjectDownloadLeavesWhatTheControllerDownloadLeaves()
    {
        execute({"delete from DeviceInfo where ControllerID = 2", "delete from PanelInfo where ControllerID = 2",
                 "delete from ControllerInfo where ControllerID = 2"});
        openWindow();
        QVERIFY(startSimulator(1, keepFile(1)));
        QVERIFY(download("1-", "是否要下载本控制器下全部节点?", "下载完成"));
        const QStringList own = kept(keepFile(1));
        QVERIFY2(!own.isEmpty(), m_sim.output());

        const QString projectKeep = m_keep->filePath("project.download");
        QVERIFY(startSimulator(1, projectKeep));
        QVERIFY(download(QString(), "是否下载所有控制器信息？", "下载完成"));
        QCOMPARE(kept(projectKeep), own);
    }

    void aDownloadThenAnUploadGivesItBack_data()
    {
        QTest::addColumn<QString>("series");
        QTest::newRow("kor") << "kor";
        QTest::newRow("orvx") << "orvx";
    }

    // A project downloaded to the simulator, then changed in the window and
    // saved, then uploaded node by node: every row the download sent comes
    // back as it was sent (the loop's devices in both series; the KorSeries
    // bus-control keys too), in the database and on screen.
    void aDownloadThenAnUploadGivesItBack()
    {
        QFETCH(QString, series);
        if (series == "kor") {
            QStringList rows{"update ControllerInfo set Description = 'JB-QB-ZYNR1200火灾报警控制器'",
                             "update DeviceInfo set Description = 'D' || DevOneCode, IsOnline = 1 where "
                             "ControllerID = 1 and DevOneCode <= 3",
                             "update DeviceInfo set DeviceType = 10, ZoneNo = '000001', config3 = '1', config4 = '2' "
                             "where ControllerID = 1 and LoopId = 1 and DevOneCode = 5",
                             "insert into PanelInfo (ControllerID, PanelNo, PanelType) values (1, 1, 4)"};
            for (int key = 1; key <= 16; ++key)
                rows << QString("insert into KeyInfo (ControllerID, PanelNo, KeyNo, KeyType, DeviceType, ZoneNo, "
                                "EndZoneNo, DeviceNumber, EndDeviceNumber, Description) "
                                "values (1, 1, %1, %2, %3, %4, %5, '', '', '')")
                            .arg(key)
                            .arg(key <= 2 ? 5 : 0)
                            .arg(key <= 2 ? 23 : 0)
                            .arg(key <= 2 ? "'000001'" : "''")
                            .arg(key == 2 ? "'000002'" : "''");
            execute(rows);
        } else {
            QVERIFY(orvxDeviceInZoneTwo());
            QVERIFY(typeInCell(devicesShown(), 1, 10, "Hall"));
        }
        QVERIFY2(downloadToSimulator(series), m_sim.output().constData());
        const QStringList downloaded = loopRows(1, 1);
        const QStringList keys = keyRows();
        QVERIFY(downloaded.size() >= 10);

        if (series == "kor") {
            // The fire display's zones changed and saved, then uploaded from its node.
            const QModelIndex displays = child(*m_window, child(*m_window, projectNode(*m_window), "1-"), "火灾显示盘");
            QVERIFY(clickNode(m_window->treeView(), displays));
            auto *view = qobject_cast<QAbstractItemView *>(m_window->currentView());
            QVERIFY(view && view->isVisible());
            QVERIFY(chooseInCell(view, 0, 5, "000004", Qt::MatchStartsWith));
            QVERIFY(clickSaving(loop1Node("1-")));
            QTRY_VERIFY(loopRows(1, 1).value(4) != downloaded.value(4));
            QVERIFY(clickNode(m_window->treeView(), displays));
            const auto shown = uploadShown("上传完成");
            QVERIFY(shown);
            QVERIFY2(shown->text.startsWith("上传完成"), qPrintable(shown->text));
            QTRY_COMPARE_WITH_TIMEOUT(loopRows(1, 1).value(4), downloaded.value(4), 5000);
        }

        // Changed and saved after the download: the upload puts back what the controller holds.
        QVERIFY(clickNode(m_window->treeView(), loop1Node("1-")));
        QAbstractItemView *devices = devicesShown();
        QVERIFY(devices);
        QVERIFY(typeInCell(devices, 0, 10, "Changed"));
        QVERIFY(typeInCell(devices, 2, 10, "Changed too"));
        QVERIFY(clickSaving(child(*m_window, projectNode(*m_window), "分区")));
        QTRY_VERIFY(loopRows(1, 1) != downloaded);

        QVERIFY(clickNode(m_window->treeView(), loop1Node("1-")));
        const auto done = uploadShown("上传完成");
        QVERIFY(done);
        QVERIFY2(done->text.startsWith("上传完成"), qPrintable(done->text));
        QVERIFY2(m_sim.waitForOutput("upload: "), m_sim.output());
        QTRY_COMPARE_WITH_TIMEOUT(loopRows(1, 1), downloaded, 5000);
        QVERIFY(clickNode(m_window->treeView(), child(*m_window, projectNode(*m_window), "分区")));
        QVERIFY(clickNode(m_window->treeView(), loop1Node("1-")));
        devices = devicesShown();
        QVERIFY(devices);
        QCOMPARE(devices->model()->index(0, 10).data().toString(), downloaded.value(0).section('|', 6, 6));
        QCOMPARE(devices->model()->index(2, 10).data().toString(), downloaded.value(2).section('|', 6, 6));

        if (series == "kor") {
            // The keys come back as they were sent.
            QVERIFY(clickNode(m_window->treeView(),
                              child(*m_window, child(*m_window, child(*m_window, projectNode(*m_window), "1-"),
                                                     "总线控制盘"),
                                    "总线控制盘1")));
            const auto keysDone = uploadShown("上传手动盘完成");
            QVERIFY(keysDone);
            QVERIFY2(keysDone->text.startsWith("上传手动盘完成"), qPrintable(keysDone->text));
            QTRY_COMPARE_WITH_TIMEOUT(keyRows(), keys, 5000);
        }
    }

    void aRoundTripLeavesDatabaseAndControllerEqual_data()
    {
        QTest::addColumn<QString>("series");
        QTest::newRow("kor") << "kor";
        QTest::newRow("orvx") << "orvx";
    }

    // A download, an upload of the loop and a download again: the database
    // and the controller hold the same records, address for address, the
    // empty ones included, before and after.
    void aRoundTripLeavesDatabaseAndControllerEqual()
    {
        QFETCH(QString, series);
        if (series == "kor")
            korFullLoop();
        else
            QVERIFY(orvxDeviceInZoneTwo());
        QVERIFY2(downloadToSimulator(series), m_sim.output().constData());
        const QStringList stored = loopRows(1, 1);
        QCOMPARE(stored.size(), series == "kor" ? 242 : 200);
        QTRY_COMPARE_WITH_TIMEOUT(keptLoopRows(1), stored, 5000);

        QVERIFY(clickNode(m_window->treeView(), loop1Node("1-")));
        const auto done = uploadShown("上传完成");
        QVERIFY(done);
        QVERIFY2(done->text.startsWith("上传完成"), qPrintable(done->text));
        // The upload's save runs once its records have gone quiet.
        QTest::qWait(1500);
        QTRY_COMPARE_WITH_TIMEOUT(loopRows(1, 1), stored, 5000);
        // The table shows the addresses in the zone as it shows them built afresh.
        const QStringList shownAfterUpload = shownColumn(3);
        QVERIFY(clickNode(m_window->treeView(), child(*m_window, projectNode(*m_window), "分区")));
        QVERIFY(clickNode(m_window->treeView(), loop1Node("1-")));
        QCOMPARE(shownAfterUpload, shownColumn(3));

        QVERIFY(downloadController1(series));
        QCOMPARE(loopRows(1, 1), stored);
        QTRY_COMPARE_WITH_TIMEOUT(keptLoopRows(1), stored, 5000);
    }

    // A busy machine may leave the controller's process unscheduled for a
    // moment: the simulator stopped for a second and a half once it has
    // taken the download's first records, then let go on, still takes the
    // whole download, and the tool reports it done instead of a controller
    // gone silent.
    void aControllerHeldUpForAMomentTakesTheWholeDownload()
    {
        QVERIFY(orvxDeviceInZoneTwo());
        QVERIFY(clickSaving(projectChild("分区")));
        QVERIFY(startSimulator(1, keepFile(1), "orvx"));
        QProcess &simulator = m_sim.process();
        bool held = false;
        const auto holdOnce = QObject::connect(&simulator, &QProcess::readyReadStandardOutput, [&] {
            m_sim.gatherOutput();
            if (held || !m_sim.output().contains("record(s) of controller 1 taken"))
                return;
            held = true;
            ::kill(pid_t(simulator.processId()), SIGSTOP);
            QTimer::singleShot(1500, &simulator, [&simulator] { ::kill(pid_t(simulator.processId()), SIGCONT); });
        });
        const auto done = downloadController1("orvx");
        QObject::disconnect(holdOnce);
        QVERIFY(held);
        QVERIFY2(done, m_sim.output().constData());
        QVERIFY2(done->text.contains("下载完成"), qPrintable(done->text));
        const QStringList stored = loopRows(1, 1);
        QCOMPARE(stored.size(), 200);
        QTRY_COMPARE_WITH_TIMEOUT(keptLoopRows(1), stored, 5000);
    }

    // Orvx: one row changed and saved after the download, then chosen by a
    // click in the table and uploaded alone: it becomes what the controller
    // holds.
    void uploadingOneSelectedRowGivesItBack_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("stored");
        QTest::newRow("defined device, description, edit stored") << 0 << 10 << "Changed" << true;
        QTest::newRow("empty address, description, edit stored") << 1 << 10 << "Changed" << true;
        QTest::newRow("defined device, description, at once") << 0 << 10 << "Changed" << false;
        QTest::newRow("empty address, description, at once") << 1 << 10 << "Changed" << false;
        QTest::newRow("defined device, address in the zone") << 0 << 3 << "05" << true;
        QTest::newRow("defined device, zone") << 0 << 2 << "3" << true;
        // The row chosen by a double click on its description, whose editor
        // still holds the text typed when 上传 is clicked.
        QTest::newRow("defined device, description, editor open") << 0 << 10 << "Changed" << false;
    }

    void uploadingOneSelectedRowGivesItBack()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, entry);
        QFETCH(bool, stored);
        QVERIFY(orvxDeviceInZoneTwo());
        QVERIFY(typeInCell(devicesShown(), 1, 10, "Hall"));
        QVERIFY2(downloadToSimulator("orvx"), m_sim.output().constData());
        const QStringList downloaded = loopRows(1, 1);
        QCOMPARE(downloaded.value(1).section('|', 6, 6), QString("Hall"));

        // The upload's own pauses run as in the program.
        CManager::resetWaiter();
        QVERIFY(clickNode(m_window->treeView(), loop1Node("1-")));
        QAbstractItemView *devices = devicesShown();
        QVERIFY(devices);
        const QString shownBefore = devices->model()->index(row, column).data().toString();
        const bool editorOpen = QString(QTest::currentDataTag()).endsWith("editor open");
        if (editorOpen) {
            QVERIFY(typeInCell(devices, row, column, entry, Typing::Keys, Qt::Key_unknown));
        } else {
            if (column == 3)
                QVERIFY(chooseInCell(devices, row, column, entry));
            else
                QVERIFY(typeInCell(devices, row, column, entry));
            QTRY_VERIFY(devices->model()->index(row, column).data().toString() != shownBefore);
            if (stored)
                QTRY_VERIFY_WITH_TIMEOUT(loopRows(1, 1).value(row) != downloaded.value(row), 5000);
            QTest::mouseClick(devices->viewport(), Qt::LeftButton, Qt::NoModifier,
                              devices->visualRect(devices->model()->index(row, 1)).center());
        }
        QVERIFY(!devices->selectionModel()->selectedIndexes().isEmpty());
        const auto done = uploadShown("上传完成");
        QVERIFY(done);
        QVERIFY2(done->text.startsWith("上传完成"), qPrintable(done->text));
        QTRY_COMPARE_WITH_TIMEOUT(loopRows(1, 1), downloaded, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(devices->model()->index(row, column).data().toString(), shownBefore, 5000);
        // The person goes on elsewhere, keeping what is shown: what the
        // controller gave back stays.
        const auto kept = answerNextBox(m_window.get(), "是", 5000);
        QVERIFY(clickNode(m_window->treeView(), child(*m_window, projectNode(*m_window), "分区")));
        QTest::qWait(1500);
        QCOMPARE(loopRows(1, 1), downloaded);
    }

    void everyControllerGetsTheSameZones_data()
    {
        QTest::addColumn<QString>("zones");
        QTest::newRow("the count the project starts with") << QString();
        QTest::newRow("a count of whole hundreds") << "1600";
        QTest::newRow("another count") << "1599";
    }

    // Orvx: a project of three controllers, its zone count set with 分区 ▸
    // 设置分区 or left, downloaded to a network of three controllers: each
    // takes every zone, and nothing more.
    void everyControllerGetsTheSameZones()
    {
        QFETCH(QString, zones);
        writeConfig("Orvx");
        openWindow();
        QVERIFY(NewProjectJourney::orvxProjectWithOneController(*m_window));
        QVERIFY(NewProjectJourney::addController(*m_window, "Orvx Fire Control panel"));
        QVERIFY(NewProjectJourney::addController(*m_window, "Orvx Fire Control panel"));
        if (!zones.isEmpty()) {
            const QPointer<DelZoneDialog> dialog = ZoneCountJourney::typeZoneCount(*m_window, zones);
            QVERIFY(dialog);
            QTest::mouseClick(dialog->findChild<QPushButton *>("btnOK"), Qt::LeftButton);
            QTRY_VERIFY(!dialog);
        }
        const int count = CConfig::instance()->m_nMaxZone;
        if (!zones.isEmpty())
            QCOMPARE(count, zones.toInt());
        QVERIFY2(startSimulator(1, keepFile(1), "orvx", {"--members", "2,3"}), m_sim.output().constData());
        const auto done = download(QString(), "是否下载所有控制器信息？", "下载完成");
        QVERIFY(done);
        for (int controller = 1; controller <= 3; ++controller)
            QVERIFY2(done->text.contains(QString("控制器%1 分区：%2条\n").arg(controller).arg(count)),
                     qPrintable(done->text));
    }
};

QTEST_MAIN(tst_CfgSimDownload)
#include "tst_cfgsimdownload.moc"
