#pragma once

#include "CFillPanelView.h"

// The keys of one display panel: the seven-column table of the display
// panel manager with an editor per column linked to the manager (the
// property column hidden), and increase, decrease and clear of the selected
// cells within the panel capacity of the controller model.
class CDisplayView_KorController : public CFillPanelView
{
    Q_OBJECT

public:
    enum Column { ColumnZone = 2, ColumnZoneLocal = 3, ColumnProperty = 5, ColumnDescription = 6 };

    explicit CDisplayView_KorController(QWidget *mainWindow = nullptr);

    void connectManager(QAbstractItemModel *model) override;
    QList<QAction *> menuActions() const override;
};
