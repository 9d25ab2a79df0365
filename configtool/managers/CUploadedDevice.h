#pragma once

#include "CEvent.h"

#include <QString>

class QSqlTableModel;

// A device record a controller gave back for one address of a loop, as the
// project stores it.  A loop's upload and a fire display's upload store it
// by the same rule: what the controller holds there, an address it holds
// empty included, is what the row holds.
class CUploadedDevice
{
public:
    CUploadedDevice(int controllerType, const CEvent &event);

    // False for a zone code that is not all digits: it would store a zone
    // that does not exist.
    bool isValid() const { return m_valid; }
    int deviceType() const { return m_type.toInt(); }
    // Six digits.
    QString zoneNo() const { return m_zone; }
    QString localNo() const { return m_local; }

    // The record written into the row field by field, with these option
    // words: a whole-record write of a model that already holds many changed
    // rows costs a walk over all of them per field.
    void store(QSqlTableModel *model, int row, int config3, int config4) const;

private:
    CEvent m_event;
    bool m_valid = false;
    QString m_zone;
    QString m_local;
    QString m_type;
};
