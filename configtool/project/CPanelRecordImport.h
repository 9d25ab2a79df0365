#pragma once

#include <QSqlDatabase>
#include <QString>

// Replaces the project's RecordInfo rows by the records of the panel
// database KorPanelData.db that a controller sent into the program folder.
// The open project and the record windows import through here.
class CPanelRecordImport
{
public:
    // False, with the project's records unchanged, when the file is missing,
    // cannot be read, or any row cannot be stored.
    static bool importPanelRecords(const QSqlDatabase &project, const QString &programFolder);
};
