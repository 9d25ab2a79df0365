/*
 * Creates scenes and fills them with a background colour, a picture, and the symbols and texts of
 * device records. Once an item is added, the scene owns it. Records come in through addRecords,
 * which sends each one to addText or addSymbol depending on its controller type and on how the
 * page shows texts.
 */
#include "CSceneBuilder.h"

#include "CBackColorItem.h"
#include "CBackPicItem.h"
#include "CDevice.h"
#include "CDeviceGraphicItem.h"
#include "CDeviceTextItem.h"
#include "CGlobal.h"
#include "CLayoutShell.h"

#include <QBrush>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsSvgItem>
#include <QSvgRenderer>
#include <QWidget>

QGraphicsScene *CSceneBuilder::newScene()
{
    CLayoutShell *shell = CLayoutShell::current();
    return new QGraphicsScene(shell ? shell->window() : nullptr);
}

// The item comes back without a scene or a size: the caller sets its rectangle and adds it. Its z
// value of -2 keeps it beneath an SVG picture at -1 even when it is added after the picture.
CBackColorItem *CSceneBuilder::newColorItem(const QColor &color)
{
    auto *item = new CBackColorItem;
    item->setBrush(QBrush(color, Qt::SolidPattern));
    item->setZValue(-2);
    return item;
}

QColor CSceneBuilder::canvasColor()
{
    return QColor(0, 0, 255);
}

QSize CSceneBuilder::addPicture(QGraphicsScene *scene, const QString &picPath)
{
    const QString file = CGlobal::instance()->pictureFile(picPath);
    // A default QSize is -1 by -1, so a caller that takes the larger of this and its canvas size
    // keeps the canvas size.
    if (file.isEmpty() || !QFile::exists(file))
        return QSize();
    if (picPath.right(4).toLower() == QLatin1String(".svg")) {
        auto *item = new QGraphicsSvgItem(file);
        item->setFlag(QGraphicsItem::ItemClipsToShape);
        item->setCacheMode(QGraphicsItem::NoCache);
        item->setZValue(-1);
        item->setVisible(true);
        scene->addItem(item);
        const QRect box = item->renderer()->viewBox();
        // QRect's right edge is left plus width minus 1: a view box of 800 by 600 at the origin
        // has right 799, and adding 1 gives back 800.
        return box.isValid() ? QSize(box.right() - box.left() + 1, box.bottom() - box.top() + 1) : QSize();
    }
    auto *item = new CBackPicItem(QPixmap(file));
    scene->addItem(item);
    return item->pixmap().size();
}

CDeviceGraphicItem *CSceneBuilder::addSymbol(QGraphicsScene *scene, CDevice *device, CDevice *selected)
{
    auto *item = new CDeviceGraphicItem;
    item->loadSymbol(device, CGlobal::instance()->symbolPath(device->m_nImageId));
    // The record points to the symbol made last; building another page with the same record
    // replaces the pointer.
    device->m_pGraphicsItem = item;
    item->setPos(device->m_nX, device->m_nY);
    item->setSize(device->m_nWidth, device->m_nHeight);
    scene->addItem(item);
    item->setSelected(device == selected);
    return item;
}

CDeviceTextItem *CSceneBuilder::addText(QGraphicsScene *scene, CDevice *device, CDevice *selected, bool zonePage)
{
    auto *item = new CDeviceTextItem(false);
    item->bindRecord(device);
    if (zonePage) {
        // setFlags replaces the whole set, so flags given by the constructor and not named here
        // are dropped.
        item->setFlags(QGraphicsItem::ItemIsMovable | QGraphicsItem::ItemIsSelectable | QGraphicsItem::ItemIsFocusable
                       | QGraphicsItem::ItemSendsGeometryChanges | QGraphicsItem::ItemAcceptsInputMethod);
    }
    scene->addItem(item);
    item->setSelected(device == selected);
    return item;
}

void CSceneBuilder::addRecords(QGraphicsScene *scene, const QHash<QString, CDevice *> &records, CDevice *selected,
                               TextPlacement texts)
{
    // QHash has no fixed order, so the stacking of overlapping items with equal z values can
    // differ between builds.
    for (CDevice *device : records) {
        if (!device)
            continue;
        // With TextsAsSymbols the first test fails, so text records are drawn through addSymbol as
        // well.
        if (texts != TextsAsSymbols && device->m_nControllerType == kTextControllerType)
            addText(scene, device, selected, texts == TextsWithZoneFlags);
        else
            addSymbol(scene, device, selected);
    }
}
