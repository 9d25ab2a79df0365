#pragma once

#include "SimulatorMessages.h"

#include <QHostAddress>
#include <QStringList>

// The command line of the controller simulator.
struct CSimulatorOptions
{
    enum Outcome { Run, ShowHelp, Refused };

    SimulatorMessages::Series series = SimulatorMessages::Series::Orvx;
    quint8 controllerId = 1;
    // Further controllers of a controller network that this simulator plays
    // behind the same link: each event carries its controller's number.
    QList<quint8> members;
    // The UDP link: this controller's address and port, and the server's.
    QHostAddress address = QHostAddress(QHostAddress::LocalHost);
    quint16 port = 9001;
    QHostAddress server = QHostAddress(QHostAddress::LocalHost);
    quint16 serverPort = 9002;
    // Between heartbeats, and before an event the server has not
    // acknowledged is sent again (orvx).
    int beatMs = 10000;
    int resendMs = 2000;
    // 0: until "quit", Ctrl-C or the end of the process.
    int runSecs = 0;
    QStringList commands;
    // Where the configuration tool's download is kept across restarts; empty: in memory only.
    QString keepFile;

    Outcome outcome = Run;
    QString error;

    // arguments as QCoreApplication::arguments() gives them, program first.
    static CSimulatorOptions parse(const QStringList &arguments);
    static QString usage();
    // The controller numbers it plays: its own first, then the members.
    QList<quint8> network() const { return QList<quint8>{controllerId} + members; }
};
