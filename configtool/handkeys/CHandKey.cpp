/*
 * Resets a key record to undefined, and writes it to the database row under its own controllerId
 * and panelNo.
 */
#include "CHandKey.h"

#include "HandKeyPanel.h"

#include <QSqlDatabase>

void CHandKey::clear()
{
    keyType = 0;
    keyEventType = 0;
    reserved1 = 0;
    reserved2 = 0;
    lightColor = 0;
    deviceType = 0;
    zoneNo.clear();
    deviceNumber.clear();
    endZoneNo.clear();
    endDeviceNumber.clear();
}

bool CHandKey::save() const
{
    return HandKeyPanel::updateRow(QSqlDatabase::database(), *this, controllerId, panelNo);
}
