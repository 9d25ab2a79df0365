#pragma once

#include "CXlsxWorkbook.h"
#include "QWriteToDevice.h"

#include <QHash>
#include <QMap>
#include <QPointer>
#include <QProgressDialog>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>

#include <functional>
#include <memory>
class QWidget;

// Writes tables of the project database into an .xlsx workbook, one sheet per
// query: the definitions of the selected controller with the project's zones
// (exportProject) and the controllers' event records (exportRecords).  Every
// cell is text; device types and device-property codes become readable texts
// on the way.  Runs on the GUI thread under a progress dialog with a Cancel
// button, which is checked between tables.
class QWriteToExcel : public QWriteToDevice
{
    Q_OBJECT

public:
    // One loop board of a controller, as the board map keeps it under a
    // loop (slot) number.
    struct BoardEntry
    {
        quint8 type = 0;       // 6 double-loop, 106 single-loop, 7 network card, 99 empty
        quint8 firstLoop = 0;
    };
    using BoardMap = QMap<int, BoardEntry>;
    using BoardMapLookup = std::function<BoardMap(int controllerId)>;

    // parent: the main window, parent of the progress dialog and the boxes.
    QWriteToExcel(QObject *parent, const QSqlDatabase &projectDatabase);
    ~QWriteToExcel() override;

    // The file name the save dialog gave, with the workbook's extension when
    // the engineer typed a name without it.
    static QString workbookFileName(const QString &chosen);

    bool openWorkbook(const QString &fileName);
    // False when the statement fails or the workbook refuses the sheet.
    bool writeSheet(const QString &sql, const QString &sheetName);
    QString propertyText(const QString &id, int kind);

    bool exportProject(const QString &fileName);
    QString boardFilter(int controllerId, int branchKind);
    bool exportRecords(const QString &fileName, int controllerType);

    // Where the loop boards of a controller come from; by default the
    // board rows of the project database's PanelInfo.
    void setBoardMapLookup(BoardMapLookup lookup) { m_boardMapLookup = std::move(lookup); }
    static BoardMap boardMapFromDatabase(const QSqlDatabase &database, int controllerId);

    int rowCount() const { return m_rowCount; }
    QProgressDialog *progressDialog() const { return m_progress; }

signals:
    void sendSuccessinfo(QString text);
    void sendFailInfo(QString text);
    void sendProgressValue(int value);
    void sendProgressMax(int value);

private:
    struct PropertyTexts
    {
        QString first, second, third, pas, dayNight;
    };
    // The DeviceInfo values the property texts of a row come from.
    struct DeviceFields
    {
        int type = 0;
        QString pas, panelNo, config3, config4;
    };
    // What a column's cells become: stored text, a property text (1..5) or
    // a device type text.
    enum CellKind { PlainCell = 0, DeviceTypeCell = 6 };

    static int cellKind(const QString &column);
    QString convertCell(int kind, const QString &value);
    PropertyTexts computePropertyTexts(const QString &id);
    bool deviceRow(const QString &id, DeviceFields *row);
    static DeviceFields deviceFields(const QSqlQuery &query);
    QString optionText(int mode, const QString &d3, const QString &c3, const QString &c4);
    QStringList projectTables() const;
    void startProgress(int tables);
    bool stepProgress(int value);
    void finishProgress(int tables);
    // Writes the file; false when it cannot be written or a sheet is missing.
    bool finishWorkbook();
    void writeDeviceSheets(int family);
    void writeKeySheet();
    void writeZoneSheet();
    QString withHeaders(QString statement, const QStringList &headers) const;

    bool m_isOpen = false;
    QPointer<QProgressDialog> m_progress;
    QString m_tableName;
    QString m_fileName;
    QString m_sheetName;
    QWidget *m_mainWindow = nullptr;
    QSqlDatabase m_projectDB;
    CXlsxWorkbook m_workbook;
    int m_controllerId = 0;
    int m_rowCount = 0;
    // Sheets of the running export whose statement failed or that the
    // workbook refused.
    int m_nMissingSheets = 0;
    QMap<int, QString> m_deviceTypeNames;
    BoardMapLookup m_boardMapLookup;
    // Property texts of the rows of the sheet being written, by DeviceInfo id:
    // each row asks for five kinds of the same id.
    QHash<QString, PropertyTexts> m_propertyCache;
    // The option texts depend only on these four values within one export.
    QHash<QString, QString> m_optionTextCache;
    std::unique_ptr<QSqlQuery> m_deviceQuery;
    // The selected controller's DeviceInfo rows by id, read once per sheet
    // instead of one statement per cell.
    QHash<QString, DeviceFields> m_deviceRows;
    bool m_bDeviceRowsRead = false;
};
