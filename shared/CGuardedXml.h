#pragma once

#include "CXmlLimits.h"

#include <QByteArray>
#include <QDomDocument>
#include <QString>

// Loads and saves the XML files that come from outside the program
// (SysSet.xml, EventConfig.xml, InnerSysSet.xml ...) through one guarded path.
//
// Loading reads the text with one stream reader, fed in small chunks, which
// builds the tree from its own tokens and counts them as it builds: a file
// beyond the limits of its kind (bytes, elements, nodes, attributes on one
// element, bytes of one token, nesting: CXmlLimits) or carrying a document
// type declaration is refused, after work and memory bounded by those
// limits.  Without a kind, the largest (the layout's) applies.  No second reading of the bytes decides what the
// builder gets, so no construct can make the two disagree; the tree's own
// code recurses per level (copy, write, destruction) and would exhaust the
// stack on a file nested tens of thousands deep.  Names are read without
// namespace processing, so a name such as "a:" survives a load and save
// unchanged instead of being cut into a name the next load refuses.
//
// A text whose bytes do not decode in the encoding its declaration names
// is refused (the reader's "incorrectly encoded content"), except a text
// that is UTF-8 throughout under a declaration of another encoding (a catalogue re-saved by an editor that kept the old
// declaration): it is read as UTF-8, and the result carries a warning for
// the installer.
//
// Saving refuses a document nested deeper than maxDepth (the writer recurses
// too), serialises as UTF-8, checks that the text parses back through the
// same guard and only then replaces the file atomically; otherwise the old
// file stays.
class CGuardedXml
{
public:
    static constexpr int maxDepth = CXmlLimits::depth;
    static constexpr qint64 maxBytes = CXmlLimits::layout().maxBytes;

    struct Result
    {
        bool ok = false;
        QString errorText;
        int errorLine = 0;
        int errorColumn = 0;
        // Read, but not as the file says: its declaration names an encoding
        // its text is not in (a UTF-8 text declared as GBK, read as UTF-8).
        // Empty when the file is what it says.
        QString warning;

        // "path: line 3, column 7: <error>", for logs and messages.
        QString describe(const QString &path) const;
    };

    static Result parse(const QByteArray &content, QDomDocument *document);
    static Result parse(const QByteArray &content, QDomDocument *document, const CXmlLimits &limits);
    static Result load(const QString &path, QDomDocument *document);
    static Result load(const QString &path, QDomDocument *document, const CXmlLimits &limits);
    // The bytes save() would write: the document with a UTF-8 declaration;
    // empty for a document nested deeper than maxDepth.
    static QByteArray serialise(const QDomDocument &document, int indent = 4);
    // The text written must load again within the limits of the file's kind
    // (the layout's by default), else the old file stays.
    static Result save(const QDomDocument &document, const QString &path, int indent = 4,
                       const CXmlLimits &limits = CXmlLimits::layout());

private:
    static Result read(QIODevice *source, QDomDocument *document, const CXmlLimits &limits);
    static Result build(QIODevice *source, QDomDocument *document, const CXmlLimits &limits, bool asUtf8,
                        QString *declaredEncoding);
    // Whether a text declared in an encoding other than Unicode is UTF-8
    // throughout: read as declared, every name would be mojibake.
    static Result checkEncoding(QIODevice *source, const QString &declared, bool *utf8Instead);
    // How many element levels lie below root (0 for an empty document).
    static int depthOf(const QDomNode &root);
    static Result failure(const QString &text, int line = 0, int column = 0);
    static Result success();
};
