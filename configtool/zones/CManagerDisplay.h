#pragma once

#include "CPanelManager.h"

// The display panels of one controller of the Orvx series: a PanelInfo row
// of type 12 per panel and a DeviceInfo row of type 3 per key, each key tying
// a key number to a zone, a zone-local number, a device type, a property byte
// and a description, shown as a seven-column grid.
class CManagerDisplay : public CPanelManager
{
public:
    explicit CManagerDisplay(int controllerId);

    CDevice toDevice(QSqlRecord record) override;

    // Keys per panel of a controller model: a model without a count gets 128
    // rows on a new panel, of which the grid shows 99.
    static int keysOfModel(int displayInPanel, bool shown);

protected:
    int rowsPerPanel(RowUse use) const override;
    void fillNewRow(QSqlRecord &record) const override;
    void writeGridRow(int row, const QSqlRecord &record) override;
    void writeField(QSqlRecord &record, const QString &text, int column) override;
};
