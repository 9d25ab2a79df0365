#include "CGuardedXml.h"

#include <QFile>
#include <QSaveFile>
#include <QTextCodec>
#include <QTextStream>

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

namespace {

// Counts element nesting straight from the markup, the way the DOM builder
// will build it, without judging anything else: a text the builder takes must
// never get past this count because some other reader gave up on it first.
class CMarkupDepth
{
public:
    explicit CMarkupDepth(const QByteArray &text) : m_text(text) {}

    // Returns false at the first start tag deeper than limit.
    bool within(int limit)
    {
        int depth = 0;
        while (m_at < m_text.size()) {
            if (m_text.at(m_at) != '<') {
                step();
                continue;
            }
            step();
            if (startsWith("!--"))
                skipPast("-->");
            else if (startsWith("![CDATA["))
                skipPast("]]>");
            else if (startsWith("?"))
                skipPast("?>");
            else if (startsWith("!"))
                skipDeclaration();
            else if (startsWith("/"))
                --depth;
            else if (!skipTagIsEmptyElement()) {
                m_tagLine = m_line;
                m_tagColumn = m_column;
                if (++depth > limit)
                    return false;
            }
        }
        return true;
    }
    int line() const { return m_tagLine; }
    int column() const { return m_tagColumn; }

private:
    bool startsWith(const char *marker) const
    {
        return m_text.mid(m_at, int(qstrlen(marker))) == marker;
    }
    void step()
    {
        if (m_text.at(m_at) == '\n') {
            ++m_line;
            m_column = 1;
        } else {
            ++m_column;
        }
        ++m_at;
    }
    void skipPast(const char *marker)
    {
        const int length = int(qstrlen(marker));
        while (m_at < m_text.size() && !startsWith(marker))
            step();
        for (int i = 0; i < length && m_at < m_text.size(); ++i)
            step();
    }
    // Steps over one character; gives it back when it stands outside quoted
    // text, 0 when it is quoted or a quote itself.
    char stepOutsideQuotes(char *quote)
    {
        const char c = m_text.at(m_at);
        step();
        if (*quote) {
            if (c == *quote)
                *quote = 0;
            return 0;
        }
        if (c == '"' || c == '\'') {
            *quote = c;
            return 0;
        }
        return c;
    }
    // <!DOCTYPE ...[ ... ]>: brackets nest, quoted text is opaque.
    void skipDeclaration()
    {
        int brackets = 0;
        char quote = 0;
        while (m_at < m_text.size()) {
            const char c = stepOutsideQuotes(&quote);
            if (c == '[')
                ++brackets;
            else if (c == ']')
                --brackets;
            else if (c == '>' && brackets <= 0)
                return;
        }
    }
    // Moves past a start tag; true for <name ... />, which opens no level.
    bool skipTagIsEmptyElement()
    {
        char quote = 0;
        char previous = 0;
        while (m_at < m_text.size()) {
            const char c = stepOutsideQuotes(&quote);
            if (c == '>')
                return previous == '/';
            previous = c;
        }
        return false;
    }

    const QByteArray &m_text;
    int m_at = 0;
    int m_line = 1;
    int m_column = 1;
    int m_tagLine = 0;
    int m_tagColumn = 0;
};

// Markup is ASCII in every byte-oriented encoding a file may declare (UTF-8,
// GBK, Big5 ...), so those are scanned as they are; wide encodings are
// turned into UTF-8 first.
QByteArray asciiCompatible(const QByteArray &content)
{
    const bool wide = content.size() >= 2 && (content.at(0) == '\0' || content.at(1) == '\0'
                                              || uchar(content.at(0)) == 0xFE
                                              || uchar(content.at(0)) == 0xFF);
    if (!wide)
        return content;
    QTextCodec *codec = QTextCodec::codecForUtfText(content, QTextCodec::codecForName("UTF-16"));
    return codec->toUnicode(content).toUtf8();
}

} // namespace

CGuardedXml::Result CGuardedXml::checkNesting(const QByteArray &content)
{
    // Entities declared in the file could expand into nesting the markup
    // does not show; none of the system's files declares any.
    if (content.contains("<!ENTITY"))
        return failure(QStringLiteral("entity declarations are not accepted"));
    const QByteArray text = asciiCompatible(content);
    CMarkupDepth depth(text);
    if (!depth.within(maxDepth)) {
        return failure(QStringLiteral("elements nested deeper than %1 levels").arg(maxDepth),
                       depth.line(), depth.column());
    }
    Result result;
    result.ok = true;
    return result;
}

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

CGuardedXml::Result CGuardedXml::save(const QDomDocument &document, const QString &path,
                                      int indent)
{
    if (depthOf(document) > maxDepth)
        return failure(QStringLiteral("elements nested deeper than %1 levels").arg(maxDepth));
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
