// Opening a published project of 200 zones and 20,000 devices in the
// monitoring client: the time until the first zone is shown, next to the bare
// model load of the same file in the same run, with the peak memory of each
// step.
// Checked (the bench fails otherwise): the bare load and the view read every
// zone and device without a reading error, every device's symbol stands on
// its zone's picture where the bench placed it (left and top, width and
// height varied apart from each other, so a swapped coordinate shows) and
// on its own zone, every zone numbered in layout order shows the picture the
// bench wrote for it under its own name (each picture of a colour of its
// own, so a zone shown with another's picture shows: by the file it names,
// and by the colour painted where no symbol stands, for the first zones and
// the last), and the main window finishes its start-up.
// --quick: 10 zones of 20 devices.
// --scale N: N times the zones, each with its picture.  The devices grow
// with them up to 40,000 (twice the usual run), near the layout file's
// caps (60,000 elements, 600,000 nodes: some 45,000 of these devices);
// past that they are spread over the zones, fewer a zone (--scale 4: 800
// zones of 50 devices).  The bench prints no bar.

#include "BenchChecks.h"
#include "ClientBenchFolder.h"
#include "CMessageSink.h"
#include "CProject.h"
#include "CSysConfig.h"
#include "CUserLogin.h"
#include "MainWindow.h"
#include "CDevice.h"
#include "QDeviceGraphicsItem.h"
#include "QZoneGraphicsScene.h"
#include "QZoneGraphicsView.h"
#include "XMLProject.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextStream>
#include <QXmlStreamWriter>

#include <algorithm>

namespace {

// Set by main: the full run or the quick one.
int ZoneCount = 200;
int DevicesPerZone = 100;
// The most devices the bench writes, within the caps of a layout file.
constexpr int MaxDevices = 40000;
constexpr int SvgZoneEvery = 10;   // every tenth zone has an SVG plan, the others a bitmap
constexpr int PictureWidth = 1024;
constexpr int PictureHeight = 768;

QString pictureName(int zone)
{
    return zone % SvgZoneEvery == 0 ? QStringLiteral("plan%1.svg").arg(zone) : QStringLiteral("plan%1.png").arg(zone);
}

// The colour of zone `zone`'s picture, its own among the zones.
QColor pictureColour(int zone)
{
    return QColor(100 + zone % 128, 100 + zone / 128 % 128, 180);
}

QByteArray svgPlan(int zone)
{
    QByteArray svg;
    svg += QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 %1 %2\" width=\"%1\" height=\"%2\">"
                          "<rect x=\"0\" y=\"0\" width=\"%1\" height=\"%2\" fill=\"%3\"/>")
               .arg(PictureWidth)
               .arg(PictureHeight)
               .arg(pictureColour(zone).name())
               .toUtf8();
    for (int wall = 0; wall < 40; ++wall)
        svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"200\" height=\"120\" fill=\"none\" stroke=\"#333\"/>")
                   .arg(wall % 8 * 120)
                   .arg(wall / 8 * 140)
                   .toUtf8();
    svg += "</svg>";
    return svg;
}

bool writePictures(const QString &folder)
{
    QImage bitmap(PictureWidth, PictureHeight, QImage::Format_RGB32);
    for (int zone = 0; zone < ZoneCount; ++zone) {
        const QString path = folder + QLatin1Char('/') + pictureName(zone);
        if (zone % SvgZoneEvery == 0) {
            const QByteArray svg = svgPlan(zone);
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(svg) != svg.size())
                return false;
            continue;
        }
        bitmap.fill(pictureColour(zone));
        if (!bitmap.save(path))
            return false;
    }
    return true;
}

// Where the bench places device `index` of a zone: left and top never equal
// past the first, width and height apart.
QRect devicePlace(int index)
{
    return QRect(index % 10 * 90 + 20, index / 10 * 70 + 26, 20 + index % 3 * 4, 18 + index % 5 * 2);
}

// Every device symbol of the view against the bench's place of it: its item
// stands at the centre of the place.  The first few that differ are named.
int misplacedSymbols(const QZoneGraphicsView &view, int *symbols, QStringList *named)
{
    int wrong = 0;
    *symbols = 0;
    for (QZoneGraphicsScene *scene : view.scenes()) {
        for (QGraphicsItem *item : scene->items()) {
            if (item->type() != QDeviceGraphicsItem::Type)
                continue;
            ++*symbols;
            const CDevice *device = static_cast<QDeviceGraphicsItem *>(item)->device();
            const int index = device ? device->m_strDeviceCode.right(4).toInt() : -1;
            // The zone number counts the layout's zones from 1.
            const int zone = device ? device->m_strDeviceCode.left(4).toInt() + 1 : -1;
            const QRect place = devicePlace(index);
            const QPointF centre(place.left() + place.width() / 2, place.top() + place.height() / 2);
            if (!device || item->pos() != centre || zone != scene->zoneNumber()) {
                if (++wrong <= 3)
                    *named << QStringLiteral("device %1 at (%2, %3) of zone %4, placed at (%5, %6) of zone %7")
                                  .arg(device ? device->m_strDeviceCode : QStringLiteral("?"))
                                  .arg(item->pos().x()).arg(item->pos().y()).arg(scene->zoneNumber())
                                  .arg(centre.x()).arg(centre.y()).arg(zone);
            }
        }
    }
    return wrong;
}

// Every zone, by its number (layout order from 1), names the picture the
// bench wrote for it; the zones whose picture names another are returned.
QStringList zonesWithOtherPictures(const QZoneGraphicsView &view)
{
    QStringList wrong;
    for (int zone = 0; zone < ZoneCount; ++zone) {
        const QZoneGraphicsScene *scene = view.findScene(zone + 1);
        const QString path = scene ? scene->backgroundPath() : QStringLiteral("(no zone)");
        if (!path.endsWith(QLatin1Char('/') + pictureName(zone)))
            wrong << QStringLiteral("zone %1 shows %2, written with %3").arg(zone + 1).arg(path, pictureName(zone));
    }
    return wrong;
}

// The colour the view paints where no symbol stands (above the first row of
// symbols, inside every wall of the drawings) on zone `number`, shown.
QColor paintedBackground(QZoneGraphicsView &view, int number)
{
    view.onZoneView(number);
    const QImage shot = view.viewport()->grab().toImage();
    const QPoint point = view.mapFromScene(QPointF(1000, 12));
    return shot.valid(point) ? shot.pixelColor(point) : QColor();
}

bool closeColours(const QColor &a, const QColor &b)
{
    return a.isValid() && qAbs(a.red() - b.red()) <= 2 && qAbs(a.green() - b.green()) <= 2
        && qAbs(a.blue() - b.blue()) <= 2;
}

bool writeLayout(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QXmlStreamWriter writer(&file);
    writer.writeStartDocument();
    writer.writeStartElement("Root");
    writer.writeStartElement("project");
    writer.writeAttribute("name", "bench");
    writer.writeAttribute("width", QString::number(PictureWidth));
    writer.writeAttribute("height", QString::number(PictureHeight));
    for (int zone = 0; zone < ZoneCount; ++zone) {
        writer.writeStartElement("zone");
        writer.writeAttribute("name", QString::number(zone));
        writer.writeAttribute("picpath", pictureName(zone));
        for (int index = 0; index < DevicesPerZone; ++index) {
            writer.writeStartElement("device");
            writer.writeAttribute("controllerid", QString::number(zone % 32 + 1));
            writer.writeAttribute("devicenumber", QStringLiteral("%1%2").arg(zone, 4, 10, QLatin1Char('0'))
                                                      .arg(index, 4, 10, QLatin1Char('0')));
            writer.writeAttribute("deviceTypeid", QString::number(index % 20 + 1));
            writer.writeAttribute("loopnumber", QString::number(index / 50 + 1));
            writer.writeAttribute("onecode", QString::number(index % 250 + 1));
            const QRect place = devicePlace(index);
            writer.writeAttribute("left", QString::number(place.left()));
            writer.writeAttribute("top", QString::number(place.top()));
            writer.writeAttribute("width", QString::number(place.width()));
            writer.writeAttribute("height", QString::number(place.height()));
            writer.writeAttribute("imageid", QString::number(index % 20 + 1));
            writer.writeAttribute("controllertype", "250");
            writer.writeEndElement();
        }
        writer.writeEndElement();
    }
    writer.writeEndDocument();
    return file.error() == QFile::NoError;
}

// Lets the next peak reading show the peak of the step that follows.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

qint64 peakKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    if (BenchChecks::isQuick(argc, argv)) {
        ZoneCount = 10;
        DevicesPerZone = 20;
    }
    ZoneCount *= BenchChecks::scale(argc, argv);
    DevicesPerZone = std::min(DevicesPerZone, MaxDevices / ZoneCount);
    BenchChecks checks;
    ClientBenchFolder::useOffscreenByDefault();
    QApplication app(argc, argv);
    QTemporaryDir folder;
    if (!ClientBenchFolder::prepare(folder.path()))
        return 1;
    const QString projectFolder = CSysConfig::instance().m_strProjectDir;
    const QString layoutPath = projectFolder + QStringLiteral("/config.xml");
    if (!writePictures(projectFolder) || !writeLayout(layoutPath))
        return 1;
    QTextStream out(stdout);
    out << "project: " << ZoneCount << " zones, " << ZoneCount * DevicesPerZone << " devices, pictures "
        << PictureWidth << " x " << PictureHeight << " (" << ZoneCount / SvgZoneEvery << " SVG, the others PNG)\n";
    const qint64 startPeak = peakKiB();
    resetPeak();

    // Baseline: the model alone, without pictures or pauses.
    QElapsedTimer timer;
    qint64 bareNs = 0;
    {
        CProject project;
        QFile layout(layoutPath);
        layout.open(QIODevice::ReadOnly | QIODevice::Text);
        XMLProject reader(&layout);
        reader.setPause([](unsigned int) {});
        timer.start();
        reader.read(&project, nullptr, nullptr, nullptr, nullptr);
        bareNs = timer.nsecsElapsed();
        checks.expect(reader.errors().isEmpty(), QStringLiteral("bare load: ") + reader.errors().join(QLatin1String("; ")));
        checks.expectEqual(project.m_mapZones.size(), ZoneCount, QStringLiteral("zones of the bare load"));
        checks.expectEqual(project.m_hashDevices.size(), ZoneCount * DevicesPerZone,
                           QStringLiteral("devices of the bare load"));
    }
    const qint64 bareLoadPeak = peakKiB();
    resetPeak();

    // Second baseline: decoding the bitmap pictures alone, the least a
    // client that shows them has to do.
    timer.start();
    qint64 decodedBytes = 0;
    for (int zone = 0; zone < ZoneCount; ++zone)
        if (zone % SvgZoneEvery != 0)
            decodedBytes += QImage(projectFolder + QLatin1Char('/') + pictureName(zone)).sizeInBytes();
    const qint64 decodeNs = timer.nsecsElapsed();
    const qint64 decodePeak = peakKiB();
    resetPeak();

    // The same file into the zone view, step by step, without the reader's
    // pauses for the event loop.
    qint64 readNs = 0, firstZoneNs = 0;
    {
        CSysConfig::instance().load(folder.path());
        CProject project;
        QZoneGraphicsView view;
        view.resize(1280, 800);
        view.show();
        QFile layout(layoutPath);
        layout.open(QIODevice::ReadOnly | QIODevice::Text);
        XMLProject reader(&layout);
        reader.setPause([](unsigned int) {});
        timer.start();
        reader.read(&project, &view, nullptr, nullptr, nullptr);
        readNs = timer.nsecsElapsed();
        timer.start();
        view.onZoneView(1);
        const QPixmap shot = view.grab();
        firstZoneNs = timer.nsecsElapsed();
        checks.expect(!shot.isNull(), QStringLiteral("the first zone was not painted"));
        checks.expect(reader.errors().isEmpty(), QStringLiteral("zone view: ") + reader.errors().join(QLatin1String("; ")));
        checks.expectEqual(view.scenes().size(), ZoneCount, QStringLiteral("zones of the view"));
        int symbols = 0;
        QStringList named;
        const int wrong = misplacedSymbols(view, &symbols, &named);
        for (const QString &what : qAsConst(named))
            checks.expect(false, QStringLiteral("zone view: ") + what);
        checks.expectEqual(wrong, 0, QStringLiteral("device symbols elsewhere than the bench placed them"));
        checks.expectEqual(symbols, ZoneCount * DevicesPerZone, QStringLiteral("device symbols in the view's zones"));
        checks.expectEqual(project.m_hashDevices.size(), ZoneCount * DevicesPerZone, QStringLiteral("devices of the view's model"));
        const QStringList otherPictures = zonesWithOtherPictures(view);
        checks.expect(otherPictures.isEmpty(), QStringLiteral("zone view: %1 zones with another picture than their own: %2")
                                                   .arg(otherPictures.size())
                                                   .arg(otherPictures.mid(0, 3).join(QLatin1String("; "))));
        // Painted: the first zone (a drawing), the second (a bitmap), the last.
        for (int number : {1, 2, ZoneCount}) {
            const QColor painted = paintedBackground(view, number);
            checks.expect(closeColours(painted, pictureColour(number - 1)),
                          QStringLiteral("zone view: zone %1 painted %2, its picture is %3")
                              .arg(number).arg(painted.name(), pictureColour(number - 1).name()));
        }
    }
    const qint64 viewPeak = peakKiB();
    resetPeak();

    // The real main window with its staged start-up, the reader's pauses and
    // the 10 ms stage timers included. The login is answered at once, as an
    // operator at the screen does: the dialog left alone waits 30 s before it
    // logs in by itself, which is the operator's time, not the client's.
    qint64 windowNs = 0;
    {
        CSysConfig::instance().load(folder.path());
        CUserLogin::setDefaultPrompt([](int, const QString &, const QString &userName, const QString &password,
                                        QWidget *) {
            LoginAnswer answer;
            answer.accepted = true;
            answer.userName = userName;
            answer.password = password;
            return answer;
        });
        // A box waits for a person (the guard of a client already running on
        // this machine, for one): the bench names it and goes on.
        CMessageSink::setHandler([&checks](const CMessageSink::Message &message) {
            checks.expect(false, QStringLiteral("unexpected box: ") + message.text);
            return message.defaultButton;
        });
        bool quit = false;
        MainWindow::setExitFunction([&checks, &quit](int code) {
            quit = true;
            checks.expect(false, QStringLiteral("the main window quit at its start, exit code %1").arg(code));
        });
        timer.start();
        MainWindow window(nullptr, folder.path());
        QSignalSpy finished(&window, &MainWindow::startupFinished);
        checks.expect(quit || finished.wait(120000), QStringLiteral("the main window did not finish its start-up"));
        windowNs = timer.nsecsElapsed();
    }
    const qint64 windowPeak = peakKiB();

    out << "bare model load (baseline):          " << ms(bareNs) << " ms\n";
    out << "bitmaps decoded alone (baseline):    " << ms(decodeNs) << " ms (" << decodedBytes / (1024 * 1024)
        << " MiB of pixels)\n";
    out << "layout read into the zone view:      " << ms(readNs) << " ms\n";
    out << "first zone shown and painted:        " << ms(firstZoneNs) << " ms\n";
    out << "  all loaded, first zone shown:      " << ms(readNs + firstZoneNs) << " ms ("
        << (readNs + firstZoneNs) / double(bareNs) << " x the bare model load)\n";
    out << "main window start-up to first zone:  " << ms(windowNs)
        << " ms (with the reader's pauses and stage timers, login answered at once)\n";
    out << "peak memory of each step: start " << startPeak / 1024 << " MiB, bare load " << bareLoadPeak / 1024
        << " MiB, bitmaps decoded alone " << decodePeak / 1024 << " MiB, view " << viewPeak / 1024
        << " MiB, main window " << windowPeak / 1024 << " MiB\n";
    out.flush();
    return checks.exitCode();
}
