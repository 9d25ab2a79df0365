#pragma once

#include "CItemView.h"

// A group of zones (typically a building); its page shows its zones' symbols.
class Folder : public CItemView
{
    Q_OBJECT
public:
    explicit Folder(const QString &name, QObject *parent = nullptr);

    void addItem(CItemView *child) override;
    void removeFromProject() override;
    void buildScene(CDevice *selected) override;
    void makeTreeItem() override;
    void addDevice(CDevice *device) override;
    void removeDevice(CDevice *device) override;
    // Edits the folder, or adds it to its project when its name is still empty.
    void editItem() override;

    void buildChildren();
};
