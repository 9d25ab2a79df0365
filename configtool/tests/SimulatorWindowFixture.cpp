/*
 * Runs the main window against the simulator as a separate process and reads back what each side
 * holds. Setup comes first, because the keep folder and the window exist only between setup and
 * teardown. A download or upload needs both the window open and the simulator started, and goes
 * through one shared routine that answers the question box and hands back the closing box. The
 * database rows and the simulator's kept records are turned into the same "|"-joined texts, so a
 * test can compare the two lists directly.
 */
#include "SimulatorWindowFixture.h"

#include "NewProjectJourney.h"
#include "WindowJourney.h"

using namespace WindowJourney;

void SimulatorWindowFixture::setUpWithSimulator()
{
    setUp();
    m_fake.reset();
    m_keep = std::make_unique<QTemporaryDir>();
}

void SimulatorWindowFixture::tearDownWithSimulator()
{
    // The simulator and the window go before the folder, since QTemporaryDir deletes its directory
    // with the kept downloads in it.
    m_sim.stop();
    m_window.reset();
    m_keep.reset();
    tearDown();
}

QString SimulatorWindowFixture::keepFile(int controller) const
{
    // Controller 1 gives "c1.download" in the temporary folder, so each controller keeps a file of
    // its own.
    return m_keep->filePath(QString("c%1.download").arg(controller));
}

bool SimulatorWindowFixture::startSimulator(int controller, const QString &keep, const QString &series,
                                            const QStringList &more)
{
    // A simulator still running from an earlier call is stopped first, so a test can start another
    // controller or series. The wait below holds the caller back until the new one reports its
    // tool port.
    m_sim.stop();
    m_sim.start(QStringList{"--series", series, "--id", QString::number(controller), "--beat", "60", "--keep", keep}
                + more);
    return m_sim.waitForOutput("the configuration tool downloads to this controller at 127.0.0.1:8090");
}

void SimulatorWindowFixture::openWindow()
{
    m_window = std::make_unique<MainWindow>();
    // QVERIFY leaves only this function when it fails, so a caller has to look at
    // QTest::currentTestFailed() before using the window.
    QVERIFY(shown(*m_window, {1400, 900}));
    fastTransfers(*m_window);
    // The simulator is a program of its own: its answers take real time.
    // The link's waits are cut all the same (a real controller's pacing and
    // storing are not the simulator's), but far less than for the fake
    // controllers: its answer waits keep half a second and more.
    auto *udp = qobject_cast<CIOUDP *>(m_window->transports().value(4));
    // Must follow fastTransfers, which has just set this scale to 0.004.
    udp->setTimeScale(SimulatorTimeScale);
    udp->setAnswerWaitFloor(CSimulatorProcess::AnswerWaitFloorMs);
}

QModelIndex SimulatorWindowFixture::projectChild(const QString &text)
{
    return child(*m_window, projectNode(*m_window), text);
}

QModelIndex SimulatorWindowFixture::loop1Node(const QString &controller)
{
    // Nodes are matched by the start of their text and the first match wins: "1-" finds controller
    // 1 but not controller 11.
    return child(*m_window, child(*m_window, projectChild(controller), "回路"), "回路1");
}

QAbstractItemView *SimulatorWindowFixture::devicesShown() const
{
    auto *devices = qobject_cast<QAbstractItemView *>(m_window->currentView());
    return devices && devices == m_window->definitionView(BranchLoop) && devices->isVisible() ? devices : nullptr;
}

bool SimulatorWindowFixture::clickSaving(const QModelIndex &node)
{
    // Armed before the click, because the question may open while the click is still being
    // handled.
    const auto saved = BoxAnswers::answerNextBox(m_window.get(), "是");
    clickNode(m_window->treeView(), node);
    if (!QTest::qWaitFor([saved] { return saved->shown; }, 5000) || saved->text != "有数据修改，是否保存") {
        qWarning() << "asked" << saved->text;
        return false;
    }
    return true;
}

bool SimulatorWindowFixture::definedInZoneTwo(QAbstractItemView *devices, int row, const QString &type)
{
    // The type is matched by its start, so "003" is enough. The typed "2" counts as taken once the
    // cell shows the zone padded to six digits, "000002".
    if (!devices || !chooseInCell(devices, row, 4, type, Qt::MatchStartsWith) || !typeInCell(devices, row, 2, "2"))
        return false;
    return QTest::qWaitFor(
        [devices, row] { return devices->model()->index(row, 2).data().toString().contains("000002"); }, 5000);
}

std::shared_ptr<BoxAnswers::Answer> SimulatorWindowFixture::download(const QString &node, const QString &question,
                                                                     const QString &end)
{
    if (!clickNode(m_window->treeView(), node.isEmpty() ? projectNode(*m_window) : projectChild(node)))
        return nullptr;
    return transfer("下载", question, end);
}

std::shared_ptr<BoxAnswers::Answer> SimulatorWindowFixture::transfer(const QString &command, const QString &question,
                                                                     const QString &end)
{
    // Both answers are armed first: the transfer runs, and ends, inside the click.
    const auto asked = BoxAnswers::answerNextBox(m_window.get(), "是");
    // A failed upload also ends the wait and comes back as a non-null answer, so the caller has to
    // check the text to tell it from success.
    const auto told = BoxAnswers::acceptBoxWhere(
        m_window.get(),
        [end](const QString &text) { return text.contains(end) || text.startsWith("上传失败"); }, 60000);
    if (!runCommand(m_window.get(), command))
        return nullptr;
    if (!QTest::qWaitFor([asked] { return asked->shown; }, 10000) || asked->text != question) {
        qWarning() << "asked" << asked->text;
        return nullptr;
    }
    if (!QTest::qWaitFor([told] { return told->shown; }, 60000)) {
        qWarning() << "told" << told->text;
        return nullptr;
    }
    return told;
}

std::shared_ptr<BoxAnswers::Answer> SimulatorWindowFixture::uploadShown(const QString &end)
{
    return transfer("上传", "是否上传信息？", end);
}

bool SimulatorWindowFixture::orvxProjectDownloaded()
{
    writeConfig("Orvx");
    openWindow();
    // The steps build on each other and the first failure ends the chain. openWindow returns
    // nothing, hence the look at the test's state.
    if (QTest::currentTestFailed() || !NewProjectJourney::orvxProjectWithOneController(*m_window)
        || !NewProjectJourney::doubleLoopCard(*m_window) || !clickNode(m_window->treeView(), loop1Node("1-")))
        return false;
    QAbstractItemView *devices = devicesShown();
    // Moving to the 分区 node brings up the save question, so both edits are saved before the
    // download starts.
    if (!definedInZoneTwo(devices, 0, "003") || !typeInCell(devices, 1, 10, "Hall")
        || !clickSaving(projectChild("分区")))
        return false;
    if (!startSimulator(1, keepFile(1), "orvx")) {
        qWarning() << m_sim.output();
        return false;
    }
    // The closing box and the simulator's output come from two processes, so both are awaited
    // before the kept file is read.
    return download(QString(), "是否下载所有控制器信息？", "下载完成")
        && m_sim.waitForOutput("record(s) of controller 1 taken");
}

bool SimulatorWindowFixture::orvxKeyPanelAdded()
{
    // Looked up afresh at each use, since a QModelIndex may no longer be valid once the board edit
    // has changed the tree.
    const auto branch = [this] { return child(*m_window, projectChild("1-"), "手动盘"); };
    if (!clickNode(m_window->treeView(), branch()))
        return false;
    auto *boards = qobject_cast<QAbstractItemView *>(m_window->boardsView());
    return boards && boards->isVisible() && chooseInCell(boards, 0, 3, "1")
           && QTest::qWaitFor([this, branch] { return childTexts(*m_window, branch()).size() == 1; }, 5000)
           && clickNode(m_window->treeView(), child(*m_window, branch(), "手动盘1"));
}

QStringList SimulatorWindowFixture::loopRows(int controller, int loop)
{
    QStringList rows;
    // The column order is the one keptLoopRows builds, and ifnull turns a missing number into 0 as
    // its conversion does. The loop below reads ten fields, one for each column selected.
    QSqlQuery query(QString("select DevOneCode, ZoneNo, ZoneLocalNo, DeviceType, ifnull(Config3, 0), "
                            "ifnull(Config4, 0), ifnull(Description, ''), ifnull(PASProperty, 0), "
                            "ifnull(PanelNo, '0'), ifnull(IsOnline, 0) from DeviceInfo where ControllerID = %1 "
                            "and LoopId = %2 and type = 0 order by DevOneCode")
                        .arg(controller)
                        .arg(loop));
    while (query.next()) {
        QStringList fields;
        for (int i = 0; i < 10; ++i)
            fields << query.value(i).toString();
        rows << fields.join('|');
    }
    return rows;
}

QStringList SimulatorWindowFixture::keyRows()
{
    QStringList rows;
    // Seven columns, matched by the loop's bound; a null zone or device number reads as an empty
    // text.
    QSqlQuery query("select KeyNo, KeyType, DeviceType, ifnull(ZoneNo, ''), ifnull(EndZoneNo, ''), "
                    "ifnull(DeviceNumber, ''), ifnull(EndDeviceNumber, '') from KeyInfo where ControllerID = 1 "
                    "and PanelNo = 1 order by KeyNo");
    while (query.next()) {
        QStringList fields;
        for (int i = 0; i < 7; ++i)
            fields << query.value(i).toString();
        rows << fields.join('|');
    }
    return rows;
}

QStringList SimulatorWindowFixture::kept(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(in.readAll()).split('\n', Qt::SkipEmptyParts);
    // Sorting makes two downloads comparable whatever order their records arrived in; a file that
    // cannot be opened gives an empty list.
    lines.sort();
    return lines;
}

QStringList SimulatorWindowFixture::keptLoopRows(int loop) const
{
    QStringList rows;
    for (const QString &line : kept(keepFile(1))) {
        // Drops the first two "$" sections and the last character, then splits the rest:
        // "x$y$101&7#" gives "101" and "7".
        const QStringList f = line.section('$', 2).chopped(1).split('&');
        // Only records whose first field is 101 are loop rows here; 13 fields are needed because
        // index 12 is read below.
        if (f.value(0) != "101" || f.size() < 13 || f.value(3).toInt() != loop)
            continue;
        const QString code = f.value(5);
        // Going through int drops leading zeros and turns an empty field into "0": "007" becomes
        // "7".
        const auto number = [&f](int i) { return QString::number(f.value(i).toInt()); };
        // Field 5 joins the zone and the address in it: "000002015" gives "000002" and "15". Field
        // 9 stands before field 8 to follow the order of the query in loopRows.
        rows << QStringList{number(4), code.left(6), QString::number(code.mid(6).toInt()), number(6), number(7),
                            number(9), f.value(8), number(10), number(11), number(12)}
                    .join('|');
    }
    // The lines came sorted as text, which puts "10" before "2"; the query orders by device code,
    // so the rows are sorted again by number.
    std::sort(rows.begin(), rows.end(), [](const QString &a, const QString &b) {
        return a.section('|', 0, 0).toInt() < b.section('|', 0, 0).toInt();
    });
    return rows;
}
