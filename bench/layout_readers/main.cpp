// The layout file at the limits of a layout through each program that reads
// it, each in a process of its own: the configuration tool's device sync
// (which reads the file and writes it back), the designer's reader and the
// monitoring client's reader, with their time and peak resident memory next
// to a bare XML stream pass over the same file in the same run.
// The site comes from the bench's own generator (LayoutSite), which writes
// both the file the designer leaves and the file the sync must make of it
// with the site's device rows.  Checked (the bench fails otherwise): the
// generated file is within the limits every reader applies; the synced file
// reads as the generated one token by token, attribute by attribute; each
// reader read every device, and what it holds of each is what the site put
// there.  A full run also judges each reader's peak memory against 300 MB.
//
//   check                                  catches
//   generated layout within the limits     a site no reader would take at all
//   synced file == the site's synced file  the sync writing a wrong row into an element,
//                                          dropping or reordering an attribute or element,
//                                          touching an element without a row
//   devices each reader read               devices lost or doubled by a reader
//   each reader's device lines == the      a reader holding x for y, width for height, a
//   site's (numbers, code, centre, size,   wrong centre, another device's code or type or
//   type, image, mark; sorted)             mark, loop and one-code exchanged, the type
//                                          read for the symbol's image or the image for
//                                          the type
// x and y, width and height, type and image differ on every device, so an
// exchange shows.
// --quick: 4 zones of 10 devices.
// --scale N: N rounds of the four passes over the same site, the layout
// written afresh before each (the sync rewrites it): the site is at the
// caps of a layout file already and cannot grow.  Printed: each reader's
// fastest round and its highest peak; every round is checked, and the
// highest peak is held to the 300 MB bar.

#include "BenchChecks.h"
#include "BenchTiming.h"
#include "CLayoutDeviceSync.h"
#include "CXmlFeed.h"
#include "LayoutSite.h"
#include "ReaderRun.h"
#include "XmlTokens.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTextStream>
#include <QXmlStreamReader>

#include <algorithm>

namespace {

constexpr double kPeakTargetMb = 300;

struct Figures
{
    bool ran = false;
    double ms = 0;
    double peakMb = 0;
    int devices = -1;

    // Another round's figures: the fastest time, the highest peak; a round
    // that did not run, or read another count, spoils the whole.
    void addRound(const Figures &round, bool first)
    {
        if (first) {
            *this = round;
            return;
        }
        ran = ran && round.ran;
        ms = std::min(ms, round.ms);
        peakMb = std::max(peakMb, round.peakMb);
        if (round.devices != devices)
            devices = -1;
    }
};

void checkSynced(BenchChecks &checks, const QString &path, const QByteArray &expected)
{
    QFile file(path);
    const QStringList actual = file.open(QIODevice::ReadOnly) ? xmlTokens(&file) : QStringList();
    const QStringList tokens = xmlTokens(expected);
    checks.expect(!actual.isEmpty() && xmlTokensError(actual).isEmpty(),
                  QStringLiteral("synced layout does not read: ") + xmlTokensError(actual));
    checks.expect(xmlTokensError(tokens).isEmpty(),
                  QStringLiteral("generated layout does not read: ") + xmlTokensError(tokens));
    int differences = 0;
    for (int i = 0; i < qMax(actual.size(), tokens.size()); ++i) {
        if (actual.value(i) != tokens.value(i) && ++differences <= 5)
            checks.expect(false, QStringLiteral("synced layout, token %1: %2\n  expected: %3")
                                     .arg(i).arg(actual.value(i), tokens.value(i)));
    }
    checks.expectEqual(differences, 0, QStringLiteral("tokens of the synced layout unlike the generated one"));
}

bool withinLayoutLimits(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QXmlStreamReader reader;
    CXmlFeed feed(&reader, &file, CXmlLimits::layout());
    while (!reader.atEnd() && feed.next() != QXmlStreamReader::Invalid) {
    }
    *error = reader.errorString();
    return !reader.hasError();
}

Figures runReader(const QString &program, const QStringList &arguments)
{
    Figures figures;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return figures;
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("ms=([\\d.]+) peak_kb=(\\d+) devices=(-?\\d+)"))
            .match(QString::fromLatin1(process.readAllStandardOutput()));
    if (!match.hasMatch())
        return figures;
    figures.ran = true;
    figures.ms = match.captured(1).toDouble();
    figures.peakMb = match.captured(2).toDouble() / 1024;
    figures.devices = match.captured(3).toInt();
    return figures;
}

// What the reader wrote it holds of each device, line by line against the
// site's own lines.
void checkLines(BenchChecks &checks, const char *reader, const QString &path, const QStringList &expected)
{
    QFile file(path);
    QStringList actual;
    if (file.open(QIODevice::ReadOnly)) {
        actual = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        actual.removeAll(QString());
    }
    QStringList wrong;
    int nWrong = 0;
    for (int i = 0; i < qMax(actual.size(), expected.size()); ++i) {
        if (actual.value(i) != expected.value(i) && ++nWrong <= 3)
            wrong << QStringLiteral("line %1: \"%2\", expected \"%3\"").arg(i).arg(actual.value(i), expected.value(i));
    }
    checks.expect(nWrong == 0, QStringLiteral("%1: %2 device lines of %3 unlike the site's: %4")
                                   .arg(reader).arg(nWrong).arg(expected.size()).arg(wrong.join(QLatin1String("; "))));
}

// The children: the tool's sync of a project folder, the bare pass.
int runChild(const QString &kind, const QString &folder)
{
    const QString path = folder + QStringLiteral("/config.xml");
    if (kind == QLatin1String("bare")) {
        return ReaderRun::report([&path] {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return -1;
            QXmlStreamReader reader(&file);
            int devices = 0;
            while (!reader.atEnd()) {
                if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("device"))
                    devices += reader.attributes().isEmpty() ? 0 : 1;
            }
            return reader.hasError() ? -1 : devices;
        });
    }
    LayoutSite::loadCatalogue();
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    database.setDatabaseName(folder + QStringLiteral("/project.db"));
    if (!database.open())
        return 1;
    return ReaderRun::report([&path, &database] {
        CLayoutDeviceSync sync(database, 2);
        return sync.rewrite(path) ? 0 : -1;
    });
}

void printFigures(QTextStream &out, const char *reader, const Figures &figures, const Figures &bare)
{
    out << QString::asprintf("%-34s %9.1f ms  (bare pass %7.1f ms, x%5.1f)  peak %6.1f MB  (bare pass %5.1f MB)\n",
                             reader, figures.ms, bare.ms, bare.ms > 0 ? figures.ms / bare.ms : 0, figures.peakMb,
                             bare.peakMb);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() == 4 && arguments.at(1) == QLatin1String("--child"))
        return runChild(arguments.at(2), arguments.at(3));

    LayoutSite site;
    if (BenchChecks::isQuick(argc, argv)) {
        site.zones = 4;
        site.devicesPerZone = 10;
    }
    const int rounds = BenchChecks::scale(argc, argv);
    QTextStream out(stdout);
    out << "layout readers bench, " << BenchTiming::buildKind() << "\n";
    BenchChecks checks;
    QTemporaryDir folder;
    const QString layoutPath = folder.filePath(QStringLiteral("config.xml"));
    const QByteArray generated = site.layout(false);
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("rows"));
        database.setDatabaseName(folder.filePath(QStringLiteral("project.db")));
        checks.expect(database.open() && site.writeRows(database), QStringLiteral("cannot write the device rows"));
        database.close();
        out << "site: " << site.zones << " zones, " << site.devices() << " devices, " << generated.size()
            << " bytes\n";
    }
    QSqlDatabase::removeDatabase(QStringLiteral("rows"));

    const QString self = QCoreApplication::applicationFilePath();
    const QString programs = QCoreApplication::applicationDirPath();
    const QString designerLines = folder.filePath(QStringLiteral("designer.lines"));
    const QString clientLines = folder.filePath(QStringLiteral("client.lines"));
    const QStringList siteLines = site.readerLines();
    const QByteArray synced = site.layout(true);
    Figures bare, designer, client, tool;
    for (int round = 0; round < rounds; ++round) {
        QFile layout(layoutPath);
        checks.expect(layout.open(QIODevice::WriteOnly) && layout.write(generated) == generated.size(),
                      QStringLiteral("cannot write the layout"));
        layout.close();
        // A reader that fails must not leave the lines of the round before.
        QFile::remove(designerLines);
        QFile::remove(clientLines);
        QString limitError;
        checks.expect(withinLayoutLimits(layoutPath, &limitError),
                      QStringLiteral("the generated layout is beyond the limits of a layout: ") + limitError);
        const bool first = round == 0;
        bare.addRound(runReader(self, {QStringLiteral("--child"), QStringLiteral("bare"), folder.path()}), first);
        designer.addRound(runReader(programs + QStringLiteral("/bench_layout_read_designer"),
                                    {layoutPath, designerLines}), first);
        client.addRound(runReader(programs + QStringLiteral("/bench_layout_read_client"), {layoutPath, clientLines}),
                        first);
        // Last: the sync rewrites the file the others read.
        tool.addRound(runReader(self, {QStringLiteral("--child"), QStringLiteral("tool"), folder.path()}), first);
        checkLines(checks, "designer", designerLines, siteLines);
        checkLines(checks, "monitoring client", clientLines, siteLines);
        checkSynced(checks, layoutPath, synced);
    }
    if (rounds > 1)
        out << rounds << " rounds: each reader's fastest, its highest peak\n";

    const QList<QPair<const char *, const Figures *>> readers{
        {"configuration tool, device sync", &tool},
        {"designer, layout reader", &designer},
        {"monitoring client, layout reader", &client}};
    for (const auto &reader : readers) {
        if (!checks.expect(reader.second->ran, QStringLiteral("%1: did not run to its end").arg(reader.first)))
            continue;
        printFigures(out, reader.first, *reader.second, bare);
        checks.expectAtMost(reader.second->peakMb, kPeakTargetMb,
                            QStringLiteral("%1: peak resident memory (MB)").arg(reader.first));
    }
    checks.expectEqual(bare.devices, site.devices(), QStringLiteral("devices in the generated layout"));
    checks.expectEqual(designer.devices, site.devices(), QStringLiteral("devices the designer read"));
    checks.expectEqual(client.devices, site.devices(), QStringLiteral("devices the client read"));
    out.flush();
    return checks.exitCode();
}
