/*
 * Draws one zone: a background picture, device items over it and four arrows that mark a located
 * item. setBackground only records what to show; the first paint that finds no image loads level 1
 * through restoreImages. When an SVG drawing is painted zoomed in, a worker renders one larger
 * level and slotWatcherFinished installs it on the scene's thread. Painting, level choice and
 * release share m_mapImages, which maps a scale level to its image. startImageRelease arms a timer
 * that empties this map, and a later paint fills it again.
 */
#include "QZoneGraphicsScene.h"

#include "CDevice.h"
#include "CZone.h"
#include "ClientResources.h"
#include "DeviceSvgGraphicsItem.h"
#include "LocationGraphicsItem.h"
#include "QDeviceGraphicsItem.h"

#include <QFileInfo>
#include <QImageReader>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QPainter>
#include <QSvgRenderer>
#include <QtConcurrent>
#include <QtDebug>

namespace {
constexpr int NormalState = CDevice::NormalState;
constexpr int ThreeDigitControllerType = 250;
constexpr int ReleaseDelayMs = 5000;
constexpr double ArrowOffset = 0.75;
constexpr int ArrowZ = 1000;
// The index is the direction number. locateItem puts 0 above the item, 1 below, 2 to its left and
// 3 to its right, so with this file order each arrow points inwards.
const char *const ArrowFiles[] = {":/images/arrow_down.svg", ":/images/arrow_up.svg", ":/images/arrow_right.svg",
                                  ":/images/arrow_left.svg"};
}

QZoneGraphicsScene::QZoneGraphicsScene(QObject *parent)
    : QGraphicsScene(parent)
    , m_releaseTimer(this)
    , m_watcher(this)
{
    // Runs before the arrows are made, as their pictures come from resource paths.
    initClientResources();
    for (int direction = 0; direction < 4; ++direction) {
        auto *arrow = new LocationGraphicsItem(QLatin1String(ArrowFiles[direction]));
        arrow->setDirection(direction);
        arrow->setShown(false);
        // Z values 1000 to 1003 keep the arrows over items left at the default of 0.
        arrow->setZValue(ArrowZ + direction);
        // The scene owns the arrows from here on; m_arrows only refers to them, so nothing deletes
        // them separately.
        addItem(arrow);
        m_arrows[direction] = arrow;
    }
    m_releaseTimer.setSingleShot(true);
    connect(&m_releaseTimer, &QTimer::timeout, this, &QZoneGraphicsScene::slotTimeout);
    connect(&m_watcher, &QFutureWatcher<Images>::finished, this, &QZoneGraphicsScene::slotWatcherFinished);
}

// A render still running on the worker is not waited for. It holds its own copies of the path and
// images and calls a static function, so it does not reach into the destroyed scene.
QZoneGraphicsScene::~QZoneGraphicsScene() = default;

// The left and top values are ignored: the zone's own coordinates start at 0,0 whatever its place
// in the layout.
void QZoneGraphicsScene::setPlacement(int number, int, int, int width, int height)
{
    m_nZoneNo = number;
    setSize(width, height);
}

void QZoneGraphicsScene::setSize(int width, int height)
{
    m_nWidth = width;
    m_nHeight = height;
    updateSceneRect();
}

// The zone's colour fills what its background image leaves free.
void QZoneGraphicsScene::setBackgroundColor(const QColor &color)
{
    // An invalid colour leaves the present brush as it is.
    if (color.isValid())
        setBackgroundBrush(color);
}

void QZoneGraphicsScene::setZone(CZone *zone)
{
    m_pZone = zone;
}

// A scene without a zone counts as normal.
int QZoneGraphicsScene::zoneState() const
{
    return m_pZone ? m_pZone->state() : NormalState;
}

QStringList QZoneGraphicsScene::abnormalDeviceCodes() const
{
    return m_pZone ? m_pZone->activeDeviceCodes() : QStringList();
}

// Leaves a margin of 2 on every side: a zone of 800 by 600 gets a rectangle from -2,-2 to 802,602.
void QZoneGraphicsScene::updateSceneRect()
{
    setSceneRect(-2, -2, m_nWidth + 4, m_nHeight + 4);
}

void QZoneGraphicsScene::addDevice(CDevice *device)
{
    // Keyed by device code, so a later device with the same code takes the place of the earlier
    // one. The scene does not own the devices.
    if (device)
        m_hashDevices.insert(device->m_strDeviceCode, device);
}

void QZoneGraphicsScene::addDeviceIcon(CDevice *device)
{
    if (!device)
        return;
    // The device must be set before addDeviceItem, which reads it back from the item to choose and
    // place the symbol.
    auto *item = new QDeviceGraphicsItem;
    item->setDevice(device);
    item->setPos(device->m_nCenterX, device->m_nCenterY);
    item->setSize(device->m_nWidth, device->m_nHeight);
    addDeviceItem(device->m_strDeviceCode, item);
}

QString QZoneGraphicsScene::iconPath(int imageId, int controllerType)
{
    // The number is padded with zeros, never cut: image 7 gives "07.svg", or "007.svg" under the
    // three-digit type, and image 123 gives "123.svg" under both.
    const int digits = controllerType == ThreeDigitControllerType ? 3 : 2;
    return QStringLiteral(":/deviconpng/%1.svg").arg(imageId, digits, 10, QLatin1Char('0'));
}

void QZoneGraphicsScene::addDeviceItem(const QString &code, QDeviceGraphicsItem *item)
{
    if (!item)
        return;
    // A second item under one code replaces the first in the lookup; both
    // stay drawn, as the layout placed both.
    m_hashDeviceItems.insert(code, item);
    // The symbol is added before the item because, at equal z values, the later of two items is
    // drawn on top. An item without a device gets no symbol.
    if (CDevice *device = item->device()) {
        auto *icon = new DeviceSvgGraphicsItem(iconPath(device->m_nImageId, device->m_nControllerType));
        icon->setSize(device->m_nWidth, device->m_nHeight);
        icon->setPos(device->m_nCenterX, device->m_nCenterY);
        addItem(icon);
        item->setIcon(icon);
    }
    addItem(item);
}

QGraphicsItem *QZoneGraphicsScene::findDeviceItem(const QString &code) const
{
    return m_hashDeviceItems.value(code);
}

void QZoneGraphicsScene::addTextLabel(const QString &text, const QColor &color, const QFont &font,
                                      const QPoint &position)
{
    auto *label = new QGraphicsTextItem(text);
    label->setDefaultTextColor(color);
    label->setFont(font);
    // The designer places a label by its top-left corner.
    label->setPos(position);
    addGraphicsObject(label);
}

void QZoneGraphicsScene::addGraphicsObject(QGraphicsObject *object)
{
    if (object)
        addItem(object);
}

void QZoneGraphicsScene::addGraphicsItem(QGraphicsItem *item)
{
    if (item)
        addItem(item);
}

void QZoneGraphicsScene::setBackground(const QString &path)
{
    m_strBackground = path;
    m_bSvg = false;
    // Both flags remember failures of the previous drawing; clearing them lets the new one be
    // tried.
    m_bSvgUnrenderable = false;
    m_bNoLargerLevel = false;
    updateSceneRect();
    const QFileInfo file(path);
    // A path that is empty or ends in a slash names no picture, so it is not reported as missing.
    m_bMissing = !path.isEmpty() && !file.fileName().isEmpty() && !file.isFile();
    if (!file.isFile()) {
        if (m_bMissing)
            qWarning().noquote() << "zone" << m_nZoneNo << "picture missing:" << path;
        return;
    }
    // Rendered when the zone is first drawn.
    if (path.right(4).toLower() == QLatin1String(".svg")) {
        m_bSvg = true;
        return;
    }
    // Only the size is read now; the pixels are decoded when the zone is
    // first drawn, so a site of hundreds of zones starts without holding
    // every picture in memory.
    QImageReader reader(path);
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid()) {
        qWarning().noquote() << "zone" << m_nZoneNo << "picture unreadable:" << path;
        return;
    }
    // Filed only for a readable bitmap. restoreImages decodes from this entry, and
    // startImageRelease takes it as proof that the picture can be loaded again.
    m_mapCacheFiles.insert(1, path);
    // The size only grows: a layout of 800 by 600 with a picture of 1024 by 500 becomes 1024 by
    // 600.
    m_nWidth = qMax(m_nWidth, size.width());
    m_nHeight = qMax(m_nHeight, size.height());
    updateSceneRect();
}

// The image measures the view box times the level. A box of 2000 by 1000 is refused at level 3, as
// 6000 exceeds MaxImageSide, but passes at level 2 with 4000. A refusal here leaves the slot
// untouched, while a failure to allocate or paint empties it. It uses only QImage and its own
// renderer, so it can run off the GUI thread.
bool QZoneGraphicsScene::renderSvgToImage(const QString &svgPath, QImage &slot, int level)
{
    QSvgRenderer renderer(svgPath);
    const QRect box = renderer.viewBox();
    if (!renderer.isValid() || level * box.width() > MaxImageSide || level * box.height() > MaxImageSide
        || box.width() <= 0 || box.height() <= 0)
        return false;
    QImage image(level * box.width(), level * box.height(), QImage::Format_ARGB32);
    if (image.isNull()) {
        slot = QImage();
        return false;
    }
    // A new QImage holds undefined pixels; transparent ones let the zone's colour show through.
    image.fill(Qt::transparent);
    QPainter painter;
    if (!painter.begin(&image)) {
        slot = QImage();
        return false;
    }
    renderer.render(&painter);
    painter.end();
    slot = image;
    return true;
}

// The result tells whether the level is available, not whether the file was written: a failed save
// is only logged. An existing file is accepted without comparing it with the drawing.
bool QZoneGraphicsScene::renderSvgToFile(const QString &svgPath, const QString &pngPath, int level)
{
    if (QFileInfo::exists(pngPath))
        return true;
    QImage image;
    if (!renderSvgToImage(svgPath, image, level))
        return false;
    if (!image.save(pngPath))
        qWarning().noquote() << "cannot write" << pngPath;
    return true;
}

// Returns only the newly made levels, so an empty result means nothing could be added to the
// existing ones.
QZoneGraphicsScene::Images QZoneGraphicsScene::renderMissingLevels(const QString &svgPath, const Images &existing)
{
    Images made;
    if (!existing.contains(1)) {
        QImage image;
        if (renderSvgToImage(svgPath, image, 1))
            made.insert(1, image);
    }
    // The sharper level 3 is tried first and the loop ends at the first success, so level 2 is
    // rendered when 3 is beyond the size limit.
    for (int level : {3, 2}) {
        if (existing.contains(level))
            continue;
        QImage image;
        if (renderSvgToImage(svgPath, image, level)) {
            made.insert(level, image);
            break;
        }
    }
    return made;
}

void QZoneGraphicsScene::installImages(const Images &images)
{
    for (auto it = images.constBegin(); it != images.constEnd(); ++it)
        m_mapImages.insert(it.key(), it.value());
    if (m_mapImages.isEmpty())
        return;
    // Level 1 has one pixel per scene unit, so it gives the zone's size; without it the lowest
    // level held is used. The check above matters, as first() needs a map with an entry.
    const QImage &base = m_mapImages.contains(1) ? m_mapImages[1] : m_mapImages.first();
    m_nWidth = qMax(m_nWidth, base.width());
    m_nHeight = qMax(m_nHeight, base.height());
    updateSceneRect();
    update();
}

void QZoneGraphicsScene::makeImages()
{
    if (m_bSvg)
        installImages(renderMissingLevels(m_strBackground, m_mapImages));
}

// For example, "/maps/floor.svg" at level 3 gives "/maps/svgpng_floor_zoom3.png", next to the
// drawing.
QString QZoneGraphicsScene::cacheFileName(int level) const
{
    if (m_strBackground.isEmpty())
        return QString();
    const int slash = m_strBackground.lastIndexOf(QLatin1Char('/'));
    const QString folder = m_strBackground.left(slash);
    QString name = m_strBackground.mid(slash + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    return QStringLiteral("%1/svgpng_%2_zoom%3.png").arg(folder, name).arg(level);
}

void QZoneGraphicsScene::makeCacheFiles()
{
    if (!m_bSvg)
        return;
    // One file at any level counts as a finished cache, and nothing more is rendered.
    for (int level : {1, 2, 3})
        if (QFileInfo::exists(cacheFileName(level)))
            return;
    renderSvgToFile(m_strBackground, cacheFileName(1), 1);
    if (!renderSvgToFile(m_strBackground, cacheFileName(3), 3))
        renderSvgToFile(m_strBackground, cacheFileName(2), 2);
}

// Picks the smallest level not below the scale, so an image is shrunk rather than stretched where
// possible. With levels 1 and 3, scale 0.8 gives 1, scale 1.5 gives 3 and scale 4 gives 3. This
// relies on QMap returning its keys in ascending order.
int QZoneGraphicsScene::levelForScale(double scale) const
{
    if (m_mapImages.isEmpty())
        return 1;
    const QList<int> levels = m_mapImages.keys();
    if (scale <= 1.0)
        return levels.first();
    if (scale >= levels.last())
        return levels.last();
    for (int index = 1; index < levels.size(); ++index)
        if (levels[index - 1] < scale && scale <= levels[index])
            return levels[index];
    return levels.last();
}

void QZoneGraphicsScene::drawBackground(QPainter *painter, const QRectF &rect)
{
    // The base class paints the colour brush first, so it shows wherever the image is transparent
    // or absent.
    QGraphicsScene::drawBackground(painter, rect);
    if (m_mapImages.isEmpty())
        restoreImages();
    if (m_mapImages.isEmpty())
        return;
    const double scale = painter->transform().m11();
    // Asked again at each zoomed paint while a single level is held; requestLargerLevel turns away
    // the repeats.
    if (scale > 1.0 && m_mapImages.size() == 1)
        requestLargerLevel();
    const int level = levelForScale(scale);
    const QImage &image = m_mapImages[level];
    // The rectangle is in scene units and the image has level pixels per unit: at level 3, a part
    // at 100,50 of 200 by 100 is read from 300,150 at 600 by 300.
    const QRectF source(rect.left() * level, rect.top() * level, rect.width() * level, rect.height() * level);
    painter->drawImage(rect, image, source);
}

void QZoneGraphicsScene::locateItem(QGraphicsItem *item)
{
    if (!item)
        return;
    const QRectF bounds = item->boundingRect();
    const double w = bounds.width();
    const double h = bounds.height();
    // The item's position is taken as its centre, matching addDeviceIcon, which places items by
    // their centre coordinates.
    const QPointF centre = item->pos();
    const QPointF places[4] = {{centre.x(), centre.y() - ArrowOffset * w},
                               {centre.x(), centre.y() + ArrowOffset * w},
                               {centre.x() - ArrowOffset * h, centre.y()},
                               {centre.x() + ArrowOffset * h, centre.y()}};
    for (int direction = 0; direction < 4; ++direction) {
        const double side = direction < 2 ? w : h;
        m_arrows[direction]->setSize(side, side);
        m_arrows[direction]->setPosition(places[direction].x(), places[direction].y());
        m_arrows[direction]->setShown(true);
    }
    // The first request's timer hides the arrows; a later request within its
    // time only moves them.
    if (!m_pArrowTimer) {
        m_pArrowTimer = new QTimer(this);
        m_pArrowTimer->setSingleShot(true);
        m_pArrowTimer->setTimerType(Qt::CoarseTimer);
        connect(m_pArrowTimer, &QTimer::timeout, this, &QZoneGraphicsScene::hideArrows);
    }
    if (!m_pArrowTimer->isActive())
        m_pArrowTimer->start(LocateShownMs);
}

void QZoneGraphicsScene::hideArrows()
{
    for (LocationGraphicsItem *arrow : m_arrows)
        arrow->setShown(false);
}

// Only pictures that can be made again from their file are let go.
void QZoneGraphicsScene::startImageRelease()
{
    // Calling this again while the timer runs starts the delay anew.
    if (m_bSvg || !m_mapCacheFiles.value(1).isEmpty())
        m_releaseTimer.start(ReleaseDelayMs);
}

void QZoneGraphicsScene::restoreImages()
{
    // While the release is still pending the images have not been cleared, so stopping the timer
    // is all that is needed.
    if (m_releaseTimer.isActive()) {
        m_releaseTimer.stop();
        return;
    }
    if (m_mapImages.contains(1))
        return;
    if (!m_bSvg) {
        // A zone without a picture has no file to read.
        const QString file = m_mapCacheFiles.value(1);
        if (file.isEmpty())
            return;
        const QImage image(file);
        if (!image.isNull())
            installImages({{1, image}});
        return;
    }
    if (m_bSvgUnrenderable)
        return;
    QImage image;
    if (renderSvgToImage(m_strBackground, image, 1))
        installImages({{1, image}});
    else
        m_bSvgUnrenderable = true;
}

// Level 1 stays on screen, scaled up, until the larger level is ready.
void QZoneGraphicsScene::requestLargerLevel()
{
    if (!m_bSvg || m_bNoLargerLevel || m_watcher.isRunning())
        return;
    const QString path = m_strBackground;
    const Images existing = m_mapImages;
    // The worker gets copies and never touches the scene's members. Its result arrives through the
    // watcher's finished signal, connected in the constructor.
    m_watcher.setFuture(QtConcurrent::run([path, existing] { return renderMissingLevels(path, existing); }));
}

void QZoneGraphicsScene::slotTimeout()
{
    // The path and the file entry stay, so the next paint can load level 1 again.
    m_mapImages.clear();
}

// A level rendered for a zone let go meanwhile is not kept.
void QZoneGraphicsScene::slotWatcherFinished()
{
    // result() may only be called when a result was stored, and a cancelled run has none.
    const Images made = m_watcher.future().resultCount() > 0 ? m_watcher.result() : Images();
    if (!m_mapImages.contains(1))
        return;
    // With level 1 present, an empty result means no larger level can be made, so later zoomed
    // paints stop asking.
    if (made.isEmpty())
        m_bNoLargerLevel = true;
    installImages(made);
    const QList<QGraphicsView *> shown = views();
    // A view that caches its background would go on showing the stretched level 1 until that cache
    // is dropped.
    if (!shown.isEmpty())
        shown.first()->resetCachedContent();
}
