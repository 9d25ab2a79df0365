#pragma once

#include <QtGlobal>

// What reading one XML file from outside may cost, by the kind of file.
// Each cap sits a few times above what the system's own files of that kind
// hold, so a real file always reads and a crafted one is refused after a
// bounded amount of work and memory: the shipped catalogues and settings
// files (EventConfig.xml, SysSet.xml, InnerSysSet.xml) are 30-73 KB with a
// few thousand nodes; the layout of a 200-zone site (config.xml) is 5.9 MB
// with some 400,000 nodes (its attributes counted).  A document tree costs
// some 400 bytes a node, so the layout's node cap also bounds the memory of
// the programs that hold it as a tree to about 250 MB.
struct CXmlLimits
{
    qint64 maxBytes;
    // Elements, and nodes of every kind (elements, attributes, texts,
    // comments, processing instructions), in the whole file.
    int maxElements;
    int maxNodes;
    int maxAttributesPerElement;
    // The bytes the reader may be handed before it completes one token: a
    // start tag's attributes are checked only once the tag is complete, and
    // the reader's own work on them grows with the square of their number.
    int maxTokenBytes;
    int maxDepth;

    static constexpr int attributesPerElement = 64;
    static constexpr int tokenBytes = 16 * 1024;
    static constexpr int depth = 256;

    static constexpr CXmlLimits settings()
    {
        return CXmlLimits{1024 * 1024, 20000, 100000, attributesPerElement, tokenBytes, depth};
    }
    static constexpr CXmlLimits layout()
    {
        return CXmlLimits{12 * 1024 * 1024, 60000, 600000, attributesPerElement, tokenBytes, depth};
    }
};
