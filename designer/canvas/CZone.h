#pragma once

#include "CItemView.h"

// One picture page (typically a floor plan) with its devices and free texts.
class CZone : public CItemView
{
    Q_OBJECT
public:
    explicit CZone(const QString &name, QObject *parent = nullptr);

    void removeFromProject() override;
    void buildScene(CDevice *selected) override;
    void makeTreeItem() override;
    void addDevice(CDevice *device) override;
    void removeDevice(CDevice *device) override;

    // Edits the zone, or adds it to the container (a folder, or null for the
    // project) when its name is still empty.  A null container of a zone
    // already added stands for the folder or project holding it.
    void editZone(CItemView *container);
    // The folder holding the zone, else its project (null without one).
    CItemView *holder() const;
};
