#pragma once

#include <QString>
#include <QStringList>

struct lxw_workbook;
struct lxw_worksheet;

// One .xlsx workbook written through libxlsxwriter.  The sheets are built in
// a temporary file beside the target, which replaces the target only when the
// whole workbook was written, so a failed export never leaves half a file
// under the chosen name.  Rows are streamed (constant memory), so they must
// be added in order, one sheet after the other.
class CXlsxWorkbook
{
public:
    CXlsxWorkbook() = default;
    ~CXlsxWorkbook();
    CXlsxWorkbook(const CXlsxWorkbook &) = delete;
    CXlsxWorkbook &operator=(const CXlsxWorkbook &) = delete;

    // False when the name is empty or its folder cannot take the file.
    bool open(const QString &fileName);
    bool isOpen() const { return m_workbook != nullptr; }
    // Starts a new sheet; false when the workbook refuses the name (for
    // example twice the same name).  Later rows go to this sheet.
    bool addSheet(const QString &name);
    // Every cell is text, as the workbook's readers expect.
    bool writeRow(const QStringList &cells);
    // Writes the file and puts it in place of the target; false when any
    // part of it could not be written.
    bool close();
    // Drops the workbook without touching the target.
    void discard();

    QString errorText() const { return m_strError; }

private:
    lxw_workbook *m_workbook = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    int m_nRow = 0;
    bool m_bFailed = false;
    QString m_strFileName;
    QString m_strTempName;
    QString m_strError;
};
