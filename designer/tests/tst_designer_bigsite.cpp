#include "CBackPicItem.h"
#include "CDevice.h"
#include "CDeviceContainer.h"
#include "CGlobal.h"
#include "CItemView.h"
#include "CProject.h"
#include "CProjectWidget.h"
#include "CWindowFixture.h"
#include "CZone.h"
#include "DesignerJourney.h"
#include "SceneMouse.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QTreeWidget>
#include <QtTest>

#include <unistd.h>

// A person browsing a site of 200 zones with large floor plans: the pages
// built at once, the pictures they hold and the memory of the process stay
// bounded, and closing the project gives everything back.
namespace {

using DesignerJourney::nodeNamed;

const int kTopLevelZones = 180;
const int kFolders = 2;
const int kZonesPerFolder = 10;
const int kZones = kTopLevelZones + kFolders * kZonesPerFolder;
// A two-colour plan: a few hundred bytes on disk, yet every page that shows
// it holds 800 x 600 x 4 bytes of decoded pixels.  Smaller than a real plan
// so that 400 page views stay quick on a slow machine, large enough that a
// page kept too many stands out from the noise of the process's memory.
const QSize kPlan(800, 600);
const qint64 kPlanBytes = qint64(kPlan.width()) * kPlan.height() * 4;

QByteArray planFile()
{
    QImage plan(kPlan, QImage::Format_Mono);
    plan.fill(1);
    QPainter painter(&plan);
    painter.setPen(Qt::color0);
    for (int x = 0; x < kPlan.width(); x += 40)
        painter.drawLine(x, 0, x, kPlan.height() - 1);
    painter.end();
    return CTestFiles::png(plan);
}

QByteArray zoneElement(const char *element, int number)
{
    const QByteArray name = QByteArray::number(number).rightJustified(3, '0');
    QByteArray zone = QByteArray("<") + element + " name=\"Z" + name + "\" type=\"3\" backcolor=\"0\" picpath=\"plan" + name
        + ".png\" height=\"600\" left=\"" + QByteArray::number(20 + number % 30 * 20) + "\" top=\"" + QByteArray::number(20 + number / 30 * 20)
        + "\" width=\"800\">\n";
    for (int device = 1; device <= 2; ++device) {
        zone += "<device controllerid=\"1\" devicenumber=\"" + name + QByteArray::number(device)
            + "\" controllertype=\"240\" left=\"" + QByteArray::number(100 * device) + "\" top=\"100\" width=\"16\" height=\"16\"/>\n";
    }
    return zone + "</" + element + ">\n";
}

QByteArray siteLayout()
{
    QByteArray layout = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root>\n<project name=\"Site\" width=\"800\" height=\"600\" "
                        "backpic=\"\" backcolor=\"255\" bIsDisplaybyUser=\"0\">\n";
    int number = 0;
    for (int folder = 0; folder < kFolders; ++folder) {
        layout += "<folder name=\"F" + QByteArray::number(folder) + "\" type=\"2\" backcolor=\"0\" picpath=\"\" height=\"16\" "
                  "left=\"" + QByteArray::number(700 + folder * 30) + "\" top=\"500\" width=\"16\">\n";
        for (int zone = 0; zone < kZonesPerFolder; ++zone)
            layout += zoneElement("zones", number++);
        layout += "</folder>\n";
    }
    while (number < kZones)
        layout += zoneElement("zone", number++);
    return layout + "</project>\n</Root>\n";
}

// Resident memory of the process, -1 where the platform does not tell.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE) : -1;
}

// What the event loop does once a click is handled: scenes given up go.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct Held
{
    int scenes = 0;
    int pictures = 0;
};

// Scenes the window holds (its placeholder among them) and the floor plans
// drawn in them.
Held heldBy(const MainWindow *window)
{
    settle();
    Held held;
    for (const QGraphicsScene *scene : window->findChildren<QGraphicsScene *>()) {
        ++held.scenes;
        for (const QGraphicsItem *item : scene->items())
            held.pictures += item->type() == CBackPicItem::Type ? 1 : 0;
    }
    return held;
}

// A click on a node and what the event loop does once it is handled.
void clickNode(QTreeWidget *tree, QTreeWidgetItem *node)
{
    DesignerJourney::clickNode(tree, node);
    settle();
}

// A click on a command and what the event loop does once it is handled.
bool clickCommand(MainWindow *window, const QString &command)
{
    const bool clicked = DesignerJourney::runCommand(window, command);
    settle();
    return clicked;
}

// Opens each folder, then steps with Ctrl+Q from the project's node to the
// last node, so every page is shown once; `worst` is the most held at any step.
int showEveryPage(MainWindow *window, Held *worst)
{
    CProjectWidget *tree = window->projectTree();
    for (int folder = 0; folder < kFolders; ++folder) {
        clickNode(tree, nodeNamed(tree, QStringLiteral("F%1").arg(folder)));
        QTest::keyClick(tree, Qt::Key_Right);
    }
    clickNode(tree, tree->topLevelItem(0));
    int shown = 1;
    for (;;) {
        QTreeWidgetItem *before = tree->currentItem();
        QTest::keyClick(tree, Qt::Key_Q, Qt::ControlModifier);
        if (tree->currentItem() == before)
            return shown;
        ++shown;
        const Held held = heldBy(window);
        worst->scenes = qMax(worst->scenes, held.scenes);
        worst->pictures = qMax(worst->pictures, held.pictures);
    }
}

QList<QPointer<CItemView>> itemsOfTree(QTreeWidget *tree)
{
    QList<QPointer<CItemView>> items;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        items.append(CItemView::fromTreeItem(*it));
    return items;
}

} // namespace

class TestDesignerBigSite : public QObject
{
    Q_OBJECT
private slots:
    void browsingTheSiteKeepsAFewPagesBuilt();
    void closingTheProjectFreesIt();
    void aReleasedPageComesBackAsItWas();

private:
    MainWindow *openSite(CWindowFixture &fixture);
};

MainWindow *TestDesignerBigSite::openSite(CWindowFixture &fixture)
{
    const QByteArray plan = planFile();
    for (int number = 0; number < kZones; ++number)
        CTestFiles::write(fixture.projectDir() + QStringLiteral("/plan%1.png").arg(number, 3, 10, QLatin1Char('0')), plan);
    return fixture.openShown(siteLayout());
}

void TestDesignerBigSite::browsingTheSiteKeepsAFewPagesBuilt()
{
    CWindowFixture fixture;
    MainWindow *window = openSite(fixture);
    QCOMPARE(CGlobal::instance()->m_listProjects.value(0)->m_listZones.size(), kZones);
    clickNode(window->projectTree(), window->projectTree()->topLevelItem(0));
    const qint64 opened = residentBytes();

    // The placeholder scene and the pages kept; one picture per zone page.
    const int sceneBound = 1 + CItemView::kKeptPageScenes;
    Held worst;
    QCOMPARE(showEveryPage(window, &worst), 1 + kFolders + kZones);
    QVERIFY2(worst.scenes <= sceneBound, qPrintable(QString::number(worst.scenes)));
    QVERIFY2(worst.pictures <= CItemView::kKeptPageScenes, qPrintable(QString::number(worst.pictures)));
    const qint64 browsed = residentBytes();
    // Every plan kept would come to 200 of them; the few kept pages, Qt's
    // own picture cache and the allocator's slack stay far below that.
    if (opened > 0) {
        const qint64 grown = browsed - opened;
        QVERIFY2(grown < 16 * kPlanBytes, qPrintable(QStringLiteral("%1 MB more after browsing").arg(grown >> 20)));
    }

    fixture.m_files = QStringList{fixture.projectDir() + "/Site.prj"};
    QVERIFY(clickCommand(window, QStringLiteral("打开工程")));
    QCOMPARE(CGlobal::instance()->m_listProjects.value(0)->m_listZones.size(), kZones);
    worst = Held();
    QCOMPARE(showEveryPage(window, &worst), 1 + kFolders + kZones);
    QVERIFY2(worst.scenes <= sceneBound, qPrintable(QString::number(worst.scenes)));
    QVERIFY2(worst.pictures <= CItemView::kKeptPageScenes, qPrintable(QString::number(worst.pictures)));
    // A close, a reopen and the same walk again cost next to nothing more.
    if (opened > 0) {
        const qint64 again = residentBytes();
        QVERIFY2(again - browsed < browsed / 10,
                 qPrintable(QStringLiteral("%1 MB after the first walk, %2 MB after the second").arg(browsed >> 20).arg(again >> 20)));
    }
}

void TestDesignerBigSite::closingTheProjectFreesIt()
{
    CWindowFixture fixture;
    MainWindow *window = openSite(fixture);
    CProjectWidget *tree = window->projectTree();
    for (const char *name : {"Z000", "F1", "Z150", "Z199"})
        clickNode(tree, nodeNamed(tree, name));
    QPointer<CProject> project = CGlobal::instance()->m_listProjects.value(0);
    const QList<QPointer<CItemView>> items = itemsOfTree(tree);
    QCOMPARE(items.size(), 1 + kFolders + kZones);

    QVERIFY(clickCommand(window, QStringLiteral("关闭工程")));
    QVERIFY(CGlobal::instance()->m_listProjects.isEmpty());
    QVERIFY(!project);
    int alive = 0;
    for (const QPointer<CItemView> &item : items)
        alive += item ? 1 : 0;
    QCOMPARE(alive, 0);
    const Held held = heldBy(window);
    QCOMPARE(held.scenes, 1);
    QCOMPARE(held.pictures, 0);
    QCOMPARE(window->canvas()->scene(), window->placeholderScene());
}

void TestDesignerBigSite::aReleasedPageComesBackAsItWas()
{
    CWindowFixture fixture;
    MainWindow *window = openSite(fixture);
    CProjectWidget *tree = window->projectTree();
    clickNode(tree, nodeNamed(tree, "Z100"));
    auto *zone = static_cast<CZone *>(CItemView::fromTreeItem(nodeNamed(tree, "Z100")));
    CDevice *moved = zone->m_hashDevices.value("11001");
    CDevice *still = zone->m_hashDevices.value("11002");
    QVERIFY(moved && still && moved->m_pGraphicsItem);
    const QPointer<QGraphicsScene> firstScene = window->currentScene();

    // A drag moves the first device and leaves it selected.
    const QPoint placed(moved->m_nX, moved->m_nY);
    const QPoint other(still->m_nX, still->m_nY);
    const QPointF from = moved->m_pGraphicsItem->pos();
    const QPointF to = from + QPointF(60, 30);
    sendSceneMouse(firstScene, QEvent::GraphicsSceneMousePress, from, from);
    sendSceneMouse(firstScene, QEvent::GraphicsSceneMouseMove, to, from);
    sendSceneMouse(firstScene, QEvent::GraphicsSceneMouseRelease, to, from);
    const QPoint dragged = placed + QPoint(60, 30);
    QCOMPARE(QPoint(moved->m_nX, moved->m_nY), dragged);
    QVERIFY(moved->m_pGraphicsItem->isSelected());

    // Enough other pages that this one's scene goes.
    for (const char *name : {"Z101", "Z102", "Z103", "Z104", "F0"})
        clickNode(tree, nodeNamed(tree, name));
    QVERIFY(!firstScene);
    QVERIFY(!moved->m_pGraphicsItem);

    clickNode(tree, nodeNamed(tree, "Z100"));
    QGraphicsScene *shown = window->currentScene();
    QVERIFY(moved->m_pGraphicsItem && still->m_pGraphicsItem);
    QCOMPARE(moved->m_pGraphicsItem->scene(), shown);
    QCOMPARE(moved->m_pGraphicsItem->pos().toPoint(), dragged);
    QCOMPARE(still->m_pGraphicsItem->pos().toPoint(), other);
    QVERIFY(moved->m_pGraphicsItem->isSelected());
    QVERIFY(!still->m_pGraphicsItem->isSelected());

    // The undo history of the page still applies to what is shown.
    QVERIFY(clickCommand(window, QStringLiteral("撤销")));
    QCOMPARE(QPoint(moved->m_nX, moved->m_nY), placed);
    QCOMPARE(moved->m_pGraphicsItem->pos().toPoint(), placed);
    QVERIFY(clickCommand(window, QStringLiteral("恢复")));
    QCOMPARE(QPoint(moved->m_nX, moved->m_nY), dragged);
    QCOMPARE(moved->m_pGraphicsItem->pos().toPoint(), dragged);
}

QTEST_MAIN(TestDesignerBigSite)
#include "tst_designer_bigsite.moc"
