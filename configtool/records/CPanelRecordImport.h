#pragma once

#include <QSqlDatabase>
#include <QString>

// Replaces the project's RecordInfo rows by the records of the panel
// database KorPanelData.db that a controller sent into the program folder.
// Stands in for the open project's record import until the project object
// offers it; the record windows reach it through their import seam.
class CPanelRecordImport
{
public:
    // False, with the project's records unchanged, when the file is missing,
    // cannot be read, or any row cannot be stored.
    static bool importPanelRecords(const QSqlDatabase &project, const QString &programFolder);
};
