#pragma once

#include "ILayoutView.h"

#include <QFutureWatcher>
#include <QGraphicsScene>
#include <QHash>
#include <QImage>
#include <QMap>
#include <QTimer>

class CDevice;
class CZone;
class LocationGraphicsItem;
class QDeviceGraphicsItem;
class QGraphicsObject;

// The picture of one zone: its background (a bitmap, or an SVG drawing shown
// from images pre-rendered at up to two scale levels), its device items over
// their symbols, and four arrows that point at a located device.
class QZoneGraphicsScene : public QGraphicsScene, public ILayoutPicture
{
    Q_OBJECT

public:
    using Images = QMap<int, QImage>;

    // An SVG larger than this on a side, at a level, is not rendered at it.
    static constexpr int MaxImageSide = 5000;
    static constexpr int LocateShownMs = 3000;

    explicit QZoneGraphicsScene(QObject *parent = nullptr);
    ~QZoneGraphicsScene() override;

    // ILayoutPicture, called by the layout reader.
    void setPlacement(int number, int left, int top, int width, int height) override;
    void setBackgroundColor(const QColor &color) override;
    void setZone(CZone *zone) override;
    void setBackground(const QString &path) override;
    void addDevice(CDevice *device) override;
    void addDeviceIcon(CDevice *device) override;
    void addTextLabel(const QString &text, const QColor &color, const QFont &font, const QPoint &position) override;

    int zoneNumber() const { return m_nZoneNo; }
    void setZoneNumber(int number) { m_nZoneNo = number; }
    void setSize(int width, int height);
    int width() const { return m_nWidth; }
    int height() const { return m_nHeight; }
    CZone *zone() const { return m_pZone; }
    int zoneState() const;
    QStringList abnormalDeviceCodes() const;

    void addDeviceItem(const QString &code, QDeviceGraphicsItem *item);
    QGraphicsItem *findDeviceItem(const QString &code) const;
    const QHash<QString, QGraphicsItem *> &deviceItems() const { return m_hashDeviceItems; }
    const QHash<QString, CDevice *> &devices() const { return m_hashDevices; }
    void addGraphicsObject(QGraphicsObject *object);
    void addGraphicsItem(QGraphicsItem *item);

    QString backgroundPath() const { return m_strBackground; }
    bool isSvgBackground() const { return m_bSvg; }
    // True when a background was named but its file does not exist.
    bool isBackgroundMissing() const { return m_bMissing; }
    const Images &images() const { return m_mapImages; }

    // Renders the levels an SVG background lacks (level 1, then the first of
    // 3 and 2 within the size limit). Touches nothing of the scene, so it may
    // run on a worker thread; `installImages` then takes the result on the
    // scene's own thread.
    static Images renderMissingLevels(const QString &svgPath, const Images &existing);
    void installImages(const Images &images);
    // Both steps at once, on the calling thread.
    void makeImages();
    void makeCacheFiles();

    QString cacheFileName(int level) const;
    int levelForScale(double scale) const;
    static bool renderSvgToImage(const QString &svgPath, QImage &slot, int level);
    static bool renderSvgToFile(const QString &svgPath, const QString &pngPath, int level);

    void locateItem(QGraphicsItem *item);
    LocationGraphicsItem *arrow(int direction) const { return m_arrows[direction]; }

    // Symbol resource of a device: ":/deviconpng/NN.svg", three digits under
    // controller type 250.
    static QString iconPath(int imageId, int controllerType);

    // The background's pixels are held only while they are drawn: a bitmap
    // is decoded and an SVG drawing rendered at level 1 when the zone is
    // drawn, its larger level on a worker when the zone is first drawn
    // zoomed in, and all of it is let go a while after the zone is left.
    void startImageRelease();
    void restoreImages();

protected:
    void drawBackground(QPainter *painter, const QRectF &rect) override;

private slots:
    void slotTimeout();
    void slotWatcherFinished();
    void hideArrows();

private:
    void updateSceneRect();
    void requestLargerLevel();

    int m_nZoneNo = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    QHash<QString, CDevice *> m_hashDevices;
    QHash<QString, QGraphicsItem *> m_hashDeviceItems;
    Images m_mapImages;
    QMap<int, QString> m_mapCacheFiles;
    QTimer m_releaseTimer;
    QString m_strBackground;
    bool m_bSvg = false;
    bool m_bMissing = false;
    CZone *m_pZone = nullptr;
    QFutureWatcher<Images> m_watcher;
    // An SVG drawing that cannot be rendered is not parsed again at each paint.
    bool m_bSvgUnrenderable = false;
    // The drawing offers no level above 1 (too large, or unreadable).
    bool m_bNoLargerLevel = false;
    LocationGraphicsItem *m_arrows[4] = {};
    QTimer *m_pArrowTimer = nullptr;
};
