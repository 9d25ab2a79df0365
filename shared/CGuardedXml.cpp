#include "CGuardedXml.h"

#include "CRegularFile.h"
#include "CXmlFeed.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>
#include <QTextCodec>
#include <QTextStream>

#include <memory>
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

CGuardedXml::Result CGuardedXml::success()
{
    Result result;
    result.ok = true;
    return result;
}

CGuardedXml::Result CGuardedXml::failure(const QString &text, int line, int column)
{
    Result result;
    result.errorText = text;
    result.errorLine = line;
    result.errorColumn = column;
    return result;
}

namespace {

// Builds the DOM from the stream reader's own tokens, so that what is counted
// against the limits is exactly what is built.  The reader works without
// recursion, and so does this builder.
class CStreamBuilder
{
public:
    CStreamBuilder(QXmlStreamReader *reader, QDomDocument *document)
        : m_reader(reader), m_document(document)
    {
    }

    // Handles the reader's current token; false (with *refusal set) for a
    // token the guard does not accept.
    bool take(QString *refusal)
    {
        switch (m_reader->tokenType()) {
        case QXmlStreamReader::StartDocument:
            declare();
            return true;
        case QXmlStreamReader::DTD:
            // A DTD may declare entities whose expansion the markup does not
            // show; none of the system's files carries one.
            *refusal = m_reader->entityDeclarations().isEmpty()
                           ? QStringLiteral("document type declarations are not accepted")
                           : QStringLiteral("entity declarations are not accepted");
            return false;
        case QXmlStreamReader::StartElement:
            // The feed has held depth, breadth and size to the file's kind.
            m_parent = append(element());
            return true;
        case QXmlStreamReader::EndElement:
            m_parent = m_parent.parentNode();
            return true;
        case QXmlStreamReader::Characters:
            characters();
            return true;
        case QXmlStreamReader::Comment:
            append(m_document->createComment(m_reader->text().toString()));
            return true;
        case QXmlStreamReader::ProcessingInstruction:
            append(m_document->createProcessingInstruction(
                m_reader->processingInstructionTarget().toString(),
                m_reader->processingInstructionData().toString()));
            return true;
        case QXmlStreamReader::EntityReference:
            // Without a DTD the reader resolves every reference it accepts.
            *refusal = QStringLiteral("entity declarations are not accepted");
            return false;
        default:
            return true;
        }
    }

private:
    // The document exists only once a first node has been created in it,
    // so the document level is taken as the parent that late.
    QDomNode append(const QDomNode &node)
    {
        if (m_parent.isNull())
            m_parent = *m_document;
        return m_parent.appendChild(node);
    }
    // The declaration stays the document's first node, as it was read.
    void declare()
    {
        if (m_reader->documentVersion().isEmpty())
            return;
        QString data = QStringLiteral("version='%1'").arg(m_reader->documentVersion());
        if (!m_reader->documentEncoding().isEmpty())
            data += QStringLiteral(" encoding='%1'").arg(m_reader->documentEncoding());
        if (m_reader->isStandaloneDocument())
            data += QStringLiteral(" standalone='yes'");
        append(m_document->createProcessingInstruction(QStringLiteral("xml"), data));
    }
    QDomElement element()
    {
        QDomElement created = m_document->createElement(m_reader->qualifiedName().toString());
        const QXmlStreamAttributes attributes = m_reader->attributes();
        for (const QXmlStreamAttribute &attribute : attributes)
            created.setAttribute(attribute.qualifiedName().toString(), attribute.value().toString());
        return created;
    }
    // Whitespace between elements is layout, not content, as the DOM's own
    // reader treats it; text split over several tokens is one node.
    void characters()
    {
        if (m_reader->isCDATA()) {
            append(m_document->createCDATASection(m_reader->text().toString()));
            return;
        }
        if (m_reader->isWhitespace())
            return;
        QDomNode last = m_parent.isNull() ? QDomNode() : m_parent.lastChild();
        if (last.isText() && !last.isCDATASection()) {
            QDomText text = last.toText();
            text.appendData(m_reader->text().toString());
            return;
        }
        append(m_document->createTextNode(m_reader->text().toString()));
    }

    QXmlStreamReader *m_reader;
    QDomDocument *m_document;
    QDomNode m_parent;
};

} // namespace

int CGuardedXml::depthOf(const QDomNode &root)
{
    // Walked without recursion: the tree checked may be the deep one.
    int deepest = 0;
    int depth = 0;
    QDomNode node = root.firstChild();
    while (!node.isNull()) {
        if (node.isElement())
            deepest = qMax(deepest, depth + 1);
        if (!node.firstChild().isNull()) {
            node = node.firstChild();
            ++depth;
            continue;
        }
        while (!node.isNull() && node.nextSibling().isNull()) {
            node = node.parentNode();
            --depth;
            if (node == root)
                return deepest;
        }
        if (!node.isNull())
            node = node.nextSibling();
    }
    return deepest;
}

CGuardedXml::Result CGuardedXml::parse(const QByteArray &content, QDomDocument *document)
{
    return parse(content, document, CXmlLimits::layout());
}

CGuardedXml::Result CGuardedXml::parse(const QByteArray &content, QDomDocument *document,
                                       const CXmlLimits &limits)
{
    if (content.size() > limits.maxBytes)
        return failure(QStringLiteral("file larger than %1 bytes").arg(limits.maxBytes));
    QBuffer source;
    source.setData(content);
    source.open(QIODevice::ReadOnly);
    return read(&source, document, limits);
}

CGuardedXml::Result CGuardedXml::read(QIODevice *source, QDomDocument *document, const CXmlLimits &limits)
{
    QString declared;
    QDomDocument built;
    Result result = build(source, &built, limits, false, &declared);
    if (!result.ok)
        return result;
    bool utf8Instead = false;
    const Result encoding = checkEncoding(source, declared, &utf8Instead);
    if (!encoding.ok)
        return encoding;
    if (utf8Instead) {
        // Read again from the start, as what it is.
        if (!source->seek(0))
            return failure(QStringLiteral("text is UTF-8 but declared as %1, and cannot be read again").arg(declared));
        built = QDomDocument();
        result = build(source, &built, limits, true, &declared);
        if (!result.ok)
            return result;
        result.warning = QStringLiteral("declared as %1 but its text is UTF-8: read as UTF-8; the declaration "
                                        "should say UTF-8")
                             .arg(declared);
    }
    *document = built;
    return result;
}

CGuardedXml::Result CGuardedXml::build(QIODevice *source, QDomDocument *document, const CXmlLimits &limits,
                                       bool asUtf8, QString *declaredEncoding)
{
    QXmlStreamReader reader;
    // Names are kept whole: "a:" stays "a:" through a load and a save.
    reader.setNamespaceProcessing(false);
    CXmlFeed feed(&reader, source, limits);
    if (asUtf8)
        feed.readAsUtf8();
    CStreamBuilder builder(&reader, document);
    QString refusal;
    while (!reader.atEnd()) {
        feed.next();
        if (reader.hasError())
            break;
        if (reader.tokenType() == QXmlStreamReader::StartDocument)
            *declaredEncoding = reader.documentEncoding().toString();
        if (!builder.take(&refusal))
            return failure(refusal, int(reader.lineNumber()), int(reader.columnNumber()) + 1);
    }
    if (reader.hasError()) {
        return failure(reader.errorString(), int(reader.lineNumber()),
                       int(reader.columnNumber()) + 1);
    }
    return success();
}

// Decoded once more, chunk by chunk, from the start: the reader refuses
// bytes that are no text of the encoding declared, but takes a UTF-8 text
// declared as GBK for GBK, and every name would read as mojibake.  A GBK
// text beyond ASCII is practically never valid UTF-8.  Texts in UTF-16 or
// UTF-32 say so by their first bytes, and the reader has read them.
CGuardedXml::Result CGuardedXml::checkEncoding(QIODevice *source, const QString &declared, bool *utf8Instead)
{
    *utf8Instead = false;
    QTextCodec *codec = declared.isEmpty() ? nullptr : QTextCodec::codecForName(declared.toLatin1());
    const int mib = codec ? codec->mibEnum() : 106;
    const bool unicode = mib == 106 || mib == 1013 || mib == 1014 || mib == 1015 || mib == 1017 || mib == 1018
                         || mib == 1019;
    if (unicode || !source->seek(0))
        return success();
    std::unique_ptr<QTextDecoder> asUtf8(QTextCodec::codecForMib(106)->makeDecoder());
    bool beyondAscii = false;
    while (!source->atEnd() && !asUtf8->hasFailure()) {
        const QByteArray chunk = source->read(64 * 1024);
        if (chunk.isEmpty())
            break;
        asUtf8->toUnicode(chunk);
        for (const char byte : chunk)
            beyondAscii = beyondAscii || quint8(byte) >= 0x80;
    }
    *utf8Instead = beyondAscii && !asUtf8->hasFailure();
    return success();
}

CGuardedXml::Result CGuardedXml::load(const QString &path, QDomDocument *document)
{
    return load(path, document, CXmlLimits::layout());
}

CGuardedXml::Result CGuardedXml::load(const QString &path, QDomDocument *document, const CXmlLimits &limits)
{
    QFile file;
    QString why;
    if (!CRegularFile::open(path, file, true, &why))
        return failure(QStringLiteral("cannot open: ") + why);
    // The feed checks the size again as it reads: a file may grow between
    // the two looks.
    if (file.size() > limits.maxBytes)
        return failure(QStringLiteral("file larger than %1 bytes").arg(limits.maxBytes));
    return read(&file, document, limits);
}

QByteArray CGuardedXml::serialise(const QDomDocument &document, int indent)
{
    // Copying and writing recurse per level like the builder does.
    if (depthOf(document) > maxDepth)
        return QByteArray();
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

CGuardedXml::Result CGuardedXml::save(const QDomDocument &document, const QString &path, int indent,
                                      const CXmlLimits &limits)
{
    if (depthOf(document) > maxDepth)
        return failure(QStringLiteral("elements nested deeper than %1 levels").arg(maxDepth));
    const QByteArray bytes = serialise(document, indent);
    QDomDocument reread;
    Result check = parse(bytes, &reread, limits);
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
