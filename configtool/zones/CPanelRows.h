#pragma once

#include "CDevice.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariantList>

class QSqlTableModel;

// Row handling the panel managers share: the DeviceInfo models of a panel's
// rows, the texts of their grid cells and the PanelInfo row of a panel.
class CPanelRows
{
public:
    static QString padded(const QString &text, int width);
    static QSqlQuery boundQuery(const QString &statement, const QVariantList &values);
    // The rows of one panel in number order, so that row r holds item r + 1.
    static QSqlTableModel *panelModel(int controllerId, int panelNo, int rowType);
    static QString controllerName(int controllerId);
    // "description(zone)", or nothing for a zone without a description.
    static QString zoneCell(const QString &zone);
    // "ttt-name", or nothing for a type the catalogue does not know.
    static QString deviceTypeCell(int code);
    // Marks the field for writing too: setRecord drops unmarked fields.
    static void setField(QSqlRecord &record, const QString &name, const QVariant &value);
    // Controller, loop, number, type, zone code and description of a row: what
    // every kind of panel row and network node passes to the clipboard.
    static CDevice zoneDevice(const QSqlRecord &record);
    // The clipboard's fields of a copied row, as a paste reads them.
    static QSqlRecord clipboardRecord(const CDevice &device);
    static bool hasPanelRow(int controllerId, int panelNo, int panelType);
    static bool insertPanelRow(int controllerId, int panelNo, int panelType);
    static void deletePanelRow(int controllerId, int panelNo, int panelType);
};
