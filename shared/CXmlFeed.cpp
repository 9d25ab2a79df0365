/*
 * Pulls an XML document through a stream reader one chunk at a time while charging each token
 * against the limits. The work goes round in next(): count() charges a finished token, and when
 * the reader has used up its input feed() adds another chunk and the loop tries again.
 * nextStartElement() and skipElement() are built on next(), so what they pass over is charged as
 * well; a token drawn from the reader directly would not be.
 */
#include "CXmlFeed.h"

#include <QIODevice>
#include <QTextCodec>
#include <QTextDecoder>

namespace {
constexpr qint64 kChunkBytes = 4096;
}

CXmlFeed::CXmlFeed(QXmlStreamReader *reader, QIODevice *device, const CXmlLimits &limits)
    : m_reader(reader), m_device(device), m_limits(limits)
{
}

CXmlFeed::~CXmlFeed()
{
    // Only the decoder is owned here; the reader and the device stay the caller's and must outlive
    // the feed.
    delete m_pUtf8;
}

void CXmlFeed::readAsUtf8()
{
    // MIB 106 is UTF-8. A decoder that lives across chunks is needed because a chunk can end
    // inside a multi-byte character, whose first bytes it keeps for the next call.
    if (!m_pUtf8)
        m_pUtf8 = QTextCodec::codecForMib(106)->makeDecoder();
}

bool CXmlFeed::refuse(const QString &text)
{
    m_reader->raiseError(text);
    return false;
}

bool CXmlFeed::feed()
{
    // A file says its size before a byte is read: a file far too large for
    // its kind is refused at once.
    if (!m_bSizeChecked && !m_device->isSequential() && m_device->size() > m_limits.maxBytes)
        return refuse(QStringLiteral("file larger than %1 bytes").arg(m_limits.maxBytes));
    m_bSizeChecked = true;
    // With a limit of 16384 and full chunks of 4096, four chunks may go by without a finished
    // token; the fifth call is refused.
    if (m_nFedBytes - m_nFedAtLastToken >= m_limits.maxTokenBytes)
        return refuse(QStringLiteral("one token longer than %1 bytes").arg(m_limits.maxTokenBytes));
    const QByteArray chunk = m_device->read(kChunkBytes);
    if (chunk.isEmpty())
        return false;
    m_nFedBytes += chunk.size();
    // Checked again as bytes arrive, since a sequential device tells no size beforehand.
    if (m_nFedBytes > m_limits.maxBytes)
        return refuse(QStringLiteral("file larger than %1 bytes").arg(m_limits.maxBytes));
    // Text handed over decoded keeps the reader to it, whatever the
    // declaration says.
    if (m_pUtf8)
        m_reader->addData(m_pUtf8->toUnicode(chunk));
    else
        m_reader->addData(chunk);
    return true;
}

bool CXmlFeed::count()
{
    m_nFedAtLastToken = m_nFedBytes;
    switch (m_reader->tokenType()) {
    case QXmlStreamReader::StartElement: {
        if (++m_nDepth > m_limits.maxDepth)
            return refuse(QStringLiteral("elements nested deeper than %1 levels").arg(m_limits.maxDepth));
        const int attributes = m_reader->attributes().size();
        if (attributes > m_limits.maxAttributesPerElement)
            return refuse(QStringLiteral("more than %1 attributes on one element").arg(m_limits.maxAttributesPerElement));
        if (++m_nElements > m_limits.maxElements)
            return refuse(QStringLiteral("more than %1 elements").arg(m_limits.maxElements));
        // A start tag with three attributes adds four nodes.
        m_nNodes += 1 + attributes;
        break;
    }
    case QXmlStreamReader::EndElement:
        --m_nDepth;
        return true;
    case QXmlStreamReader::Characters:
    case QXmlStreamReader::Comment:
    case QXmlStreamReader::ProcessingInstruction:
        ++m_nNodes;
        break;
    default:
        return true;
    }
    if (m_nNodes > m_limits.maxNodes)
        return refuse(QStringLiteral("more than %1 nodes").arg(m_limits.maxNodes));
    return true;
}

QXmlStreamReader::TokenType CXmlFeed::next()
{
    for (;;) {
        const QXmlStreamReader::TokenType token = m_reader->readNext();
        if (token != QXmlStreamReader::Invalid)
            return count() ? token : QXmlStreamReader::Invalid;
        // The reader asks for more only when all it was given is used up.
        if (m_reader->error() != QXmlStreamReader::PrematureEndOfDocumentError || !feed())
            return QXmlStreamReader::Invalid;
    }
}

bool CXmlFeed::nextStartElement()
{
    for (;;) {
        switch (next()) {
        case QXmlStreamReader::StartElement:
            return true;
        case QXmlStreamReader::EndElement:
        case QXmlStreamReader::EndDocument:
        case QXmlStreamReader::Invalid:
            return false;
        default:
            break;
        }
    }
}

void CXmlFeed::skipElement()
{
    // Starts at 1 for the element whose start tag was just read: a child raises it to 2 and back,
    // and the element's own end brings it to 0.
    int depth = 1;
    while (depth > 0) {
        switch (next()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::EndDocument:
        case QXmlStreamReader::Invalid:
            return;
        default:
            break;
        }
    }
}
