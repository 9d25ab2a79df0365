#pragma once

// The main window talking to the controller simulator program on this
// machine (its tool port on 127.0.0.1), for journeys that download to it and
// upload from it: an Orvx project made in the window, its download, and the
// loop's rows as the database, the table and the simulator hold them.
#include "BoxAnswers.h"
#include "CSimulatorProcess.h"
#include "NewProjectJourney.h"
#include "WindowJourney.h"
#include "WindowTestProject.h"

#include <QTemporaryDir>

class SimulatorWindowFixture : protected WindowTestProject
{
protected:
    std::unique_ptr<MainWindow> m_window;
    CSimulatorProcess m_sim;
    std::unique_ptr<QTemporaryDir> m_keep;

    // The link's waits against the simulator: a fifth of a real controller's.
    static constexpr double SimulatorTimeScale = 0.2;

    // The project folder with the simulator as the controller.
    void setUpWithSimulator()
    {
        setUp();
        m_fake.reset();
        m_keep = std::make_unique<QTemporaryDir>();
    }

    void tearDownWithSimulator()
    {
        m_sim.stop();
        m_window.reset();
        m_keep.reset();
        tearDown();
    }

    QString keepFile(int controller) const { return m_keep->filePath(QString("c%1.download").arg(controller)); }

    bool startSimulator(int controller, const QString &series)
    {
        m_sim.stop();
        m_sim.start(QStringList{"--series", series, "--id", QString::number(controller), "--beat", "60", "--keep",
                                keepFile(controller)});
        return m_sim.waitForOutput("the configuration tool downloads to this controller at 127.0.0.1:8090");
    }

    void openWindow()
    {
        m_window = std::make_unique<MainWindow>();
        QVERIFY(WindowJourney::shown(*m_window, {1400, 900}));
        WindowJourney::fastTransfers(*m_window);
        // The simulator is a program of its own: its answers take real time.
        qobject_cast<CIOUDP *>(m_window->transports().value(4))->setTimeScale(SimulatorTimeScale);
    }

    QModelIndex projectChild(const QString &text)
    {
        return WindowJourney::child(*m_window, WindowJourney::projectNode(*m_window), text);
    }

    QModelIndex loop1Node(const QString &controller)
    {
        using WindowJourney::child;
        return child(*m_window, child(*m_window, projectChild(controller), "回路"), "回路1");
    }

    // The device table in front; none when another view is.
    QAbstractItemView *devicesShown() const
    {
        auto *devices = qobject_cast<QAbstractItemView *>(m_window->currentView());
        return devices && devices == m_window->definitionView(BranchLoop) && devices->isVisible() ? devices : nullptr;
    }

    // The tree node clicked with the save question answered 是.
    bool clickSaving(const QModelIndex &node)
    {
        const auto saved = BoxAnswers::answerNextBox(m_window.get(), "是");
        WindowJourney::clickNode(m_window->treeView(), node);
        if (!QTest::qWaitFor([saved] { return saved->shown; }, 5000) || saved->text != "有数据修改，是否保存") {
            qWarning() << "asked" << saved->text;
            return false;
        }
        return true;
    }

    // An Orvx project made in the window: one controller with a double-loop
    // card, the first device of its loop 1 given a type and zone 2, the
    // second a description; saved, and downloaded to the simulator.
    bool orvxProjectDownloaded()
    {
        using namespace WindowJourney;
        writeConfig("Orvx");
        openWindow();
        if (QTest::currentTestFailed() || !NewProjectJourney::orvxProjectWithOneController(*m_window)
            || !NewProjectJourney::doubleLoopCard(*m_window) || !clickNode(m_window->treeView(), loop1Node("1-")))
            return false;
        QAbstractItemView *devices = devicesShown();
        if (!devices || !chooseInCell(devices, 0, 4, "003", Qt::MatchStartsWith) || !typeInCell(devices, 0, 2, "2")
            || !QTest::qWaitFor([devices] { return devices->model()->index(0, 2).data().toString().contains("000002"); },
                                5000)
            || !typeInCell(devices, 1, 10, "Hall") || !clickSaving(projectChild("分区")))
            return false;
        if (!startSimulator(1, "orvx")) {
            qWarning() << m_sim.output();
            return false;
        }
        const auto asked = BoxAnswers::answerNextBox(m_window.get(), "是");
        const auto told = BoxAnswers::acceptBoxWhere(
            m_window.get(), [](const QString &text) { return text.contains("下载完成"); }, 60000);
        if (!clickNode(m_window->treeView(), projectNode(*m_window)) || !runCommand(m_window.get(), "下载"))
            return false;
        if (!QTest::qWaitFor([told] { return told->shown; }, 60000) || asked->text != "是否下载所有控制器信息？") {
            qWarning() << "asked" << asked->text << "told" << told->text;
            return false;
        }
        return m_sim.waitForOutput("record(s) of controller 1 taken");
    }

    // The loop's rows as the database holds them: code, zone, address in
    // the zone, type, option words, description, switches, registration.
    static QStringList loopRows(int controller, int loop)
    {
        QStringList rows;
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

    // The loop's records the simulator keeps from the tool's download, as
    // loopRows gives the database's.
    QStringList keptLoopRows(int loop) const
    {
        QFile in(keepFile(1));
        if (!in.open(QIODevice::ReadOnly))
            return {};
        QStringList rows;
        for (const QString &line : QString::fromUtf8(in.readAll()).split('\n', Qt::SkipEmptyParts)) {
            const QStringList f = line.section('$', 2).chopped(1).split('&');
            if (f.value(0) != "101" || f.size() < 13 || f.value(3).toInt() != loop)
                continue;
            const QString code = f.value(5);
            const auto number = [&f](int i) { return QString::number(f.value(i).toInt()); };
            rows << QStringList{number(4), code.left(6), QString::number(code.mid(6).toInt()), number(6), number(7),
                                number(9), f.value(8), number(10), number(11), number(12)}
                        .join('|');
        }
        std::sort(rows.begin(), rows.end(), [](const QString &a, const QString &b) {
            return a.section('|', 0, 0).toInt() < b.section('|', 0, 0).toInt();
        });
        return rows;
    }
};
