#pragma once

#include "ILayoutView.h"

#include <QGraphicsView>
#include <QHash>
#include <QPointer>
#include <QVariant>
#include <functional>

#include "CDevice.h"

class CInfoPopup;
class CZoomSlider;
class QDeviceGraphicsItem;
class QLabel;
class QMenu;
class QAction;
class QTimer;
class QTouchEvent;
class QTreeWidgetItem;
class QZoneGraphicsScene;

// The central picture of the client: one zone at a time (or the project
// overview) with live device symbols. It switches zones on request, zooms,
// makes the abnormal devices in sight blink, shows device information and
// offers the device commands.
class QZoneGraphicsView : public QGraphicsView, public ILayoutView
{
    Q_OBJECT

public:
    static constexpr double MinZoom = 0.2;
    static constexpr double MaxZoom = 5.0;
    static constexpr int BlinkIntervalMs = 500;

    explicit QZoneGraphicsView(QWidget *parent = nullptr);
    ~QZoneGraphicsView() override;

    // ILayoutView, called by the layout reader.
    void setProjectPicture(const QString &fileName, int width, int height) override;
    ILayoutPicture *createPicture() override;
    void addZone(ILayoutPicture *picture) override;

    void addZone(QZoneGraphicsScene *scene);
    QZoneGraphicsScene *findScene(int zoneNumber) const;
    QList<QZoneGraphicsScene *> scenes() const { return m_hashZones.values(); }
    QZoneGraphicsScene *shownScene() const;

    // Renders every SVG background at all its levels on workers of the global
    // pool and returns once all are installed; events keep being handled
    // meanwhile. The start-up does not call it: a large site would hold every
    // drawing at once, so each zone renders its own when drawn.
    void prepareSceneImages();
    void prepareSceneCacheFiles();
    // Pictures named by the layout whose files do not exist.
    QStringList missingPictures() const;

    double zoom() const { return m_dZoom; }
    void setZoom(double zoom);
    int systemFilter() const { return m_nSystemFilter; }
    CZoomSlider *zoomSlider() const { return m_pZoomSlider; }
    QMenu *deviceMenu() const { return m_pDeviceMenu; }
    QMenu *generalMenu() const { return m_pGeneralMenu; }
    CDevice *menuDevice() const { return m_pMenuDevice; }
    CInfoPopup *infoPopup() const { return m_pInfoPopup; }

    // The status bar's zoom text; none until the status bar exists.
    void setZoomLabel(QLabel *label) { m_pZoomLabel = label; }
    // The rights confirmation asked before a device command.
    void setRightsCheck(std::function<bool()> check) { m_rightsCheck = std::move(check); }
    // Picks the device code to find; empty when the operator cancels.
    void setDeviceChooser(std::function<QString()> chooser) { m_deviceChooser = std::move(chooser); }

    // The device under a viewport point, or none.
    QDeviceGraphicsItem *deviceItemAt(const QPoint &viewportPoint) const;
    // The information lines shown for a device.
    static QString deviceInfoText(CDevice *device);
    static QString gasValueText(int value);
    static QString zoomText(double zoom);
    // Fills and shows the device menu for a device; false when it offers
    // nothing for it (then no menu opens).
    bool prepareDeviceMenu(CDevice *device);
    // Finds a device's zone and item, selects it and points at it.
    void locateDevice(const QString &code);

signals:
    void myMousePressEvent(QMouseEvent *event);
    void sendDeviceEvent(QVariant data);
    void sendDataToServer(QString command, QVariant data);
    CDevice *FindDevice(QString code);
    QTreeWidgetItem *FindTreeItem(int zoneNumber);
    void treeItemClicked(QTreeWidgetItem *item, int column);
    void sendCmdToTop(QString command, QVariant data);

public slots:
    void onZoneView(int zoneNumber, QString name = QString(), QString path = QString());
    void onSysChanged(int systemNo, QString systemName);
    void onFindDevice();
    void onTimeoutUpdateItems();
    QZoneGraphicsScene *onFindScene(int zoneNumber);
    void slotLocateCenter(QZoneGraphicsScene *scene, QGraphicsItem *item);
    void slotOperateDevice();
    void slotShowDeviceCurve();

private slots:
    void onZoomValueChanged(double factor);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void buildMenus();
    void showScene(QZoneGraphicsScene *scene);
    void scrollToOrigin();
    void hideInfoPopup();
    void applySystemFilter();
    void updateZoomDisplay();
    void showDeviceInfo(QDeviceGraphicsItem *item, const QPoint &viewportPoint);
    bool handlePinch(QTouchEvent *event);
    QString overviewPath() const;
    static int zoneNumberOf(const CDevice *device);

    QString m_strOverviewPicture;
    int m_nProjectWidth = 0;
    int m_nProjectHeight = 0;
    QHash<int, QZoneGraphicsScene *> m_hashZones;
    QZoneGraphicsScene *m_pOverviewScene = nullptr;
    CZoomSlider *m_pZoomSlider = nullptr;
    QPointer<CDevice> m_pMenuDevice;
    CInfoPopup *m_pInfoPopup = nullptr;
    QMenu *m_pGeneralMenu = nullptr;
    QMenu *m_pDeviceMenu = nullptr;
    QList<QAction *> m_commandActions;
    QAction *m_pCurveAction = nullptr;
    QTimer *m_pUpdateTimer = nullptr;
    double m_dZoom = 1.0;
    int m_nSystemFilter = 0;
    QString m_strSystemName;
    QLabel *m_pZoomLabel = nullptr;
    std::function<bool()> m_rightsCheck;
    std::function<QString()> m_deviceChooser;
};
