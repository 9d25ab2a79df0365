#pragma once

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QString>

class CDevice;
class CZone;

// What the layout reader needs of one zone picture of the client's windows.
class ILayoutPicture
{
public:
    virtual ~ILayoutPicture() = default;

    virtual void setPlacement(int number, int left, int top, int width, int height) = 0;
    virtual void setBackgroundColor(const QColor &color) = 0;
    virtual void setZone(CZone *zone) = 0;
    // A missing picture file leaves the picture without a background image.
    virtual void setBackground(const QString &path) = 0;
    virtual void addDevice(CDevice *device) = 0;
    // An icon bound to the device, at its centre and of its size, registered
    // under its code.
    virtual void addDeviceIcon(CDevice *device) = 0;
    virtual void addTextLabel(const QString &text, const QColor &color, const QFont &font,
                              const QPoint &position) = 0;
};

// What the layout reader needs of the zone view.
class ILayoutView
{
public:
    virtual ~ILayoutView() = default;

    virtual void setProjectPicture(const QString &fileName, int width, int height) = 0;
    // A new, empty picture; the view owns it once added.
    virtual ILayoutPicture *createPicture() = 0;
    virtual void addZone(ILayoutPicture *picture) = 0;
};

// A panel that keeps every device by its code (top panel, system tree).
class IDeviceRegistry
{
public:
    virtual ~IDeviceRegistry() = default;

    virtual void addDevice(CDevice *device) = 0;
};
