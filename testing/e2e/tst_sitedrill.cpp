#include "Addcntdialog.h"
#include "CAlarmSite.h"
#include "CConfig.h"
#include "CFolderCopy.h"
#include "CGlobal.h"
#include "CIOUDP.h"
#include "CManager.h"
#include "CRecordingMessageSink.h"
#include "CSimulatorProcess.h"
#include "DialogDBPassWord.h"
#include "DrillShots.h"
#include "MainWindow.h"
#include "SiteJourney.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QSqlQuery>
#include <QtTest>

#include <functional>

using namespace WindowJourney;
using namespace SiteJourney;

namespace {
// Built once per series: SITE_SERIES is 250 (KorSeries, serial link) or 240
// (Orvx series, UDP link).
constexpr int Series = SITE_SERIES;
constexpr bool Kor = Series == CDeviceAddress::KorSeries;
constexpr int Controller = 1;
const QString Model = Kor ? QStringLiteral("JB-QB-ZYNR2400火灾报警控制器") : QStringLiteral("Orvx Fire Control panel");
// The series word of Config.ini and the workstation password a fresh
// install asks for with the first Orvx project.
const QString SeriesWord = Kor ? QStringLiteral("Kor") : QStringLiteral("Orvx");
const QString Password = QStringLiteral("site1");
constexpr int Patience = 30000;

// The devices the engineer defines on loop 1: address, zone, zone-local
// number (KorSeries: the address, fixed), type and location text. One is
// past address 99; the last is not placed.
struct PlannedDevice
{
    int address;
    QString zone;
    QString zoneLocal;
    int type;
    QString location;
};
const QList<PlannedDevice> Planned = {
    {1, QStringLiteral("000001"), QStringLiteral("01"), Kor ? 23 : 1, QStringLiteral("一层大厅")},
    {2, QStringLiteral("000002"), QStringLiteral("01"), Kor ? 24 : 2, QStringLiteral("二层走廊")},
    {123, QStringLiteral("000002"), QStringLiteral("02"), Kor ? 25 : 3, QStringLiteral("二层机房")},
    {7, QStringLiteral("000002"), QStringLiteral("03"), Kor ? 23 : 1, QStringLiteral("二层库房")},
};
const QString Unplaced = QStringLiteral("二层库房");
// Where a person clicks on the other programs' windows at their default size
// and font, for the pictures of the walk: the server's log tab, the first
// picture in the client's tree.
const QPoint ServerLogTab(276, 27);
const QPoint ClientFirstPicture(86, 140);
} // namespace

// A site of one series built as its engineers build it: the project in the
// configuration tool's window and downloaded to a controller (the
// controller simulator, as a newcomer's site has it), the layout made from
// that project by the designer and published, the server and the client
// started from the published folder. A fire the controller raises for the
// device on a loop and address, with the code it derives from the record it
// received, must land on that device's symbol, zone and location text at
// the client.
class tst_SiteDrill : public QObject
{
    Q_OBJECT

private:
    CAlarmSite m_site;
    QProcess m_simulator;
    QByteArray m_simulatorOutput;
    // Where the server finds the simulator: its pty (KorSeries) or its address.
    QString m_simulatorLink;
    QString m_projectFolder;
    // The type name each device's type cell showed, by location text.
    QHash<QString, QString> m_typeNames;
    int m_shots = 0;

    // The next picture of the walk, numbered in the order of the steps:
    // "kor-03-zones".
    QString shotName(const QString &step)
    {
        return QStringLiteral("%1-%2-%3").arg(SeriesWord.toLower()).arg(++m_shots, 2, 10, QLatin1Char('0')).arg(step);
    }

    bool shoot(const QString &step, const std::function<bool()> &onScreen = {}, int settleRounds = 10)
    {
        return DrillShots::take(shotName(step), onScreen, Patience, settleRounds);
    }

    QJsonObject screen() const { return m_site.clientScreen(); }

    // The server's daily log names the controller's link once the server
    // has judged it, which its log tab then lists.
    bool serverJudgedLink() const
    {
        const QDir logs(m_site.folder().filePath(QStringLiteral("Log")));
        const QByteArray verdict = "Controller " + QByteArray::number(Controller) + " link: ";
        for (const QFileInfo &day : logs.entryInfoList({QStringLiteral("log-*.txt")}, QDir::Files)) {
            QFile log(day.filePath());
            if (log.open(QIODevice::ReadOnly) && log.readAll().contains(verdict))
                return true;
        }
        return false;
    }

    QString screenText() const { return QString::fromUtf8(QJsonDocument(screen()).toJson()); }

    // The rows of the event lists that name the text.
    int eventRowsNaming(const QString &text) const
    {
        int rows = 0;
        for (const QJsonValue &row : screen().value(QStringLiteral("events")).toArray()) {
            const QStringList cells = row.toObject().value(QStringLiteral("cells")).toVariant().toStringList();
            rows += cells.join(QLatin1Char('|')).contains(text) ? 1 : 0;
        }
        return rows;
    }

    QJsonObject symbol(const QString &code) const
    {
        for (const QJsonValue &placed : screen().value(QStringLiteral("symbols")).toArray()) {
            if (placed.toObject().value(QStringLiteral("code")).toString() == code)
                return placed.toObject();
        }
        return QJsonObject();
    }

    // Zones of the tree marked with a state other than normal.
    QStringList markedZones() const
    {
        constexpr int normal = 9000;
        QStringList marked;
        for (const QJsonValue &zone : screen().value(QStringLiteral("zones")).toArray()) {
            const int state = zone.toObject().value(QStringLiteral("state")).toInt();
            if (state != normal && state != 0)
                marked.append(zone.toObject().value(QStringLiteral("text")).toString());
        }
        return marked;
    }

    int symbolsInAlarm() const
    {
        constexpr int normal = 9000;
        int count = 0;
        for (const QJsonValue &placed : screen().value(QStringLiteral("symbols")).toArray())
            count += placed.toObject().value(QStringLiteral("state")).toInt() != normal ? 1 : 0;
        return count;
    }

    QString firstAlarmLine() const
    {
        const QJsonArray lines = screen().value(QStringLiteral("firstAlarm")).toArray();
        return lines.isEmpty() ? QString() : lines.at(0).toString();
    }

    bool waitOnScreen(const std::function<bool()> &condition)
    {
        return m_site.client()->waitUntil(condition, Patience);
    }

    // Waits for the text in what the simulator printed from the offset on.
    bool waitForSimulator(const QByteArray &text, int from = 0)
    {
        QElapsedTimer timer;
        timer.start();
        while (m_simulatorOutput.indexOf(text, from) < 0 && timer.elapsed() < Patience) {
            m_simulator.waitForReadyRead(20);
            QCoreApplication::processEvents();
            m_simulatorOutput += m_simulator.readAllStandardOutput();
        }
        if (m_simulatorOutput.indexOf(text, from) >= 0)
            return true;
        // A failure message is cut short: the whole story goes to the log.
        qWarning("waited in vain for \"%s\"\n--- simulator ---\n%s\n--- site ---\n%s", text.constData(),
                 m_simulatorOutput.mid(from).constData(), qPrintable(m_site.diagnostics()));
        return false;
    }

    // The rest of the simulator's line that starts with the text.
    QString simulatorLine(const QByteArray &start) const
    {
        const int at = m_simulatorOutput.lastIndexOf(start);
        if (at < 0)
            return QString();
        const int end = m_simulatorOutput.indexOf('\n', at);
        return QString::fromUtf8(m_simulatorOutput.mid(at + start.size(), end < 0 ? -1 : end - at - start.size()));
    }

    // Controller 1 of the series, started before the tool downloads to it.
    bool startSimulator()
    {
        QStringList arguments{QStringLiteral("--series"), Kor ? QStringLiteral("kor") : QStringLiteral("orvx"),
                              QStringLiteral("--id"), QString::number(Controller)};
        if (!Kor)
            arguments << QStringLiteral("--port") << QString::number(CAlarmSite::NetworkControllerPort);
        m_simulator.setProcessChannelMode(QProcess::SeparateChannels);
        m_simulator.start(QStringLiteral(ZYN_APP_DIR "/zyn_controller_sim"), arguments);
        const QByteArray linkLine = Kor ? "give the server this port: type " : "give the server this address: ";
        if (!waitForSimulator(linkLine) || !waitForSimulator("the configuration tool downloads to this controller"))
            return false;
        m_simulatorLink = simulatorLine(linkLine).section(QLatin1Char(' '), 0, 0);
        return !m_simulatorLink.isEmpty();
    }

    // The simulator raises the event of the device on loop 1 at the
    // address; the code it reports is the one the download gave the device.
    QString raise(const QString &command, const PlannedDevice &device)
    {
        const QByteArray line = QStringLiteral("%1 1/%2").arg(command).arg(device.address).toUtf8();
        const int from = m_simulatorOutput.size();
        m_simulator.write(line + '\n');
        // Its own line: "sent fire (火警) of device …", or one saying why not;
        // an acknowledgement of an earlier event may come between.
        const QByteArray sent = "sent " + command.toUtf8() + " (";
        if (!waitForSimulator(sent, from)) {
            qWarning("the simulator did not send \"%s\"", line.constData());
            return QString();
        }
        return simulatorLine(sent).section(QStringLiteral("of device "), 1).section(QLatin1Char(','), 0, 0);
    }

    void resetController()
    {
        const int from = m_simulatorOutput.size();
        m_simulator.write("reset\n");
        QVERIFY2(waitForSimulator("sent reset", from), m_simulatorOutput.constData());
    }

    // The code the layout holds for the device: what the client places it under.
    static QString plannedCode(const PlannedDevice &device)
    {
        // The KorSeries' zone-local number is the address.
        const int zoneLocal = Kor ? device.address : device.zoneLocal.toInt();
        return CDeviceAddress::layoutNumber(Series, device.zone.toInt(), zoneLocal, device.type);
    }

    static PlannedDevice planned(const QString &location)
    {
        for (const PlannedDevice &device : Planned) {
            if (device.location == location)
                return device;
        }
        return PlannedDevice();
    }

    // ---- the configuration: the engineer in the tool's window ----

    void configure()
    {
        QVERIFY(m_site.folder().isValid());
        CTempAppFolder &folder = m_site.folder();
        for (const char *file : {"ZynFireSystem.db", "SysSet.xml"})
            QVERIFY(folder.copyFromStaged(QLatin1String(file)));
        {
            QSettings settings(folder.filePath("Config.ini"), QSettings::IniFormat);
            settings.setIniCodec("GBK");
            settings.setValue("System/prjtype", SeriesWord);
            settings.setValue("Network/HeartbeatAddress", "127.0.0.1");
        }
        CConfig::instance()->setApplicationFolder(folder.path());
        CRecordingMessageSink sink;

        MainWindow window;
        fastTransfers(window);
        // The simulator is a program of its own: its answers take a busy
        // machine's time, which the fastest scale would not give them.
        if (auto *udp = qobject_cast<CIOUDP *>(window.transports().value(4))) {
            udp->setTimeScale(0.2);
            udp->setAnswerWaitFloor(CSimulatorProcess::AnswerWaitFloorMs);
        }
        QVERIFY(shown(window, {1400, 900}));

        whenModal<QWidget>(&window, [](QWidget *dialog) {
            QTest::keyClicks(dialog->findChild<QLineEdit *>("lineEdit"), "site");
            QTest::mouseClick(dialog->findChild<QPushButton *>("btnOK"), Qt::LeftButton);
        });
        QVERIFY(CommandClicks::chooseFromDropDown(&window, "工程管理", "新建工程"));
        if (!Kor) {
            // A fresh install has no workstation password: the first Orvx
            // project asks for one.
            QTRY_VERIFY(window.findChild<DialogDBPassWord *>());
            auto *prompt = window.findChild<DialogDBPassWord *>();
            QTRY_VERIFY(prompt->isVisible());
            QTest::keyClicks(prompt->findChild<QLineEdit *>("lineEdit"), Password);
            QTest::mouseClick(prompt->findChild<QPushButton *>("butOK"), Qt::LeftButton);
        }
        QTRY_VERIFY(window.project());
        m_projectFolder = folder.filePath("Projects/site");

        QVERIFY(chooseFromTreeMenu(window.treeView(), projectNode(window), "添加控制器"));
        auto *dialog = window.treeView()->findChild<Addcntdialog *>();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        QVERIFY(stepTo(dialog->findChild<QComboBox *>("cmbType"), Model));
        QVERIFY(shoot("add-controller", [dialog] { return dialog->isVisible(); }));
        QTest::mouseClick(dialog->findChild<QPushButton *>("btnOK"), Qt::LeftButton);
        QTRY_VERIFY(!window.treeView()->findChild<Addcntdialog *>());
        const QModelIndex controllerNode = child(window, projectNode(window), "1-");
        QVERIFY(controllerNode.isValid());
        QVERIFY(shoot("project-controller"));

        // Slot L1/L2 takes a loop card.
        const QModelIndex loops = child(window, controllerNode, "回路");
        QVERIFY(clickNode(window.treeView(), loops));
        auto *boards = qobject_cast<QAbstractItemView *>(window.boardsView());
        QVERIFY(boards && boards->isVisible());
        if (!child(window, loops, "回路1").isValid())
            QVERIFY(chooseInCell(boards, 0, 2, Kor ? QStringLiteral("回路卡") : QStringLiteral("单回路")));
        QTRY_VERIFY(child(window, loops, "回路1").isValid());
        // The loops show under 回路 once it is opened, as the arrow key opens it.
        QTest::keyClick(window.treeView(), Qt::Key_Right);
        QVERIFY(shoot("loop-card", [&] { return window.treeView()->isExpanded(loops); }));

        // The zones the project was made with, numbered.
        QVERIFY(clickNode(window.treeView(), child(window, projectNode(window), "分区")));
        QVERIFY(shoot("zones", [&window] {
            auto *zones = window.definitionView(BranchZone);
            return zones && zones->isVisible();
        }));

        // The devices of loop 1: zone, type and location text in their cells.
        QVERIFY(clickNode(window.treeView(), child(window, loops, "回路1")));
        auto *devices = qobject_cast<QAbstractItemView *>(window.definitionView(BranchLoop));
        QVERIFY(devices && devices->isVisible());
        for (const PlannedDevice &device : Planned) {
            const int row = device.address - 1;
            // The zone list names each zone "description(number)".
            QVERIFY2(chooseInCell(devices, row, 2, "(" + device.zone + ")", Qt::MatchEndsWith),
                     qPrintable(device.location));
            if (!Kor)
                QVERIFY2(chooseInCell(devices, row, 3, device.zoneLocal), qPrintable(device.location));
            const QString type = QStringLiteral("%1-").arg(device.type, 3, 10, QLatin1Char('0'));
            QVERIFY2(chooseInCell(devices, row, 4, type, Qt::MatchStartsWith), qPrintable(device.location));
            // The list shows "number-name": the name is what the operator reads later.
            QString chosen = devices->model()->index(row, 4).data().toString();
            if (auto *list = qobject_cast<QComboBox *>(devices->indexWidget(devices->model()->index(row, 4))))
                chosen = list->currentText();
            m_typeNames.insert(device.location, chosen.section('-', 1));
            QVERIFY2(!m_typeNames.value(device.location).isEmpty(), qPrintable(chosen));
            QVERIFY(typeInCell(devices, row, 10, device.location, Typing::InputMethod));
            // The row is in the project database before the next one is edited.
            const QString stored = QStringLiteral("select Description || '|' || ZoneNo from DeviceInfo where "
                                                  "ControllerID = %1 and LoopId = 1 and DevOneCode = %2")
                                       .arg(Controller).arg(device.address);
            const auto storedRow = [&stored] {
                QSqlQuery query(stored);
                return query.next() ? query.value(0).toString() : QString();
            };
            QTRY_COMPARE_WITH_TIMEOUT(storedRow(), device.location + "|" + device.zone, 10000);
        }
        QVERIFY(CommandClicks::chooseFromDropDown(&window, "工程管理", "保存工程"));
        // Back to the first rows, as a person reads the loop from the top.
        QTest::keyClick(devices, Qt::Key_Home, Qt::ControlModifier);
        QVERIFY(shoot("loop-devices", [devices] { return devices->indexAt(QPoint(1, 1)).row() == 0; }));

        // The controller node's own download.
        QVERIFY(clickNode(window.treeView(), controllerNode));
        sink.clear();
        sink.queueAnswer(0);
        QVERIFY(runCommand(&window, "下载"));
        QCOMPARE(sink.texts().value(0), QString("是否要下载本控制器下全部节点?"));
        QVERIFY(shoot("download-running", [] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (qobject_cast<QProgressDialog *>(top) && top->isVisible() && top->isActiveWindow())
                    return true;
            }
            return false;
        }, 2));
        // Every step was handed to the link before the command returned: the
        // download is done when the controller has taken every packet.
        auto *udp = qobject_cast<CIOUDP *>(window.transports().value(4));
        QVERIFY(udp);
        QTRY_VERIFY_WITH_TIMEOUT(udp->pendingPackets() == 0 && !udp->isReplyTimerActive(), 4 * Patience);
        QVERIFY2(waitForSimulator("device(s), "), m_simulatorOutput.right(2000).constData());
        for (const QString &text : sink.texts())
            QVERIFY2(!text.startsWith(QStringLiteral("通讯超时")) && text != CIOUDP::noControllerText(), qPrintable(text));
        QVERIFY(shoot("download-done"));
        CManager::resetWaiter();
        CConfig::instance()->setApplicationFolder(QString());
    }

    // ---- the layout: the designer on the same project, published ----

    void layOut()
    {
        int code = 0;
        const QByteArray output = runLayoutStep({m_site.folder().path(), m_projectFolder, Unplaced,
                                                 QStringLiteral("一层=000001"), QStringLiteral("二层=000002")},
                                                &code, shotName(QStringLiteral("designer-published")));
        QVERIFY2(code == 0, output.constData());
        QVERIFY2(QFile::exists(m_site.folder().filePath("Project/Client/config.xml")), output.constData());
        QVERIFY2(QFile::exists(m_site.folder().filePath("Project/Server/config.xml")), output.constData());
    }

private slots:
    void cleanupTestCase()
    {
        // With pictures wanted, the project is kept beside them, for a
        // person to open in the tool afterwards.
        if (DrillShots::wanted() && !m_projectFolder.isEmpty())
            CFolderCopy::copyDirectory(m_projectFolder, QDir(DrillShots::folder()).filePath(QFileInfo(m_projectFolder).fileName()), true);
        if (m_simulator.state() != QProcess::NotRunning) {
            m_simulator.kill();
            m_simulator.waitForFinished(5000);
        }
    }

    void initTestCase()
    {
        QVERIFY(m_site.prepareFolder());
        QVERIFY2(startSimulator(), m_simulatorOutput.constData());
        QVERIFY(CFolderCopy::copyDirectory(CTempAppFolder::stagedFolder() + "/devico", m_site.folder().filePath("devico"), true));
        configure();
        if (QTest::currentTestFailed())
            return;
        layOut();
        if (QTest::currentTestFailed())
            return;
        // The server's mode is that of the site's one controller: 1 when it
        // is a KorSeries controller on a serial port, 2 when it is an Orvx
        // controller on the network.
        QVERIFY(m_site.setServerMode(Kor ? 1 : 2));
        // The server's operator adds the controller in the server's window
        // (ServerOperatorAtStart.cpp) and starts it: the serial port the
        // simulator printed, or its address alone, as the mode-2 dialog has
        // no port field (the simulator prints the address alone).
        const QString link = m_simulatorLink;
        m_site.addControllerInWindow(Controller, QStringLiteral("控制器1"), link);
        m_site.watchClientScreen();
        if (DrillShots::wanted()) {
            // The programs show their windows on the drill's own screen.
            m_site.setServerEnvironment(QStringLiteral("QT_QPA_PLATFORM"), QGuiApplication::platformName());
            m_site.setClientEnvironment(QStringLiteral("QT_QPA_PLATFORM"), QGuiApplication::platformName());
            m_site.setServerEnvironment(QStringLiteral("ZYN_DRILL_SHOTS"), DrillShots::folder());
            const QString dialogShot = shotName(QStringLiteral("server-add-controller"));
            m_site.setServerEnvironment(QStringLiteral("ZYN_DRILL_OPERATOR_SHOTS"),
                                        dialogShot + QLatin1Char('|') + shotName(QStringLiteral("server-controller-started")));
        }
        const int beforeServer = m_simulatorOutput.size();
        QVERIFY2(m_site.startServer(), qPrintable(m_site.diagnostics()));
        // The link is up once the operator started it and the controller
        // was heard; a controller the server never hears never gets there.
        QVERIFY2(waitForSimulator("the server answers: the link is up", beforeServer),
                 qPrintable(m_site.diagnostics() + QString::fromUtf8(m_simulatorOutput.right(2000))));
        QVERIFY(shoot("server-link"));
        // The link's state is listed on the server's third tab, 日志信息,
        // which in mode 2 asks for the operator password first: given for
        // 添加 a moment ago, it is not asked again so soon.
        QVERIFY(DrillShots::click(QStringLiteral("ZynServer"), ServerLogTab));
        QVERIFY(shoot("server-log", [this] { return serverJudgedLink(); }));
        QVERIFY2(m_site.startClient(), qPrintable(m_site.diagnostics()));
        QVERIFY2(waitOnScreen([this] { return !screen().value("symbols").toArray().isEmpty(); }),
                 qPrintable(screenText() + m_site.diagnostics()));
        QVERIFY(shoot("client-logged-in"));
        // The operator opens the first floor's picture from the tree.
        QVERIFY(DrillShots::click(QStringLiteral("ZynFireClient"), ClientFirstPicture));
        QVERIFY(shoot("client-picture"));
    }

    // The fire of a placed device past address 99: listed with its type and
    // location, its zone marked, its symbol in alarm, named first.
    void fireLandsOnTheDevicesSymbol()
    {
        const PlannedDevice device = planned(QStringLiteral("二层机房"));
        const QString code = raise(QStringLiteral("fire"), device);
        QCOMPARE(code, plannedCode(device));
        QVERIFY2(waitOnScreen([&] { return eventRowsNaming(device.location) > 0; }),
                 qPrintable(screenText() + m_site.diagnostics()));
        QVERIFY2(waitOnScreen([&] { return symbol(code).value("state").toInt() != 9000 && symbolsInAlarm() == 1; }),
                 qPrintable(code + screenText()));
        QVERIFY2(eventRowsNaming(m_typeNames.value(device.location)) > 0, qPrintable(screenText()));
        QVERIFY2(waitOnScreen([&] { return markedZones().size() == 1; }),
                 (QJsonDocument(screen().value("zones").toArray()).toJson(QJsonDocument::Compact) + QJsonDocument(screen().value("symbols").toArray()).toJson(QJsonDocument::Compact)).constData());
        QVERIFY2(markedZones().first().startsWith(QStringLiteral("二层")), qPrintable(screenText()));
        QVERIFY2(firstAlarmLine().contains(device.location) && firstAlarmLine().contains(code),
                 qPrintable(screenText()));
        QVERIFY(!firstAlarmLine().contains(QStringLiteral("未定义")));
        QVERIFY(shoot("fire-on-symbol"));
    }

    // The controller restores the device and is reset: nothing stays.
    void restoreAndResetClearEverything()
    {
        const PlannedDevice device = planned(QStringLiteral("二层机房"));
        QCOMPARE(raise(QStringLiteral("fault-restore"), device), plannedCode(device));
        resetController();
        QVERIFY2(waitOnScreen([&] {
                     return eventRowsNaming(device.location) == 0 && symbolsInAlarm() == 0
                            && markedZones().isEmpty();
                 }),
                 qPrintable(screenText() + m_site.diagnostics()));
        QVERIFY2(!firstAlarmLine().contains(device.location), qPrintable(screenText()));
        QVERIFY(shoot("restored-reset"));
    }

    // A configured device without a symbol: listed with its location, on
    // no picture, and the client carries on.
    void unplacedDeviceIsListedWithoutAPicture()
    {
        const PlannedDevice device = planned(Unplaced);
        const QString code = raise(QStringLiteral("fire"), device);
        QCOMPARE(code, plannedCode(device));
        QVERIFY2(waitOnScreen([&] { return eventRowsNaming(device.location) > 0; }),
                 qPrintable(screenText() + m_site.diagnostics()));
        QVERIFY(symbol(code).isEmpty());
        QCOMPARE(symbolsInAlarm(), 0);
        QVERIFY(m_site.client()->isRunning());
        QVERIFY(m_site.server()->isRunning());
        QVERIFY(shoot("unplaced-fire"));
    }
};

QTEST_MAIN(tst_SiteDrill)
#include "tst_sitedrill.moc"
