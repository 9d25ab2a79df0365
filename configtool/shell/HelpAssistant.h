#pragma once

#include "CHelpViewer.h"

// Shows pages of the tool's help collection in Qt Assistant; the viewer ends
// with the tool.
class HelpAssistant : public CHelpViewer
{
public:
    // An empty folder means the tool's application folder; an empty program
    // means "assistant" of that folder when it is there, else the one on the
    // search path (the viewer is installed system-wide here).
    explicit HelpAssistant(const QString &applicationFolder = QString(), const QString &program = QString());
};
