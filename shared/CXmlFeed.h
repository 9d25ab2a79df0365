#pragma once

#include "CXmlLimits.h"

#include <QXmlStreamReader>

class QIODevice;
class QTextDecoder;

// Hands a stream reader its file in small chunks and holds what the reader
// reads to the limits of the file's kind.  The tokens counted are the ones
// the caller builds from, so no second reading can disagree with the first.
// A limit crossed ends the reading with a custom error on the reader
// (hasError(), errorString()); so does a token that is not complete after
// maxTokenBytes more bytes, before the reader spends its time on it.
class CXmlFeed
{
public:
    CXmlFeed(QXmlStreamReader *reader, QIODevice *device, const CXmlLimits &limits);
    ~CXmlFeed();
    CXmlFeed(const CXmlFeed &) = delete;
    CXmlFeed &operator=(const CXmlFeed &) = delete;

    // The next token, as QXmlStreamReader::readNext() gives it; Invalid once
    // the reading has ended with an error or a refusal.
    QXmlStreamReader::TokenType next();
    // Like QXmlStreamReader::readNextStartElement(): true at the next child
    // start element, false at the current element's end or an error.
    bool nextStartElement();
    // Reads past the end of the current element, without recursion.
    void skipElement();
    // The bytes are read as UTF-8 whatever the declaration says: for a text
    // known to be UTF-8 under a declaration that names another encoding.
    void readAsUtf8();

private:
    bool feed();
    bool count();
    bool refuse(const QString &text);

    QXmlStreamReader *m_reader;
    QIODevice *m_device;
    CXmlLimits m_limits;
    qint64 m_nFedBytes = 0;
    qint64 m_nFedAtLastToken = 0;
    int m_nElements = 0;
    int m_nNodes = 0;
    int m_nDepth = 0;
    bool m_bSizeChecked = false;
    QTextDecoder *m_pUtf8 = nullptr;
};
