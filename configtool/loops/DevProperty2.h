#pragma once

#include "DevPropertyDelegate.h"

// Column 6 of a loop's device table: LED mode, output enable, flash and the
// other second options.  An Orvx-series detector keeps its sensitivity column
// filled, and an Orvx-series heat detector its heat mode.
class DevProperty2 : public DevPropertyDelegate
{
    Q_OBJECT

public:
    // The integer is kept for the callers that pass one; nothing depends on it.
    explicit DevProperty2(QObject *view, int unused = 0);

protected:
    void applyExtraRule(QAbstractItemModel *model, int row, int typeNumber,
                        const QString &choice) const override;
};
