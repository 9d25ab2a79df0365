#pragma once

#include "CFillPanelView.h"

// The outputs of one multi-line (direct-control) panel: the eight-column
// table of the multi-line panel manager with an editor per column linked to
// the manager, and increase, decrease and clear of the selected cells within
// the panel capacity of the controller model.
class CPanelMultiView_KorController : public CFillPanelView
{
    Q_OBJECT

public:
    enum Column { ColumnZone = 2, ColumnZoneLocal = 3, ColumnDescription = 7 };

    explicit CPanelMultiView_KorController(QWidget *mainWindow = nullptr);

    void connectManager(QAbstractItemModel *model) override;
    QList<QAction *> menuActions() const override;

protected:
    bool stepsZoneCodes() const override;
};
