/*
 * Turns an XML document into a flat list of strings, one for each token the stream reader yields,
 * with a final entry for a reading error.
 */
#include "XmlTokens.h"

#include <QBuffer>
#include <QXmlStreamReader>

namespace {

const QString ErrorMark = QStringLiteral("error: ");

QString tokenText(const QXmlStreamReader &reader)
{
    // A start tag a with attribute x of value 1 becomes StartElement a x=[1]; the brackets make
    // white space at the ends of a value visible.
    QString token = reader.tokenString() + QLatin1Char(' ') + reader.qualifiedName().toString();
    for (const QXmlStreamAttribute &attribute : reader.attributes())
        token += QStringLiteral(" %1=[%2]").arg(attribute.qualifiedName().toString(), attribute.value().toString());
    if (reader.isCharacters() || reader.isComment())
        token += QStringLiteral(" [%1]%2").arg(reader.text().toString(),
                                              reader.isCDATA() ? QStringLiteral("cdata") : QString());
    if (reader.isProcessingInstruction())
        token += reader.processingInstructionTarget().toString() + QLatin1Char(' ')
                 + reader.processingInstructionData().toString();
    return token;
}

} // namespace

QStringList xmlTokens(QIODevice *document)
{
    QStringList tokens;
    QXmlStreamReader reader(document);
    // Keeps prefixes and xmlns attributes as written, and lets an undeclared prefix pass without
    // an error.
    reader.setNamespaceProcessing(false);
    while (!reader.atEnd()) {
        reader.readNext();
        tokens << tokenText(reader);
    }
    if (reader.hasError())
        tokens << ErrorMark + reader.errorString();
    return tokens;
}

QStringList xmlTokens(const QByteArray &document)
{
    QBuffer buffer;
    buffer.setData(document);
    buffer.open(QIODevice::ReadOnly);
    return xmlTokens(&buffer);
}

QString xmlTokensError(const QStringList &tokens)
{
    // Only the last entry is tested, as xmlTokens() appends the error after the other tokens.
    return !tokens.isEmpty() && tokens.last().startsWith(ErrorMark) ? tokens.last().mid(ErrorMark.size()) : QString();
}
