#pragma once

#include "CHelpViewer.h"

// Shows pages of the client's help collection in Qt Assistant; the viewer
// ends with the client.
class HelpAssistant : public CHelpViewer
{
public:
    // An empty program means "assistant" of the application folder when it
    // is there, else the one on the search path.
    explicit HelpAssistant(const QString &appFolder, const QString &program = QString());
};
