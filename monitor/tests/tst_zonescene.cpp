/*
 * Drives QZoneGraphicsScene directly, with no view, by giving it pictures, devices and a zone and
 * reading back its geometry, its image levels and the pixels it paints. Pictures come from two
 * helpers that write plain one-colour files into a temporary folder, so a pixel check needs a
 * single known colour. The usual path is sceneOfSize, then setBackground, then either makeImages
 * or a render into a QImage, because setBackground alone holds no pixels. Level numbers are
 * magnifications: level 3 of a 1200x900 drawing measures 3600x2700. Where images are released or
 * rendered later, the checks poll with a time limit and let the event loop run.
 */
#include "CClientFixture.h"
#include "CDevice.h"
#include "CZone.h"
#include "ClientResources.h"
#include "DeviceSvgGraphicsItem.h"
#include "LocationGraphicsItem.h"
#include "QDeviceGraphicsItem.h"
#include "QZoneGraphicsScene.h"

#include <QFile>
#include <QIcon>
#include <QGraphicsTextItem>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>

class tst_ZoneScene : public QObject
{
    Q_OBJECT

private:
    CClientFixture m_fixture;
    // Removed with the test object, so pictures stay readable for the whole run. The folder is
    // shared by the tests, so one that needs a different picture has to use a different file name.
    QTemporaryDir m_dir;

    // Writes a drawing whose viewBox equals its size, so one drawing unit is one pixel at level 1.
    // Returns an empty string when the file cannot be opened.
    QString writeSvg(const QString &name, int width, int height)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        // A numbered marker is replaced wherever it occurs: with 1200 and 900 the viewBox becomes
        // 0 0 1200 900 and the rectangle covers the whole drawing. The fill is the colour later
        // compared as QColor(0x30, 0x60, 0xc0).
        file.write(QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 %1 %2\" width=\"%1\" "
                                  "height=\"%2\"><rect width=\"%1\" height=\"%2\" fill=\"#3060c0\"/></svg>")
                       .arg(width)
                       .arg(height)
                       .toUtf8());
        // The QFile closes on leaving the function, which flushes the text to disk before the
        // caller opens the path.
        return path;
    }

    // A one-colour bitmap of the size; empty when it cannot be written.
    QString writeBitmap(const QString &name, int width, int height, Qt::GlobalColor colour)
    {
        const QString path = m_dir.filePath(name);
        QImage bitmap(width, height, QImage::Format_RGB32);
        bitmap.fill(colour);
        // The format follows from the suffix. Callers pass .png names, which are lossless, so a
        // decoded pixel can be compared with the fill colour exactly.
        return bitmap.save(path) ? path : QString();
    }

    // The caller owns the scene. Its rectangle is expected to reach 2 units beyond the given size
    // on each side, so 640x480 gives (-2, -2, 644, 484).
    static QZoneGraphicsScene *sceneOfSize(int width, int height)
    {
        auto *scene = new QZoneGraphicsScene;
        scene->setPlacement(3, 0, 0, width, height);
        return scene;
    }

private slots:
    // When a check fails here, Qt Test runs none of the test functions, so they can rely on the
    // folder being usable.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_fixture.loadDefaults();
    }

    // Every symbol a device can name and every icon of the event area and the
    // run-log preview is compiled in: the symbols of the device types, two
    // digits for the other controllers and three for the reserved type.
    void everySymbolAndIconExists()
    {
        // No scene is built in this test, so the resources have to be registered by hand before
        // their paths are looked up.
        initClientResources();
        QList<int> twoDigit;
        for (int id = 0; id <= 51; ++id)
            twoDigit << id;
        // Ids 52, 57 to 59, 61 to 68 and 70 are left out on purpose of the list, so the test
        // demands no symbol for them.
        twoDigit << 53 << 54 << 55 << 56 << 60 << 69;
        for (int id = 71; id <= 79; ++id)
            twoDigit << id;
        // Misses are collected instead of stopping at the first, so that one run names them
        // together in the failure message.
        QStringList missing;
        for (int id : twoDigit)
            if (!QFile::exists(QZoneGraphicsScene::iconPath(id, 1)))
                missing << QZoneGraphicsScene::iconPath(id, 1);
        for (int id = 1; id <= 114; ++id)
            if (!QFile::exists(QZoneGraphicsScene::iconPath(id, 250)))
                missing << QZoneGraphicsScene::iconPath(id, 250);
        // Loading a pixmap asks more than existence: a file that is present but cannot be decoded
        // also gives a null pixmap.
        for (const char *icon : {":/images/hide.png", ":/images/view.png", ":/images/close.png"})
            if (QIcon(QString::fromLatin1(icon)).pixmap(16).isNull())
                missing << QString::fromLatin1(icon);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(' ')));
    }

    // The zone's colour shows where no background image is.
    void zoneColourFillsTheBackground()
    {
        QZoneGraphicsScene scene;
        scene.setSize(40, 30);
        scene.setBackgroundColor(QColor(10, 20, 200));
        QImage shot(40, 30, QImage::Format_RGB32);
        // White first, so the blue found at the centre can have come from the scene alone.
        shot.fill(Qt::white);
        QPainter painter(&shot);
        // Source and target rectangles are equal, which keeps the scale at 1 and makes image
        // pixels match scene units.
        scene.render(&painter, QRectF(0, 0, 40, 30), QRectF(0, 0, 40, 30));
        painter.end();
        QCOMPARE(shot.pixelColor(20, 15), QColor(10, 20, 200));
    }

    // A text label stands with its top-left corner on its point, as placed.
    void textLabelStartsAtItsPoint()
    {
        QZoneGraphicsScene scene;
        scene.setSize(400, 300);
        scene.addTextLabel(QStringLiteral("楼梯间"), Qt::black, QFont(), QPoint(120, 80));
        QGraphicsTextItem *label = nullptr;
        // The scene holds other items too, such as its locate arrows, so the label is picked out
        // by type.
        for (QGraphicsItem *item : scene.items())
            if (auto *text = dynamic_cast<QGraphicsTextItem *>(item))
                label = text;
        QVERIFY(label);
        QCOMPARE(label->pos(), QPointF(120, 80));
    }

    // The larger level shrinks as the drawing grows: 1200x900 gets level 3, 2000x1000 gets level
    // 2, and 6000x100 gets no image at all, not even level 1.
    void svgBackgroundGetsTwoLevels_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QList<int>>("levels");
        QTest::addColumn<QSize>("largest");
        QTest::newRow("1200x900") << 1200 << 900 << QList<int>{1, 3} << QSize(3600, 2700);
        QTest::newRow("2000x1000") << 2000 << 1000 << QList<int>{1, 2} << QSize(4000, 2000);
        QTest::newRow("6000x100") << 6000 << 100 << QList<int>{} << QSize();
    }

    void svgBackgroundGetsTwoLevels()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QList<int>, levels);
        QFETCH(QSize, largest);
        // The width is part of the name, so the rows write separate files.
        const QString path = writeSvg(QStringLiteral("plan%1.svg").arg(width), width, height);
        QScopedPointer<QZoneGraphicsScene> scene(sceneOfSize(800, 600));
        scene->setBackground(path);
        QVERIFY(scene->isSvgBackground());
        QVERIFY(scene->images().isEmpty());   // rendered only by the start-up preparation
        scene->makeImages();
        QCOMPARE(scene->images().keys(), levels);
        // Without images the scene keeps its placed size, 800x600 plus the margin. Returning here
        // also protects the code below, since last() must not be called on an empty list.
        if (levels.isEmpty()) {
            QCOMPARE(scene->sceneRect(), QRectF(-2, -2, 804, 604));
            return;
        }
        QCOMPARE(scene->images().value(1).size(), QSize(width, height));
        QCOMPARE(scene->images().value(levels.last()).size(), largest);
        // The larger of placed size and picture wins on each axis, then 4 is added for the two
        // margins: 1200x900 on 800x600 gives 1204x904.
        QCOMPARE(scene->sceneRect(), QRectF(-2, -2, qMax(800, width) + 4, qMax(600, height) + 4));
    }

    // A 100x80 drawing has levels 1 and 3. Scales up to 1.0 use level 1, anything above goes to 3,
    // and 5.0 stays at 3 because nothing larger exists.
    void levelFollowsScale_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("level");
        QTest::newRow("0.5") << 0.5 << 1;
        QTest::newRow("1.0") << 1.0 << 1;
        QTest::newRow("1.01") << 1.01 << 3;
        QTest::newRow("2.5") << 2.5 << 3;
        QTest::newRow("3.0") << 3.0 << 3;
        QTest::newRow("5.0") << 5.0 << 3;
    }

    void levelFollowsScale()
    {
        QFETCH(double, scale);
        QFETCH(int, level);
        QScopedPointer<QZoneGraphicsScene> scene(sceneOfSize(100, 100));
        scene->setBackground(writeSvg(QStringLiteral("small.svg"), 100, 80));
        scene->makeImages();
        QCOMPARE(scene->levelForScale(scale), level);
    }

    void bitmapBackgroundWidensTheScene()
    {
        const QString path = writeBitmap(QStringLiteral("hall.png"), 1920, 1080, Qt::gray);
        QVERIFY(!path.isEmpty());
        QScopedPointer<QZoneGraphicsScene> scene(sceneOfSize(1600, 1200));
        scene->setBackground(path);
        QVERIFY(!scene->isSvgBackground());
        // The axes are treated separately: 1920 exceeds 1600 and widens the scene to 1924, while
        // 1080 is below 1200 and leaves the height at 1204. The rectangle is right straight after
        // setBackground, before any pixels are held.
        QCOMPARE(scene->sceneRect(), QRectF(-2, -2, 1924, 1204));
    }

    // A site of hundreds of zones must not hold every picture's pixels from
    // the start: a bitmap is decoded when its zone is drawn, and let go a
    // while after the zone is left.
    void bitmapIsDecodedWhenDrawnAndLetGoAfterwards()
    {
        const QString path = writeBitmap(QStringLiteral("floor.png"), 320, 200, Qt::darkCyan);
        QVERIFY(!path.isEmpty());
        QScopedPointer<QZoneGraphicsScene> scene(sceneOfSize(100, 100));
        scene->setBackground(path);
        QVERIFY(scene->images().isEmpty());

        QImage shown(320, 200, QImage::Format_RGB32);
        const auto draw = [&] {
            // Blackened before each drawing, so that a colour left from the previous one cannot
            // satisfy the check.
            shown.fill(Qt::black);
            QPainter painter(&shown);
            scene->render(&painter, QRectF(0, 0, 320, 200), QRectF(0, 0, 320, 200));
        };
        draw();
        QCOMPARE(scene->images().value(1).size(), QSize(320, 200));
        QCOMPARE(QColor(shown.pixel(160, 100)), QColor(Qt::darkCyan));

        scene->startImageRelease();
        // The release happens some time after the call, so the test polls for up to 20 seconds
        // instead of checking at once.
        QTRY_VERIFY_WITH_TIMEOUT(scene->images().isEmpty(), 20000);
        // Drawing after the release has to decode the picture again, unasked.
        draw();
        QCOMPARE(QColor(shown.pixel(160, 100)), QColor(Qt::darkCyan));
    }

    // A floor plan drawing is rendered when its zone is drawn, the larger
    // level only once the zone is zoomed in (drawn from level 1 meanwhile),
    // and all of it is let go a while after the zone is left.
    void svgIsRenderedWhenDrawnAndLetGoAfterwards()
    {
        QScopedPointer<QZoneGraphicsScene> scene(sceneOfSize(100, 80));
        scene->setBackground(writeSvg(QStringLiteral("lazy.svg"), 1200, 900));
        QVERIFY(scene->images().isEmpty());
        QImage shown(120, 90, QImage::Format_ARGB32);
        const auto draw = [&](double scale) {
            shown.fill(Qt::white);
            QPainter painter(&shown);
            // Dividing the source rectangle by the scale magnifies the drawing: scale 2 maps 60x45
            // scene units onto 120x90 pixels, which calls for the larger level.
            scene->render(&painter, QRectF(0, 0, 120, 90), QRectF(0, 0, 120 / scale, 90 / scale));
        };
        draw(1.0);
        QCOMPARE(scene->images().keys(), QList<int>{1});
        QCOMPARE(QColor(shown.pixel(60, 45)), QColor(0x30, 0x60, 0xc0));

        draw(2.0);
        QCOMPARE(QColor(shown.pixel(60, 45)), QColor(0x30, 0x60, 0xc0));
        // Level 3 arrives after the drawing has returned, hence the wait. The parentheses around
        // the list keep its comma from splitting the macro's arguments.
        QTRY_COMPARE_WITH_TIMEOUT(scene->images().keys(), (QList<int>{1, 3}), 20000);
        QCOMPARE(scene->images().value(3).size(), QSize(3600, 2700));

        scene->startImageRelease();
        QTRY_VERIFY_WITH_TIMEOUT(scene->images().isEmpty(), 20000);
        draw(1.0);
        // After a release the scene starts over with level 1 alone, as on the first drawing,
        // although level 3 had been rendered before.
        QCOMPARE(scene->images().keys(), QList<int>{1});
        QCOMPARE(QColor(shown.pixel(60, 45)), QColor(0x30, 0x60, 0xc0));
    }

    // Every zone has four locate arrows: their four pictures are read once
    // for the whole site, not once per zone.
    void arrowsOfAllZonesShareTheirPictures()
    {
        QZoneGraphicsScene first;
        QZoneGraphicsScene second;
        for (int direction = 0; direction < 4; ++direction) {
            QVERIFY(first.arrow(direction)->renderer()->isValid());
            // Comparing the renderer pointers proves sharing; equal pictures in separate renderers
            // would fail.
            QCOMPARE(first.arrow(direction)->renderer(), second.arrow(direction)->renderer());
        }
        // Guards against one renderer serving all directions, which the loop above would accept.
        QVERIFY(first.arrow(0)->renderer() != first.arrow(1)->renderer());
    }

    void missingBackgroundLeavesTheSceneEmpty()
    {
        QScopedPointer<QZoneGraphicsScene> scene(sceneOfSize(640, 480));
        scene->setBackground(m_dir.filePath(QStringLiteral("absent.png")));
        QVERIFY(scene->isBackgroundMissing());
        QVERIFY(scene->images().isEmpty());
        // A missing picture leaves the placed size in force, 640x480 plus the margins.
        QCOMPARE(scene->sceneRect(), QRectF(-2, -2, 644, 484));
        scene->setBackground(m_dir.path() + QLatin1Char('/'));   // no picture named: nothing missing
        QVERIFY(!scene->isBackgroundMissing());
    }

    void backgroundIsDrawnFromTheImages()
    {
        QScopedPointer<QZoneGraphicsScene> scene(sceneOfSize(100, 80));
        scene->setBackground(writeSvg(QStringLiteral("blue.svg"), 100, 80));
        // Prepared beforehand, so this drawing takes the picture from images that already exist,
        // unlike the tests of rendering on demand.
        scene->makeImages();
        QImage shot(100, 80, QImage::Format_ARGB32);
        shot.fill(Qt::white);
        QPainter painter(&shot);
        scene->render(&painter, QRectF(0, 0, 100, 80), QRectF(0, 0, 100, 80));
        painter.end();
        QCOMPARE(QColor(shot.pixel(50, 40)), QColor(0x30, 0x60, 0xc0));
    }

    // Type 250 pads the image id to three digits and the other types listed pad it to two, so id 7
    // becomes 007.svg or 07.svg.
    void iconResourceFollowsControllerType_data()
    {
        QTest::addColumn<int>("imageId");
        QTest::addColumn<int>("controllerType");
        QTest::addColumn<QString>("path");
        QTest::newRow("7 under 250") << 7 << 250 << ":/deviconpng/007.svg";
        QTest::newRow("7 under 1") << 7 << 1 << ":/deviconpng/07.svg";
        QTest::newRow("5 under 240") << 5 << 240 << ":/deviconpng/05.svg";
        QTest::newRow("0") << 0 << 1 << ":/deviconpng/00.svg";
    }

    void iconResourceFollowsControllerType()
    {
        QFETCH(int, imageId);
        QFETCH(int, controllerType);
        QFETCH(QString, path);
        QScopedPointer<QZoneGraphicsScene> scene(sceneOfSize(10, 10));   // registers the resources
        QCOMPARE(QZoneGraphicsScene::iconPath(imageId, controllerType), path);
        QVERIFY(QSvgRenderer(path).isValid());
    }

    // The device and its symbol are two separate scene items added by two calls, and they must
    // agree in position and size. Their rectangles are centred on the position: 24x20 gives (-12,
    // -10, 24, 20).
    void deviceItemSitsOverItsSymbol()
    {
        QScopedPointer<QZoneGraphicsScene> scene(sceneOfSize(400, 300));
        CDevice device;
        device.m_strDeviceCode = QStringLiteral("0100100105");
        device.m_nImageId = 1;
        device.m_nControllerType = 1;
        device.m_nCenterX = 120;
        device.m_nCenterY = 80;
        device.m_nWidth = 24;
        device.m_nHeight = 20;
        scene->addDevice(&device);
        scene->addDeviceIcon(&device);
        auto *item = static_cast<QDeviceGraphicsItem *>(scene->findDeviceItem(device.m_strDeviceCode));
        QVERIFY(item);
        QCOMPARE(item->device(), &device);
        QCOMPARE(item->pos(), QPointF(120, 80));
        QCOMPARE(item->boundingRect(), QRectF(-12, -10, 24, 20));
        auto *icon = dynamic_cast<DeviceSvgGraphicsItem *>(item->icon());
        QVERIFY(icon);
        QCOMPARE(icon->pos(), QPointF(120, 80));
        QCOMPARE(icon->boundingRect(), QRectF(-12, -10, 24, 20));
        QVERIFY(icon->renderer()->isValid());
        // Same stacking value; the device item comes later and so paints over the icon.
        QCOMPARE(icon->zValue(), item->zValue());
        // QGraphicsScene lists the items under a point with the topmost first. Reading with
        // value() turns a short list into a null item and a failed comparison, not an invalid
        // access.
        const QList<QGraphicsItem *> stacked = scene->items(QPointF(120, 80));
        QCOMPARE(stacked.value(0), item);
        QCOMPARE(stacked.value(1), icon);
        QCOMPARE(scene->devices().value(device.m_strDeviceCode), &device);
        QVERIFY(!scene->findDeviceItem(QStringLiteral("nothing")));
    }

    void zoneStateAndAbnormalCodesComeFromTheZone()
    {
        QScopedPointer<QZoneGraphicsScene> scene(sceneOfSize(10, 10));
        QCOMPARE(scene->zoneState(), 9000);   // no zone counts as normal
        QVERIFY(scene->abnormalDeviceCodes().isEmpty());
        CZone zone;
        auto *device = new CDevice(&zone);
        device->m_strDeviceCode = QStringLiteral("A1");
        zone.addDevice(device);
        scene->setZone(&zone);
        // The state is added after setZone, so the scene must report the zone's present state and
        // not one noted when the zone was set.
        device->addState(2, 1);
        QCOMPARE(scene->zoneState(), 2);
        QCOMPARE(scene->abnormalDeviceCodes(), QStringList{QStringLiteral("A1")});
    }

    // With y growing downwards, the Down arrow stands above the item, at 200 - 15 = 185, and
    // points at it; Up stands below at 215. Right and Left stand 30 to either side of x = 100.
    void arrowsSurroundALocatedItem()
    {
        QScopedPointer<QZoneGraphicsScene> scene(sceneOfSize(400, 300));
        auto *item = new QDeviceGraphicsItem;
        item->setSize(20, 40);
        item->setPos(100, 200);
        // The scene takes ownership of the item here, so the test does not delete it.
        scene->addItem(item);
        for (int direction = 0; direction < 4; ++direction) {
            QVERIFY(!scene->arrow(direction)->isVisible());
            // Distinct stacking values give the arrows a fixed order among themselves.
            QCOMPARE(scene->arrow(direction)->zValue(), 1000.0 + direction);
        }
        scene->locateItem(item);
        QCOMPARE(scene->arrow(LocationGraphicsItem::Down)->pos(), QPointF(100, 185));
        QCOMPARE(scene->arrow(LocationGraphicsItem::Up)->pos(), QPointF(100, 215));
        QCOMPARE(scene->arrow(LocationGraphicsItem::Right)->pos(), QPointF(70, 200));
        QCOMPARE(scene->arrow(LocationGraphicsItem::Left)->pos(), QPointF(130, 200));
        // The size checked for Down is 20, the item's width, and for Left 40, the item's height.
        QCOMPARE(scene->arrow(LocationGraphicsItem::Down)->boundingRect().size(), QSizeF(20, 20));
        QCOMPARE(scene->arrow(LocationGraphicsItem::Left)->boundingRect().size(), QSizeF(40, 40));
        for (int direction = 0; direction < 4; ++direction)
            QVERIFY(scene->arrow(direction)->isVisible());
        // Called by name through the meta-object system, which returns false when no invokable
        // hideArrows exists. Within one thread the call runs at once, so the arrows can be checked
        // straight away.
        QVERIFY(QMetaObject::invokeMethod(scene.data(), "hideArrows"));
        for (int direction = 0; direction < 4; ++direction)
            QVERIFY(!scene->arrow(direction)->isVisible());
    }

    void cacheFileNamesSitBesideThePicture()
    {
        QScopedPointer<QZoneGraphicsScene> scene(sceneOfSize(10, 10));
        // With no background there is no folder or base name to build from, so the name is empty.
        QCOMPARE(scene->cacheFileName(1), QString());
        scene->setBackground(QStringLiteral("/site/Project/Client/floor2.svg"));
        QCOMPARE(scene->cacheFileName(3), QStringLiteral("/site/Project/Client/svgpng_floor2_zoom3.png"));
    }

    void cacheFilesAreWrittenOnce()
    {
        // A separate folder, because the cache files are written beside the drawing and their
        // absence is checked below.
        QTemporaryDir folder;
        const QString svg = folder.filePath(QStringLiteral("floor.svg"));
        QVERIFY(QFile::copy(writeSvg(QStringLiteral("cache.svg"), 200, 100), svg));
        QScopedPointer<QZoneGraphicsScene> scene(sceneOfSize(10, 10));
        scene->setBackground(svg);
        scene->makeCacheFiles();
        // Level 1 has the drawing's own 200x100 and level 3 gives 600x300; level 2 is not written,
        // since 3 is this drawing's larger level.
        QCOMPARE(QImage(scene->cacheFileName(1)).size(), QSize(200, 100));
        QCOMPARE(QImage(scene->cacheFileName(3)).size(), QSize(600, 300));
        QVERIFY(!QFile::exists(scene->cacheFileName(2)));

        // Any existing level stops it: with only level 2 present nothing is written.
        QVERIFY(QFile::remove(scene->cacheFileName(1)));
        // QFile::rename refuses an existing target, so this relies on level 2 being absent, as
        // checked above.
        QVERIFY(QFile::rename(scene->cacheFileName(3), scene->cacheFileName(2)));
        scene->makeCacheFiles();
        QVERIFY(!QFile::exists(scene->cacheFileName(1)));
        QVERIFY(!QFile::exists(scene->cacheFileName(3)));
    }
};

// Supplies main() with the application object that fonts and pixmaps need. The moc output is
// included after it because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(tst_ZoneScene)
#include "tst_zonescene.moc"
