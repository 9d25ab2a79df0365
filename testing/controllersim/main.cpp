// The controller simulator: a controller of either series for ZynServer, for
// trying a site and for commissioning it (see --help).
#include "CControllerSimulator.h"
#include "CLineReader.h"
#include "CSimulatorOptions.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

// Turns the command line into options, then runs one simulator on the Qt event loop, fed with the
// lines of standard input. Exit code 2 means refused arguments, 1 a failed start.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    out.setCodec("UTF-8");
    const CSimulatorOptions options = CSimulatorOptions::parse(QCoreApplication::arguments());
    if (options.outcome == CSimulatorOptions::ShowHelp) {
        out << CSimulatorOptions::usage();
        return 0;
    }
    // Refused before the simulator exists, with the reason on stderr only: the tests expect stdout
    // to stay empty.
    if (options.outcome == CSimulatorOptions::Refused) {
        QTextStream err(stderr);
        err.setCodec("UTF-8");
        err << "zyn_controller_sim: " << options.error << "\n(zyn_controller_sim --help shows the usage)\n";
        return 2;
    }

    CControllerSimulator simulator(options, out);
    QObject::connect(&simulator, &CControllerSimulator::quitRequested, &app, &QCoreApplication::quit);
    if (!simulator.start())
        return 1;
    // Created only after start() succeeded, so no typed line is queued before then.
    CLineReader input(STDIN_FILENO);
    QObject::connect(&input, &CLineReader::lineRead, &simulator, &CControllerSimulator::enqueue);
    // Zero or less sets no time limit; 5 quits after 5000 ms.
    if (options.runSecs > 0)
        QTimer::singleShot(options.runSecs * 1000, &app, &QCoreApplication::quit);
    return app.exec();
}
