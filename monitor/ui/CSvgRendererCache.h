#pragma once

#include <QString>

class QSvgRenderer;

// One parsed renderer per SVG resource for the whole client: a site draws
// thousands of symbols and arrows from a few dozen pictures. Main thread only;
// the renderers live as long as the program.
class CSvgRendererCache
{
public:
    static QSvgRenderer *renderer(const QString &fileName);
};
