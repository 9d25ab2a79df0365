/*
 * Holds one scene per zone number in a hash and sets the requested one on the view; zone 0 stands
 * for a project overview built on first request. The layout reader fills the hash through
 * createPicture and addZone, and onZoneView later looks scenes up there. Wheel and slider zooms
 * meet in setZoom, while a pinch scales the view itself and stores its result when a finger lifts.
 * A timer blinks abnormal devices in sight. A right click stores the device in m_pMenuDevice,
 * which the menu's slots read later. Device commands, value requests and device lookups leave as
 * signals.
 */
#include "QZoneGraphicsView.h"

#include "CDevice.h"
#include "CInfoPopup.h"
#include "CEventConfig.h"
#include "CEventWords.h"
#include "CMessageSink.h"
#include "CSysConfig.h"
#include "CZone.h"
#include "CZoomSlider.h"
#include "ClientRecords.h"
#include "QDeviceGraphicsItem.h"
#include "QDialogRealCurve.h"
#include "QZoneGraphicsScene.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QGraphicsPixmapItem>
#include <QHelpEvent>
#include <QLabel>
#include <QLineF>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QTouchEvent>
#include <QtConcurrent>
#include <QtDebug>
#include <cmath>

namespace {
constexpr int NormalState = CDevice::NormalState;
constexpr double WheelStep = 1.2;
constexpr int LocateScrollDelayMs = 100;
constexpr int SliderMargin = 20;
constexpr int SliderTop = 5;
constexpr int GasAlarmState = 2;

// Looks the text up at run time in the class's translation context. It serves texts held in a
// variable, such as the command table in buildMenus.
QString trView(const char *text)
{
    return QCoreApplication::translate("QZoneGraphicsView", text);
}

// Waits for a job of the global pool with the event loop running, without
// spinning a core while it waits.
template <typename T>
void waitForJob(const QFuture<T> &future)
{
    // The watcher is connected before it gets the future, so the finished signal cannot slip past.
    // A job that ends between the isFinished check and exec() still quits the loop, because the
    // watcher reports through an event that the loop delivers. Other slots can run during the
    // wait, so callers must expect scenes to change or vanish.
    QFutureWatcher<T> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcher<T>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    if (!future.isFinished())
        loop.exec();
}
}

QZoneGraphicsView::QZoneGraphicsView(QWidget *parent)
    : QGraphicsView(parent)
{
    setAttribute(Qt::WA_AcceptTouchEvents);
    // Touch events of a scroll area arrive at its viewport, so the attribute is needed there for
    // viewportEvent to see them.
    viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
    setAcceptDrops(false);
    setDragMode(NoDrag);
    setOptimizationFlag(DontSavePainterState);
    setRenderHint(QPainter::Antialiasing);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    horizontalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    buildMenus();
    // The painted background is kept in a pixmap and reused. Whoever changes the background images
    // must call resetCachedContent, as prepareSceneImages does, or the old picture stays on
    // screen.
    setCacheMode(CacheBackground);
    setViewportUpdateMode(BoundingRectViewportUpdate);

    // The slider and the popup are used without a null check in setZoom, resizeEvent and
    // hideInfoPopup, so both must exist before the constructor ends.
    m_pZoomSlider = new CZoomSlider(this);
    connect(m_pZoomSlider, &CZoomSlider::valueChanged, this, &QZoneGraphicsView::onZoomValueChanged);
    m_pZoomSlider->show();

    m_pInfoPopup = new CInfoPopup(this);

    m_pUpdateTimer = new QTimer(this);
    connect(m_pUpdateTimer, &QTimer::timeout, this, &QZoneGraphicsView::onTimeoutUpdateItems);
    m_pUpdateTimer->start(BlinkIntervalMs);
}

QZoneGraphicsView::~QZoneGraphicsView()
{
    // The overview scene is created without a parent, so it is deleted here. Zone scenes become
    // children of the view in addZone and go with it.
    delete m_pOverviewScene;
}

void QZoneGraphicsView::buildMenus()
{
    m_pGeneralMenu = new QMenu(this);
    connect(m_pGeneralMenu->addAction(QCoreApplication::translate("QZoneGraphicsView", "查找设备")), &QAction::triggered, this,
            &QZoneGraphicsView::onFindDevice);

    m_pDeviceMenu = new QMenu(this);
    // The language flag is read once, when the view is built. Without it m_commandActions stays
    // empty and the device menu holds the curve entry alone.
    if (CSysConfig::instance().m_bEnglishUi) {
        // QT_TR_NOOP only marks the literals for the translation tools; trView does the
        // translating. The code travels in the action's data, where slotOperateDevice and
        // prepareDeviceMenu read it back.
        const struct { const char *text; int code; } commands[] = {
            {QT_TR_NOOP("启动"), 144}, {QT_TR_NOOP("停动"), 145}, {QT_TR_NOOP("隔离"), 146}, {QT_TR_NOOP("释放"), 147}};
        for (const auto &command : commands) {
            QAction *action = m_pDeviceMenu->addAction(trView(command.text));
            action->setData(command.code);
            connect(action, &QAction::triggered, this, &QZoneGraphicsView::slotOperateDevice);
            m_commandActions.append(action);
        }
    }
    m_pCurveAction = m_pDeviceMenu->addAction(QCoreApplication::translate("QZoneGraphicsView", "曲线"));
    connect(m_pCurveAction, &QAction::triggered, this, &QZoneGraphicsView::slotShowDeviceCurve);
}

// Must be called before zone 0 is first shown, because onZoneView reads the picture name once and
// keeps the scene it builds.
void QZoneGraphicsView::setProjectPicture(const QString &fileName, int width, int height)
{
    m_strOverviewPicture = fileName;
    m_nProjectWidth = width;
    m_nProjectHeight = height;
}

ILayoutPicture *QZoneGraphicsView::createPicture()
{
    return new QZoneGraphicsScene(this);
}

void QZoneGraphicsView::addZone(ILayoutPicture *picture)
{
    // A picture of another type becomes null in the cast, and the overload below ignores null.
    addZone(dynamic_cast<QZoneGraphicsScene *>(picture));
}

void QZoneGraphicsView::addZone(QZoneGraphicsScene *scene)
{
    if (!scene)
        return;
    // Taking over as parent makes the view the owner of the scene.
    if (scene->parent() != this)
        scene->setParent(this);
    // The key is read now, so the scene must already have its zone number. A second scene with the
    // same number replaces the first in the hash; the first remains a child of the view but is no
    // longer found.
    m_hashZones.insert(scene->zoneNumber(), scene);
}

QZoneGraphicsScene *QZoneGraphicsView::findScene(int zoneNumber) const
{
    return m_hashZones.value(zoneNumber);
}

QZoneGraphicsScene *QZoneGraphicsView::onFindScene(int zoneNumber)
{
    return findScene(zoneNumber);
}

QZoneGraphicsScene *QZoneGraphicsView::shownScene() const
{
    // Gives null while no scene is set. The overview is a QZoneGraphicsScene too, so it is
    // returned like a zone.
    return qobject_cast<QZoneGraphicsScene *>(scene());
}

QStringList QZoneGraphicsView::missingPictures() const
{
    QStringList missing;
    for (QZoneGraphicsScene *scene : m_hashZones)
        if (scene->isBackgroundMissing() && !missing.contains(scene->backgroundPath()))
            missing.append(scene->backgroundPath());
    // A hash has no stable order, so sorting gives the same list for the same pictures. A picture
    // shared by several zones is listed once.
    missing.sort();
    return missing;
}

void QZoneGraphicsView::prepareSceneImages()
{
    // One scene's work: the worker reads path and existing and writes made, and the scene pointer
    // is followed only on the calling thread.
    struct Job
    {
        QPointer<QZoneGraphicsScene> scene;
        QString path;
        QZoneGraphicsScene::Images existing;
        QZoneGraphicsScene::Images made;
    };
    // map() changes the jobs in place, so the vector must be complete before it starts and stay
    // untouched until the wait is over.
    auto jobs = std::make_shared<QVector<Job>>();
    for (QZoneGraphicsScene *scene : qAsConst(m_hashZones))
        if (scene->isSvgBackground())
            jobs->append({scene, scene->backgroundPath(), scene->images(), {}});
    if (jobs->isEmpty())
        return;
    // The pool's workers see only their own copies, one scene each; the
    // scenes get the images back on this thread, after the wait, and only
    // those that still exist.
    waitForJob(QtConcurrent::map(*jobs, [](Job &job) {
        job.made = QZoneGraphicsScene::renderMissingLevels(job.path, job.existing);
    }));
    for (const Job &job : qAsConst(*jobs))
        if (job.scene)
            job.scene->installImages(job.made);
    resetCachedContent();
}

// One pool job walks all scenes in turn, unlike prepareSceneImages, which gives each scene a job
// of its own.
void QZoneGraphicsView::prepareSceneCacheFiles()
{
    QList<QPointer<QZoneGraphicsScene>> scenes;
    for (QZoneGraphicsScene *scene : qAsConst(m_hashZones))
        scenes.append(scene);
    waitForJob(QtConcurrent::run([scenes] {
        for (const QPointer<QZoneGraphicsScene> &scene : scenes)
            if (scene)
                scene->makeCacheFiles();
    }));
}

void QZoneGraphicsView::setZoom(double zoom)
{
    // The limits are applied before the comparison, so zooming further in at 5.0 ends at the early
    // return and causes no repaint.
    zoom = qBound(MinZoom, zoom, MaxZoom);
    if (qFuzzyCompare(zoom, m_dZoom))
        return;
    m_dZoom = zoom;
    // The transform is set from scratch, not multiplied onto the old one, so rounding errors do
    // not pile up and m_dZoom stays the true scale.
    setTransform(QTransform::fromScale(zoom, zoom));
    updateZoomDisplay();
}

QString QZoneGraphicsView::zoomText(double zoom)
{
    // The fraction of a percent is cut off, not rounded: a zoom of 1.728 reads 172%.
    return QStringLiteral("%1:%2%").arg(QCoreApplication::translate("QZoneGraphicsView", "缩放")).arg(int(zoom * 100));
}

void QZoneGraphicsView::updateZoomDisplay()
{
    // The label is handed in by setZoomLabel and may still be missing, while the slider exists
    // from the constructor on.
    if (m_pZoomLabel)
        m_pZoomLabel->setText(zoomText(m_dZoom));
    m_pZoomSlider->setZoomPercent(int(m_dZoom * 100));
}

// The slider reports a factor but is set in percent: 1.5 comes in here where updateZoomDisplay
// would send 150.
void QZoneGraphicsView::onZoomValueChanged(double factor)
{
    setZoom(factor);
}

void QZoneGraphicsView::wheelEvent(QWheelEvent *event)
{
    // Ctrl must be the only modifier held. Any other wheel event is passed to the parent widget
    // and does not scroll this view.
    if (event->modifiers() != Qt::ControlModifier) {
        event->ignore();
        return;
    }
    // Steps multiply, so one in and one out cancel within the limits: 1.0 to 1.2 and back to 1.0.
    // From 4.5 a step in would give 5.4, which setZoom holds at 5.0.
    setZoom(event->angleDelta().y() > 0 ? m_dZoom * WheelStep : m_dZoom / WheelStep);
    event->accept();
}

QString QZoneGraphicsView::overviewPath() const
{
    // The overview picture must lie inside the project folder, like the
    // zone pictures.
    const QString folder = QDir::cleanPath(CSysConfig::instance().m_strProjectDir);
    // cleanPath resolves ".." in the text before the prefix is compared. With the folder /p/site,
    // "../site2/a.png" becomes /p/site2/a.png and is refused; the slash at the end of the prefix
    // keeps site2 from passing as site.
    const QString path = QDir::cleanPath(folder + QLatin1Char('/') + m_strOverviewPicture);
    if (m_strOverviewPicture.isEmpty() || !path.startsWith(folder + QLatin1Char('/'))) {
        if (!m_strOverviewPicture.isEmpty())
            qWarning().noquote() << "overview picture outside the project folder refused:" << m_strOverviewPicture;
        // No picture name and a refused one both give an empty path, but only the refusal is
        // logged.
        return QString();
    }
    return path;
}

void QZoneGraphicsView::onZoneView(int zoneNumber, QString, QString)
{
    if (zoneNumber == 0) {
        // Built once, with the view's size at that moment, and reused for later requests. Without
        // a path it holds an empty pixmap.
        if (!m_pOverviewScene) {
            m_pOverviewScene = new QZoneGraphicsScene;
            m_pOverviewScene->setSceneRect(0, 0, width(), height());
            const QString path = overviewPath();
            m_pOverviewScene->addItem(new QGraphicsPixmapItem(path.isEmpty() ? QPixmap() : QPixmap(path)));
        }
        setScene(m_pOverviewScene);
        return;
    }
    QZoneGraphicsScene *scene = findScene(zoneNumber);
    if (!scene)
        return;
    // Must be noted before showScene, which makes the two scenes equal.
    const bool switched = this->scene() != scene;
    showScene(scene);
    // applySystemFilter touches only the scene on show, so a zone that was hidden when the filter
    // changed catches up here.
    applySystemFilter();
    m_pZoomSlider->resetZoom();
    // The zoom reset keeps the centre of the picture; a new zone starts at
    // its top left corner.
    if (switched)
        scrollToOrigin();
}

void QZoneGraphicsView::scrollToOrigin()
{
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
}

void QZoneGraphicsView::showScene(QZoneGraphicsScene *scene)
{
    if (this->scene() == scene)
        return;
    // The popup describes a device of the zone being left.
    hideInfoPopup();
    // The zone left keeps its picture a while (it is often shown again
    // soon), then lets the pixels go; the zone shown decodes its own.
    if (auto *left = qobject_cast<QZoneGraphicsScene *>(this->scene()))
        left->startImageRelease();
    scene->restoreImages();
    setScene(scene);
    scrollToOrigin();
}

void QZoneGraphicsView::onSysChanged(int systemNo, QString systemName)
{
    // Stored even when no scene is shown; onZoneView applies it to the next zone.
    m_nSystemFilter = systemNo;
    m_strSystemName = systemName;
    applySystemFilter();
}

void QZoneGraphicsView::applySystemFilter()
{
    QZoneGraphicsScene *shown = shownScene();
    if (!shown)
        return;
    for (QGraphicsItem *item : shown->deviceItems()) {
        auto *device = static_cast<QDeviceGraphicsItem *>(item);
        // Filter 0 lets every system through. The icon has its own visibility, so it is switched
        // along with its device.
        const bool visible = m_nSystemFilter == 0 || m_nSystemFilter == device->systemNo();
        device->setVisible(visible);
        if (device->icon())
            device->icon()->setVisible(visible);
    }
}

void QZoneGraphicsView::onTimeoutUpdateItems()
{
    QZoneGraphicsScene *shown = shownScene();
    // While the shown zone is normal the phase stands still and no item is touched.
    if (!shown || shown->zoneState() == NormalState)
        return;
    CSysConfig &config = CSysConfig::instance();
    // The phase is kept in the shared configuration and flips at each tick, so a full on and off
    // cycle takes two intervals of 500 ms.
    config.m_uchBlink = config.m_uchBlink ? 0 : 1;
    const bool phase = config.m_uchBlink != 0;

    QList<QDeviceGraphicsItem *> visible;
    for (QGraphicsItem *item : items(viewport()->rect(), Qt::IntersectsItemShape))
        if (item->type() == QDeviceGraphicsItem::Type)
            visible.append(static_cast<QDeviceGraphicsItem *>(item));
    const QStringList abnormal = shown->abnormalDeviceCodes();

    // Walk the shorter of the two lists.
    if (visible.size() / 2 < abnormal.size()) {
        for (QDeviceGraphicsItem *item : qAsConst(visible)) {
            if (item->deviceState() == NormalState)
                continue;
            item->setBlink(phase);
            item->update();
        }
        return;
    }
    for (const QString &code : abnormal) {
        auto *item = static_cast<QDeviceGraphicsItem *>(shown->findDeviceItem(code));
        // A code may have no item in this scene, or its item may be scrolled out of sight.
        if (!item || !visible.contains(item))
            continue;
        item->setBlink(phase);
        item->update();
    }
}

// One number carries two scales. Values below 128 are read as %LEL directly, and 128 to 252 as ppm
// in steps of ten: 200 gives 10 * (200 - 128) = 720ppm, and 252 gives 1240ppm. Anything above 252
// is shown as over range.
QString QZoneGraphicsView::gasValueText(int value)
{
    if (value < 128)
        return QStringLiteral("%1%LEL").arg(value);
    if (value > 252)
        return QCoreApplication::translate("QObject", "超量程");
    return QStringLiteral("%1ppm").arg(10 * (value - 128));
}

QString QZoneGraphicsView::deviceInfoText(CDevice *device)
{
    if (!device)
        return QString();
    QString status;
    if (device->state() == NormalState) {
        status = QCoreApplication::translate("QObject", "正常");
    } else {
        const auto &events = CSysConfig::instance().eventConfig().m_mapDeviceEvents;
        // A device can hold several states at once, so their texts are joined with spaces. A state
        // without a configured event yields a default entry.
        for (int state : device->m_listStates)
            status += CEventWords::shown(events.value(state).m_strOccurredText) + QLatin1Char(' ');
    }
    const auto line = [](const QString &label, const QString &value) {
        return QStringLiteral("<li><b>") + label + value + QStringLiteral("</b></li>");
    };
    QString text;
    text += line(QCoreApplication::translate("QObject", "设备编码："), device->m_strDeviceCode);
    text += line(QCoreApplication::translate("QObject", "设备类型："), device->m_strTypeName);
    text += line(QCoreApplication::translate("QObject", "控制器地址："), QString::asprintf("%d", device->m_uchControllerId));
    // The same number field has two meanings: a loop number for panel type 0, a direct-control
    // panel number for any other type.
    text += line(device->m_nPanelType == 0 ? QCoreApplication::translate("QObject", "回路号：") : QCoreApplication::translate("QObject", "直控盘号："),
                 QString::asprintf("%d", device->m_uchLoopNumber));
    text += line(QCoreApplication::translate("QObject", "分区号："), device->m_strZoneNo);
    text += line(QCoreApplication::translate("QObject", "一次码："), QString::number(device->m_uchLoopAddress));
    text += line(QCoreApplication::translate("QObject", "描述："), device->m_strDescription);
    text += line(QCoreApplication::translate("QObject", "设备状态："), status);
    // Gas devices get a live value line, and the alarm value line above it only while the gas
    // alarm state is present.
    if (device->isGasDevice()) {
        if (device->hasState(GasAlarmState))
            text += line(QCoreApplication::translate("QObject", "报警值："), gasValueText(device->m_nAlarmValue));
        text += line(QCoreApplication::translate("QObject", "实时值："), gasValueText(device->m_nValue));
    }
    return text;
}

QDeviceGraphicsItem *QZoneGraphicsView::deviceItemAt(const QPoint &viewportPoint) const
{
    // items() lists the topmost item first, so where symbols overlap the upper device wins. The
    // type check makes the static cast valid.
    for (QGraphicsItem *item : items(viewportPoint))
        if (item->type() == QDeviceGraphicsItem::Type)
            return static_cast<QDeviceGraphicsItem *>(item);
    return nullptr;
}

void QZoneGraphicsView::showDeviceInfo(QDeviceGraphicsItem *item, const QPoint &viewportPoint)
{
    CDevice *device = item ? item->device() : nullptr;
    if (!device)
        return;
    // For a device with a value unit a read command goes out before the popup opens, and the popup
    // gets the device itself besides the text. The text is built from the values held now.
    const bool valued = device->valueUnit() != 0;
    if (valued)
        emit sendDataToServer(QDialogRealCurve::readValueCommand(*device), QVariant(device->valueUnit()));
    m_pInfoPopup->showInfo(viewport()->mapToGlobal(viewportPoint), deviceInfoText(device), valued ? device : nullptr);
}

// Needs exactly two touch points, which viewportEvent checks. The scale is always taken from the
// zoom at the start of the gesture: at 1.5, fingers moving from 100 to 200 pixels apart give 3.0.
bool QZoneGraphicsView::handlePinch(QTouchEvent *event)
{
    const QList<QTouchEvent::TouchPoint> points = event->touchPoints();
    const QLineF start(points[0].startPos(), points[1].startPos());
    const QLineF now(points[0].pos(), points[1].pos());
    // Two fingers starting at one point would mean a division by zero below.
    if (start.length() <= 0)
        return true;
    const double factor = qBound(MinZoom, now.length() / start.length() * m_dZoom, MaxZoom);
    setTransform(QTransform::fromScale(factor, factor));
    if (event->touchPointStates() & Qt::TouchPointReleased) {
        // Stored only when a finger lifts. Updating m_dZoom on each move would apply the growth
        // again and again, since the distance is measured from the start.
        m_dZoom = factor;
        updateZoomDisplay();
    }
    return true;
}

bool QZoneGraphicsView::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ToolTip: {
        auto *help = static_cast<QHelpEvent *>(event);
        if (CSysConfig::instance().m_bShowInfo)
            showDeviceInfo(deviceItemAt(help->pos()), help->pos());
        return QGraphicsView::viewportEvent(event);
    }
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        auto *touch = static_cast<QTouchEvent *>(event);
        if (touch->touchPoints().size() == 2)
            return handlePinch(touch);
        // A single finger has no hover, so its first touch shows what the tooltip shows for a
        // mouse.
        if (event->type() == QEvent::TouchBegin && touch->touchPoints().size() == 1
            && CSysConfig::instance().m_bShowInfo) {
            const QPoint point = touch->touchPoints().first().pos().toPoint();
            showDeviceInfo(deviceItemAt(point), point);
        }
        return QGraphicsView::viewportEvent(event);
    }
    default:
        return QGraphicsView::viewportEvent(event);
    }
}

// Decides which entries fit the device and remembers it for the slots; opening the menu is left to
// the caller.
bool QZoneGraphicsView::prepareDeviceMenu(CDevice *device)
{
    if (!device)
        return false;
    const bool english = CSysConfig::instance().m_bEnglishUi;
    if (english) {
        for (QAction *action : qAsConst(m_commandActions)) {
            const int code = action->data().toInt();
            // Start and stop, 144 and 145, are hidden for detectors; 146 and 147 are offered for
            // every device.
            const bool startStop = code == 144 || code == 145;
            action->setVisible(!startStop || !device->isDetector());
        }
    }
    const bool curve = device->valueUnit() != 0;
    m_pCurveAction->setVisible(curve);
    if (!curve && !english)
        return false;
    // The menu's slots run after this call has returned, so the device is kept in a member. It is
    // a QPointer and turns null if the device is destroyed while the menu is open.
    m_pMenuDevice = device;
    return true;
}

void QZoneGraphicsView::hideInfoPopup()
{
    if (m_pInfoPopup->isVisible())
        m_pInfoPopup->hide();
}

void QZoneGraphicsView::contextMenuEvent(QContextMenuEvent *event)
{
    hideInfoPopup();
    if (QDeviceGraphicsItem *item = deviceItemAt(event->pos())) {
        if (prepareDeviceMenu(item->device()))
            m_pDeviceMenu->popup(event->globalPos());
        // A click on a device ends here even when it has no menu to offer, so the general menu
        // opens only beside the devices.
        return;
    }
    m_pGeneralMenu->popup(event->globalPos());
    QGraphicsView::contextMenuEvent(event);
}

void QZoneGraphicsView::slotOperateDevice()
{
    // sender() is set only while a signal is being delivered, so calling this slot directly gives
    // code 0 and does nothing.
    auto *action = qobject_cast<QAction *>(sender());
    const int code = action ? action->data().toInt() : 0;
    if (code < 144 || code > 147 || !m_pMenuDevice)
        return;
    // Without a rights check installed every command is refused.
    if (!m_rightsCheck || !m_rightsCheck())
        return;
    CEvent command;
    command.m_nEventType = code;
    command.m_nEventCode = code;
    command.m_strDeviceCode = m_pMenuDevice->m_strDeviceCode;
    // The device's own controller is the one that can act on it.
    command.m_nControllerId = m_pMenuDevice->m_uchControllerId;
    emit sendCmdToTop(QStringLiteral("SetControl"), QVariant::fromValue(command));
}

void QZoneGraphicsView::slotShowDeviceCurve()
{
    if (!m_pMenuDevice)
        return;
    // exec() runs its own event loop, in which the dialog could be deleted. The pointer would then
    // be null, and deleting null does nothing.
    QPointer<QDialogRealCurve> curve = new QDialogRealCurve(nullptr, m_pMenuDevice);
    connect(curve, &QDialogRealCurve::sendDataToServer, this, &QZoneGraphicsView::sendDataToServer,
            Qt::DirectConnection);
    curve->exec();
    delete curve;
}

void QZoneGraphicsView::onFindDevice()
{
    const QString code = m_deviceChooser ? m_deviceChooser() : QString();
    if (!code.isEmpty())
        locateDevice(code);
}

int QZoneGraphicsView::zoneNumberOf(const CDevice *device)
{
    // The zone object takes precedence; the number stored in the device counts only without one.
    return device->m_pZone ? device->m_pZone->m_nZoneNo : device->m_nZoneNo;
}

void QZoneGraphicsView::locateDevice(const QString &code)
{
    // The signal's return value comes from the connected slot. With nothing connected it is null,
    // which ends in the same message as an unknown code.
    CDevice *device = emit FindDevice(code);
    if (!device) {
        CMessageSink::information(this, QCoreApplication::translate("QZoneGraphicsView", "提示"), QCoreApplication::translate("QZoneGraphicsView", "监控页面中没有设备:%1").arg(code), QCoreApplication::translate("QZoneGraphicsView", "确定"));
        return;
    }
    QZoneGraphicsScene *scene = findScene(zoneNumberOf(device));
    QGraphicsItem *item = scene ? scene->findDeviceItem(code) : nullptr;
    if (!item)
        return;
    for (QGraphicsItem *other : scene->deviceItems())
        other->setSelected(false);
    QTreeWidgetItem *treeItem = emit FindTreeItem(scene->zoneNumber());
    // The view does not change zones itself here; it reports a click on the zone's tree entry. The
    // item is then selected and centred in its own scene, whichever scene is on show.
    emit treeItemClicked(treeItem, 0);
    item->setSelected(true);
    slotLocateCenter(scene, item);
}

void QZoneGraphicsView::slotLocateCenter(QZoneGraphicsScene *scene, QGraphicsItem *item)
{
    if (!scene || !item)
        return;
    scene->locateItem(item);
    const QPointF position = item->pos();
    const QPointer<QZoneGraphicsScene> target(scene);
    // Scrolling waits for the event loop, so a jump to the corner made by a zone switch just
    // before does not undo it. The scene may be deleted in the meantime, hence the guarded
    // pointer; the position is a copy.
    QTimer::singleShot(LocateScrollDelayMs, this, [this, target, position] {
        if (!target)
            return;
        const QRectF area = target->sceneRect();
        // Half the view is subtracted to centre the item: x 1500 in a view 800 wide scrolls to
        // 1100. A scene no wider than the view goes to 0. One scene unit is counted as one pixel.
        horizontalScrollBar()->setValue(area.width() > width() ? int(position.x() - width() / 2.0) : 0);
        verticalScrollBar()->setValue(area.height() > height() ? int(position.y() - height() / 2.0) : 0);
    });
}

void QZoneGraphicsView::mousePressEvent(QMouseEvent *event)
{
    // The mode must be set before the base class handles the press, because it starts a hand drag
    // or a selection frame according to the mode.
    setDragMode(event->modifiers() == Qt::ControlModifier ? ScrollHandDrag : RubberBandDrag);
    QGraphicsView::mousePressEvent(event);
}

void QZoneGraphicsView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click arrives as this event, not as a press. Feeding it to the
    // base class as a press starts the hand drag; calling the own override instead would choose
    // the mode from the modifiers again.
    if (dragMode() != ScrollHandDrag) {
        setDragMode(ScrollHandDrag);
        QGraphicsView::mousePressEvent(event);
    }
    QGraphicsView::mouseDoubleClickEvent(event);
}

void QZoneGraphicsView::mouseReleaseEvent(QMouseEvent *event)
{
    // Only the hand drag is ended here. The rubber band mode must last into the base class call,
    // which finishes the selection frame.
    if (dragMode() == ScrollHandDrag)
        setDragMode(NoDrag);
    QGraphicsView::mouseReleaseEvent(event);
}

void QZoneGraphicsView::dragEnterEvent(QDragEnterEvent *event)
{
    event->accept();
}

void QZoneGraphicsView::resizeEvent(QResizeEvent *event)
{
    // The slider floats over the picture outside any layout, so it is placed by hand: in a view
    // 1000 wide a slider of 200 sits at x 780.
    m_pZoomSlider->move(width() - m_pZoomSlider->width() - SliderMargin, SliderTop);
    QGraphicsView::resizeEvent(event);
}
