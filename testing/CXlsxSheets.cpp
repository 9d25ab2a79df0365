/*
 * Reads a workbook by running unzip once for each part it needs and parsing the output as XML. The
 * constructor follows the sheet entries of the workbook through its relationships to their part
 * names, and gathers the shared strings. Rows are not kept: each call to rows() unpacks the sheet
 * again and resolves its cells against those strings.
 */
#include "CXlsxSheets.h"

#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QXmlStreamReader>

namespace {

// "B12" -> 1
int columnOf(const QString &reference)
{
    // Letters count as digits 1 to 26 in base 26: "AB12" gives 1 * 26 + 2 = 28, so index 27. A
    // reference without leading letters gives -1, which rows() skips.
    int column = 0;
    for (const QChar c : reference) {
        if (!c.isLetter())
            break;
        column = column * 26 + (c.toUpper().unicode() - 'A' + 1);
    }
    return column - 1;
}

} // namespace

CXlsxSheets::CXlsxSheets(const QString &fileName)
    : m_strFile(fileName)
{
    if (!unzipAvailable())
        return;
    const QByteArray workbook = part(QStringLiteral("xl/workbook.xml"));
    const QByteArray relations = part(QStringLiteral("xl/_rels/workbook.xml.rels"));
    if (workbook.isEmpty() || relations.isEmpty())
        return;
    QHash<QString, QString> targets;
    QXmlStreamReader rels(relations);
    while (!rels.atEnd()) {
        rels.readNext();
        if (rels.isStartElement() && rels.name() == QLatin1String("Relationship"))
            targets.insert(rels.attributes().value(QLatin1String("Id")).toString(),
                           rels.attributes().value(QLatin1String("Target")).toString());
    }
    QXmlStreamReader book(workbook);
    while (!book.atEnd()) {
        book.readNext();
        if (book.isStartElement() && book.name() == QLatin1String("sheet")) {
            // Name and part are appended together, so one index serves both lists; a target such
            // as worksheets/sheet1.xml is taken relative to xl/.
            m_sheetNames << book.attributes().value(QLatin1String("name")).toString();
            m_sheetParts << QStringLiteral("xl/")
                    + targets.value(book.attributes().value(QLatin1String("r:id")).toString());
        }
    }
    // One si entry may hold several t runs; they are joined into one string, so that list
    // positions match the indexes the cells use. Without this part the list just stays empty.
    QXmlStreamReader shared(part(QStringLiteral("xl/sharedStrings.xml")));
    QString text;
    while (!shared.atEnd()) {
        shared.readNext();
        if (shared.isStartElement() && shared.name() == QLatin1String("si"))
            text.clear();
        else if (shared.isStartElement() && shared.name() == QLatin1String("t"))
            text += shared.readElementText();
        else if (shared.isEndElement() && shared.name() == QLatin1String("si"))
            m_sharedStrings << text;
    }
    m_bValid = !book.hasError();
}

bool CXlsxSheets::unzipAvailable()
{
    return !QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty();
}

QByteArray CXlsxSheets::part(const QString &name) const
{
    QProcess unzip;
    // With -p, unzip writes the part alone to standard output; a time-out or a non-zero exit code
    // yields an empty array.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), m_strFile, name});
    if (!unzip.waitForFinished(30000) || unzip.exitCode() != 0)
        return QByteArray();
    return unzip.readAllStandardOutput();
}

QByteArray CXlsxSheets::sheetXml(const QString &sheetName) const
{
    const int index = m_sheetNames.indexOf(sheetName);
    return index < 0 ? QByteArray() : part(m_sheetParts.at(index));
}

QList<QStringList> CXlsxSheets::rows(const QString &sheetName) const
{
    QList<QStringList> rows;
    QXmlStreamReader sheet(sheetXml(sheetName));
    QString type;
    int column = 0;
    while (!sheet.atEnd()) {
        sheet.readNext();
        if (!sheet.isStartElement())
            continue;
        if (sheet.name() == QLatin1String("row")) {
            // Row numbers start at 1 and empty rows may be absent from the XML: a first row
            // numbered 3 adds three lists, the last being its own.
            const int number = sheet.attributes().value(QLatin1String("r")).toInt();
            while (rows.size() < number)
                rows << QStringList();
        } else if (sheet.name() == QLatin1String("c")) {
            type = sheet.attributes().value(QLatin1String("t")).toString();
            column = columnOf(sheet.attributes().value(QLatin1String("r")).toString());
        } else if (sheet.name() == QLatin1String("v") || sheet.name() == QLatin1String("t")) {
            QString value = sheet.readElementText();
            // Type s marks an index into the shared strings; one out of range reads as an empty
            // text.
            if (type == QLatin1String("s"))
                value = m_sharedStrings.value(value.toInt());
            if (rows.isEmpty() || column < 0)
                continue;
            QStringList &row = rows.last();
            while (row.size() <= column)
                row << QString();
            row[column] = value;
        }
    }
    return rows;
}
