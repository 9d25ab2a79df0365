/*
 * Streams rows of text into an .xlsx file under a temporary name and moves it to the chosen name
 * at the end. The order of calls is open, addSheet, writeRow for each row, then close. A failed
 * row is remembered in m_bFailed, so close refuses the whole workbook even if the caller ignored
 * the result. Without close, discard or the destructor removes the temporary file.
 */
#include "CXlsxWorkbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

namespace {

constexpr int kMaxCellText = 32767;

} // namespace

CXlsxWorkbook::~CXlsxWorkbook()
{
    discard();
}

// While a workbook is open, another call keeps it and ignores the new name.
bool CXlsxWorkbook::open(const QString &fileName)
{
    if (m_workbook)
        return true;
    if (fileName.isEmpty()) {
        m_strError = QStringLiteral("no file name");
        return false;
    }
    const QFileInfo target(fileName);
    if (target.isDir()) {
        m_strError = QStringLiteral("the name is a folder");
        return false;
    }
    // Reserve the temporary name now: this also proves the folder is writable
    // before any work is done.
    QTemporaryFile probe(target.absolutePath() + QStringLiteral("/.") + target.fileName()
                         + QStringLiteral(".XXXXXX"));
    // The file must outlive the probe, since the library writes to its name. From here on this
    // class has to remove it.
    probe.setAutoRemove(false);
    if (!probe.open()) {
        m_strError = probe.errorString();
        return false;
    }
    m_strTempName = probe.fileName();
    probe.close();

    lxw_workbook_options options = {};
    // Each row is flushed when a later one begins, so an earlier row can't be changed any more.
    options.constant_memory = LXW_TRUE;
    m_workbook = workbook_new_opt(QFile::encodeName(m_strTempName).constData(), &options);
    if (!m_workbook) {
        QFile::remove(m_strTempName);
        m_strError = QStringLiteral("the workbook cannot be created");
        return false;
    }
    m_strFileName = target.absoluteFilePath();
    m_sheet = nullptr;
    m_nRow = 0;
    m_bFailed = false;
    return true;
}

bool CXlsxWorkbook::addSheet(const QString &name)
{
    // Cleared first, so after a refused name writeRow fails instead of adding to the previous
    // sheet.
    m_sheet = nullptr;
    if (!m_workbook)
        return false;
    const QByteArray utf8 = name.toUtf8();
    if (workbook_validate_sheet_name(m_workbook, utf8.constData()) != LXW_NO_ERROR)
        return false;
    m_sheet = workbook_add_worksheet(m_workbook, utf8.constData());
    m_nRow = 0;
    return m_sheet != nullptr;
}

bool CXlsxWorkbook::writeRow(const QStringList &cells)
{
    if (!m_sheet)
        return false;
    if (m_nRow >= int(LXW_ROW_MAX)) {
        // A sheet holds no more rows: the workbook would be incomplete.
        m_bFailed = true;
        return false;
    }
    bool written = true;
    for (int column = 0; column < cells.size() && column < LXW_COL_MAX; ++column) {
        // Skipped cells keep their column: "a", "", "c" fill columns 0 and 2.
        if (cells.at(column).isEmpty())
            continue;
        // A cell holds at most 32,767 characters; longer texts keep their start.
        const QByteArray utf8 = cells.at(column).left(kMaxCellText).toUtf8();
        if (worksheet_write_string(m_sheet, lxw_row_t(m_nRow), lxw_col_t(column), utf8.constData(),
                                   nullptr) != LXW_NO_ERROR) {
            written = false;
        }
    }
    // The row counts even when a cell failed, so the next call never writes to it again.
    ++m_nRow;
    if (!written)
        m_bFailed = true;
    return written;
}

bool CXlsxWorkbook::close()
{
    if (!m_workbook)
        return false;
    // The library frees the workbook even when it reports an error, so the pointers are cleared
    // before the result is looked at.
    const lxw_error error = workbook_close(m_workbook);
    m_workbook = nullptr;
    m_sheet = nullptr;
    if (error != LXW_NO_ERROR || m_bFailed) {
        m_strError = error != LXW_NO_ERROR ? QString::fromUtf8(lxw_strerror(error))
                                           : QStringLiteral("a cell could not be written");
        QFile::remove(m_strTempName);
        return false;
    }
    // An existing workbook of that name is replaced.
    if (QFile::exists(m_strFileName) && !QFile::remove(m_strFileName)) {
        m_strError = QStringLiteral("the existing file cannot be replaced");
        QFile::remove(m_strTempName);
        return false;
    }
    // QFile::rename does not overwrite, so the old file had to go first.
    if (!QFile::rename(m_strTempName, m_strFileName)) {
        m_strError = QStringLiteral("the workbook cannot be moved into place");
        QFile::remove(m_strTempName);
        return false;
    }
    return true;
}

void CXlsxWorkbook::discard()
{
    if (!m_workbook)
        return;
    // Closing is how the library frees its memory; the file this produces is removed below.
    workbook_close(m_workbook);
    m_workbook = nullptr;
    m_sheet = nullptr;
    QFile::remove(m_strTempName);
}
