// The layout step of a site drill, a program of its own because the
// designer's libraries and the configuration tool's cannot share one: the
// designer's window opens the configuration project's folder as TavoMap
// does, a zone picture is made per configured zone and the palette's
// devices of that zone are dropped onto it, except the one left unplaced;
// the layout is saved and published into the application folder.
//
//   zyn_site_layout <application folder> <project folder> <leave> <picture>=<zone> ...
//
// <leave> is the description of the device left in the palette, <zone> the
// six-digit zone number the configuration gave. Exits 0 once published.
#include "CDevice.h"
#include "CDeviceContainer.h"
#include "CDeviceList.h"
#include "CDialogZone.h"
#include "CGlobal.h"
#include "CMessageSink.h"
#include "CommandClicks.h"
#include "DrillShots.h"
#include "InputMethodTyping.h"
#include "MainWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QMimeData>
#include <QTextStream>
#include <QTimer>
#include <QtTest>

namespace {

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

bool fail(const QString &text)
{
    out() << "layout step failed: " << text << Qt::endl;
    return false;
}

// A new zone picture of that name through the tool bar and the zone dialog.
bool addPicture(MainWindow &window, const QString &name)
{
    bool answered = false;
    QTimer::singleShot(0, [name, &answered] {
        auto *dialog = qobject_cast<CDialogZone *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        dialog->lineEditZone->clear();
        typeAsInputMethod(dialog->lineEditZone, name);
        QTest::mouseClick(dialog->pushButton_ok, Qt::LeftButton);
        answered = !dialog->isVisible();
        if (dialog->isVisible())
            dialog->reject();
    });
    return CommandClicks::runCommand(&window, QStringLiteral("actionZoneNew")) && answered
           && window.currentScene() != window.placeholderScene();
}

// Drops the palette's current entry onto the shown picture at the point.
bool dropCurrentEntry(MainWindow &window, const QPoint &scenePoint)
{
    CDeviceList *palette = window.palette();
    QTreeWidgetItem *entry = palette->currentItem();
    QScopedPointer<QMimeData> data(palette->currentDragData());
    if (!entry || !data)
        return false;
    CDeviceContainer *view = window.canvas();
    const QPoint at = view->mapFromScene(scenePoint);
    QDragEnterEvent enter(at, Qt::MoveAction, data.data(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &enter);
    QDropEvent drop(at, Qt::MoveAction, data.data(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &drop);
    if (!drop.isAccepted())
        return false;
    palette->dragEnded(entry, drop.dropAction());
    return true;
}

// Filters the palette to the zone and drops its entries, one beside the other.
bool placeZone(MainWindow &window, const QString &zone, const QString &leave, int *placed)
{
    QComboBox *zones = window.zoneFilter();
    int wanted = -1;
    for (int i = 0; i < zones->count(); ++i) {
        if (zones->itemText(i).startsWith(zone))
            wanted = i;
    }
    if (wanted < 0)
        return fail(QStringLiteral("the zone filter offers no zone ") + zone);
    zones->setCurrentIndex(wanted);
    CDeviceList *palette = window.palette();
    int x = 60;
    for (int guard = 0; guard < 1000; ++guard) {
        QTreeWidgetItem *entry = nullptr;
        for (int i = 0; i < palette->topLevelItemCount() && !entry; ++i) {
            if (palette->topLevelItem(i)->text(CDeviceList::Description) != leave)
                entry = palette->topLevelItem(i);
        }
        if (!entry)
            return true;
        palette->setCurrentItem(entry);
        if (!dropCurrentEntry(window, QPoint(x, 80)))
            return fail(QStringLiteral("the picture took no drop of ") + entry->text(CDeviceList::Code));
        ++*placed;
        x += 60;
    }
    return fail(QStringLiteral("the palette never emptied"));
}

bool run(const QStringList &arguments)
{
    if (arguments.size() < 5)
        return fail(QStringLiteral("usage: zyn_site_layout <application folder> <project folder> <leave> "
                                   "<picture>=<zone> ..."));
    CGlobal *global = CGlobal::instance();
    global->m_strApplicationDir = arguments.at(1);
    global->m_strProjectDir = arguments.at(2);
    global->m_listProjects.clear();
    const QString leave = arguments.at(3);
    // Every box is answered with its first button: yes, go on, close.
    CMessageSink::setHandler([](const CMessageSink::Message &message) {
        out() << "box: " << message.text << Qt::endl;
        return 0;
    });

    MainWindow window;
    window.resize(1200, 800);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return fail(QStringLiteral("the window never showed"));
    if (!QTest::qWaitFor([&window] { return window.controllerFilter()->count() > 0; }, 10000))
        return fail(QStringLiteral("the project's controllers never reached the palette"));

    int placed = 0;
    for (const QString &pair : arguments.mid(4)) {
        const QString picture = pair.section(QLatin1Char('='), 0, 0);
        const QString zone = pair.section(QLatin1Char('='), 1);
        if (!addPicture(window, picture))
            return fail(QStringLiteral("no picture ") + picture);
        if (!placeZone(window, zone, leave, &placed))
            return false;
    }
    out() << "placed " << placed << Qt::endl;
    if (!CommandClicks::runCommand(&window, QStringLiteral("actionProjectSave")))
        return fail(QStringLiteral("no save button"));
    if (!CommandClicks::chooseFromDropDown(&window, QStringLiteral("工程管理"), QStringLiteral("发布工程")))
        return fail(QStringLiteral("no publish entry"));
    // A drill keeping pictures of its steps names the one of the published layout.
    const QString shot = qEnvironmentVariable("ZYN_DRILL_SHOT_NAME");
    const auto picturePlaced = [&window] {
        QGraphicsScene *shown = window.currentScene();
        return shown && shown != window.placeholderScene() && !shown->items().isEmpty();
    };
    if (!shot.isEmpty() && !DrillShots::take(shot, picturePlaced))
        return fail(QStringLiteral("no picture of the published layout"));
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    MainWindow::registerResources();
    return run(app.arguments()) ? 0 : 1;
}
