/*
 * Builds zone, project and folder pages from device records and checks the resulting scene items,
 * then works them with simulated mouse events to test resizing, moving, undo and tool tips.
 * initTestCase() writes the symbol and picture files once and points CGlobal at them, while init()
 * and cleanup() give the tests a fresh project and a fake shell. A typical test makes records with
 * symbolRecord(), ties them to a page with zoneWith(), calls buildScene() and then reaches the
 * item through the record's m_pGraphicsItem. The checks look at both sides, because a change to an
 * item must also reach its record.
 */
#include "SceneMouse.h"
#include "CBackColorItem.h"
#include "CBackPicItem.h"
#include "CCommandMoveDevice.h"
#include "CDevice.h"
#include "CDeviceGraphicItem.h"
#include "CDeviceTextItem.h"
#include "CFakeLayoutShell.h"
#include "CGlobal.h"
#include "CProject.h"
#include "CTestFiles.h"
#include "CZone.h"
#include "Folder.h"

#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSvgItem>
#include <QImage>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The drawing has a viewBox but no width or height of its own, so its size has to come from the
// viewBox. Different sizes let a test tell which file was loaded.
QByteArray svg(const char *color, int width, int height)
{
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 %1 %2\">"
                          "<rect width=\"%1\" height=\"%2\" fill=\"%3\"/></svg>")
        .arg(width).arg(height).arg(QLatin1String(color)).toUtf8();
}

// Returns false when the file cannot be saved; the callers wrap it in QVERIFY so that later tests
// do not run without their pictures.
bool writePicture(const QString &path, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::gray);
    return image.save(path, "PNG");
}

// Width and height keep the record's defaults, which the tests see as 16 by 16. The default image
// number 5 has a matching file, devico/05.svg. The record has no parent yet; the caller has to set
// one.
CDevice *symbolRecord(const QString &number, int x, int y, int imageId = 5)
{
    auto *device = new CDevice;
    device->m_nControllerId = 1;
    device->m_strDeviceNumber = number;
    device->m_nControllerType = 240;
    device->m_nImageId = imageId;
    device->m_nX = x;
    device->m_nY = y;
    return device;
}

// Plays one press, one move and one release. The move jumps the full distance at once, and the
// press point is passed along with all three events.
void drag(QGraphicsScene *scene, const QPointF &from, const QPointF &to)
{
    sendSceneMouse(scene, QEvent::GraphicsSceneMousePress, from, from);
    sendSceneMouse(scene, QEvent::GraphicsSceneMouseMove, to, from);
    sendSceneMouse(scene, QEvent::GraphicsSceneMouseRelease, to, from);
}

// Items are matched by their type() number, which is what makes the static_cast valid: an item
// class used here needs its own Type value. The result follows scene->items(), so it is in
// stacking order and not in order of creation.
template<typename Item>
QList<Item *> itemsOfType(QGraphicsScene *scene)
{
    QList<Item *> found;
    for (QGraphicsItem *item : scene->items()) {
        if (item->type() == Item::Type)
            found.append(static_cast<Item *>(item));
    }
    return found;
}

} // namespace

// The temporary folder lives as long as the test object, while project and shell are replaced
// around each test and each data row.
class TestDesignerScene : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void zonePageBuildsItsItems();
    void zonePictureOnlyEnlargesTheCanvas();
    void svgPictureEnlargesByItsViewBox();
    void projectAndFolderPages();
    void missingSymbolFallsBack();
    void handleAt_data();
    void handleAt();
    void resizeByHandle_data();
    void resizeByHandle();
    void resizeLeavesTextsAlone();
    void moveStopsAtSceneEdgeAndUndoes();
    void clickWithoutMovementPushesNothing();
    void overviewSymbolMoveUndoes();
    void itemsStayOnTheCanvas_data();
    void itemsStayOnTheCanvas();
    void toolTip_data();
    void toolTip();

private:
    // Makes a zone of the current project and fills it with the given records, ready for
    // buildScene().
    CZone *zoneWith(const QList<CDevice *> &devices);

    // Holds the symbols and pictures, and is deleted from disk together with this object.
    QTemporaryDir m_app;
    // Made in init() and deleted in cleanup(), so pointers to its zones or records must not
    // outlive a test.
    CProject *m_pProject = nullptr;
    CFakeLayoutShell *m_pShell = nullptr;
};

void TestDesignerScene::initTestCase()
{
    QVERIFY(CTestFiles::write(m_app.filePath("devico/05.svg"), svg("#00ff00", 16, 16)));
    // The fallback for a missing symbol while m_nToolKind is 3. Its 10 by 10 viewBox sets it apart
    // from 05.svg with 16 by 16.
    QVERIFY(CTestFiles::write(m_app.filePath("devico/00.svg"), svg("#0000ff", 10, 10)));
    QVERIFY(QDir().mkpath(m_app.filePath("Projects/P")));
    // Against the starting canvas of 1024 by 768, this picture is larger both ways, small.png is
    // smaller both ways, and plan.svg is larger again.
    QVERIFY(writePicture(m_app.filePath("Projects/P/wide.png"), 2000, 900));
    QVERIFY(writePicture(m_app.filePath("Projects/P/small.png"), 800, 600));
    QVERIFY(CTestFiles::write(m_app.filePath("Projects/P/plan.svg"), svg("#ffffff", 1500, 1000)));
    CGlobal *global = CGlobal::instance();
    global->m_strApplicationDir = m_app.path();
    global->m_strProjectDir = m_app.filePath("Projects/P");
    global->m_nToolKind = 3;
}

void TestDesignerScene::init()
{
    m_pShell = new CFakeLayoutShell;
    m_pProject = new CProject(3);
    // The size has to be set afresh because building a page with a large picture enlarges it in
    // the project, which would carry over into the next test.
    m_pProject->m_nProjectWidth = 1024;
    m_pProject->m_nProjectHeight = 768;
    CGlobal::instance()->m_listProjects = {m_pProject};
    CGlobal::instance()->m_bShowDeviceInfo = false;
}

void TestDesignerScene::cleanup()
{
    // Emptied first, so that the global list does not hold a pointer to a deleted project.
    CGlobal::instance()->m_listProjects.clear();
    delete m_pProject;
    delete m_pShell;
}

CZone *TestDesignerScene::zoneWith(const QList<CDevice *> &devices)
{
    auto *zone = new CZone("Z", m_pProject);
    for (CDevice *device : devices) {
        // These links are what a page build alone would not supply: the parent, the page that undo
        // entries refer to, and the project whose size limits movement.
        device->setParent(zone);
        device->m_pItemView = zone;
        device->m_pProject = m_pProject;
        // The key is formed from the controller id and the device number, for example "1000004"
        // for id 1 and number "000004". Both must be set before this, and records on one page need
        // different keys.
        zone->m_hashDevices.insert(device->deviceKey(), device);
    }
    return zone;
}

void TestDesignerScene::zonePageBuildsItsItems()
{
    CDevice *symbol = symbolRecord("000001", 100, 50);
    symbol->m_nWidth = 20;
    symbol->m_nHeight = 10;
    CDevice *text = symbolRecord("000002", 30, 40);
    // On a zone page, controller type 999 turns a record into a text item instead of a symbol.
    text->m_nControllerType = 999;
    text->m_strMark = "Exit";
    // Read as red, green and blue bytes, so 0x00ff80 must give QColor(0x00, 0xff, 0x80).
    text->m_nTextColor = 0x00ff80;
    text->m_strFont = "Arial,9,-1,5,50,0,0,0,0,0";
    CZone *zone = zoneWith({symbol, text});
    zone->m_backColor = Qt::darkCyan;
    // The argument names the record whose item starts out selected; a null pointer selects none.
    zone->buildScene(symbol);

    QGraphicsScene *scene = zone->m_pScene;
    QCOMPARE(m_pShell->currentScene(), scene);
    QCOMPARE(m_pShell->m_view.scene(), scene);
    // With the shell's window as parent, the scene is deleted along with that window at the
    // latest.
    QCOMPARE(scene->parent(), &m_pShell->m_window);
    QCOMPARE(scene->sceneRect(), QRectF(0, 0, 1024, 768));
    QCOMPARE(m_pShell->m_view.dragMode(), QGraphicsView::RubberBandDrag);

    const auto colors = itemsOfType<CBackColorItem>(scene);
    QCOMPARE(colors.size(), 1);
    QCOMPARE(colors.first()->rect(), QRectF(0, 0, 1024, 768));
    // The colour lies at -2 and a background picture at -1, so both stay below symbols and texts.
    QCOMPARE(colors.first()->zValue(), -2.0);
    QCOMPARE(colors.first()->brush().color(), QColor(Qt::darkCyan));

    const auto symbols = itemsOfType<CDeviceGraphicItem>(scene);
    QCOMPARE(symbols.size(), 1);
    CDeviceGraphicItem *item = symbols.first();
    QCOMPARE(symbol->m_pGraphicsItem, item);
    QCOMPARE(item->pos(), QPointF(100, 50));
    // The rectangle is centred on the item's origin: 20 by 10 starts at (-10, -5). A symbol's
    // position is therefore its centre, not its top left corner.
    QCOMPARE(item->boundingRect(), QRectF(-10, -5, 20, 10));
    QVERIFY(item->isSelected());
    QVERIFY(item->m_pRenderer && item->m_pRenderer->isValid());

    const auto texts = itemsOfType<CDeviceTextItem>(scene);
    QCOMPARE(texts.size(), 1);
    CDeviceTextItem *label = texts.first();
    QCOMPARE(text->m_pGraphicsItem, label);
    QCOMPARE(label->pos(), QPointF(30, 40));
    QCOMPARE(label->toPlainText(), QStringLiteral("Exit"));
    QCOMPARE(label->defaultTextColor(), QColor(0x00, 0xff, 0x80));
    QCOMPARE(label->font().family(), QStringLiteral("Arial"));
    // The whole set is compared, so an extra flag fails as well as a missing one.
    // ItemSendsGeometryChanges matters most: without it Qt does not report position changes to the
    // item, and the record could not follow.
    QCOMPARE(int(label->flags()), int(QGraphicsItem::ItemIsMovable | QGraphicsItem::ItemIsSelectable
                                      | QGraphicsItem::ItemIsFocusable | QGraphicsItem::ItemSendsGeometryChanges
                                      | QGraphicsItem::ItemAcceptsInputMethod));
    QVERIFY(!label->isSelected());
}

void TestDesignerScene::zonePictureOnlyEnlargesTheCanvas()
{
    CZone *zone = zoneWith({});
    zone->m_strPicPath = "wide.png";
    zone->buildScene(nullptr);
    // The size is raised in the project and not just in this scene, from 1024 by 768 to 2000 by
    // 900.
    QCOMPARE(m_pProject->m_nProjectWidth, 2000);
    QCOMPARE(m_pProject->m_nProjectHeight, 900);
    QCOMPARE(zone->m_pScene->sceneRect(), QRectF(0, 0, 2000, 900));
    const auto pictures = itemsOfType<CBackPicItem>(zone->m_pScene);
    QCOMPARE(pictures.size(), 1);
    QCOMPARE(pictures.first()->zValue(), -1.0);
    QCOMPARE(itemsOfType<CBackColorItem>(zone->m_pScene).first()->rect(), QRectF(0, 0, 2000, 900));

    CZone *other = zoneWith({});
    other->m_strPicPath = "small.png";
    other->buildScene(nullptr);
    // The smaller picture does not shrink the canvas. This second page also starts at 2000 by 900,
    // because pages share the project's size.
    QCOMPARE(other->m_pScene->sceneRect(), QRectF(0, 0, 2000, 900));

    CZone *missing = zoneWith({});
    missing->m_strPicPath = "gone.png";
    missing->buildScene(nullptr);
    QVERIFY(itemsOfType<CBackPicItem>(missing->m_pScene).isEmpty());
    // A picture that cannot be found adds no item and raises no error; the colour rectangle is all
    // that remains.
    QCOMPARE(missing->m_pScene->items().size(), 1);
}

void TestDesignerScene::svgPictureEnlargesByItsViewBox()
{
    CZone *zone = zoneWith({});
    zone->m_strPicPath = "plan.svg";
    zone->buildScene(nullptr);
    QCOMPARE(m_pProject->m_nProjectWidth, 1500);
    QCOMPARE(m_pProject->m_nProjectHeight, 1000);
    bool foundSvg = false;
    for (QGraphicsItem *item : zone->m_pScene->items()) {
        // An SVG background is found by its base class and the z value of the picture layer, as it
        // is not looked up as a CBackPicItem.
        if (auto *picture = dynamic_cast<QGraphicsSvgItem *>(item); picture && item->zValue() == -1.0) {
            foundSvg = true;
            // Keeps the drawing from painting outside the item's own shape.
            QVERIFY(picture->flags() & QGraphicsItem::ItemClipsToShape);
        }
    }
    QVERIFY(foundSvg);
}

void TestDesignerScene::projectAndFolderPages()
{
    auto *zone = new CZone("A", m_pProject);
    zone->m_pDevice->m_nX = 200;
    zone->m_pDevice->m_nY = 150;
    zone->m_pDevice->m_nWidth = 32;
    zone->m_pDevice->m_nHeight = 24;
    // On the project page a zone's symbol is stored under the zone's name.
    m_pProject->m_hashDevices.insert("A", zone->m_pDevice);
    // The overview page shows every record as a symbol, free texts too.
    CDevice *overviewText = symbolRecord("000008", 10, 10);
    overviewText->m_nControllerType = 999;
    overviewText->setParent(zone);
    m_pProject->m_hashDevices.insert(overviewText->m_strDeviceNumber, overviewText);
    m_pProject->m_strPicPath = "small.png";
    m_pProject->buildScene(zone->m_pDevice);
    // A picture of 800 by 600 is shown without changing the canvas size.
    QCOMPARE(m_pProject->m_pScene->sceneRect(), QRectF(0, 0, 1024, 768));
    QCOMPARE(itemsOfType<CBackPicItem>(m_pProject->m_pScene).size(), 1);
    QVERIFY(itemsOfType<CDeviceTextItem>(m_pProject->m_pScene).isEmpty());
    const auto symbols = itemsOfType<CDeviceGraphicItem>(m_pProject->m_pScene);
    // The zone's symbol and the record of type 999 both count, which together with the empty text
    // list shows that this page makes no text items.
    QCOMPARE(symbols.size(), 2);
    auto *zoneSymbol = static_cast<CDeviceGraphicItem *>(zone->m_pDevice->m_pGraphicsItem);
    QVERIFY(symbols.contains(zoneSymbol));
    QCOMPARE(zoneSymbol->pos(), QPointF(200, 150));
    QCOMPARE(zoneSymbol->boundingRect(), QRectF(-16, -12, 32, 24));
    QVERIFY(zoneSymbol->isSelected());
    QCOMPARE(m_pShell->m_pPageNode, m_pProject->m_pTreeItem);

    // Unlike the project page, a folder page does turn type 999 into a text item.
    Folder folder("F");
    CDevice *text = symbolRecord("000009", 10, 10);
    text->m_nControllerType = 999;
    text->setParent(&folder);
    folder.m_hashDevices.insert(text->m_strDeviceNumber, text);
    folder.buildScene(nullptr);
    const auto texts = itemsOfType<CDeviceTextItem>(folder.m_pScene);
    QCOMPARE(texts.size(), 1);
    // Zone texts do not carry this flag, as their exact flag set shows. It makes Qt report changes
    // of the scene position to the item.
    QVERIFY(texts.first()->flags() & QGraphicsItem::ItemSendsScenePositionChanges);
}

void TestDesignerScene::missingSymbolFallsBack()
{
    // No file exists for image number 77, so the page has to use the fallback, recognised below by
    // its 10 by 10 viewBox.
    CDevice *device = symbolRecord("000003", 60, 60, 77);
    CZone *zone = zoneWith({device});
    zone->buildScene(nullptr);
    auto *item = static_cast<CDeviceGraphicItem *>(device->m_pGraphicsItem);
    QVERIFY(item->m_pRenderer->isValid());
    QCOMPARE(item->m_pRenderer->viewBox(), QRect(0, 0, 10, 10));

    // Under this tool kind the fallback devico/00.svg is not used, so loading ends without a valid
    // picture.
    CGlobal::instance()->m_nToolKind = 4;
    CDeviceGraphicItem orphan;
    orphan.loadSymbol(device, m_app.filePath("devico/077.svg"));
    // Restored before the checks, because a failing check leaves the function at once and init()
    // does not reset this value.
    CGlobal::instance()->m_nToolKind = 3;
    // No fallback file either: the symbol draws nothing but stays usable.
    QVERIFY(!orphan.m_pRenderer->isValid());
    // The size comes from the record and not from the picture, so the item can still be selected
    // and resized.
    QCOMPARE(orphan.boundingRect().size(), QSizeF(16, 16));
}

// Handles are numbered clockwise from the top middle, with 0 for none. For a 16 by 16 item the
// edges lie at -8 and 8, so the points at -7 and 6 fall just inside them, while (3.5, 3.5) misses
// the handles.
void TestDesignerScene::handleAt_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<int>("handle");
    QTest::newRow("top middle") << QPointF(0, -7) << 1;
    QTest::newRow("top right") << QPointF(6, -7) << 2;
    QTest::newRow("right middle") << QPointF(6, 0) << 3;
    QTest::newRow("bottom right") << QPointF(6, 6) << 4;
    QTest::newRow("bottom middle") << QPointF(0, 6) << 5;
    QTest::newRow("bottom left") << QPointF(-7, 6) << 6;
    QTest::newRow("left middle") << QPointF(-7, 0) << 7;
    QTest::newRow("top left") << QPointF(-7, -7) << 8;
    QTest::newRow("centre") << QPointF(3.5, 3.5) << 0;
}

void TestDesignerScene::handleAt()
{
    QFETCH(QPointF, point);
    QFETCH(int, handle);
    // Finding a handle depends on the size alone; the item needs neither a scene nor a record
    // here.
    CDeviceGraphicItem item;
    item.setSize(16, 16);
    QCOMPARE(item.handleAt(point), handle);
}

// The grab point is in item coordinates and delta is the mouse movement. The edge opposite the
// handle stays put, so the centre moves by half of the change in size.
void TestDesignerScene::resizeByHandle_data()
{
    QTest::addColumn<QPointF>("grab");
    QTest::addColumn<QPointF>("delta");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<QPointF>("centre");
    QTest::addColumn<bool>("selectedBefore");
    // Width is 16 + 10 = 26 and height 16 + 6 = 22, and the centre moves by half of that, from
    // (100, 100) to (105, 103).
    QTest::newRow("bottom right") << QPointF(6, 6) << QPointF(10, 6) << QSizeF(26, 22) << QPointF(105, 103) << true;
    QTest::newRow("top") << QPointF(0, -7) << QPointF(0, -4) << QSizeF(16, 20) << QPointF(100, 98) << true;
    // The right edge stays at 108 while the left edge goes from 92 to 122. The edges swap, which
    // leaves a width of 14 and a centre of 115, not a negative width.
    QTest::newRow("left past right edge") << QPointF(-7, 0) << QPointF(30, 0) << QSizeF(14, 16) << QPointF(115, 100) << true;
    QTest::newRow("top left") << QPointF(-7, -7) << QPointF(-4, -2) << QSizeF(20, 18) << QPointF(98, 99) << true;
    QTest::newRow("top right") << QPointF(6, -7) << QPointF(4, -2) << QSizeF(20, 18) << QPointF(102, 99) << true;
    // A middle handle changes one direction only, so the 3 units of vertical movement are ignored.
    QTest::newRow("right") << QPointF(6, 0) << QPointF(4, 3) << QSizeF(20, 16) << QPointF(102, 100) << true;
    QTest::newRow("bottom") << QPointF(0, 6) << QPointF(3, 4) << QSizeF(16, 20) << QPointF(100, 102) << true;
    QTest::newRow("bottom left") << QPointF(-7, 6) << QPointF(-4, 2) << QSizeF(20, 18) << QPointF(98, 101) << true;
    // The press both selects the symbol and starts the resize, with the same result as on a symbol
    // that was already selected.
    QTest::newRow("unselected bottom right") << QPointF(6, 6) << QPointF(10, 6) << QSizeF(26, 22) << QPointF(105, 103) << false;
}

void TestDesignerScene::resizeByHandle()
{
    QFETCH(QPointF, grab);
    QFETCH(QPointF, delta);
    QFETCH(QSizeF, size);
    QFETCH(QPointF, centre);
    QFETCH(bool, selectedBefore);
    CDevice *device = symbolRecord("000004", 100, 100);
    CZone *zone = zoneWith({device});
    zone->buildScene(selectedBefore ? device : nullptr);
    auto *item = static_cast<CDeviceGraphicItem *>(device->m_pGraphicsItem);
    CGlobal::instance()->m_bModified = false;

    // The item sits at (100, 100), so the grab point (6, 6) is pressed at (106, 106) in the scene.
    const QPointF from = item->mapToScene(grab);
    drag(zone->m_pScene, from, from + delta);
    QCOMPARE(item->boundingRect().size(), size);
    QCOMPARE(item->pos(), centre);
    QCOMPARE(device->m_nWidth, int(size.width()));
    QCOMPARE(device->m_nX, int(centre.x()));
    QCOMPARE(device->m_nY, int(centre.y()));
    QVERIFY(CGlobal::instance()->m_bModified);

    // One drag must leave exactly one undo step, holding the state before and after it.
    QCOMPARE(zone->m_undoStack.count(), 1);
    auto *command = dynamic_cast<const CCommandMoveDevice *>(zone->m_undoStack.command(0));
    QVERIFY(command);
    QCOMPARE(command->m_listOld.size(), 1);
    QCOMPARE(command->m_listOld.first().m_strKey, QStringLiteral("1000004"));
    QCOMPARE(command->m_listOld.first().m_pItemView, zone);
    QCOMPARE(QSizeF(command->m_listNew.first().m_dWidth, command->m_listNew.first().m_dHeight), size);
    // The shell is told once per drag, and can then offer undo but not redo.
    QCOMPARE(m_pShell->m_nUndoUpdates, 1);
    QVERIFY(m_pShell->m_bCanUndo);
    QVERIFY(!m_pShell->m_bCanRedo);

    // Undo has to bring back position and size together, on the item and in the record, because a
    // resize changes both.
    zone->m_undoStack.undo();
    QCOMPARE(item->pos(), QPointF(100, 100));
    QCOMPARE(item->boundingRect().size(), QSizeF(16, 16));
    QCOMPARE(device->m_nWidth, 16);
    zone->m_undoStack.redo();
    QCOMPARE(item->pos(), centre);
    QCOMPARE(item->boundingRect().size(), size);
}

void TestDesignerScene::resizeLeavesTextsAlone()
{
    QList<CDevice *> devices{symbolRecord("1", 100, 100), symbolRecord("2", 200, 100), symbolRecord("3", 300, 100)};
    CDevice *text = symbolRecord("000005", 50, 300);
    text->m_nControllerType = 999;
    text->m_strMark = "Stair";
    CZone *zone = zoneWith(devices + QList<CDevice *>{text});
    zone->buildScene(nullptr);
    // Measured up front, as the size of a text depends on the font and cannot be given as a fixed
    // number.
    const QSizeF textSize = text->m_pGraphicsItem->boundingRect().size();
    // The background items are in this list too, but Qt ignores setSelected() on an item that is
    // not selectable.
    for (QGraphicsItem *item : zone->m_pScene->items())
        item->setSelected(true);

    const QPointF from = devices.first()->m_pGraphicsItem->mapToScene(QPointF(6, 6));
    drag(zone->m_pScene, from, from + QPointF(4, 4));
    // Dragging one handle by (4, 4) resizes all three selected symbols: 16 + 4 = 20 each way, with
    // the centre 2 further on, so y goes from 100 to 102.
    for (CDevice *device : devices) {
        QCOMPARE(device->m_pGraphicsItem->boundingRect().size(), QSizeF(20, 20));
        QCOMPARE(device->m_nY, 102);
    }
    QCOMPARE(text->m_pGraphicsItem->boundingRect().size(), textSize);
    QCOMPARE(text->m_pGraphicsItem->pos(), QPointF(50, 300));
    auto *command = static_cast<const CCommandMoveDevice *>(zone->m_undoStack.command(0));
    // The text is part of the undo step because it was selected, although its size and position
    // did not change.
    QCOMPARE(command->m_listOld.size(), 4);
}

void TestDesignerScene::moveStopsAtSceneEdgeAndUndoes()
{
    CDevice *device = symbolRecord("000006", 1000, 700);
    CDevice *other = symbolRecord("000007", 900, 700);
    CZone *zone = zoneWith({device, other});
    zone->buildScene(nullptr);
    other->m_pGraphicsItem->setSelected(true);

    drag(zone->m_pScene, QPointF(1000, 700), QPointF(1100, 720));
    // The drag asks for x = 1100, but the position stops at the canvas width of 1024; y = 720 is
    // within 768 and stays. Since the position is the centre, half of the symbol may lie beyond
    // the edge.
    QCOMPARE(device->m_pGraphicsItem->pos(), QPointF(1024, 720));
    QCOMPARE(device->m_nX, 1024);
    QCOMPARE(device->m_nY, 720);
    // Pressing an unselected symbol drops the earlier selection.
    QCOMPARE(other->m_pGraphicsItem->pos(), QPointF(900, 700));
    QCOMPARE(zone->m_undoStack.count(), 1);

    zone->m_undoStack.undo();
    QCOMPARE(device->m_nX, 1000);
    QCOMPARE(device->m_nY, 700);
    QCOMPARE(device->m_nWidth, 16);
}

void TestDesignerScene::overviewSymbolMoveUndoes()
{
    auto *zone = new CZone("A", m_pProject);
    CDevice *symbol = zone->m_pDevice;
    symbol->m_nX = 200;
    symbol->m_nY = 150;
    // zoneWith() is not used for a zone's own symbol, so the page it is shown on, here the
    // project, has to be set by hand for undo.
    symbol->m_pItemView = m_pProject;
    m_pProject->m_hashDevices.insert("A", symbol);
    m_pProject->buildScene(nullptr);

    drag(m_pProject->m_pScene, QPointF(200, 150), QPointF(260, 170));
    QCOMPARE(QPoint(symbol->m_nX, symbol->m_nY), QPoint(260, 170));
    QCOMPARE(m_pProject->m_undoStack.count(), 1);
    // Undo and redo must work on the project page as on a zone page, though the symbol is stored
    // there under the name "A".
    m_pProject->m_undoStack.undo();
    QCOMPARE(symbol->m_pGraphicsItem->pos(), QPointF(200, 150));
    QCOMPARE(QPoint(symbol->m_nX, symbol->m_nY), QPoint(200, 150));
    m_pProject->m_undoStack.redo();
    QCOMPARE(QPoint(symbol->m_nX, symbol->m_nY), QPoint(260, 170));
}

void TestDesignerScene::itemsStayOnTheCanvas_data()
{
    QTest::addColumn<int>("controllerType");
    QTest::addColumn<QPointF>("proposed");
    QTest::addColumn<QPoint>("stored");
    QTest::newRow("symbol past the far corner") << 240 << QPointF(1500.5, 900) << QPoint(1024, 768);
    QTest::newRow("symbol before the origin") << 240 << QPointF(-3, -40.5) << QPoint(0, 0);
    // Records hold whole numbers, so the fraction is cut off and not rounded: (10.9, 20.6) is
    // stored as (10, 20).
    QTest::newRow("symbol inside, truncated") << 240 << QPointF(10.9, 20.6) << QPoint(10, 20);
    QTest::newRow("text past the far corner") << 999 << QPointF(1500, 900.5) << QPoint(1024, 768);
    QTest::newRow("text before the origin") << 999 << QPointF(-7.5, 5) << QPoint(0, 5);
}

void TestDesignerScene::itemsStayOnTheCanvas()
{
    QFETCH(int, controllerType);
    QFETCH(QPointF, proposed);
    QFETCH(QPoint, stored);
    CDevice *device = symbolRecord("000010", 500, 400);
    device->m_nControllerType = controllerType;
    CZone *zone = zoneWith({device});
    zone->buildScene(nullptr);
    CGlobal::instance()->m_bModified = false;
    // Setting the position directly, without a mouse event, shows that the limit belongs to the
    // item and does not depend on dragging.
    device->m_pGraphicsItem->setPos(proposed);
    // The item keeps its fraction while the record does not: (10.9, 20.6) stays as it is on the
    // item, and (-3, -40.5) becomes (0, 0) on both.
    QCOMPARE(device->m_pGraphicsItem->pos(), QPointF(qBound(0.0, proposed.x(), 1024.0), qBound(0.0, proposed.y(), 768.0)));
    QCOMPARE(QPoint(device->m_nX, device->m_nY), stored);
    QVERIFY(CGlobal::instance()->m_bModified);
}

void TestDesignerScene::clickWithoutMovementPushesNothing()
{
    CDevice *device = symbolRecord("000008", 100, 100);
    CZone *zone = zoneWith({device});
    zone->buildScene(nullptr);
    // A shift of 0.4 in both directions stands for an unsteady click. It must select the symbol
    // without adding an undo step or telling the shell.
    drag(zone->m_pScene, QPointF(100, 100), QPointF(100.4, 100.4));
    QVERIFY(device->m_pGraphicsItem->isSelected());
    QCOMPARE(zone->m_undoStack.count(), 0);
    QCOMPARE(m_pShell->m_nUndoUpdates, 0);
    auto *item = static_cast<CDeviceGraphicItem *>(device->m_pGraphicsItem);
    // Both flags must be down after the release, or the next mouse movement could be taken as part
    // of this drag.
    QVERIFY(!item->m_bMoving);
    QVERIFY(!item->m_bResizing);
}

void TestDesignerScene::toolTip_data()
{
    QTest::addColumn<int>("deviceTypeId");
    QTest::addColumn<int>("controllerType");
    QTest::addColumn<QString>("typeName");
    QTest::addColumn<bool>("showInfo");
    QTest::addColumn<QString>("expected");
    // Types 1003 and 1002 show a short tip whatever the info switch says: name, underscore and
    // number, or the number alone when there is no name.
    QTest::newRow("zone symbol") << 1003 << 0 << "Floors" << false << "Floors_01234567";
    QTest::newRow("folder symbol unnamed") << 1002 << 0 << "" << true << "01234567";
    QTest::newRow("info off") << 7 << 250 << "007-Smoke" << false << "01234567";
    // For controller type 250 the zone number is the first six characters of the device number,
    // 012345 out of 01234567, and not the 44 stored in the record.
    QTest::newRow("vex zone from number") << 7 << 250 << "007-Smoke" << true
        << QString::fromUtf8("<li><b>设备编码：01234567</b></li><li><b>设备类型：007-Smoke</b></li>"
                             "<li><b>一次码：12</b></li><li><b>控制器地址：3</b></li><li><b>回路号：2</b></li>"
                             "<li><b>分区号：012345</b></li><li><b>描述：Hall</b></li>");
    // Type 252 takes the zone number 44 from the record and labels the loop number 2 as a panel
    // number.
    QTest::newRow("panel controller") << 7 << 252 << "007-Smoke" << true
        << QString::fromUtf8("<li><b>设备编码：01234567</b></li><li><b>设备类型：007-Smoke</b></li>"
                             "<li><b>一次码：12</b></li><li><b>控制器地址：3</b></li><li><b>盘号：2</b></li>"
                             "<li><b>分区号：44</b></li><li><b>描述：Hall</b></li>");
}

void TestDesignerScene::toolTip()
{
    QFETCH(int, deviceTypeId);
    QFETCH(int, controllerType);
    QFETCH(QString, typeName);
    QFETCH(bool, showInfo);
    QFETCH(QString, expected);
    CDevice device;
    device.m_strDeviceNumber = "01234567";
    device.m_nDeviceTypeId = deviceTypeId;
    device.m_nControllerType = controllerType;
    device.m_strDeviceTypeName = typeName;
    device.m_nOneCode = 12;
    device.m_nControllerId = 3;
    device.m_nLoopNumber = 2;
    device.m_nZoneNo = 44;
    device.m_nType = 1;
    device.m_strMark = "Hall";
    // init() turns this switch off before each row, so a row has to set it itself.
    CGlobal::instance()->m_bShowDeviceInfo = showInfo;
    CDeviceGraphicItem item;
    // Ties the item to the record, from which toolTipText() takes its values; no scene is needed
    // for that.
    item.loadSymbol(&device, QString());
    QCOMPARE(item.toolTipText(), expected);
}

// Provides the main function with a QApplication, which the fake shell's window and view need
// before they can be created.
QTEST_MAIN(TestDesignerScene)
#include "tst_designer_scene.moc"
