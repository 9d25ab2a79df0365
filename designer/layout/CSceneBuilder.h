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

    // A scene owned by the main window (so it outlives a rebuilt page).
    static QGraphicsScene *newScene();
    static CBackColorItem *newColorItem(const QColor &color);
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
