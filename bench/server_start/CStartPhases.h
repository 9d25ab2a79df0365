#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The start's cost phase by phase, as the server's own timing lines tell
// it (zyn.server.timing), each read of rows beside a bare read of as many
// of the same rows: the rows' columns fetched on a connection of its own,
// nothing made of them.  Each in wall time and in the processor time of the
// thread that starts (which waiting for a busy machine's cores does not
// inflate), so that a start on a loaded machine is still read right.
class CStartPhases
{
public:
    struct Phase
    {
        QString what;
        double ms = 0;
        double cpuMs = 0;
        // The bare read of the same rows; negative: the phase reads none.
        double bareMs = -1;
        double bareCpuMs = -1;
        int bareRows = 0;
    };

    // Turns the timing lines on and keeps the start's, from now on.
    static void capture();
    // The phases since capture(), the bare reads done on the database file.
    // orderRows: the newest rows the start reads for the order besides the
    // rows it replays (the read of rows fetches both).
    static QList<Phase> measured(const QString &databaseFile, int orderRows, qint64 lapBoundaryRowid,
                                 int lapController);
    // One line each, as the child hands them to the bench.
    static QStringList linesOf(const QList<Phase> &phases);
    static QList<Phase> phasesOf(const QStringList &lines);

private:
    struct Line
    {
        qint64 ms = 0;
        QString what;
        double cpuMs = 0;
    };
    struct Timed
    {
        double ms = -1;
        double cpuMs = -1;
    };
    template<typename Read>
    static Timed timedRead(const QString &databaseFile, Read read);
    static double threadCpuMs();
    static QList<Line> &lines();
    static int countIn(const QString &what);
    static Timed bareNewestRows(const QString &databaseFile, int rows);
    static Timed bareControllerRows(const QString &databaseFile, qint64 before, int controller, int rows);
};
