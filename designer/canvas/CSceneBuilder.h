#pragma once

#include <QHash>
#include <QSize>
#include <QString>

class CBackColorItem;
class CDevice;
class CDeviceGraphicItem;
class CDeviceTextItem;
class QColor;
class QGraphicsScene;

// The pieces every page of the project tree builds its canvas from.
class CSceneBuilder
{
public:
    // How a page shows free texts: the overview page as symbols, a folder
    // page as texts with the flags their constructor gives, a zone page as
    // texts with the zone page's flags.
    enum TextPlacement { TextsAsSymbols, TextsWithOwnFlags, TextsWithZoneFlags };

    // A scene parented to the main window, so the window's own end frees it
    // too; the item whose page it is frees it when it rebuilds the page.
    static QGraphicsScene *newScene();
    static CBackColorItem *newColorItem(const QColor &color);
    // The colour of the canvas with no page on it, and of a page whose
    // colour was never chosen.
    static QColor canvasColor();
    // Adds the picture (project folder relative) at its natural size and
    // returns that size; an absent or unreadable picture adds nothing.
    static QSize addPicture(QGraphicsScene *scene, const QString &picPath);
    static CDeviceGraphicItem *addSymbol(QGraphicsScene *scene, CDevice *device, CDevice *selected);
    // zonePage: the flags of a text on a zone page; otherwise the item keeps
    // the flags its constructor gave it.
    static CDeviceTextItem *addText(QGraphicsScene *scene, CDevice *device, CDevice *selected, bool zonePage);
    // One item per placed record, `selected` shown selected.
    static void addRecords(QGraphicsScene *scene, const QHash<QString, CDevice *> &records, CDevice *selected,
                           TextPlacement texts);
};
