#include "CGuardedXml.h"

#include <QFile>
#include <QSaveFile>
#include <QTextCodec>
#include <QTextStream>
#include <QXmlStreamReader>

QString CGuardedXml::Result::describe(const QString &path) const
{
    if (ok)
        return path;
    QString where = path;
    if (errorLine > 0)
        where += QStringLiteral(": line %1, column %2").arg(errorLine).arg(errorColumn);
    return where + QStringLiteral(": ") + errorText;
}

CGuardedXml::Result CGuardedXml::failure(const QString &text, int line, int column)
{
    Result result;
    result.errorText = text;
    result.errorLine = line;
    result.errorColumn = column;
    return result;
}

CGuardedXml::Result CGuardedXml::checkNesting(const QByteArray &content)
{
    QXmlStreamReader reader(content);
    reader.setNamespaceProcessing(false);
    int depth = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && ++depth > maxDepth) {
            return failure(QStringLiteral("elements nested deeper than %1 levels").arg(maxDepth),
                           int(reader.lineNumber()), int(reader.columnNumber()));
        }
        if (reader.isEndElement())
            --depth;
    }
    // Syntax errors are left to the DOM builder, which reports them the same way.
    Result result;
    result.ok = true;
    return result;
}

CGuardedXml::Result CGuardedXml::parse(const QByteArray &content, QDomDocument *document)
{
    if (content.size() > maxBytes)
        return failure(QStringLiteral("file larger than %1 bytes").arg(maxBytes));
    Result result = checkNesting(content);
    if (!result.ok)
        return result;
    QDomDocument parsed;
    if (!parsed.setContent(content, false, &result.errorText, &result.errorLine,
                           &result.errorColumn)) {
        result.ok = false;
        return result;
    }
    *document = parsed;
    return result;
}

CGuardedXml::Result CGuardedXml::load(const QString &path, QDomDocument *document)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failure(QStringLiteral("cannot open: ") + file.errorString());
    if (file.size() > maxBytes)
        return failure(QStringLiteral("file larger than %1 bytes").arg(maxBytes));
    // parse() checks the size again: a file may grow between the two looks.
    return parse(file.readAll(), document);
}

QByteArray CGuardedXml::serialise(const QDomDocument &document, int indent)
{
    QDomDocument copy = document.cloneNode(true).toDocument();
    const QDomNode first = copy.firstChild();
    const QDomProcessingInstruction declaration = copy.createProcessingInstruction(
        QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\""));
    if (first.isProcessingInstruction() && first.nodeName() == QLatin1String("xml"))
        copy.replaceChild(declaration, first);
    else
        copy.insertBefore(declaration, first);

    QByteArray bytes;
    QTextStream stream(&bytes, QIODevice::WriteOnly);
    stream.setCodec(QTextCodec::codecForName("UTF-8"));
    copy.save(stream, indent, QDomNode::EncodingFromTextStream);
    stream.flush();
    return bytes;
}

CGuardedXml::Result CGuardedXml::save(const QDomDocument &document, const QString &path,
                                      int indent)
{
    const QByteArray bytes = serialise(document, indent);
    QDomDocument reread;
    Result check = parse(bytes, &reread);
    if (!check.ok) {
        check.errorText = QStringLiteral("refused to write text that would not load again (")
                          + check.errorText + QStringLiteral(")");
        return check;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failure(QStringLiteral("cannot write: ") + file.errorString());
    // The bytes still buffered are written only by flush(); commit() would
    // not notice when that fails (full disk) and put a cut file in place.
    if (file.write(bytes) != bytes.size() || !file.flush() || !file.commit())
        return failure(QStringLiteral("writing failed: ") + file.errorString());
    Result result;
    result.ok = true;
    return result;
}
