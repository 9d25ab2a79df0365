/*
 * Turns the command line into a CSimulatorOptions and holds the help text. parse() works in a
 * fixed order: help first, then the series, on which the later checks of options and commands
 * depend, then the single values, the members and the commands. The small readers above it check
 * one value each and report failure by their result. The first error ends the parse through
 * refused(), so a caller looks at outcome before it uses any other field.
 */
#include "CSimulatorOptions.h"

#include "SimulatorCommand.h"

#include <QCommandLineParser>

namespace {
const int kLongestBeatSecs = 60;
const int kLongestResendSecs = 60;
// A period is given in seconds, with a fraction down to a tenth for a
// quick trial: "10", "2.5", "0.3".
const int kShortestPeriodMs = 100;
// One day, 86400 seconds.
const int kLongestRunSecs = 24 * 3600;

// *value is written even when the result is false: text that is no number leaves 0 there, and 300
// stays 300 against a limit of 255. Callers must not use it after a failure.
bool readNumber(const QString &text, int low, int high, int *value)
{
    bool ok = false;
    *value = text.toInt(&ok);
    return ok && *value >= low && *value <= high;
}

// Unlike readNumber(), writes its result only when the period is accepted.
bool readPeriod(const QString &text, int longestSecs, int *milliseconds)
{
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    // The half millisecond lets through what rounds to 100 ms, so the result is never below that.
    // The comparison is negated so that "nan", for which every comparison is false, is refused as
    // well. "2.5" gives 2500.
    if (!ok || !(seconds * 1000 >= kShortestPeriodMs - 0.5) || seconds > longestSecs)
        return false;
    *milliseconds = qRound(seconds * 1000);
    return true;
}

// Only a literal address is accepted: a host name is not looked up and an IPv6 address is refused.
// *address changes only on success.
bool readIpv4(const QString &text, QHostAddress *address)
{
    const QHostAddress parsed(text);
    if (parsed.protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    *address = parsed;
    return true;
}

// Starts from fresh options, so none of the values read before the error reach the caller.
CSimulatorOptions refused(const QString &error)
{
    CSimulatorOptions options;
    options.outcome = CSimulatorOptions::Refused;
    options.error = error;
    return options;
}
} // namespace

// The ranges and defaults in this text are typed in, not taken from the constants above, so a
// change to either has to be made in both. The table of commands comes from SimulatorCommand and
// stands between the options and the examples.
QString CSimulatorOptions::usage()
{
    return QStringLiteral(
               "Usage: zyn_controller_sim [options] [command ...]\n"
               "A fire-alarm controller for trying and commissioning a site: it links to\n"
               "ZynServer as a controller of either series, keeps the link alive with\n"
               "heartbeats and sends the events its commands ask for.  Commands come from\n"
               "the arguments after the options (one argument each, in order) and then\n"
               "from the lines of standard input.\n"
               "It is also a controller for the configuration tool NZynCfg: on 127.0.0.1\n"
               "UDP port 8090 (with 7758 and 7759) it answers the tool's heartbeat and\n"
               "takes its download (set Network/HeartbeatAddress=127.0.0.1 in the tool's\n"
               "Config.ini), keeping the device records of its ID; \"fire 1/5\" then raises\n"
               "a fire of the device on loop 1, address 5 with the code the download gave it.\n"
               "\n"
               "Options:\n"
               "  -h, --help              this text\n"
               "  -s, --series SERIES     orvx (default): a network controller, type ZYNORVX\n"
               "                          (240), over UDP, for server mode 2;\n"
               "                          kor: a serial controller, type ZYNT (250), for\n"
               "                          server mode 1: the simulator makes a pty and prints\n"
               "                          its path, to be typed into the server's port box\n"
               "  -i, --id N              the controller number it reports, 1-255 (default 1);\n"
               "                          the same ID as the server's controller row\n"
               "  --members LIST          further controllers of a controller network behind\n"
               "                          the same link, by number (\"2,3\"): the server's one\n"
               "                          row hears them all, each event carries its\n"
               "                          controller's number (\"controller 2\" switches), and\n"
               "                          the tool downloads each of them to this simulator\n"
               "  --address A             orvx: this controller's IPv4 address (default\n"
               "                          127.0.0.1), what the server's row holds\n"
               "  --port P                orvx: this controller's port, where the server's\n"
               "                          acknowledgements and commands arrive (default 9001)\n"
               "  --server A              orvx: the server's IPv4 address (default 127.0.0.1)\n"
               "  --server-port P         orvx: the server's controller port (default 9002)\n"
               "  --beat SECONDS          seconds between heartbeats, 0.1-60 (default 10); the\n"
               "                          server reports a controller silent for 70 s\n"
               "  --resend SECONDS        orvx: seconds before an event the server has not\n"
               "                          acknowledged is sent again, 0.1-60 (default 2)\n"
               "  --keep FILE             keep the configuration tool's download in FILE:\n"
               "                          read at start, written after every download, so\n"
               "                          a restarted simulator holds it still\n"
               "  --run SECONDS           end after this many seconds; without it the\n"
               "                          simulator runs until \"quit\" or Ctrl-C (the end of\n"
               "                          standard input does not end it)\n"
               "\n")
           + SimulatorCommand::table()
           + QStringLiteral(
               "\n"
               "Examples:\n"
               "  zyn_controller_sim --id 1          then download from NZynCfg, and type: fire 1/5\n"
               "  zyn_controller_sim --id 1 \"wait 5\" \"fire 0000010101\"\n"
               "  zyn_controller_sim --series kor --id 1\n"
               "      then type: fire 000001001023\n"
               "  zyn_controller_sim --id 1 --members 2\n"
               "      a network of controllers 1 and 2 behind one address: download both\n"
               "      from NZynCfg, then type: fire 1/5, controller 2, fire 1/5\n");
}

// Expects the program's name as the first argument, as QCommandLineParser does. Errors come back
// in the result; nothing is printed here and the program is not ended.
CSimulatorOptions CSimulatorOptions::parse(const QStringList &arguments)
{
    QCommandLineParser parser;
    // A single dash may stand before a long name too: "-id 2" is read as "--id 2" and not as a row
    // of one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption series({QStringLiteral("s"), QStringLiteral("series")}, QString(), QStringLiteral("SERIES"));
    const QCommandLineOption id({QStringLiteral("i"), QStringLiteral("id")}, QString(), QStringLiteral("N"));
    const QCommandLineOption address(QStringLiteral("address"), QString(), QStringLiteral("A"));
    const QCommandLineOption port(QStringLiteral("port"), QString(), QStringLiteral("P"));
    const QCommandLineOption server(QStringLiteral("server"), QString(), QStringLiteral("A"));
    const QCommandLineOption serverPort(QStringLiteral("server-port"), QString(), QStringLiteral("P"));
    const QCommandLineOption beat(QStringLiteral("beat"), QString(), QStringLiteral("SECONDS"));
    const QCommandLineOption resend(QStringLiteral("resend"), QString(), QStringLiteral("SECONDS"));
    const QCommandLineOption run(QStringLiteral("run"), QString(), QStringLiteral("SECONDS"));
    const QCommandLineOption keep(QStringLiteral("keep"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption members(QStringLiteral("members"), QString(), QStringLiteral("LIST"));
    // An option missing from this list is refused as unknown. The help text is separate, so a new
    // option needs an entry in usage() as well.
    parser.addOptions({help, series, id, address, port, server, serverPort, beat, resend, run, keep, members});
    if (!parser.parse(arguments))
        return refused(parser.errorText());

    CSimulatorOptions options;
    // Help wins over wrong values, which are checked only further down: "--help --id 900" shows
    // the help. An unknown option has already been refused by then.
    if (parser.isSet(help)) {
        options.outcome = ShowHelp;
        return options;
    }
    // Without the option the name is empty and the default series stays. Capitals do not matter,
    // but the error quotes the name as it was typed.
    const QString seriesName = parser.value(series).toLower();
    if (seriesName == QLatin1String("kor"))
        options.series = SimulatorMessages::Series::Kor;
    else if (parser.isSet(series) && seriesName != QLatin1String("orvx"))
        return refused(QStringLiteral("unknown series \"%1\": orvx or kor").arg(parser.value(series)));
    int number = 0;
    if (parser.isSet(id)) {
        // The range check comes before the cast, so the number fits into a quint8 unchanged.
        if (!readNumber(parser.value(id), 1, 255, &number))
            return refused(QStringLiteral("the controller ID is a number from 1 to 255, not \"%1\"").arg(parser.value(id)));
        options.controllerId = quint8(number);
    }
    const bool udp = options.series == SimulatorMessages::Series::Orvx;
    // Runs before the values are looked at, so "--series kor --port x" is told that the option
    // does not belong to the series, not that "x" is no port. --beat is not in the list, as both
    // series send heartbeats.
    for (const QCommandLineOption *option : {&address, &port, &server, &serverPort, &resend}) {
        if (!udp && parser.isSet(*option))
            return refused(QStringLiteral("--%1 is for the orvx series only; kor links over a pty").arg(option->names().first()));
    }
    // The reader runs only when the option is given; otherwise the default in options stays.
    if (parser.isSet(address) && !readIpv4(parser.value(address), &options.address))
        return refused(QStringLiteral("\"%1\" is no IPv4 address").arg(parser.value(address)));
    if (parser.isSet(server) && !readIpv4(parser.value(server), &options.server))
        return refused(QStringLiteral("\"%1\" is no IPv4 address").arg(parser.value(server)));
    if (parser.isSet(port)) {
        if (!readNumber(parser.value(port), 1, 65535, &number))
            return refused(QStringLiteral("a port is a number from 1 to 65535, not \"%1\"").arg(parser.value(port)));
        options.port = quint16(number);
    }
    if (parser.isSet(serverPort)) {
        if (!readNumber(parser.value(serverPort), 1, 65535, &number))
            return refused(QStringLiteral("a port is a number from 1 to 65535, not \"%1\"").arg(parser.value(serverPort)));
        options.serverPort = quint16(number);
    }
    // The period goes straight into options, in milliseconds: "--beat 0.3" sets beatMs to 300.
    if (parser.isSet(beat) && !readPeriod(parser.value(beat), kLongestBeatSecs, &options.beatMs))
        return refused(QStringLiteral("--beat takes 0.1 to %1 seconds, not \"%2\"").arg(kLongestBeatSecs).arg(parser.value(beat)));
    if (parser.isSet(resend) && !readPeriod(parser.value(resend), kLongestResendSecs, &options.resendMs))
        return refused(QStringLiteral("--resend takes 0.1 to %1 seconds, not \"%2\"").arg(kLongestResendSecs).arg(parser.value(resend)));
    // Whole seconds only, unlike the periods above: "1.5" is refused.
    if (parser.isSet(run) && !readNumber(parser.value(run), 1, kLongestRunSecs, &options.runSecs))
        return refused(QStringLiteral("--run takes 1 to %1 seconds, not \"%2\"").arg(kLongestRunSecs).arg(parser.value(run)));

    // Without --keep the value is empty, and so is keepFile.
    options.keepFile = parser.value(keep);
    if (parser.isSet(members)) {
        // Empty parts are skipped and spaces around a number are dropped, so "2,, 3" gives 2 and
        // 3.
        for (const QString &text : parser.value(members).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            if (!readNumber(text.trimmed(), 1, 255, &number))
                return refused(QStringLiteral("--members takes controller numbers from 1 to 255, not \"%1\"").arg(text));
            // Asked before the number is added, and after --id has been read, so that the network
            // is complete up to this point.
            if (options.network().contains(quint8(number)))
                return refused(QStringLiteral("--members names controller %1 twice").arg(number));
            options.members.append(quint8(number));
        }
    }

    // Commands are checked before anything starts, so a typing error in a
    // script stops it at once.
    for (const QString &text : parser.positionalArguments()) {
        // The series has to be settled by now, as the text is parsed for that series.
        const SimulatorCommand command = SimulatorCommand::parse(options.series, text);
        if (command.kind == SimulatorCommand::Invalid)
            return refused(command.error);
        // The text is kept, not the parsed command; it is the form CControllerSimulator::enqueue()
        // takes.
        options.commands.append(text);
    }
    return options;
}
