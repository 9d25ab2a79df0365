#pragma once

// The main window talking to the controller simulator program on this
// machine (its tool port on 127.0.0.1), for journeys that download to it and
// upload from it: the window, the simulator and what it keeps of the tool's
// downloads, an Orvx project made in the window and downloaded, and the
// loop's rows as the database, the table and the simulator hold them.
#include "BoxAnswers.h"
#include "CSimulatorProcess.h"
#include "WindowTestProject.h"

#include <QTemporaryDir>

class SimulatorWindowFixture : protected WindowTestProject
{
protected:
    std::unique_ptr<MainWindow> m_window;
    CSimulatorProcess m_sim;
    std::unique_ptr<QTemporaryDir> m_keep;

    // The link's waits against the simulator: a fifth of a real controller's,
    // its waits for an answer no less than CSimulatorProcess::AnswerWaitFloorMs.
    static constexpr double SimulatorTimeScale = 0.2;

    // The project folder with the simulator as the controller.
    void setUpWithSimulator();
    void tearDownWithSimulator();

    // Where the simulator of the controller keeps the downloads it takes.
    QString keepFile(int controller) const;
    bool startSimulator(int controller, const QString &keep, const QString &series = "kor",
                        const QStringList &more = {});
    void openWindow();

    QModelIndex projectChild(const QString &text);
    QModelIndex loop1Node(const QString &controller);
    // The device table in front; none when another view is.
    QAbstractItemView *devicesShown() const;
    // The tree node clicked with the save question answered 是.
    bool clickSaving(const QModelIndex &node);
    // A device of the table given a type from the list and zone 2 typed into its cell.
    static bool definedInZoneTwo(QAbstractItemView *devices, int row, const QString &type);
    // 下载 on the node (the project's when none) with its question answered
    // 是; the box that ends the download (its text containing `end`) is
    // answered 确定 and returned.
    std::shared_ptr<BoxAnswers::Answer> download(const QString &node, const QString &question, const QString &end);
    // The command (下载 or 上传) on what is in front, its question
    // answered 是; the box that ends it (its text containing `end`, or an
    // upload's failure) is answered 确定 and returned.
    std::shared_ptr<BoxAnswers::Answer> transfer(const QString &command, const QString &question, const QString &end);
    // 上传 on what is in front.
    std::shared_ptr<BoxAnswers::Answer> uploadShown(const QString &end);

    // An Orvx project made in the window: one controller with a double-loop
    // card, the first device of its loop 1 given a type and zone 2, the
    // second a description; saved, and downloaded to the simulator.
    bool orvxProjectDownloaded();
    // The Orvx controller's 手动盘 branch given one panel in its board table,
    // and the panel opened: its keys and LEDs are made as it first shows.
    bool orvxKeyPanelAdded();

    // The loop's rows as the database holds them: code, zone, address in
    // the zone, type, option words, description, switches, registration.
    static QStringList loopRows(int controller, int loop);
    // Bus-control panel 1's keys of controller 1 as the database holds them.
    static QStringList keyRows();
    // The lines of the simulator's kept download, sorted.
    static QStringList kept(const QString &file);
    // The loop's records the simulator keeps from the tool's download, as
    // loopRows gives the database's.
    QStringList keptLoopRows(int loop) const;
};
