/*
 * Stands in for the layout window and the device panels, storing what it is given so a test can
 * compare it afterwards. The view creates and owns the pictures, so it must outlive each use of
 * them; zones and devices are held as plain pointers.
 */
#pragma once

#include "ILayoutView.h"

#include <QList>
#include <QStringList>
#include <memory>
#include <vector>

struct FakeLabel
{
    QString text;
    QColor color;
    QFont font;
    QPoint position;
};

// Records what the layout reader puts into one picture.
class CFakePicture : public ILayoutPicture
{
public:
    void setPlacement(int n, int l, int t, int w, int h) override
    {
        number = n;
        left = l;
        top = t;
        width = w;
        height = h;
    }
    void setBackgroundColor(const QColor &c) override { color = c; }
    void setZone(CZone *z) override { zone = z; }
    void setBackground(const QString &p) override { background = p; }
    void addDevice(CDevice *d) override { devices.append(d); }
    void addDeviceIcon(CDevice *d) override { icons.append(d); }
    void addTextLabel(const QString &text, const QColor &c, const QFont &font, const QPoint &pos) override
    {
        // The values fill FakeLabel by position, so their order must follow its fields.
        labels.append({text, c, font, pos});
    }

    // The number -1 shows that no placement was set, as the reader numbers from 1.
    int number = -1, left = 0, top = 0, width = 0, height = 0;
    QColor color;
    CZone *zone = nullptr;
    QString background;
    QList<CDevice *> devices;
    QList<CDevice *> icons;
    QList<FakeLabel> labels;
};

class CFakeLayoutView : public ILayoutView
{
public:
    void setProjectPicture(const QString &f, int w, int h) override
    {
        pictureFile = f;
        width = w;
        height = h;
    }
    ILayoutPicture *createPicture() override
    {
        created.push_back(std::make_unique<CFakePicture>());
        return created.back().get();
    }
    // The cast holds only for pictures made by createPicture().
    void addZone(ILayoutPicture *picture) override { zones.append(static_cast<CFakePicture *>(picture)); }

    QString pictureFile;
    int width = 0, height = 0;
    // Holding pointers keeps each picture's address valid when the vector grows. A picture found
    // here but not in zones was created and never added.
    std::vector<std::unique_ptr<CFakePicture>> created;
    QList<CFakePicture *> zones;
};

// Serves as top panel or system tree; the order and any repeats are kept.
class CFakeRegistry : public IDeviceRegistry
{
public:
    void addDevice(CDevice *device) override { devices.append(device); }
    QList<CDevice *> devices;
};
