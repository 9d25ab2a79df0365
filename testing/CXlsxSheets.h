#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Reads back an .xlsx workbook for a test: the sheet names in workbook order
// and each sheet's rows as texts (missing cells empty).  Unpacks the parts
// with the unzip tool; isValid() is false when it cannot.
class CXlsxSheets
{
public:
    explicit CXlsxSheets(const QString &fileName);

    bool isValid() const { return m_bValid; }
    QStringList sheetNames() const { return m_sheetNames; }
    // Rows of the named sheet; empty when there is no such sheet.
    QList<QStringList> rows(const QString &sheetName) const;
    // The sheet's part as it stands in the file.
    QByteArray sheetXml(const QString &sheetName) const;

    static bool unzipAvailable();

private:
    QByteArray part(const QString &name) const;

    QString m_strFile;
    bool m_bValid = false;
    QStringList m_sheetNames;
    QStringList m_sheetParts;
    QStringList m_sharedStrings;
};
