#pragma once

#include "SlotEntry.h"

#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

class CTransactionGuard;

// Turns a copy of the project database into the panel database of one
// controller: only that controller's devices, keys, panels and groups stay,
// its formula tables lose their number, its board slots become board rows
// in the panel database's codes, and loops and node lists the panel layout
// needs are filled with numbered placeholder devices.  Everything runs in
// one transaction of the copy: a failure leaves the copy as it was copied.
class CPanelExport
{
public:
    // deviceInLoop: devices of a placeholder loop (the controller model's
    // count; 242 when the model gives none).
    CPanelExport(const QSqlDatabase &copy, int controllerId, int projectType, int deviceInLoop);

    bool convert(const QMap<int, SlotEntry> &slotTable);

private:
    bool exec(CTransactionGuard &guard, const QString &statement, const QVariantList &values = {});
    bool isLoopEmpty(int loopId, int type) const;
    void fillPlaceholders(CTransactionGuard &guard, int loopId, int type);
    void writeBoardRows(CTransactionGuard &guard, int slot, const SlotEntry &entry);
    void insertPanel(CTransactionGuard &guard, int panelNo, int panelType, const QVariant &panelName);

    QSqlDatabase m_db;
    int m_nControllerId;
    int m_nProjectType;
    int m_nDeviceInLoop;
};
